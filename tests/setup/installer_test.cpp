// The installer's copying, definitions removal and menu group, in
// temporary folders.
#include "installer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "setup_flow.h"

namespace tessera::setup {
namespace {

// Runs the installer's steps against real files in a temporary folder that is new for each test.
// SetUp fills a source folder from CopyList and points the target, home, data and config folders
// into the same temporary tree, so the tests stay away from the user's own folders. The copy tests
// compare contents, modes and reported names; the later ones cover removing old definitions and
// then creating, filling and deleting the menu group. Old files, links and blocking files are
// planted beforehand to see what survives.
class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
    // paths built from a missing temporary folder.
    ASSERT_TRUE(work_.isValid());
    source_ = work_.filePath(QStringLiteral("source"));
    // The target is only named here, not created, so a test can first put a folder, old files or a
    // link in its place.
    target_ = work_.filePath(QStringLiteral("target"));
    folders_.home = work_.filePath(QStringLiteral("home"));
    folders_.dataHome = work_.filePath(QStringLiteral("data"));
    folders_.configHome = work_.filePath(QStringLiteral("config"));
    // Each source file holds "new " and its own name, which lets a test tell a fresh copy from an
    // old file and from a copy of the wrong item.
    for (const CopyItem& item : CopyList()) Write(source_ + u'/' + item.name, "new " + item.name);
  }
  static void Write(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed assertion leaves only this helper, not the calling test, which carries on with the
    // failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
  }
  // A file that cannot be opened reads as an empty string, so a missing file and an empty one look
  // the same to the caller.
  static QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  static int Mode(const QString& path) {
    struct stat status {};
    // Using lstat gives the mode of a link itself rather than of what it points to. The mask keeps
    // the permission bits and the set-ID and sticky bits, and -1 can equal no mode.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                      : -1;
  }
  QStringList PartFiles() const {
    QStringList left;
    // Subfolders and hidden files are searched too, because items such as those under help/ are
    // copied below the target and a leftover may have a dotted name.
    for (QDirIterator it(target_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
      QString name = it.next();
      if (name.endsWith(QStringLiteral(".part"))) left << name;
    }
    return left;
  }

  QTemporaryDir work_;
  QString source_, target_;
  UserFolders folders_;
};

TEST_F(InstallerTest, TheCopyListIsFixedAndInItsOrder) {
  QList<CopyItem> items = CopyList();
  ASSERT_EQ(items.size(), 49);
  EXPECT_EQ(items.first().name, QStringLiteral("tessera2"));
  EXPECT_TRUE(items.first().program);
  EXPECT_EQ(items[1].name, QStringLiteral("libtesslib.so"));
  EXPECT_TRUE(items[2].name.startsWith(QStringLiteral("help/")));
  QStringList names;
  for (const CopyItem& item : items) names << item.name;
  for (const char* name : {"GM.PLS", "GM.DRM", "CAT1.SNG", "THERE.SNG", "BUMBLEBE.MID",
                           "MELODIA.MID", "README.TXT", "MUSICINF.TXT"})
    EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
  // The loop above has looked for each of these names, so a missing one, whose index of -1 would
  // satisfy a less-than, has already failed the test.
  EXPECT_LT(names.indexOf(QStringLiteral("GM.PLS")), names.indexOf(QStringLiteral("GM.DRM")));
  EXPECT_LT(names.indexOf(QStringLiteral("GM.DRM")), names.indexOf(QStringLiteral("CAT1.SNG")));
  EXPECT_LT(names.indexOf(QStringLiteral("THERE.SNG")),
            names.indexOf(QStringLiteral("BUMBLEBE.MID")));
  EXPECT_LT(names.indexOf(QStringLiteral("MELODIA.MID")),
            names.indexOf(QStringLiteral("README.TXT")));
}

TEST_F(InstallerTest, EveryFileIsCopiedWithItsModeAndReportedBeforehand) {
  QStringList statuses;
  CopyResult result = CopyFiles(source_, target_, [&](const QString& s) { statuses << s; });
  ASSERT_TRUE(result.ok) << qPrintable(result.failedName);
  QList<CopyItem> items = CopyList();
  ASSERT_EQ(statuses.size(), items.size());
  for (int i = 0; i < items.size(); ++i) {
    EXPECT_EQ(statuses[i], QStringLiteral("Copying: ") + items[i].name);
    QString copied = target_ + u'/' + items[i].name;
    EXPECT_EQ(Read(copied), QStringLiteral("new ") + items[i].name);
    // The source files were created without execute bits, so 0755 has to come from the item's
    // program flag and not from the source file's mode.
    EXPECT_EQ(Mode(copied), items[i].program ? 0755 : 0644) << qPrintable(items[i].name);
  }
  EXPECT_TRUE(PartFiles().isEmpty()) << qPrintable(PartFiles().join(u' '));
}

TEST_F(InstallerTest, AFailedCopyIsNamedStopsTheListAndKeepsTheOldFile) {
  Write(target_ + QStringLiteral("/GM.DRM"), QStringLiteral("old kit"));
  Write(target_ + QStringLiteral("/CAT1.SNG"), QStringLiteral("old song"));
  // GM.DRM lies between GM.PLS and CAT1.SNG in the list, so its absence stops the copying partway:
  // earlier items are already new, later ones are not reached.
  ASSERT_TRUE(QFile::remove(source_ + QStringLiteral("/GM.DRM")));
  QStringList statuses;
  CopyResult result = CopyFiles(source_, target_, [&](const QString& s) { statuses << s; });
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failedName, QStringLiteral("GM.DRM"));
  // The status is reported before the attempt, so the last one names the file that failed.
  EXPECT_EQ(statuses.last(), QStringLiteral("Copying: GM.DRM"));
  EXPECT_EQ(Read(target_ + QStringLiteral("/GM.DRM")), QStringLiteral("old kit"));
  EXPECT_EQ(Read(target_ + QStringLiteral("/CAT1.SNG")), QStringLiteral("old song"));
  EXPECT_TRUE(PartFiles().isEmpty());

  // Through the installer's run: one message naming the file, and no success.
  QStringList messages;
  bool installed = InstallFiles(source_, target_, folders_, {},
                                [&](MessageKind, const QString& text) { messages << text; });
  EXPECT_FALSE(installed);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages.first().contains(QStringLiteral("GM.DRM"))) << qPrintable(messages.first());
}

TEST_F(InstallerTest, ALinkInTheTargetIsReplacedNotWrittenThrough) {
  QString victim = work_.filePath(QStringLiteral("victim"));
  Write(victim, QStringLiteral("keep me"));
  QDir().mkpath(target_);
  // Opening the target path for writing would follow this link and overwrite the victim. The copy
  // has to put a new regular file in the link's place.
  ASSERT_TRUE(QFile::link(victim, target_ + QStringLiteral("/GM.PLS")));
  ASSERT_TRUE(CopyFiles(source_, target_, {}).ok);
  EXPECT_FALSE(QFileInfo(target_ + QStringLiteral("/GM.PLS")).isSymLink());
  EXPECT_EQ(Read(target_ + QStringLiteral("/GM.PLS")), QStringLiteral("new GM.PLS"));
  EXPECT_EQ(Read(victim), QStringLiteral("keep me"));
}

TEST_F(InstallerTest, ATargetThatIsALinkOrAFileIsRefused) {
  QString elsewhere = work_.filePath(QStringLiteral("elsewhere"));
  QDir().mkpath(elsewhere);
  // The link leads to an existing empty folder, where copying would succeed if it were followed.
  // The refusal names the target itself instead of a list item, and must come before anything is
  // written.
  ASSERT_TRUE(QFile::link(elsewhere, target_));
  CopyResult result = CopyFiles(source_, target_, {});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failedName, target_);
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(InstallerTest, OnlyDefaultDefAtItsExactPathsIsRemoved) {
  QString config = folders_.configHome + QStringLiteral("/tessera-pro");
  Write(target_ + QStringLiteral("/DEFAULT.DEF"), QStringLiteral("old"));
  Write(target_ + QStringLiteral("/DEFAULT.WND"), QStringLiteral("layout"));
  QString victim = work_.filePath(QStringLiteral("victim.def"));
  Write(victim, QStringLiteral("not ours"));
  QDir().mkpath(config);
  // One definitions file is a regular file and the other a link, so the removal must delete the
  // link and leave the file it points to.
  ASSERT_TRUE(QFile::link(victim, config + QStringLiteral("/DEFAULT.DEF")));
  EXPECT_TRUE(RemoveOldDefinitions(target_, folders_));
  EXPECT_FALSE(QFileInfo::exists(target_ + QStringLiteral("/DEFAULT.DEF")));
  // Asking isSymLink looks at the link itself, while an existence check would follow it to the
  // victim.
  EXPECT_FALSE(QFileInfo(config + QStringLiteral("/DEFAULT.DEF")).isSymLink());
  EXPECT_EQ(Read(victim), QStringLiteral("not ours"));
  EXPECT_EQ(Read(target_ + QStringLiteral("/DEFAULT.WND")), QStringLiteral("layout"));
  // Nothing there is no failure.
  EXPECT_TRUE(RemoveOldDefinitions(target_, folders_));
}

TEST_F(InstallerTest, TheGroupHasTwelveItemsInTwoBatchesAndItsTwoFiles) {
  QList<MenuItem> items = MenuItems(target_);
  ASSERT_EQ(items.size(), 12);
  EXPECT_EQ(kFirstBatchItems, 8);
  EXPECT_EQ(items[0].name, QStringLiteral("Tessera Pro"));
  EXPECT_EQ(items[1].name, QStringLiteral("Tessera Pro Cat1.sng"));
  EXPECT_EQ(items[1].exec, (QStringList{target_ + QStringLiteral("/tessera2"),
                                        target_ + QStringLiteral("/CAT1.SNG")}));
  EXPECT_EQ(items[7].name, QStringLiteral("Tessera Pro There.sng"));
  EXPECT_EQ(items[8].name, QStringLiteral("Tessera Pro Bumblebe.mid"));
  EXPECT_EQ(items[10].name, QStringLiteral("Tessera Pro ReadMe"));
  EXPECT_EQ(items[11].name, QStringLiteral("Tessera Pro Music Information"));

  QString applications = folders_.dataHome + QStringLiteral("/applications");
  ASSERT_TRUE(CreateGroup(folders_, target_));
  // AddItems takes a first index and a count: 0 and 8 write the first batch, then 8 and 4 the
  // rest. Finding exactly eight files after the first call also shows that CreateGroup puts none
  // of its own in this folder.
  ASSERT_TRUE(AddItems(folders_, target_, 0, kFirstBatchItems));
  EXPECT_EQ(QDir(applications).entryList(QDir::Files).size(), 8);
  ASSERT_TRUE(AddItems(folders_, target_, kFirstBatchItems, 4));
  EXPECT_EQ(QDir(applications).entryList(QDir::Files).size(), 12);
  for (const QString& file : GroupFiles(folders_))
    EXPECT_TRUE(QFileInfo::exists(file)) << qPrintable(file);
  // The 14 are the twelve entries plus the group's own two files.
  EXPECT_EQ(GroupFiles(folders_).size(), 14);
}

TEST_F(InstallerTest, DeleteGroupRemovesOnlyTheInstallersOwnFiles) {
  QString applications = folders_.dataHome + QStringLiteral("/applications");
  ASSERT_TRUE(InstallMenuGroup(folders_, target_));
  // This name shares the installer's prefix, so deleting by pattern would take it as well. Only
  // the names listed by GroupFiles may go.
  Write(applications + QStringLiteral("/tessera-pro-mine.desktop"), QStringLiteral("mine"));
  Write(applications + QStringLiteral("/other.desktop"), QStringLiteral("other"));
  Write(folders_.configHome + QStringLiteral("/menus/applications-merged/other.menu"),
        QStringLiteral("other menu"));
  ASSERT_TRUE(DeleteGroup(folders_));
  for (const QString& file : GroupFiles(folders_))
    EXPECT_FALSE(QFileInfo::exists(file)) << qPrintable(file);
  EXPECT_EQ(
      QDir(applications).entryList(QDir::Files),
      (QStringList{QStringLiteral("other.desktop"), QStringLiteral("tessera-pro-mine.desktop")}));
  EXPECT_TRUE(QFileInfo::exists(folders_.configHome +
                                QStringLiteral("/menus/applications-merged/other.menu")));
}

TEST_F(InstallerTest, MenuFilesThatCannotBeWrittenGiveTheWarning) {
  // A regular file where the folder belongs blocks the writing even for root, which removed write
  // permission would not do.
  Write(folders_.dataHome + QStringLiteral("/applications"),
        QStringLiteral("a file, not a folder"));
  QStringList messages;
  EXPECT_FALSE(InstallMenu(target_, folders_, [&](MessageKind kind, const QString& text) {
    EXPECT_EQ(kind, MessageKind::Warning);
    messages << text;
  }));
  EXPECT_EQ(messages, QStringList{QStringLiteral("Cannot communicate with the Program Manager!")});
}

}  // namespace
}  // namespace tessera::setup
