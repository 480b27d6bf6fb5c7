// Pattern files (.PAT): the 32-byte header with the tag "patt", the
// 77-byte pattern record and the pattern's events. Loading places an
// independent parent copy at the start of the current track.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/song.h"

namespace tessera {

inline constexpr size_t kPatternFileHeaderSize = 32;
inline constexpr size_t kPatternFileRecordSize = 77;
inline constexpr size_t kPatternFileEventsOffset = kPatternFileHeaderSize + kPatternFileRecordSize;

// The image of a pattern: its record and its events (the parent's for a
// child; the edit buffer's for the pattern open in an editor). Empty when
// the pattern does not exist.
std::vector<uint8_t> BuildPatternImage(const Song& song, int16_t pattern);

// True when `events` holds well-formed pattern events filling exactly
// `size` bytes: channel statuses 0x90-0xEF or system exclusive ended by
// 0xF7, data bytes below 0x80, and the end marker as the last 4 bytes.
// `inOrder`, when given, says whether the event times never decrease.
bool ValidPatternEvents(const uint8_t* events, uint32_t size, bool* inOrder = nullptr);

// Loads an image as a new parent on the current track (track 0 without
// one), starting at tick 0, selected alone. Everything is checked before the
// song changes: two free pattern records (message 17), the tag, the sizes,
// the times and the events (message 30 with `name`), a free place on the
// track (message 31). Returns the new pattern or -1.
int16_t ParsePatternImage(Song& song, std::span<const uint8_t> image, std::string_view name);

// Reports 24 (cannot open) or 20 (too large) besides the messages above.
int16_t LoadPatternFile(const std::string& path, Song& song);
// Message 13 (caption "Save Pattern") without such a pattern, 25 when the
// file cannot be written; the old file is kept.
bool SavePatternFile(const std::string& path, const Song& song, int16_t pattern);

}  // namespace tessera
