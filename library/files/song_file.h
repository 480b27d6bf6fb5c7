// The song file: header, notepad, conductor entries, the used track and
// pattern records and every parent's events, built as one image and read
// back into the song (Open) or added to it (Merge Song). The reader checks
// the whole image before it changes anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "model/song.h"

namespace tessera {

// Output port names by port index ("A: " + device name); an empty entry is a
// port that is not enabled. An empty list means the ports are not known (no
// engine): track ports are then kept as stored and the stored names are kept.
using PortNameList = std::vector<std::string>;

inline constexpr uint32_t kSongHeaderSize = 1024;
inline constexpr uint32_t kMaxNotepadStored = 65535;  // the header's 16-bit length

enum class SongParseResult {
  Done = 0,
  NotEnoughTracks = 1,    // merge: message 21
  NotEnoughPatterns = 2,  // merge: message 22
  OutOfMemory = 3,        // message 20; the song is unchanged
  BadData = 4,            // message 39; the song is unchanged
  NotASongFile = 5,       // message 27
  TooMuchData = 6,        // merge: the file's times do not fit at the song's timebase; message 8
};

// 1024 + N + 6 x C + 567 x T + 79 x P + the stored parents' event bytes.
uint32_t SongImageSize(const Song& song);
// The whole file image, SongImageSize(song) bytes, in `image`; false (after
// the allocator's report) when it cannot be had. With an empty port list
// the song's own port names are written. Every parent is written from its
// own block: an open pattern's uncommitted edits are not saved until the
// edit is closed.
bool BuildSongImage(const Song& song, const PortNameList& portNames, std::vector<uint8_t>& image);

// opening = true replaces the song (Open), false adds to it (Merge Song).
// Shows no message itself; the result says which one is due.
SongParseResult ParseSongImage(Song& song, const uint8_t* image, size_t size, bool opening,
                               const PortNameList& portNames);

// The file commands' song paths: read or write the whole file and report
// failures with the file's name. Opening sets ModifiedCount to 0, merging
// adds 1, saving sets it to 0. Return true on success.
bool LoadSongFile(Song& song, const std::string& path, bool merge, const PortNameList& portNames,
                  LoadOutcome* outcome = nullptr);
bool SaveSongFile(Song& song, const std::string& path, const PortNameList& portNames);

}  // namespace tessera
