// The cost of processing one tick: 100 tracks with nothing due, and a dense
// song of 100 tracks playing sixteenth notes, looping with cycle so that the
// song never ends. Times are per tick.
#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/host/midi_host.h"
#include "engine/host/virtual_clock.h"
#include "engine/ports.h"
#include "engine/scheduler.h"
#include "engine/track_player.h"
#include "model/memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"

namespace tessera::engine {
namespace {

// An output that only counts what it is sent, so the bench measures the
// scheduler and not a capture.
class CountingBackend : public host::MidiBackend {
 public:
  const char* Name() const override { return "count"; }
  int OutputCount() override { return 1; }
  host::OutputDeviceCaps OutputCaps(int) override { return {"Counter"}; }
  int OpenOutput(int, int* handle) override {
    *handle = 1;
    return host::kMidiOk;
  }
  void CloseOutput(int) override {}
  // A message counts as one whatever its length, here and in SendLong.
  void SendShort(int, uint32_t, int64_t) override { ++sent; }
  void SendLong(int, const uint8_t*, uint32_t, int64_t) override { ++sent; }
  int InputCount() override { return 0; }
  host::InputDeviceCaps InputCaps(int) override { return {}; }
  int OpenInput(int, host::MidiInputCallback, void*, int*) override { return host::kMidiBadDevice; }
  void StartInput(int) override {}
  void ResetInput(int) override {}
  void CloseInput(int) override {}
  uint64_t sent = 0;
};

// Gives a track one pattern. A positive step puts a note at each multiple of step below length;
// otherwise the pattern holds a single note far beyond the looped range.
void AddNotes(Song& song, int16_t track, int32_t length, int32_t step, uint8_t key) {
  std::vector<uint8_t> bytes;
  // Without a positive step t starts at length, so the loop is passed over. Starting at 0 with a
  // step of 0 would never end.
  for (int32_t t = step > 0 ? 0 : length; t < length; t += step)
    bytes.insert(bytes.end(),
                 {uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t), 0x90, key, 90, 0, 40});
  // The time bytes 0x0F4240 are tick 1,000,000, while the cycle turns back at 49,152, so this note
  // never falls due. The pattern's end of 2,000,000 still takes it in.
  if (step <= 0) bytes.insert(bytes.end(), {0x0F, 0x42, 0x40, 0x90, key, 90, 0, 40});
  bytes.insert(bytes.end(), {0, 0, 0, 0xFC});
  int16_t index = FindFreePattern(song);
  BlockHandle handle = AllocBlock(uint32_t(bytes.size()));
  std::memcpy(BlockAddress(handle), bytes.data(), bytes.size());
  InitPatternRecord(song, index, 0, 1, handle, BlockAddress(handle));
  PatternRecord& p = song.patterns[size_t(index)];
  p.start = 0;
  p.end = step > 0 ? length : 2000000;
  p.dataSize = int32_t(bytes.size());
  p.track = track;
  // Inserted last, because the track's list is ordered by time and the start must be set by then.
  InsertPatternByTime(song, track, index);
}

// Builds a song and an engine ready to play. The engine is the last member, so it is destroyed
// before the song, MIDI host and clock it was built on.
struct Rig {
  explicit Rig(int32_t step) {
    auto backend = std::make_unique<CountingBackend>();
    // Ownership moves to the host on the next line, so this plain pointer is kept for reading the
    // count and is valid only while midi lives.
    counter = backend.get();
    midi.AddBackend(std::move(backend));
    song = MakeSong();
    engine = std::make_unique<Engine>(*song, midi, clock);
    StartPorts(engine->ports, *song);
    // 49,152 ticks, which at a step of 48 gives 1,024 notes per track.
    const int32_t length = 64 * 768;
    for (int16_t t = 0; t < kTrackCount; ++t) {
      song->tracks[size_t(t)].inUse = 1;
      song->tracks[size_t(t)].channel = int16_t(t % 16 + 1);
      AddNotes(*song, t, length, step, uint8_t(36 + t % 60));
    }
    song->settings.leftLocator = 0;
    song->settings.rightLocator = length;
    engine->options.cycle = true;
    InterruptsOff off(*song);
    // The copies are taken once the tracks and locators are filled in, and the position is set
    // before the engine is marked as playing.
    TakeTrackCopies(*engine);
    SetSongPosition(*engine, 0);
    Relocate(*engine);
    engine->active = ActiveState::Playing;
  }
  host::VirtualClock clock;
  host::MidiHost midi;
  CountingBackend* counter = nullptr;
  std::unique_ptr<Song> song;
  std::unique_ptr<Engine> engine;
};

// The rig is built outside the loop, so only ProcessOneTick is timed. Interrupts stay off for the
// whole run.
void Run(benchmark::State& state, int32_t step) {
  Rig rig(step);
  InterruptsOff off(*rig.song);
  for (auto _ : state) ProcessOneTick(*rig.engine);
  // An average over all ticks. With 100 tracks and a step of 48, note starts alone come to 100 /
  // 48, about 2.1 per tick.
  state.counters["messages_per_tick"] =
      benchmark::Counter(double(rig.counter->sent) / double(state.iterations()));
}

void BM_ProcessOneTick_100IdleTracks(benchmark::State& state) { Run(state, 0); }
void BM_ProcessOneTick_100TracksOfSixteenths(benchmark::State& state) { Run(state, 48); }

BENCHMARK(BM_ProcessOneTick_100IdleTracks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessOneTick_100TracksOfSixteenths)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera::engine

BENCHMARK_MAIN();
