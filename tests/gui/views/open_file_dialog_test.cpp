/*
 * Checks the file dialog against a temporary directory with four files and a subdirectory holding
 * a fifth. A request carries the mode, the file type, the enabled types and a preset name or
 * wildcard; the dialog turns typed text, list clicks and radio clicks into a directory, a wildcard
 * and finally a choice. Except in the last test the dialog object is built and its controls are
 * pressed without running it, and the state is read back from the object. The last test runs it
 * modally, so its answer has to be arranged before the call.
 */
#include "views/open_file_dialog.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <fstream>

#include "gui/gui_fixture.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

class OpenFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    dir = temp_.path().toStdString();
    // Upper and lower case extensions are mixed, so a wildcard such as *.SNG has to find b.sng as
    // well as SONG.SNG.
    for (const char* name : {"SONG.SNG", "b.sng", "TUNE.MID", "kit.DRM"}) Touch(name);
    fs::create_directories(dir + "/songs");
    Touch("songs/OTHER.SNG");
  }
  void TearDown() override { test::CancelModalWatches(); }
  void Touch(const std::string& name) { std::ofstream(dir + "/" + name) << "x"; }
  // An empty preset stands for the type's own wildcard, so a song request starts with *.SNG in the
  // name edit and lists the songs.
  static FileDialogRequest Request(DialogMode mode, int16_t type, std::string preset = {}) {
    return {mode, type, EnabledTypes(mode), preset.empty() ? TypeInfo(type).wildcard : preset};
  }
  static std::vector<std::string> Items(QListWidget* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    return items;
  }
  // The text has to be a whole entry as the list shows it, so directories need their brackets. The
  // result is null when no entry matches.
  static QListWidgetItem* Item(QListWidget* list, const char* text) {
    QList<QListWidgetItem*> found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }

  QTemporaryDir temp_;
  std::string dir;
};

TEST_F(OpenFileDialogTest, TheModeNamesTheDialogAndEnablesItsTypes) {
  struct Case {
    DialogMode mode;
    int16_t type;
    const char* caption;
    const char* ok;
  };
  const Case cases[] = {
      {DialogMode::Open, kSongType, "Open File", "Open"},
      {DialogMode::MergeMidi, kMidiType, "Merge File", "Merge"},
      {DialogMode::Delete, kDrumKitType, "Delete File", "Delete"},
      {DialogMode::Save, kSongType, "Save File", "Save"},
  };
  for (const Case& c : cases) {
    OpenFileDialog dialog(Request(c.mode, c.type), dir);
    ASSERT_TRUE(dialog.Valid());
    EXPECT_EQ(dialog.Dialog()->windowTitle().toStdString(), c.caption);
    EXPECT_EQ(dialog.OkButton()->text().toStdString(), c.ok);
    EXPECT_EQ(dialog.NameEdit()->maxLength(), 80);
    // The expected set comes from the same function that filled the request, so this checks how
    // the dialog applies the set to its radios, not which types a mode enables.
    TypeSet enabled = EnabledTypes(c.mode);
    for (const FileTypeInfo& info : FileTypes()) {
      EXPECT_EQ(dialog.TypeRadio(info.type)->isEnabled(), TypeEnabled(enabled, info.type))
          << info.type;
      EXPECT_EQ(dialog.TypeRadio(info.type)->isChecked(), info.type == c.type) << info.type;
    }
  }
}

TEST_F(OpenFileDialogTest, TheListsShowTheTypesFilesAndTheDirectories) {
  OpenFileDialog dialog(Request(DialogMode::Open, kSongType), dir);
  EXPECT_EQ(dialog.DirectoryText()->text().toStdString(), dir);
  EXPECT_EQ(dialog.NameEdit()->text().toStdString(), "*.SNG");
  // The order ignores case: b.sng stands before SONG.SNG, while plain byte order would put the
  // capital S first.
  EXPECT_EQ(Items(dialog.FileList()), (std::vector<std::string>{"b.sng", "SONG.SNG"}));
  EXPECT_EQ(Items(dialog.DirectoryList()), (std::vector<std::string>{"[..]", "[songs]"}));

  // A type radio changes the type and its wildcard and refreshes the lists.
  dialog.TypeRadio(kMidiType)->click();
  EXPECT_EQ(dialog.Type(), kMidiType);
  EXPECT_EQ(dialog.NameEdit()->text().toStdString(), "*.MID");
  EXPECT_EQ(Items(dialog.FileList()), (std::vector<std::string>{"TUNE.MID"}));
  EXPECT_FALSE(dialog.Choice());
}

TEST_F(OpenFileDialogTest, ClicksInTheListsFillTheEditAndDoubleClicksAct) {
  OpenFileDialog dialog(Request(DialogMode::Open, kSongType), dir);
  QListWidget* files = dialog.FileList();
  QListWidget* directories = dialog.DirectoryList();
  // The list signals are emitted directly, so the test needs neither a shown window nor the pixel
  // position of an entry.
  Q_EMIT files->itemClicked(Item(files, "b.sng"));
  EXPECT_EQ(dialog.NameEdit()->text().toStdString(), "b.sng");
  EXPECT_FALSE(dialog.Choice());

  // A single click only puts the directory joined with the wildcard into the edit. The list still
  // shows [songs] afterwards, and it takes the double click to enter it.
  Q_EMIT directories->itemClicked(Item(directories, "[songs]"));
  EXPECT_EQ(dialog.NameEdit()->text().toStdString(), "songs/*.SNG");
  Q_EMIT directories->itemDoubleClicked(Item(directories, "[songs]"));
  EXPECT_EQ(dialog.Directory(), dir + "/songs");
  EXPECT_EQ(dialog.DirectoryText()->text().toStdString(), dir + "/songs");
  EXPECT_EQ(Items(files), (std::vector<std::string>{"OTHER.SNG"}));

  Q_EMIT files->itemDoubleClicked(Item(files, "OTHER.SNG"));
  ASSERT_TRUE(dialog.Choice());
  EXPECT_EQ(dialog.Choice()->path, dir + "/songs/OTHER.SNG");
  EXPECT_EQ(dialog.Choice()->type, kSongType);
  EXPECT_EQ(dialog.Dialog()->result(), QDialog::Accepted);
}

TEST_F(OpenFileDialogTest, OkReadsTheTypedText) {
  struct Case {
    const char* typed;
    std::string chosen;  // empty: nothing chosen
    int beeps;
    std::string directory;
    std::string wildcard;
  };
  // A wildcard or a directory changes what is listed, without a choice or a beep. A missing file
  // or directory beeps once and leaves directory and wildcard as they were. "b" is completed to
  // b.SNG and found as b.sng, and the chosen path has the spelling on disk.
  const Case cases[] = {
      {"SONG", dir + "/SONG.SNG", 0, dir, "*.SNG"},  // the default extension is added
      {"b", dir + "/b.sng", 0, dir, "*.SNG"},
      {"missing", "", 1, dir, "*.SNG"},
      {"*.MID", "", 0, dir, "*.MID"},
      {"songs", "", 0, dir + "/songs", "*.SNG"},
      {"nowhere/*.SNG", "", 1, dir, "*.SNG"},
      {"songs/OTHER", dir + "/songs/OTHER.SNG", 0, dir + "/songs", "*.SNG"},
  };
  for (const Case& c : cases) {
    OpenFileDialog dialog(Request(DialogMode::Open, kSongType), dir);
    dialog.NameEdit()->setText(QString::fromUtf8(c.typed));
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.Choice() ? dialog.Choice()->path : std::string(), c.chosen) << c.typed;
    EXPECT_EQ(dialog.Beeps(), c.beeps) << c.typed;
    EXPECT_EQ(dialog.Directory(), c.directory) << c.typed;
    EXPECT_EQ(dialog.Wildcard(), c.wildcard) << c.typed;
  }
  // The loop compares only the stored wildcard; here the file list and the edit have to follow it
  // too.
  OpenFileDialog wildcard(Request(DialogMode::Open, kSongType), dir);
  wildcard.NameEdit()->setText("*.MID");
  wildcard.PressOk();
  EXPECT_EQ(Items(wildcard.FileList()), (std::vector<std::string>{"TUNE.MID"}));
  EXPECT_EQ(wildcard.NameEdit()->text().toStdString(), "*.MID");
}

TEST_F(OpenFileDialogTest, SavingGivesTheTypesExtensionAndSaysWhetherTheFileExists) {
  struct Case {
    const char* typed;
    std::string chosen;
    bool exists;
    int beeps;
  };
  // A foreign extension is replaced, SONG.TXT becoming SONG.SNG, and a missing one is added, while
  // new.sng keeps its lower case because it already matches. Unlike when opening, a file that does
  // not exist is a valid choice; a missing directory still beeps.
  const Case cases[] = {
      {"SONG.TXT", dir + "/SONG.SNG", true, 0},
      {"NEW", dir + "/NEW.SNG", false, 0},
      {"new.sng", dir + "/new.sng", false, 0},
      {"nowhere/NEW", "", false, 1},
  };
  for (const Case& c : cases) {
    OpenFileDialog dialog(Request(DialogMode::Save, kSongType), dir);
    dialog.NameEdit()->setText(QString::fromUtf8(c.typed));
    dialog.PressOk();
    EXPECT_EQ(dialog.Choice() ? dialog.Choice()->path : std::string(), c.chosen) << c.typed;
    EXPECT_EQ(dialog.Choice() && dialog.Choice()->exists, c.exists) << c.typed;
    EXPECT_EQ(dialog.Beeps(), c.beeps) << c.typed;
  }
}

TEST_F(OpenFileDialogTest, AKeptPathOpensTheDialogInItsOwnDirectory) {
  // The start directory "/" has to give way to the one inside the preset path, or OTHER.SNG would
  // be looked for in the root.
  OpenFileDialog dialog(Request(DialogMode::Save, kSongType, dir + "/songs/OTHER.SNG"), "/");
  EXPECT_EQ(dialog.Directory(), dir + "/songs");
  EXPECT_EQ(dialog.NameEdit()->text().toStdString(), "OTHER.SNG");
  // Nothing is typed: the directory and the name split from the preset are joined again and give
  // the same path.
  dialog.PressOk();
  ASSERT_TRUE(dialog.Choice());
  EXPECT_EQ(dialog.Choice()->path, dir + "/songs/OTHER.SNG");
  EXPECT_TRUE(dialog.Choice()->exists);
}

TEST_F(OpenFileDialogTest, RunningTheDialogGivesTheChoiceAndWhereItEnded) {
  std::string where = dir;
  // The handler is registered first because RunFileDialog does not return until the dialog ends.
  // Controls are found by object name: 401 is the name edit, 405 confirms and 406 further down
  // ends without a choice.
  test::OnNextModal([](QWidget* modal) {
    auto* name = modal->findChild<QLineEdit*>("401");
    name->setText("songs/OTHER");
    modal->findChild<QPushButton*>("405")->click();
  });
  // The directory argument works both ways: it gives the start and receives the place where the
  // dialog ended, so the second run begins in songs.
  std::optional<FileDialogChoice> choice =
      RunFileDialog(Request(DialogMode::Open, kSongType), where, nullptr);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->path, dir + "/songs/OTHER.SNG");
  EXPECT_EQ(where, dir + "/songs");

  test::OnNextModal([](QWidget* modal) { modal->findChild<QPushButton*>("406")->click(); });
  EXPECT_FALSE(RunFileDialog(Request(DialogMode::Open, kSongType), where, nullptr));
  EXPECT_EQ(where, dir + "/songs");
}

}  // namespace
}  // namespace tessera
