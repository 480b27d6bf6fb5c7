// The installation itself: the fixed copy list from the installer's own
// folder into the target, the old definitions removed, then the menu group
// in three batches (delete the old group; create it with eight items; four
// more items).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "install_targets.h"

namespace tessera::setup {

struct CopyItem {
  QString name;          // relative to the source and the target folder
  bool program = false;  // executable (mode 0755); else 0644
};
// The copy list in its order, from the list compiled into the installer.
QList<CopyItem> CopyList();

struct CopyResult {
  bool ok = true;
  QString failedName;  // the file (or folder) that could not be written
};
// "Copying: <name>" is reported before each file.
CopyResult CopyFiles(const QString& source, const QString& target,
                     const std::function<void(const QString& status)>& progress);
// DEFAULT.DEF in the target and in the user's configuration folder, so the
// program starts with its built-in definitions. False when one stays.
bool RemoveOldDefinitions(const QString& target, const UserFolders& folders);

// One menu item: its desktop file name and its entry.
struct MenuItem {
  QString fileName;
  QString name;
  QStringList exec;
  bool program = false;
};
// The twelve items for a target: the program, the seven songs, the two
// MIDI files, the ReadMe and the music information.
QList<MenuItem> MenuItems(const QString& target);
inline constexpr int kFirstBatchItems = 8;
// Every file the group consists of (for removal), by fixed name.
QStringList GroupFiles(const UserFolders& folders);

// False (nothing more written) as soon as one menu file cannot be written.
bool DeleteGroup(const UserFolders& folders);
bool CreateGroup(const UserFolders& folders, const QString& target);
bool AddItems(const UserFolders& folders, const QString& target, int first, int count);
bool InstallMenuGroup(const UserFolders& folders, const QString& target);

}  // namespace tessera::setup
