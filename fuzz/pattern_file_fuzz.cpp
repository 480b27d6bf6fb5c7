// Runs the pattern reader on arbitrary bytes into a fresh song; a loaded
// pattern must be a selected parent whose events walk cleanly to their end
// marker, the scratch record must be free again, and saving it must give a
// file that loads.
#include <cstdint>
#include <cstdlib>

#include "files/pattern_file.h"
#include "fuzz_prologue.h"
#include "model/patterns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessera;
  fuzz::DiscardMessages();
  std::unique_ptr<Song> song = MakeSong();
  int16_t loaded = ParsePatternImage(*song, std::span<const uint8_t>(data, size), "FUZZ.PAT");
  int used = CountUsedPatterns(*song);
  if (loaded < 0) {
    if (used != 0 || CountFreePatterns(*song) != kPatternCount) std::abort();
    return 0;
  }
  const PatternRecord& p = song->patterns[loaded];
  if (used != 1 || !IsParent(p) || p.start != 0 || p.end < 0) std::abort();
  if (song->selection.currentPattern != loaded || song->selection.selectedPatterns[1] != -1)
    std::abort();
  if (!ValidPatternEvents(p.events, uint32_t(p.dataSize))) std::abort();
  std::vector<uint8_t> image = BuildPatternImage(*song, loaded);
  std::unique_ptr<Song> again = MakeSong();
  int16_t back = ParsePatternImage(*again, image, "FUZZ.PAT");
  if (back < 0 || again->patterns[back].dataSize != p.dataSize) std::abort();
  return 0;
}
