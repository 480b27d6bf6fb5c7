// Measures the edit operations where they are heaviest: a full 50,000-byte
// open pattern and 500 selected patterns (each run includes its undo
// snapshot), and undo and redo of a song-level change of 500 patterns.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "editing/edit_operations.h"
#include "model/events.h"
#include "model/memory.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"

namespace tessera {
namespace {

using namespace editing;

// Notes off the grid and controllers in time order, ending with the end marker.
std::vector<uint8_t> Events(uint32_t bytes, uint32_t seed) {
  // A fixed seed makes the same events on each run, so timings compare like with like.
  std::mt19937 random(seed);
  std::vector<uint8_t> out;
  uint32_t t = 0;
  // Leaves room for the longest event and the end marker, so the result never exceeds the
  // requested size. It may fall a few bytes short: a request for 400 gives 394 to 400.
  while (out.size() + 8 + kEndMarkerSize <= bytes) {
    // Steps of 0 to 19 ticks keep the times in order but let neighbouring events share a tick.
    t += random() % 20;
    uint8_t e[8];
    SetEventTime(e, t);
    // About one event in four is a six-byte controller; the others are eight-byte notes.
    if (random() % 4 == 0) {
      e[3] = 0xB0;
      e[4] = 1;
      e[5] = uint8_t(1 + random() % 126);
      out.insert(out.end(), e, e + 6);
    } else {
      e[3] = 0x90;
      e[4] = uint8_t(random() % 128);
      e[5] = 100;
      e[6] = 0;
      e[7] = 40;
      out.insert(out.end(), e, e + 8);
    }
  }
  uint8_t end[4];
  WriteEndMarker(end, 0);
  out.insert(out.end(), end, end + 4);
  return out;
}

// Copies the events into a new block, hands that block to a free pattern record and returns the
// record's index. The new pattern is not selected; callers do that.
int16_t AddPattern(Song& song, int16_t track, int32_t start, const std::vector<uint8_t>& events) {
  int16_t index = FindFreePattern(song);
  BlockHandle handle = AllocBlock(uint32_t(events.size()));
  std::memcpy(BlockAddress(handle), events.data(), events.size());
  InitPatternRecord(song, index, 0, 1, handle, BlockAddress(handle));
  PatternRecord& p = song.patterns[size_t(index)];
  p.start = start;
  p.end = start + int32_t(EventTime(events.data() + events.size() - 12)) + 2000;
  p.dataSize = int32_t(events.size());
  p.track = track;
  // Comes last, when the record's start and track are already set.
  InsertPatternByTime(song, track, index);
  return index;
}

// Holds a song with one large pattern open for editing, and keeps the original bytes so that Reset
// can restore them.
struct OpenRig {
  OpenRig() : song(MakeSong()), events(Events(50000, 3)) {
    pattern = AddPattern(*song, 0, 0, events);
    SelectPattern(*song, pattern);
    OpenPatternForEdit(*song, pattern);
  }
  void Reset() {
    std::memcpy(song->edit.buffer.get(), events.data(), events.size());
    // Restored along with the bytes, since a delete leaves the buffer shorter.
    song->edit.endOffset = uint32_t(events.size());
  }
  std::unique_ptr<Song> song;
  std::vector<uint8_t> events;
  int16_t pattern;
};

struct ManyRig {
  ManyRig() : song(MakeSong()) {
    for (int i = 0; i < kPatternCount; ++i) {
      events.push_back(Events(400, uint32_t(i)));
      // Puts 200 patterns on a track, 4000 ticks apart: pattern 450 goes to track 2 at tick
      // 200000.
      int16_t p = AddPattern(*song, int16_t(i / 200), (i % 200) * 4000, events.back());
      SelectPattern(*song, p);
    }
  }
  void Reset() {
    for (int i = 0; i < kPatternCount; ++i) {
      // Record i is paired with events[i], which relies on the constructor's patterns having taken
      // the records in order from 0.
      PatternRecord& p = song->patterns[size_t(i)];
      // Only an edit that changed the size, such as a delete, needs a new block; otherwise the
      // bytes are copied over the old one.
      if (uint32_t(p.dataSize) != events[size_t(i)].size()) {
        FreeBlock(p.memHandle);
        p.memHandle = AllocBlock(uint32_t(events[size_t(i)].size()));
        // Must follow the new handle, because the old address belonged to the freed block.
        p.events = BlockAddress(p.memHandle);
        p.dataSize = int32_t(events[size_t(i)].size());
      }
      std::memcpy(p.events, events[size_t(i)].data(), events[size_t(i)].size());
    }
  }
  std::unique_ptr<Song> song;
  std::vector<std::vector<uint8_t>> events;
};

EditParams Operation(int which) {
  DeleteEdit del;
  del.kinds.notes = true;
  switch (which) {
    case 0:
      return QuantizeEdit{kNoteLengthSixteenth, 100, {}, false};
    case 1:
      return TransposeEdit{5, {}};
    default:
      return del;
  }
}

// In the order of the cases in Operation, since the same benchmark argument picks both.
const char* kNames[] = {"quantize", "transpose", "delete"};

void BM_EditOpenPattern(benchmark::State& state) {
  OpenRig rig;
  EditParams params = Operation(int(state.range(0)));
  for (auto _ : state) {
    // Keeps restoring the data out of the measured time.
    state.PauseTiming();
    rig.Reset();
    EventSelection selection;
    state.ResumeTiming();
    benchmark::DoNotOptimize(EditOperation(*rig.song, params, &selection));
  }
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_EditOpenPattern)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_Edit500Patterns(benchmark::State& state) {
  ManyRig rig;
  EditParams params = Operation(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    rig.Reset();
    state.ResumeTiming();
    benchmark::DoNotOptimize(EditOperation(*rig.song, params));
  }
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_Edit500Patterns)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// One iteration is an Undo and a Redo of a transpose of 500 patterns.
void BM_UndoRedo500Patterns(benchmark::State& state) {
  ManyRig rig;
  // Done once, untimed, to give the loop a change to undo. Each pass ends with the redo, so the
  // next one starts from the same state.
  EditOperation(*rig.song, TransposeEdit{5, {}});
  for (auto _ : state) {
    if (rig.song->undo.Undo(*rig.song, UndoKind::Song) != UndoResult::Restored ||
        rig.song->undo.Redo(*rig.song, UndoKind::Song) != UndoResult::Restored) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("nothing restored");
      break;
    }
  }
}
BENCHMARK(BM_UndoRedo500Patterns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
