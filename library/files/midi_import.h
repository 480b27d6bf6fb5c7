// Standard MIDI File import: opening a file as the song or merging it into
// the song. The whole file is read and checked before the song changes; each
// track chunk with storable events becomes a track with one parent pattern,
// and an opened file's tempo, time and key signatures become the conductor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessera {

struct Song;

enum class ImportResult : int {
  Done = 0,
  NotEnoughTracks = 1,    // the caller shows message 21 with the file's name
  NotEnoughPatterns = 2,  // the caller shows message 22 with the file's name
  BadData = 3,            // message 39 was shown; the song is unchanged
  OutOfMemory = 4,        // reported by the allocator
};

struct MidiImportReport {
  ImportResult result = ImportResult::Done;
  int code = 0;                 // the result as its number 0..4
  bool badDataWarning = false;  // a track was dropped (message 40 was shown)
  int format = -1;              // from the header; -1 when it was not read
  int trackChunks = 0;          // the header's count
  int division = 0;             // ticks per quarter note in the file
  int16_t timebase = 0;         // the song's timebase after the import
  int32_t songLength = 0;       // the latest End of Track, at the song's timebase
  int tracksCreated = 0;
  int patternsCreated = 0;
  std::vector<int16_t> tracks;    // rows of the new tracks, in file order
  std::vector<int16_t> patterns;  // their patterns
};

// The timebase a file's division is stored at when it is opened: the
// division itself when it is one of the twelve, else 48 below 48, else 192.
int16_t TimebaseForDivision(int division);

// Reads a whole file image; opening = true replaces the song (Open), false
// adds to it (Merge MIDI File). Brackets its changes as one batch change.
MidiImportReport ImportMidiFile(Song& song, const uint8_t* image, size_t size, bool opening);
inline MidiImportReport ImportMidiFile(Song& song, const std::vector<uint8_t>& image,
                                       bool opening) {
  return ImportMidiFile(song, image.data(), image.size(), opening);
}

}  // namespace tessera
