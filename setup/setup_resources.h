// The installer's templates, logo and copy list live in a resource file of
// a static library, which must be registered before the first use.
#pragma once

namespace tessera::setup {
void LoadSetupResources();
}
