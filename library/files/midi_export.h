// Standard MIDI File export: the song as a format-0 or format-1 file that the
// importer reads back. Format 1 writes a conductor chunk (reset events and the
// conductor map as meta events) and one chunk per used track holding all of
// that track's patterns merged in time, headed by the track's name and its
// set program, bank, volume, pan, reverb and chorus as events, so that an
// import captures them again. Format 0 merges everything into one chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/memory.h"

namespace tessera {

struct Song;

// The importer refuses files of more chunks than the song has tracks.
inline constexpr int kMaxMidiChunks = 100;

// Writes the General MIDI (gs false) or GS reset with delta 0 at `out`:
// 8 or 13 bytes, returned.
int32_t ResetEvent(uint8_t* out, bool gs);

// Builds the whole file image in `image`; false when memory ran out (already
// reported by the allocator). Channel events go out on the pattern's
// channel, else the track's, else their own, as they play.
bool BuildMidiImage(const Song& song, int format, std::vector<uint8_t>& image);

// Builds and saves the file; on success ModifiedCount becomes 0. Failures
// are reported with the file's name; nothing is written when memory runs out.
bool SaveMidiFile(Song& song, const std::string& path, int format);

}  // namespace tessera
