#include "setup_flow.h"

#include "installer.h"
#include "safe_files.h"

namespace tessera::setup {

bool InstallFiles(const QString& source, const QString& target, const UserFolders& folders,
                  const StatusSink& status, const MessageSink& message) {
  // Checked again here: the list only offers usable targets, but a caller
  // may name one, and a control character would reach the desktop entries.
  if (!IsUsableTarget(target)) {
    message(MessageKind::Error, QStringLiteral("Cannot install into %1.").arg(target));
    return false;
  }
  if (!MakeFolder(target)) {
    message(MessageKind::Error, QStringLiteral("Cannot create the folder %1.").arg(target));
    return false;
  }
  if (!RemoveOldDefinitions(target, folders)) {
    message(MessageKind::Error, QStringLiteral("Cannot remove the old DEFAULT.DEF."));
    return false;
  }
  CopyResult copied = CopyFiles(source, target, status);
  if (!copied.ok) {
    message(MessageKind::Error,
            QStringLiteral("Cannot copy %1. Tessera Pro is not installed completely.")
                .arg(copied.failedName));
    return false;
  }
  return true;
}

bool InstallMenu(const QString& target, const UserFolders& folders, const MessageSink& message) {
  if (InstallMenuGroup(folders, target)) return true;
  message(MessageKind::Warning, QString::fromLatin1(kNoProgramManager));
  return false;
}

}  // namespace tessera::setup
