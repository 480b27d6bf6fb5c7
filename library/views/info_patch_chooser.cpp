/*
 * Keeps one function object for the whole program and returns it by reference, so assigning to the
 * result replaces the chooser for later calls.
 */
#include "views/info_patch_chooser.h"

#include "instruments/patch_dialog.h"

namespace tessera {

InfoPatchChooserFn& InfoPatchChooser() {
  static InfoPatchChooserFn chooser = [](int16_t port, int channel, int program) {
    return ChoosePatch(port, channel, program);
  };
  return chooser;
}

}  // namespace tessera
