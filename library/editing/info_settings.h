// The track, pattern and drum settings dialogs' values as texts, and storing
// those texts back: each number is read by its display rule ("OFF" for the
// off value) and limited to its field's range, never refused. The dialogs,
// the track window's cells and any later gesture store through these.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tessera {
struct DrumKit;
struct Song;
}  // namespace tessera

namespace tessera::editing {

// Program, bank, channel, volume, pan, reverb, chorus, velocity, transpose,
// time adjust: the dialogs' number fields in control order.
inline constexpr int kInfoNumberCount = 10;
enum InfoNumber {
  kInfoProgram,
  kInfoBank,
  kInfoChannel,
  kInfoVolume,
  kInfoPan,
  kInfoReverb,
  kInfoChorus,
  kInfoVelocity,
  kInfoTranspose,
  kInfoTimeAdjust,
};

struct InfoTexts {
  std::string name;
  std::array<std::string, kInfoNumberCount> numbers;
  int16_t port = 0;  // the track's port; unused for a pattern
};

InfoTexts TrackInfoTexts(const Song& song, int16_t track);
InfoTexts PatternInfoTexts(const Song& song, int16_t pattern);
// One field's text read by its rule and range, as OK stores it.
int16_t ReadInfoNumber(int field, const std::string& text);
std::string FormatInfoNumber(int field, int16_t value);

// OK of the track dialog: the name (20 characters), the numbers and the
// port; the record track's port and channel follow. False for a track out
// of range. OK always counts as a change of the song; when it really changes
// the track, a song-level undo snapshot of the tables is taken first, since
// every change of a track's settings from a dialog comes here.
bool StoreTrackInfo(Song& song, int16_t track, const InfoTexts& texts);
// OK of the pattern dialog: the numbers, and the name also into every
// pattern linked to it (its parent's whole family). Counting and undo: as
// the track's.
bool StorePatternInfo(Song& song, int16_t pattern, const InfoTexts& texts);

// A program chosen by name (the patch list dialog): 0..127 or -1 for OFF.
// False, and nothing changes, for a track or program out of range; the
// track's own program again is true and changes nothing. A new program
// takes a song-level undo snapshot first.
bool StoreTrackProgram(Song& song, int16_t track, int program);

struct DrumInfoTexts {
  std::string kitName;
  std::string drumName;
  std::string channel;   // 1..16
  std::string key;       // a note name, "C  3"
  std::string velocity;  // 1..127
  std::string length;    // 1..999
};
DrumInfoTexts DrumInfoTextsOf(const DrumKit& kit, int16_t drum);
// OK of the drum dialog: the kit name, the drum's name and its four numbers;
// the kit's key map follows.
bool StoreDrumInfo(DrumKit& kit, int16_t drum, const DrumInfoTexts& texts);

}  // namespace tessera::editing
