// Saving and loading a full song: 100 tracks and 500 parent patterns of 200
// notes and controllers each, as an image in memory and through the disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/midi_export.h"
#include "files/song_file.h"
#include "model/events.h"
#include "model/messages.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"

namespace {

using namespace tessera;

// Drops reports and answers no to questions, so a message raised while a benchmark runs prints
// nothing and waits for nobody.
class Silent : public MessageSink {
 public:
  void Show(const MessageReport&) override {}
  bool Ask(const MessageReport&) override { return false; }
};

const PortNameList kPorts = {"A: Synth", "B: Keys"};

// One event list is built and copied into five patterns on each track. The last event falls at 99
// * 24 = 2376, inside the 2400 ticks a pattern spans, and pattern k starts where pattern k - 1
// ends.
std::unique_ptr<Song> FullSong() {
  auto song = MakeSong();
  std::vector<uint8_t> events;
  for (uint32_t i = 0; i < 100; ++i) {
    uint32_t t = i * 24;
    // The first three bytes are the time, high byte first: i = 11 gives t = 264, stored as 0, 1,
    // 8. The last two are the note's length, 20 ticks, shorter than the step of 24.
    const uint8_t note[] = {
        uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t), 0x90, uint8_t(36 + i % 48), 100, 0, 20};
    const uint8_t controller[] = {uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t), 0xB0, 7,
                                  uint8_t(i)};
    events.insert(events.end(), note, note + sizeof note);
    events.insert(events.end(), controller, controller + sizeof controller);
  }
  // The marker closes the list once, after the last event, so a block is 100 * (8 + 6) + 4 = 1404
  // bytes.
  events.insert(events.end(), {0, 0, 0, kEndMarker});
  for (int16_t t = 0; t < kTrackCount; ++t) {
    song->tracks[t].inUse = 1;
    // NewPattern is given no track, so the record track has to be set before the patterns are
    // made.
    SetRecordTrack(*song, t);
    for (int k = 0; k < 5; ++k) {
      uint8_t* block = NewPattern(*song, uint32_t(events.size()), k * 2400, k * 2400 + 2400, false);
      if (block) std::copy(events.begin(), events.end(), block);
    }
  }
  return song;
}

std::vector<uint8_t> Image(const Song& song) {
  std::vector<uint8_t> image;
  BuildSongImage(song, kPorts, image);
  return image;
}

void BM_BuildSongImage(benchmark::State& state) {
  auto song = FullSong();
  std::vector<uint8_t> image;
  for (auto _ : state) {
    BuildSongImage(*song, kPorts, image);
    benchmark::DoNotOptimize(image.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_BuildSongImage)->Unit(benchmark::kMillisecond);

void BM_ParseSongImage(benchmark::State& state) {
  std::vector<uint8_t> image = Image(*FullSong());
  // The same song takes every parse, so from the second pass on the parser meets a song that an
  // earlier pass has already filled.
  auto song = MakeSong();
  for (auto _ : state) {
    SongParseResult result = ParseSongImage(*song, image.data(), image.size(), true, kPorts);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_ParseSongImage)->Unit(benchmark::kMillisecond);

std::string TempPath(const char* name) {
  // The process id in the name keeps two runs at the same time from sharing a file.
  return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + name)).string();
}

void BM_SaveSongFile(benchmark::State& state) {
  auto song = FullSong();
  std::string path = TempPath("_bench.sng");
  for (auto _ : state) benchmark::DoNotOptimize(SaveSongFile(*song, path, kPorts));
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveSongFile)->Unit(benchmark::kMillisecond);

void BM_LoadSongFile(benchmark::State& state) {
  std::string path = TempPath("_bench_load.sng");
  // Written once before the loop, so that building and saving the song stay out of the measured
  // time.
  SaveSongFile(*FullSong(), path, kPorts);
  auto song = MakeSong();
  for (auto _ : state) benchmark::DoNotOptimize(LoadSongFile(*song, path, false, kPorts));
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadSongFile)->Unit(benchmark::kMillisecond);

void BM_BuildMidiImage(benchmark::State& state) {
  auto song = FullSong();
  for (auto _ : state) {
    // Declared inside the loop, so each pass also pays for growing the vector from empty, unlike
    // BM_BuildSongImage.
    std::vector<uint8_t> image;
    BuildMidiImage(*song, 1, image);
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(BM_BuildMidiImage)->Unit(benchmark::kMillisecond);

Silent gSilent;
// The comma expression installs the sink during static initialization, before main starts the
// benchmarks. It must stay below gSilent, whose address it hands over.
const bool gInstalled = (SetMessageSink(&gSilent), true);

}  // namespace

BENCHMARK_MAIN();
