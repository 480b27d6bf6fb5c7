// Runs the song file reader on arbitrary bytes, as Open and as Merge Song,
// and checks that whatever it accepts is a sound song that saves into a file
// it accepts again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/midi_export.h"
#include "files/song_file.h"
#include "fuzz_prologue.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"

namespace {

using tessera::fuzz::Require;

using namespace tessera;

// Checks the links between tracks, patterns and memory blocks, then the conductor lists. It runs
// after a successful open and after a successful merge.
void CheckSong(const Song& song) {
  // Counts how often each pattern is listed across all tracks; a second listing fails, whichever
  // track holds it.
  std::vector<int> listed(kPatternCount, 0);
  for (int16_t row = 0; row < kTrackCount; ++row) {
    const TrackRecord& t = song.tracks[row];
    bool ended = false;
    int32_t previousStart = INT32_MIN;
    for (int16_t entry : t.patterns) {
      // Once -1 appears, only -1 may follow: 3, 7, -1, -1 passes, but 3, -1, 7 fails on !ended.
      if (entry == -1) {
        ended = true;
        continue;
      }
      Require(!ended && entry >= 0 && entry < kPatternCount);
      const PatternRecord& p = song.patterns[entry];
      Require(p.memHandle != -1 && p.track == row && ++listed[entry] == 1);
      Require(p.start >= previousStart);
      previousStart = p.start;
    }
  }
  for (int16_t i = 0; i < kPatternCount; ++i) {
    const PatternRecord& p = song.patterns[i];
    if (p.memHandle == -1) continue;
    // A pattern without a parent owns its block. One with a parent has handle 0 and shares the
    // parent's events and size, and that parent must itself have none, so links are one level
    // deep.
    if (p.parent == -1) {
      Require(p.memHandle > 0 && p.events == BlockAddress(p.memHandle));
      Require(uint32_t(p.dataSize) <= BlockSize(p.memHandle));
      Require(PatternDataSize(p.events, uint32_t(p.dataSize)) == uint32_t(p.dataSize));
    } else {
      Require(p.parent >= 0 && p.parent < kPatternCount);
      const PatternRecord& root = song.patterns[p.parent];
      Require(root.parent == -1 && root.memHandle > 0 && p.memHandle == 0);
      Require(p.events == root.events && p.dataSize == root.dataSize);
    }
  }
  for (ConductorListId id :
       {ConductorListId::Tempo, ConductorListId::TimeSig, ConductorListId::KeySig}) {
    const ConductorList& list = song.conductor.List(id);
    int count = ConductorCount(list);
    // The count stays below capacity, so at least one element is left over.
    Require(count >= 1 && count < list.capacity);
    for (int k = 1; k < count; ++k) Require(list.times[k - 1] <= list.times[k]);
  }
}

std::vector<uint8_t> Image(const Song& song, const PortNameList& ports) {
  std::vector<uint8_t> image;
  Require(BuildSongImage(song, ports, image));
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DiscardMessages();
  const PortNameList ports = {"A: Synth", "B: Keys", "C: Drums"};

  auto opened = MakeSong();
  if (ParseSongImage(*opened, data, size, true, ports) == SongParseResult::Done) {
    CheckSong(*opened);
    std::vector<uint8_t> image = Image(*opened, ports);
    auto again = MakeSong();
    Require(ParseSongImage(*again, image.data(), image.size(), true, ports) ==
            SongParseResult::Done);
    // Compares the saved bytes, not the songs: saving, loading and saving again must give an
    // identical image.
    Require(Image(*again, ports) == image);
    std::vector<uint8_t> midi;
    BuildMidiImage(*opened, 1, midi);
  }

  // The merge target has its own timebase and, if NewPattern succeeds, a pattern already on track
  // 4, so the reader must fit its data around existing content.
  auto merged = MakeSong();
  merged->settings.timebase = 720;
  RebuildBarLengths(*merged);
  if (uint8_t* events = NewPattern(*merged, 4, 10, 20, false)) WriteEndMarker(events, 0);
  // A refused merge is not checked further; only an accepted one must leave a consistent song.
  if (ParseSongImage(*merged, data, size, false, ports) == SongParseResult::Done)
    CheckSong(*merged);
  return 0;
}
