// Measures opening MIDI files: the largest file of the shared corpus when it
// is beside the project (TESSERA_CORPUS may name another folder), and
// generated files: 4 MB, 10 KB, and 60 KB of notes without note-offs.
// Throughput is reported in MB per second, and imports per second (items)
// for the small file's fixed cost.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "files/midi_import.h"
#include "model/messages.h"
#include "model/song.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// Installed as the message sink while an import is timed. Ask answers false at once, so a question
// raised by the import cannot hold up the run.
class DiscardingSink : public MessageSink {
 public:
  void Show(const MessageReport&) override {}
  bool Ask(const MessageReport&) override { return false; }
};

// Writes a MIDI variable-length number: seven bits per byte, highest group first, with the top bit
// set on each byte but the last. The groups are gathered lowest first and then sent in reverse, so
// 200 (0xC8) is gathered as 0x48, 0x01 and written as 0x81 0x48. The four-byte buffer holds 28
// bits, so value must stay below 0x10000000.
void PutVarLen(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[4];
  int n = 0;
  // The test comes after the body so that zero still gives one byte.
  do {
    bytes[n++] = uint8_t(value & 0x7F);
    value >>= 7;
  } while (value);
  while (n-- > 0) out.push_back(uint8_t(bytes[n] | (n ? 0x80 : 0)));
}

// The tag must have at least four characters. The length is written high byte first and counts the
// body alone, not the tag or itself.
void PutChunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& body) {
  out.insert(out.end(), tag, tag + 4);
  uint32_t n = uint32_t(body.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(n >> shift));
  out.insert(out.end(), body.begin(), body.end());
}

// Eight tracks of notes in running status with a controller every 16 notes
// and a tempo change now and then, about `bytes` long in all.
std::vector<uint8_t> GeneratedFile(size_t bytes) {
  constexpr int kTracks = 8;
  // Header body of 6 bytes: format 1, eight tracks, and 0x01E0 = 480 ticks per quarter note.
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0x01, 0xE0};
  for (int t = 0; t < kTracks; ++t) {
    std::vector<uint8_t> track;
    // A fixed seed for each track makes the tracks differ but gives the same file on every run.
    uint32_t seed = 12345u + uint32_t(t);
    // The size is tested before a round is added, so a track may pass its share by part of one
    // round. For 4 MB the share is 524,288 bytes.
    for (int note = 0; track.size() < bytes / kTracks; ++note) {
      seed = seed * 1103515245u + 12345u;
      uint8_t key = uint8_t(36 + (seed >> 16) % 48);
      // The controller and the tempo event both end the running status of the notes, so this
      // branch writes the note-on status again. The short form in the other branch depends on
      // that.
      if (note % 16 == 0) {
        track.insert(track.end(), {0, uint8_t(0xB0 | t), 7, uint8_t((seed >> 8) & 0x7F)});
        // Tempo goes into the first track only. The last byte follows the note number, from
        // 0x07A100 = 500,000 µs per quarter up to 0x07A1F0 = 500,240.
        if (t == 0) track.insert(track.end(), {0, 0xFF, 0x51, 3, 0x07, 0xA1, uint8_t(note)});
        track.insert(track.end(), {0, uint8_t(0x90 | t), key, 100});
      } else {
        track.insert(track.end(), {0, key, 100});
      }
      // The release comes 60 to 119 ticks later, as a note-on of velocity 0, which keeps the
      // running status going.
      PutVarLen(track, 60 + (seed >> 24) % 60);
      track.insert(track.end(), {key, 0});
    }
    track.insert(track.end(), {0, 0xFF, 0x2F, 0});
    PutChunk(file, "MTrk", track);
  }
  return file;
}

// One track of note-ons that no note-off ends, about `bytes` long: each note
// waits for its note-off to the end of the track, which must not cost a scan
// of the rest of the track per note.
std::vector<uint8_t> UnterminatedNotesFile(size_t bytes) {
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xE0};
  std::vector<uint8_t> track = {0, 0x90, 60, 100};
  for (int note = 0; track.size() < bytes; ++note)
    track.insert(track.end(), {1, uint8_t(36 + note % 48), 100});
  track.insert(track.end(), {0, 0xFF, 0x2F, 0});
  PutChunk(file, "MTrk", track);
  return file;
}

void ImportImage(benchmark::State& state, const std::vector<uint8_t>& image) {
  DiscardingSink sink;
  MessageSink* previous = SetMessageSink(&sink);
  auto song = MakeSong();
  for (auto _ : state) {
    MidiImportReport r = ImportMidiFile(*song, image, true);
    benchmark::DoNotOptimize(r.code);
    if (r.result != ImportResult::Done) state.SkipWithError("the import failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
  state.SetItemsProcessed(int64_t(state.iterations()));  // imports per second
  state.counters["MB"] = benchmark::Counter(double(image.size()) / 1e6 * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
  SetMessageSink(previous);
}

fs::path CorpusFolder() {
  if (const char* folder = std::getenv("TESSERA_CORPUS")) return folder;
  return fs::path(__FILE__).parent_path() / ".." / ".." / "shared" / "corpus" / "midi";
}

// The largest .mid file of the corpus, or an empty path.
fs::path LargestCorpusFile() {
  std::error_code error;
  fs::path best;
  uintmax_t bestSize = 0;
  // With the error argument a missing folder gives an empty range instead of an exception, and the
  // result stays empty.
  for (const auto& entry : fs::directory_iterator(CorpusFolder(), error)) {
    std::string ext = UpperExtension(entry.path().string());
    if ((ext != "MID" && ext != "MIDI") || !entry.is_regular_file(error)) continue;
    if (entry.file_size(error) > bestSize) {
      bestSize = entry.file_size(error);
      best = entry.path();
    }
  }
  return best;
}

}  // namespace
}  // namespace tessera

int main(int argc, char** argv) {
  using namespace tessera;
  static const std::vector<uint8_t> generated = GeneratedFile(4u << 20);
  benchmark::RegisterBenchmark("ImportGenerated4MB",
                               [](benchmark::State& s) { ImportImage(s, generated); })
      ->Unit(benchmark::kMillisecond);
  // A small file, as users open and merge most: its time is mostly the fixed
  // cost of an import, which the per-second count shows.
  static const std::vector<uint8_t> small = GeneratedFile(10u << 10);
  benchmark::RegisterBenchmark("ImportGenerated10KB",
                               [](benchmark::State& s) { ImportImage(s, small); })
      ->Unit(benchmark::kMicrosecond);
  static const std::vector<uint8_t> unterminated = UnterminatedNotesFile(60u << 10);
  benchmark::RegisterBenchmark("ImportUnterminatedNotes60KB",
                               [](benchmark::State& s) { ImportImage(s, unterminated); })
      ->Unit(benchmark::kMicrosecond);
  static std::vector<uint8_t> corpus;
  fs::path largest = LargestCorpusFile();
  if (!largest.empty() && ReadWholeFile(largest.string(), corpus) == FileResult::Ok) {
    std::string name = "ImportLargestCorpusFile/" + largest.filename().string();
    benchmark::RegisterBenchmark(name.c_str(), [](benchmark::State& s) { ImportImage(s, corpus); })
        ->Unit(benchmark::kMillisecond);
  } else {
    std::fprintf(stderr, "no corpus at %s: the corpus case is skipped\n", CorpusFolder().c_str());
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
