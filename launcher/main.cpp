// The launcher: owns the compiled-in resources, lets only one instance of the
// program run per user, and hands everything else to the library. A second
// start hands the file it was given (or only a request to come forward) to
// the running program and ends.
#include <QApplication>
#include <QFileInfo>
#include <QLockFile>

#include "shell/dll_entry.h"
#include "shell/instance_link.h"

namespace {

// A second start must end within a second even when the running program is
// busy; it waits this long for the hand-over to be taken.
constexpr int kHandOverTimeoutMs = 700;

int HandOver(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QString file;
  if (argc > 1 && argv[1][0] != '\0')
    file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  tessera::HandOverToRunningInstance(tessera::InstanceSocketPath(), file, kHandOverTimeoutMs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The lock file records this name; another start compares it with the
  // holder's executable to tell a live holder from a reused process id.
  QCoreApplication::setApplicationName(
      QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section('/', -1));
  QLockFile instanceLock(tessera::InstanceLockPath());
  // A running program may hold the lock for days; only a dead holder's lock is stale.
  instanceLock.setStaleLockTime(0);
  if (!instanceLock.tryLock(0)) return HandOver(argc, argv);
  // Only the holder of the lock listens, so it alone may replace a socket
  // that a killed program left behind.
  QApplication application(argc, argv);
  tessera::ListenForHandOvers(tessera::InstanceSocketPath());
  int code = DLL_ENTRY(argc, argv);
  tessera::StopListeningForHandOvers();
  return code;
}
