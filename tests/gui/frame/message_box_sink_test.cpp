/*
 * Drives the message box sink through the calls the program uses (ShowMessage, AskYesNo,
 * AskOkCancel) and inspects the real QMessageBox that results. Those calls block in the box's own
 * loop, so a test first arms a watch, which records the box and presses a button from inside that
 * loop. The quiet flag in the shell state suppresses boxes altogether. The last test works on the
 * text alone and needs no sink.
 */
#include "frame/message_box_sink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "frame/shell_state.h"
#include "frame/string_resources.h"
#include "gui/gui_fixture.h"
#include "model/message_ids.h"

namespace tessera {
namespace {

class MessageBoxSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadStringResources());
    InstallMessageBoxSink();
  }
  // Watches go first, so that one left armed by the quiet test cannot answer a box in a later
  // test. The quiet flag is shared state and would otherwise silence the tests that follow.
  void TearDown() override {
    test::CancelModalWatches();
    Shell().quiet = false;
    RemoveMessageBoxSink();
    ReleaseStringResources();
  }
};

struct SeenBox {
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool noIsDefault = false;
  bool seen = false;
};

// Notes the next message box and presses `press` on it.
std::shared_ptr<SeenBox> WatchNextBox(QMessageBox::StandardButton press) {
  // Shared between the caller and the watch, because the watch fires after this function has
  // returned and may still be armed when the test ends.
  auto seen = std::make_shared<SeenBox>();
  test::OnNextModal([seen, press](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    // A modal window of another type uses up the watch, leaves `seen` false and is not closed
    // here.
    if (!box) return;
    seen->seen = true;
    seen->caption = box->windowTitle();
    seen->text = box->text();
    seen->icon = box->icon();
    seen->noIsDefault =
        box->defaultButton() && box->defaultButton() == box->button(QMessageBox::No);
    // The click ends the box's loop, so everything is read from the box before it. The box must
    // offer `press`, or button() returns null.
    box->button(press)->click();
  });
  return seen;
}

TEST_F(MessageBoxSinkTest, AMessageShowsTheTableTextWithItsValuesCaptionAndIcon) {
  std::shared_ptr<SeenBox> seen(WatchNextBox(QMessageBox::Ok));
  ShowMessage(msg::kCannotOpenFile, "Open File", MessageIcon::Warning, {"TUNE.MID"});
  ASSERT_TRUE(seen->seen);
  EXPECT_EQ(seen->text.toStdString(), "Cannot open file TUNE.MID");
  EXPECT_EQ(seen->caption.toStdString(), "Open File");
  EXPECT_EQ(seen->icon, QMessageBox::Warning);

  // With an empty caption the box falls back to the program's name.
  std::shared_ptr<SeenBox> plain(WatchNextBox(QMessageBox::Ok));
  ShowMessage(msg::kRetainingTrackWindow, {}, MessageIcon::Error);
  EXPECT_EQ(plain->caption.toStdString(), "Tessera Pro");
  EXPECT_EQ(plain->icon, QMessageBox::Critical);
}

TEST_F(MessageBoxSinkTest, TheQuitQuestionDefaultsToNoAndOthersToYes) {
  std::shared_ptr<SeenBox> quit(WatchNextBox(QMessageBox::Yes));
  EXPECT_TRUE(AskYesNo(msg::kReallyQuit, {}));
  // The default button is separate from the button pressed: Yes is clicked here although No is the
  // default, and the answer is still true.
  EXPECT_TRUE(quit->noIsDefault);
  EXPECT_EQ(quit->icon, QMessageBox::Question);
  std::shared_ptr<SeenBox> convert(WatchNextBox(QMessageBox::No));
  EXPECT_FALSE(AskYesNo(msg::kConvertChildToParent, {}));
  EXPECT_FALSE(convert->noIsDefault);
  EXPECT_TRUE(DefaultAnswerIsNo(msg::kReallyQuit));
  EXPECT_FALSE(DefaultAnswerIsNo(msg::kConvertChildToParent));
}

TEST_F(MessageBoxSinkTest, AnOkCancelQuestionOffersOkAndCancel) {
  for (QMessageBox::StandardButton press : {QMessageBox::Ok, QMessageBox::Cancel}) {
    // The starting values are the opposite of what is expected, so the checks below fail if the
    // watch did not run.
    bool hasYes = true, hasOk = false, hasCancel = false;
    test::OnNextModal([&, press](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box) return;
      hasYes = box->button(QMessageBox::Yes) != nullptr;
      hasOk = box->button(QMessageBox::Ok) != nullptr;
      hasCancel = box->button(QMessageBox::Cancel) != nullptr;
      box->button(press)->click();
    });
    EXPECT_EQ(AskOkCancel(msg::kConfirmDelete, "Delete File", {"OLD.PAT"}),
              press == QMessageBox::Ok);
    EXPECT_TRUE(hasOk);
    EXPECT_TRUE(hasCancel);
    EXPECT_FALSE(hasYes);
  }
}

TEST_F(MessageBoxSinkTest, NothingShowsWhileQuiet) {
  Shell().quiet = true;
  std::shared_ptr<SeenBox> seen(WatchNextBox(QMessageBox::Yes));
  ShowMessage(msg::kCannotOpenFile, {}, MessageIcon::Warning, {"X"});
  // While quiet, the question returns false at once without asking.
  EXPECT_FALSE(AskYesNo(msg::kReallyQuit, {}));
  // Gives the armed watch a chance to run, so that a box opened late through the event queue would
  // be noticed too.
  test::ProcessQueuedEvents();
  EXPECT_FALSE(seen->seen);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Uses no fixture, so the string table starts out unloaded and the report's own text is used. Once
// the table is loaded, its text wins and the arguments are filled in. The table is released by
// hand because there is no TearDown.
TEST(MessageBoxTextTest, FallsBackToCoresTextWithoutAResourceTable) {
  MessageReport report;
  report.id = msg::kCannotOpenFile;
  report.args = {"A.SNG"};
  report.text = "core text";
  EXPECT_EQ(MessageBoxText(report), "core text");
  ASSERT_TRUE(LoadStringResources());
  EXPECT_EQ(MessageBoxText(report), "Cannot open file A.SNG");
  ReleaseStringResources();
}

}  // namespace
}  // namespace tessera
