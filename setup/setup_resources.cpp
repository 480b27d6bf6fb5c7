/*
 * Registers the setup resources once; Q_INIT_RESOURCE must be called outside any namespace, hence
 * the helper.
 */
#include "setup_resources.h"

#include <QtCore/qglobal.h>

#include <QDir>

static void RegisterSetupResources() { Q_INIT_RESOURCE(setup_resources); }

namespace tessera::setup {

void LoadSetupResources() {
  static bool loaded = (RegisterSetupResources(), true);
  (void)loaded;
}

}  // namespace tessera::setup
