// The launcher: owns the compiled-in resources, lets only one instance of the
// program run per user, and hands everything else to the library.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include "shell/dll_entry.h"

int main(int argc, char** argv) {
  // The lock file records this name; another start compares it with the
  // holder's executable to tell a live holder from a reused process id.
  QCoreApplication::setApplicationName(
      QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section('/', -1));
  QString runtimeDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtimeDir.isEmpty()) runtimeDir = QDir::tempPath();
  QLockFile instanceLock(runtimeDir + QStringLiteral("/tessera-pro.lock"));
  // A running program may hold the lock for days; only a dead holder's lock is stale.
  instanceLock.setStaleLockTime(0);
  if (!instanceLock.tryLock(0)) return 0;
  return DLL_ENTRY(argc, argv);
}
