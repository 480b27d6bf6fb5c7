// The event editors moving to another pattern: a press on a pattern in the
// track window while one is open for editing closes that one (writing it
// back) and opens the pressed pattern in the editors that were open.
#pragma once

#include <cstdint>

namespace tessera {

// False, with the editors left as they were, when the open pattern could
// not be stored; the pressed pattern is then not selected either.
bool SwitchEditorsToPattern(int16_t pattern);

}  // namespace tessera
