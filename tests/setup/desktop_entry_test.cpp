// Exec quoting and string escaping of the installer's desktop entries, and
// the targets it refuses.
#include "desktop_entry.h"

#include <gtest/gtest.h>

#include "install_targets.h"

namespace tessera::setup {
namespace {

// Checks that text taken from paths stays inside its field of a desktop entry, and that unusable
// folders are not offered as install targets. Quoting and escaping are tested first on single
// strings, then within a whole Exec line or entry. The target tests go the same way:
// IsUsableTarget judges single paths, then UsableTargets filters what CandidateTargets derives
// from a home folder.
TEST(DesktopEntryTest, ExecArgumentsAreQuotedAndEscapedTwice) {
  struct Case {
    const char* argument;
    const char* written;
  } cases[] = {
      {"/opt/tessera-pro/tessera2", "\"/opt/tessera-pro/tessera2\""},
      {"/home/a b/x", "\"/home/a b/x\""},
      // Inside the quotes '$', '`', '"' and '\' take a backslash, which the
      // string-value escaping then doubles.
      {"/t/$HOME", "\"/t/\\\\$HOME\""},
      {"/t/`id`", "\"/t/\\\\`id\\\\`\""},
      {"/t/\"q\"", "\"/t/\\\\\"q\\\\\"\""},
      {"/t/back\\slash", "\"/t/back\\\\\\\\slash\""},
      {"/t/100%", "\"/t/100%%\""},
      {"/t/%f", "\"/t/%%f\""},
  };
  // A single backslash shows both passes: quoting turns it into two and the string-value escaping
  // doubles each, so four are written.
  for (const Case& c : cases)
    EXPECT_EQ(QuoteExecArgument(QString::fromUtf8(c.argument)), QString::fromUtf8(c.written))
        << c.argument;
  EXPECT_EQ(ExecLine({QStringLiteral("/t/tessera2"), QStringLiteral("/t/CAT1.SNG")}),
            QStringLiteral("\"/t/tessera2\" \"/t/CAT1.SNG\""));
  // The second parameter is a real field code, so it is appended without quotes and its percent
  // sign stays single, whereas an argument of %f is quoted and written as %%f.
  EXPECT_EQ(ExecLine({QStringLiteral("/t/tessera2")}, QStringLiteral("%f")),
            QStringLiteral("\"/t/tessera2\" %f"));
}

TEST(DesktopEntryTest, StringValuesCannotStartANewLine) {
  EXPECT_EQ(EscapeStringValue(QStringLiteral("a\nb\tc\rd\\e")),
            QStringLiteral("a\\nb\\tc\\rd\\\\e"));
  DesktopEntry entry;
  entry.name = QStringLiteral("Tessera Pro");
  entry.exec = {QStringLiteral("/t/tessera2")};
  entry.path = QStringLiteral("/t\nExec=evil");
  entry.icon = QStringLiteral("/t/tessera-pro.svg");
  QString text = DesktopEntryText(entry);
  // A line break passed through raw from the path would be a ninth newline and would start a
  // second Exec key.
  EXPECT_EQ(text.count(u'\n'), 8) << qPrintable(text);
  EXPECT_FALSE(text.contains(QStringLiteral("\nExec=evil")));
  EXPECT_TRUE(text.contains(QStringLiteral("Path=/t\\nExec=evil\n")));
}

TEST(DesktopEntryTest, TheMergedMenuNamesTheSubmenuAndEveryFile) {
  QString menu = MergedMenuText(QStringLiteral("tessera-pro.directory"),
                                {QStringLiteral("a.desktop"), QStringLiteral("b.desktop")});
  EXPECT_TRUE(menu.contains(QStringLiteral("<Name>Applications</Name>")));
  EXPECT_TRUE(menu.contains(QStringLiteral("<Name>Tessera Pro</Name>")));
  EXPECT_TRUE(menu.contains(QStringLiteral("<Directory>tessera-pro.directory</Directory>")));
  EXPECT_LT(menu.indexOf(QStringLiteral("<Filename>a.desktop</Filename>")),
            menu.indexOf(QStringLiteral("<Filename>b.desktop</Filename>")));
}

TEST(InstallTargetsTest, ControlCharactersAndRelativePathsAreRefused) {
  // The refused characters lie below 0x20, at 0x7F and at U+0085, so a check for codes under 0x20
  // would not be enough. Space and dollar stay usable because quoting can carry them.
  struct Case {
    QString path;
    bool usable;
  } cases[] = {
      {QStringLiteral("/tmp/tessera-target-test"), true},
      {QStringLiteral("/tmp/with space/and $dollar"), true},
      {QStringLiteral("/tmp/new\nline"), false},
      {QStringLiteral("/tmp/tab\there"), false},
      {QStringLiteral("/tmp/escape\x1b[0m"), false},
      {QStringLiteral("/tmp/delete\x7f"), false},
      {QString::fromUtf16(u"/tmp/next\u0085line"), false},
      {QStringLiteral("relative/path"), false},
      {QString(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUsableTarget(c.path), c.usable) << qPrintable(c.path);
}

TEST(InstallTargetsTest, RootIsOfferedTheSystemFolderFirst) {
  UserFolders folders;
  folders.home = QStringLiteral("/home/player");
  EXPECT_EQ(CandidateTargets(folders, false),
            QStringList{QStringLiteral("/home/player/.local/opt/tessera-pro")});
  EXPECT_EQ(CandidateTargets(folders, true),
            (QStringList{QStringLiteral("/opt/tessera-pro"),
                         QStringLiteral("/home/player/.local/opt/tessera-pro")}));
  // Joining an empty home to the per-user folder would give a path directly under the root, so no
  // candidate may come from it.
  folders.home.clear();
  EXPECT_TRUE(CandidateTargets(folders, false).isEmpty());
  folders.home = QStringLiteral("/home/new\nline");
  EXPECT_TRUE(UsableTargets(CandidateTargets(folders, false)).isEmpty());
}

}  // namespace
}  // namespace tessera::setup
