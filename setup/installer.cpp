/*
 * Copies the program's files into the target, removes old definition files and writes the desktop
 * menu group. CopyFiles takes its work from the compiled-in list, while the menu functions all
 * derive theirs from MenuItems, so creating and deleting agree on the file names. InstallMenuGroup
 * runs the menu steps in order: delete, create, then two batches of items. Disk changes go through
 * the helpers of safe_files.h, and a failure comes back as a result, with no rollback of what was
 * already done.
 */
#include "installer.h"

#include <QFile>
#include <QFileInfo>

#include "desktop_entry.h"
#include "safe_files.h"
#include "setup_resources.h"

namespace tessera::setup {
namespace {

const QString kDirectoryFile = QStringLiteral("tessera-pro.directory");
const QString kMenuFile = QStringLiteral("tessera-pro.menu");
const QString kIcon = QStringLiteral("tessera-pro.svg");
// Only what the program opens from its command line: songs and MIDI files.
const QString kMimeTypes = QStringLiteral("application/x-tessera-song;audio/midi;audio/x-midi;");

QString ApplicationsFolder(const UserFolders& folders) {
  return folders.dataHome + QStringLiteral("/applications");
}
QString DirectoriesFolder(const UserFolders& folders) {
  return folders.dataHome + QStringLiteral("/desktop-directories");
}
QString MergedFolder(const UserFolders& folders) {
  return folders.configHome + QStringLiteral("/menus/applications-merged");
}

// Creates the folder first because the temporary file is opened beside the final one and needs it
// to exist.
bool WriteMenuFile(const QString& folder, const QString& name, const QString& text) {
  return MakeFolder(folder) && WriteFileAtomically(folder + u'/' + name, text.toUtf8(), 0644);
}

}  // namespace

QList<CopyItem> CopyList() {
  QList<CopyItem> items;
  // The list is read from a Qt resource path, so the resources have to be loaded before the open
  // below. A list that cannot be opened gives an empty result, which CopyFiles reports as a
  // failure.
  LoadSetupResources();
  QFile list(QStringLiteral(":/setup/copy_list.txt"));
  if (!list.open(QIODevice::ReadOnly)) return items;
  for (const QByteArray& line : list.readAll().split('\n')) {
    // Trimming also drops a carriage return at the end of a line, which would otherwise become
    // part of the file name.
    QString name = QString::fromUtf8(line.trimmed());
    if (name.isEmpty() || name.startsWith(u'#')) continue;
    items.append({name, name == QStringLiteral("tessera2")});
  }
  return items;
}

// Stops at the first item that fails and names it; items copied before it stay in the target. An
// empty progress function is allowed.
CopyResult CopyFiles(const QString& source, const QString& target,
                     const std::function<void(const QString& status)>& progress) {
  if (!MakeFolder(target)) return {false, target};
  const QList<CopyItem> items = CopyList();
  // An unreadable list would copy nothing and look like success.
  if (items.isEmpty()) return {false, QStringLiteral("copy_list.txt")};
  for (const CopyItem& item : items) {
    if (progress) progress(QStringLiteral("Copying: ") + item.name);
    QString to = target + u'/' + item.name;
    QString folder = QFileInfo(to).path();
    // Only a name with a subfolder needs this; for a plain name the folder equals the target,
    // which was made above.
    if (folder != target && !MakeFolder(folder)) return {false, item.name};
    if (!CopyFileAtomically(source + u'/' + item.name, to, item.program ? 0755 : 0644))
      return {false, item.name};
  }
  return {};
}

bool RemoveOldDefinitions(const QString& target, const UserFolders& folders) {
  // Both removals run before the results are combined, so a failure in the target does not keep
  // the second file from being tried. An empty configuration folder counts as done.
  bool inTarget = RemoveExactFile(target + QStringLiteral("/DEFAULT.DEF"));
  bool inConfig = folders.configHome.isEmpty() ||
                  RemoveExactFile(folders.configHome + QStringLiteral("/tessera-pro/DEFAULT.DEF"));
  return inTarget && inConfig;
}

// The order is part of the contract, because AddItems picks items by index. The first eight are
// the program, the six songs from Cat1 to Funky, and There; the two MIDI files and the two
// documents make up the other four.
QList<MenuItem> MenuItems(const QString& target) {
  const QString program = target + QStringLiteral("/tessera2");
  QList<MenuItem> items;
  items.append(
      {QStringLiteral("tessera-pro.desktop"), QStringLiteral("Tessera Pro"), {program}, true});
  const char* const songs[] = {"Cat1.sng",  "Cat2.sng",  "Cat3.sng",     "Caracas.sng", "Rondo.sng",
                               "Funky.sng", "There.sng", "Bumblebe.mid", "Melodia.mid"};
  for (const char* song : songs) {
    QString mixed = QString::fromLatin1(song);
    // Cat1.sng gives the entry tessera-pro-cat1.desktop with the title Tessera Pro Cat1.sng, and
    // opens CAT1.SNG in the target. The files there must have upper-case names, as Linux file
    // systems usually tell case apart.
    QString base = mixed.section(u'.', 0, 0).toLower();
    items.append({QStringLiteral("tessera-pro-") + base + QStringLiteral(".desktop"),
                  QStringLiteral("Tessera Pro ") + mixed,
                  {program, target + u'/' + mixed.toUpper()}});
  }
  // Documents open in the desktop's own viewer, as the ReadMe button does.
  items.append({QStringLiteral("tessera-pro-readme.desktop"),
                QStringLiteral("Tessera Pro ReadMe"),
                {QStringLiteral("xdg-open"), target + QStringLiteral("/README.TXT")}});
  items.append({QStringLiteral("tessera-pro-musicinf.desktop"),
                QStringLiteral("Tessera Pro Music Information"),
                {QStringLiteral("xdg-open"), target + QStringLiteral("/MUSICINF.TXT")}});
  return items;
}

QStringList GroupFiles(const UserFolders& folders) {
  QStringList files;
  // Only the file names are used and they do not depend on the target, so a bare slash serves as
  // the argument. The result is twelve entries plus the directory and menu files.
  for (const MenuItem& item : MenuItems(QStringLiteral("/")))
    files << ApplicationsFolder(folders) + u'/' + item.fileName;
  files << DirectoriesFolder(folders) + u'/' + kDirectoryFile;
  files << MergedFolder(folders) + u'/' + kMenuFile;
  return files;
}

bool DeleteGroup(const UserFolders& folders) {
  bool ok = true;
  // The removal stands left of the && so that it runs for each file even after an earlier one
  // failed.
  for (const QString& file : GroupFiles(folders)) ok = RemoveExactFile(file) && ok;
  return ok;
}

// The menu already names all twelve entries, although AddItems writes them only afterwards. A
// renamed item therefore has to change in MenuItems, which both of them read.
bool CreateGroup(const UserFolders& folders, const QString& target) {
  QStringList desktopFiles;
  for (const MenuItem& item : MenuItems(target)) desktopFiles << item.fileName;
  return WriteMenuFile(DirectoriesFolder(folders), kDirectoryFile,
                       DirectoryEntryText(QStringLiteral("Tessera Pro"), target + u'/' + kIcon)) &&
         WriteMenuFile(MergedFolder(folders), kMenuFile,
                       MergedMenuText(kDirectoryFile, desktopFiles));
}

bool AddItems(const UserFolders& folders, const QString& target, int first, int count) {
  QList<MenuItem> items = MenuItems(target);
  // The second bound cuts a batch that reaches past the end, so first 8 with count 10 writes just
  // items 8 to 11.
  for (int i = first; i < first + count && i < items.size(); ++i) {
    const MenuItem& item = items[i];
    DesktopEntry entry;
    entry.name = item.name;
    entry.exec = item.exec;
    entry.path = target;
    entry.icon = target + u'/' + kIcon;
    // Only the program's own entry takes a file from the desktop and claims the MIME types; the
    // songs have their file fixed in the arguments.
    if (item.program) {
      entry.fieldCode = QStringLiteral("%f");
      entry.mimeTypes = kMimeTypes;
      entry.comment = QStringLiteral("MIDI sequencer");
    }
    if (!WriteMenuFile(ApplicationsFolder(folders), item.fileName, DesktopEntryText(entry)))
      return false;
  }
  return true;
}

bool InstallMenuGroup(const UserFolders& folders, const QString& target) {
  int items = int(MenuItems(target).size());
  // The old group goes first, since deleting after creating would remove the new files under the
  // same names. Each && stops the chain at the first failure. With twelve items the last batch
  // holds 12 - 8 = 4.
  return DeleteGroup(folders) && CreateGroup(folders, target) &&
         AddItems(folders, target, 0, kFirstBatchItems) &&
         AddItems(folders, target, kFirstBatchItems, items - kFirstBatchItems);
}

}  // namespace tessera::setup
