/*
 * Drives the notepad view through the shell with key events, a button click and dispatched
 * commands, and compares the edit's text with the song's notepad string. That string is the shared
 * state: typing changes it, closing the window leaves it alone, and a later opening fills the edit
 * from it. File dialogs are replaced by a runner that hands out a choice stored beforehand, so a
 * test has to set the choice before it dispatches the command that asks for a file.
 */
#include "views/notepad_window.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "files/song_file.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "shell/commands.h"
#include "shell/file_commands.h"
#include "shell/window_manager.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

class NotepadTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Shell().minimumBusyMs = 0;
    ASSERT_TRUE(files_.isValid());
    // A stored choice is handed out once and then cleared, so a second dialog in the same test
    // gets nullopt unless a new choice was set in between.
    SetFileDialogRunner([this](const FileDialogRequest&) -> std::optional<FileDialogChoice> {
      if (!choice) return std::nullopt;
      std::optional<FileDialogChoice> next = choice;
      choice.reset();
      return next;
    });
  }
  void TearDown() override {
    // The runner captures this fixture, so it is replaced by an empty one before the fixture is
    // destroyed.
    SetFileDialogRunner({});
    ShellTest::TearDown();
  }
  NotepadView* Open() {
    OpenWindow(kNotepadWindow);
    NotepadView* view = TheNotepad();
    if (view) {
      frame().Client()->setActiveSubWindow(view->SubWindow());
      view->Edit()->setFocus();
    }
    return view;
  }
  QPushButton* CloseButton(NotepadView* view) {
    for (QPushButton* button : view->findChildren<QPushButton*>())
      if (button->text() == "Close") return button;
    return nullptr;
  }
  // Has to be called before the command that asks, since a modal box runs its own event loop and
  // would hold up the test. A modal that is not a message box is left unanswered.
  void PressNoOnTheSaveQuestion() {
    test::OnNextModal([](QWidget* modal) {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) box->button(QMessageBox::No)->click();
    });
  }
  std::string Path(const char* name) {
    return (fs::path(files_.path().toStdString()) / name).string();
  }

  QTemporaryDir files_;
  std::optional<FileDialogChoice> choice;
};

TEST_F(NotepadTest, TypedTextIsTheSongsAndSurvivesCloseAndReopen) {
  NotepadView* view = Open();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->windowTitle(), "Notepad - (Untitled)");
  EXPECT_EQ(view->Edit()->objectName(), "10000");
  // Afterwards the count only has to be greater, so the test does not depend on how many changes
  // the typing is counted as.
  int32_t modified = TheSong().selection.modifiedCount;
  QTest::keyClicks(view->Edit(), "Bridge: half time");
  QTest::keyClick(view->Edit(), Qt::Key_Return);
  QTest::keyClicks(view->Edit(), "Solo x2");
  EXPECT_EQ(TheSong().notepad, "Bridge: half time\nSolo x2");
  EXPECT_GT(TheSong().selection.modifiedCount, modified);
  // The edit fills the client below the button row, a pixel past both sides.
  EXPECT_EQ(view->Edit()->geometry().left(), -1);
  EXPECT_EQ(view->Edit()->width(), view->width() + 2);

  QPushButton* close = CloseButton(view);
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close, Qt::LeftButton);
  // Queued events are run first, so that any part of the close that Qt has deferred is done when
  // the notepad is looked up again.
  test::ProcessQueuedEvents();
  EXPECT_EQ(TheNotepad(), nullptr);
  EXPECT_EQ(TheSong().notepad, "Bridge: half time\nSolo x2");

  view = Open();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Edit()->toPlainText(), "Bridge: half time\nSolo x2");
  EXPECT_EQ(view->Edit()->textCursor().position(), 0);
}

TEST_F(NotepadTest, ASavedSongKeepsTheTextOfAnOpenNotepadAndNewEmptiesIt) {
  NotepadView* view = Open();
  ASSERT_NE(view, nullptr);
  QTest::keyClicks(view->Edit(), "Intro 8 bars");
  // Saved while the window is open.
  choice = FileDialogChoice{Path("NOTES.SNG"), kSongType, false};
  // The notepad stays open during the save, so the file can hold the text only if typing has
  // already carried it into the song.
  frame().DispatchCommand(kCmdSaveAs);
  ASSERT_TRUE(fs::exists(Path("NOTES.SNG")));

  PressNoOnTheSaveQuestion();
  frame().DispatchCommand(kCmdNew);
  test::ProcessQueuedEvents();
  EXPECT_EQ(TheNotepad(), nullptr);
  EXPECT_EQ(TheSong().notepad, "");
  view = Open();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Edit()->toPlainText(), "");
  EXPECT_EQ(view->windowTitle(), "Notepad - (Untitled)");

  // Opening the song while the notepad is open shows the song's text there.
  choice = FileDialogChoice{Path("NOTES.SNG"), kSongType, true};
  frame().DispatchCommand(kCmdOpen);
  view = TheNotepad();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Edit()->toPlainText(), "Intro 8 bars");
  EXPECT_EQ(TheSong().notepad, "Intro 8 bars");
  // The caret may stand at 0 after the text was loaded; without End the mark would give "!Intro 8
  // bars".
  QTest::keyClick(view->Edit(), Qt::Key_End);
  QTest::keyClicks(view->Edit(), "!");
  EXPECT_EQ(TheSong().notepad, "Intro 8 bars!");
}

TEST_F(NotepadTest, TextBeyondTheLimitIsRefusedAndTheTextStays) {
  NotepadView* view = Open();
  ASSERT_NE(view, nullptr);
  // Exactly 32000 characters are still accepted and reach the song in full; the key press below
  // would make it 32001.
  view->Edit()->setPlainText(QString(32000, 'a'));
  EXPECT_EQ(TheSong().notepad.size(), 32000u);
  test::OnNextModal([](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) box->accept();
  });
  QTest::keyClick(view->Edit(), Qt::Key_B);
  EXPECT_EQ(TheSong().notepad, std::string(32000, 'a'));
  EXPECT_EQ(view->Edit()->toPlainText().size(), 32000);
}

}  // namespace
}  // namespace tessera
