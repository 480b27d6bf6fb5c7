/*
 * Builds the text of desktop entries, a directory entry and a merged menu in memory; nothing here
 * touches the disk. Names, comments and paths pass through one escaping step, while the arguments
 * of the Exec line are quoted first and then take that same step. The functions share no state and
 * can be called in any order.
 */
#include "desktop_entry.h"

namespace tessera::setup {

// Reads the input once and appends to a separate string, so a backslash it adds is not escaped
// again.
QString EscapeStringValue(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (QChar c : value) {
    switch (c.unicode()) {
      case '\\':
        out += QStringLiteral("\\\\");
        break;
      case '\n':
        out += QStringLiteral("\\n");
        break;
      case '\t':
        out += QStringLiteral("\\t");
        break;
      case '\r':
        out += QStringLiteral("\\r");
        break;
      default:
        out += c;
    }
  }
  return out;
}

QString QuoteExecArgument(const QString& argument) {
  QString quoted = QStringLiteral("\"");
  for (QChar c : argument) {
    // Two layers add up: the argument a$b becomes "a\$b" here and "a\\$b" after the string escape,
    // and a single backslash ends up as four. A percent sign is doubled because a single one would
    // start a field code.
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    if (c == u'%') quoted += u'%';
    quoted += c;
  }
  quoted += u'"';
  // The Exec key is a string value too: its backslashes are escaped once more.
  return EscapeStringValue(quoted);
}

QString ExecLine(const QStringList& arguments, const QString& fieldCode) {
  QStringList words;
  for (const QString& argument : arguments) words << QuoteExecArgument(argument);
  // Added without quoting, since QuoteExecArgument would double its percent sign and turn the
  // field code into plain text.
  if (!fieldCode.isEmpty()) words << fieldCode;
  return words.join(u' ');
}

QString DesktopEntryText(const DesktopEntry& entry) {
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
  text += QStringLiteral("Name=") + EscapeStringValue(entry.name) + u'\n';
  if (!entry.comment.isEmpty())
    text += QStringLiteral("Comment=") + EscapeStringValue(entry.comment) + u'\n';
  text += QStringLiteral("Exec=") + ExecLine(entry.exec, entry.fieldCode) + u'\n';
  if (!entry.path.isEmpty())
    text += QStringLiteral("Path=") + EscapeStringValue(entry.path) + u'\n';
  if (!entry.icon.isEmpty())
    text += QStringLiteral("Icon=") + EscapeStringValue(entry.icon) + u'\n';
  if (!entry.mimeTypes.isEmpty()) text += QStringLiteral("MimeType=") + entry.mimeTypes + u'\n';
  text += QStringLiteral("Terminal=false\n");
  return text;
}

QString DirectoryEntryText(const QString& name, const QString& icon) {
  return QStringLiteral("[Desktop Entry]\nType=Directory\nVersion=1.0\nName=") +
         EscapeStringValue(name) + QStringLiteral("\nIcon=") + EscapeStringValue(icon) + u'\n';
}

// The names go into the XML as they stand, so callers must pass names without markup characters.
QString MergedMenuText(const QString& directoryFile, const QStringList& desktopFiles) {
  QString text = QStringLiteral(
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
      "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>Tessera Pro</Name>\n"
      "    <Directory>");
  text += directoryFile + QStringLiteral("</Directory>\n    <Include>\n");
  for (const QString& file : desktopFiles)
    text += QStringLiteral("      <Filename>") + file + QStringLiteral("</Filename>\n");
  text += QStringLiteral("    </Include>\n  </Menu>\n</Menu>\n");
  return text;
}

}  // namespace tessera::setup
