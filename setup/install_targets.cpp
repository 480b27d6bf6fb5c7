/*
 * Works out the user's folders from the environment and which install folders can be used.
 * UserFoldersFromEnvironment feeds CandidateTargets, whose list UsableTargets then filters through
 * IsUsableTarget. The checks only look: no folder is created here.
 */
#include "install_targets.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>

namespace tessera::setup {
namespace {

// An unset variable reads as an empty string, which does not start with a slash and so takes the
// fallback too.
QString FromEnvironment(const char* name, const QString& fallback) {
  QString value = qEnvironmentVariable(name);
  // The base directory specification ignores relative values.
  return value.startsWith(u'/') ? value : fallback;
}

}  // namespace

UserFolders UserFoldersFromEnvironment() {
  UserFolders folders;
  folders.home = qEnvironmentVariable("HOME");
  folders.dataHome =
      FromEnvironment("XDG_DATA_HOME", folders.home + QStringLiteral("/.local/share"));
  folders.configHome =
      FromEnvironment("XDG_CONFIG_HOME", folders.home + QStringLiteral("/.config"));
  return folders;
}

bool HasControlCharacter(const QString& path) {
  for (QChar c : path)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
      return true;
  return false;
}

// With /opt present but /opt/tessera-pro missing, the walk goes up one step and /opt is tested. A
// plain file in the way ends the walk and is refused by the isDir test.
bool IsUsableTarget(const QString& path) {
  if (path.isEmpty() || !path.startsWith(u'/') || HasControlCharacter(path)) return false;
  QString probe = QDir::cleanPath(path);
  // The nearest folder that exists must let us create (or write) there.
  while (!QFileInfo::exists(probe)) {
    QString parent = QFileInfo(probe).path();
    if (parent == probe) return false;
    probe = parent;
  }
  QFileInfo info(probe);
  if (!info.isDir()) return false;
  return access(QFile::encodeName(probe).constData(), W_OK | X_OK) == 0;
}

// Order matters to a list that preselects its first entry.
QStringList CandidateTargets(const UserFolders& folders, bool root) {
  QStringList candidates;
  if (root) candidates << QStringLiteral("/opt/tessera-pro");
  if (folders.home.startsWith(u'/'))
    candidates << folders.home + QStringLiteral("/.local/opt/tessera-pro");
  return candidates;
}

QStringList UsableTargets(const QStringList& candidates) {
  QStringList usable;
  for (const QString& candidate : candidates)
    if (IsUsableTarget(candidate)) usable << candidate;
  return usable;
}

}  // namespace tessera::setup
