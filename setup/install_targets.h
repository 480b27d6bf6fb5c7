// Where the installer may put the program: the per-user prefix and, for
// root, the system-wide one; the user's configuration and menu folders.
#pragma once

#include <QString>
#include <QStringList>

namespace tessera::setup {

// The folders the installer writes outside the target, from the
// environment as the desktop defines them.
struct UserFolders {
  QString home;
  QString dataHome;    // $XDG_DATA_HOME, else ~/.local/share
  QString configHome;  // $XDG_CONFIG_HOME, else ~/.config
};
UserFolders UserFoldersFromEnvironment();

// A path holding a control character cannot be written into a desktop
// entry's Exec line safely (nor shown in the list); it is refused.
bool HasControlCharacter(const QString& path);
// Absolute, free of control characters, and either a writable folder or
// creatable under the nearest existing folder.
bool IsUsableTarget(const QString& path);
// The candidates in order: /opt/tessera-pro first when running as root,
// then ~/.local/opt/tessera-pro; only usable ones are listed.
QStringList CandidateTargets(const UserFolders& folders, bool root);
QStringList UsableTargets(const QStringList& candidates);

}  // namespace tessera::setup
