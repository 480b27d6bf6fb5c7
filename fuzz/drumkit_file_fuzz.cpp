// Runs the drum kit reader on arbitrary bytes; a loaded kit must hold only
// values the drum settings allow and survive a save and a load unchanged.
#include <cstdint>
#include <cstdlib>

#include "files/drumkit_file.h"
#include "fuzz_prologue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessera;
  fuzz::DiscardMessages();
  DrumKit kit;
  InitDrumKit(kit);
  if (!ParseDrumImage(std::span<const uint8_t>(data, size), kit, "FUZZ.DRM")) return 0;
  if (kit.name.back() != 0 || kit.gridChoice < 0 || kit.gridChoice > 21) std::abort();
  int current = 0;
  for (const DrumRecord& drum : kit.drums) {
    if (drum.name.back() != 0) std::abort();
    for (int row = 0; row < kDrumSettingCount; ++row) {
      if (row == kDrumReservedRow) continue;
      int16_t value = DrumSetting(drum, row);
      if (value < kDrumSettings[row].minimum || value > kDrumSettings[row].maximum) std::abort();
    }
    current += drum.current != 0;
  }
  if (current > 1) std::abort();
  for (const DrumKeyEntry& entry : kit.keyMap)
    if (entry.drum != kNoDrum && (entry.drum >= kDrumCount || entry.channel > 15)) std::abort();
  DrumKit back;
  if (!ParseDrumImage(BuildDrumImage(kit), back, "FUZZ.DRM") || !(back == kit)) std::abort();
  return 0;
}
