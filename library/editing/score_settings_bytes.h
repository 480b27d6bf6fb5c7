// The score settings as the 32 bytes the window layout file keeps for the
// score window. Each byte is checked on the way in: a value outside its
// range (a damaged or foreign file) takes that setting's default and leaves
// the others as stored.
//
// Byte  Setting                       Range
//  0    format mark                   1; any other value: every setting default
//  1-4  left, right, top, bottom margin (points)  0..216
//  5    inter-note spacing (points)   10..99
//  6    inter-stave spacing (points)  40..216
//  7    title text size (points)      1..100
//  8    names and bar numbers size    1..100
//  9    clef                          0..6
// 10    treble/bass split point       note 48..72
// 11    detect clef automatically     0/1
// 12    print page numbers            0/1
// 13    sloping beams on screen       0/1
// 14    sloping beams on the printer  0/1
// 15    display bar numbers           0/1
// 16    maximum staves per page       1..30
// 17    display resolution            0..4 (64th .. quarter)
// 18-31 unused, written as 0
#pragma once

#include <array>
#include <cstdint>

#include "editing/score_layout.h"

namespace tessera {

inline constexpr uint8_t kScoreBytesMark = 1;

std::array<uint8_t, 32> ScoreSettingsToBytes(const ScoreSettings& settings);
ScoreSettings ScoreSettingsFromBytes(const std::array<uint8_t, 32>& bytes);

}  // namespace tessera
