// Runs the window layout reader on arbitrary bytes; what it loads must be
// within the views' limits and survive a save and a load unchanged.
#include <cstdint>
#include <cstdlib>

#include "files/layout_file.h"
#include "fuzz_prologue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessera;
  fuzz::DiscardMessages();
  WindowLayout layout;
  if (!ParseLayoutImage(std::span<const uint8_t>(data, size), layout, "FUZZ.WND")) return 0;
  WindowLayout limited = layout;
  LimitLayout(limited);
  if (!(limited == layout)) std::abort();
  if (layout.track.zoom < 1 || layout.track.zoom > kZoomFactorMax) std::abort();
  if (layout.pianoRoll[0] < 1 || layout.pianoRoll[0] > kZoomFactorMax) std::abort();
  bool ended = false;
  for (uint16_t command : layout.fastMenu) {
    if (ended && command != kFastMenuNoCommand) std::abort();
    if (command == kFastMenuNoCommand)
      ended = true;
    else if (!IsMainMenuCommand(command))
      std::abort();
  }
  if (layout.track.options[kTrackOptionSnap] >= kTrackSnapChoices) std::abort();
  for (uint8_t shown : layout.track.columnShown)
    if (shown > 1) std::abort();
  // A closed window's state is not stored, so compare what a second load gives.
  WindowLayout once, twice;
  if (!ParseLayoutImage(BuildLayoutImage(layout), once, "FUZZ.WND")) std::abort();
  if (!ParseLayoutImage(BuildLayoutImage(once), twice, "FUZZ.WND") || !(twice == once))
    std::abort();
  return 0;
}
