// PLACEHOLDER: replaced by the pattern memory module's real implementation.
#include "model/pattern_memory.h"

namespace tessera {}  // namespace tessera
