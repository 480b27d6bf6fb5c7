// Desktop entry and menu files as the Desktop Entry and Desktop Menu
// specifications write them: quoted, escaped Exec arguments and escaped
// string values, so that no path can break out of its field.
#pragma once

#include <QString>
#include <QStringList>

namespace tessera::setup {

// A string value: backslash, newline, tab and carriage return escaped.
QString EscapeStringValue(const QString& value);
// One Exec argument, always quoted: '"', '`', '$' and '\' escaped inside
// the quotes, '%' doubled, then escaped again as a string value.
QString QuoteExecArgument(const QString& argument);
QString ExecLine(const QStringList& arguments, const QString& fieldCode = {});

struct DesktopEntry {
  QString name;
  QStringList exec;   // the program and its arguments
  QString fieldCode;  // "%f" on the program's own entry
  QString path;       // the working directory
  QString icon;
  QString mimeTypes;  // "a;b;" or empty
  QString comment;
};
QString DesktopEntryText(const DesktopEntry& entry);
QString DirectoryEntryText(const QString& name, const QString& icon);
// The merged menu: a "Tessera Pro" submenu of Applications naming the files.
QString MergedMenuText(const QString& directoryFile, const QStringList& desktopFiles);

}  // namespace tessera::setup
