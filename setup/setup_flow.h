// The installer's run from the chosen target to the final dialog, with its
// messages going to one sink (a message box, or stderr when unattended).
#pragma once

#include <QString>
#include <functional>

#include "install_targets.h"

namespace tessera::setup {

inline constexpr const char* kSetupCaption = "Tessera Pro Setup";
inline constexpr const char* kNoProgramManager = "Cannot communicate with the Program Manager!";

enum class MessageKind { Warning, Error };
using MessageSink = std::function<void(MessageKind kind, const QString& text)>;
using StatusSink = std::function<void(const QString& status)>;

// The target folder is made (or reused), DEFAULT.DEF removed, the copy list
// copied. False, after one message naming the file, when any step failed.
bool InstallFiles(const QString& source, const QString& target, const UserFolders& folders,
                  const StatusSink& status, const MessageSink& message);
// The menu group; the warning when its files cannot be written. The copied
// files stay either way.
bool InstallMenu(const QString& target, const UserFolders& folders, const MessageSink& message);

}  // namespace tessera::setup
