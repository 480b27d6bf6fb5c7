// The score window: opened on the selected pattern with its notation laid
// out, the page toggle, the page view's reduction and its message when the
// window is too small, and presses ignored in page view.
#include "score/score_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "score/score_settings_dialog.h"
#include "shell/window_manager.h"
#include "support/pattern_builder.h"
#include "support/test_support.h"

namespace tessera {
namespace {

// Each test starts with one selected pattern of 32 quarter-spaced notes, which is eight bars, its
// keys running 60 to 71 and round again. The first note, key 60 at tick 0, is the one the editing
// tests change.
class ScoreWindowTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The settings are global, so they are reset here and again in TearDown to keep one test's
    // dialog choices out of the next.
    TheScoreSettings() = ScoreSettings{};
    quiet_ = std::make_unique<test::MessageRecorder>();
    Song& song = TheSong();
    test::Bytes events;
    for (int i = 0; i < 32; ++i) {
      test::Bytes note = test::NoteEvent(uint32_t(i * 192), 0x90, uint8_t(60 + i % 12), 100, 180);
      events.insert(events.end(), note.begin(), note.end());
    }
    pattern_ = test::AddPattern(song, 0, 0, 32 * 192, events);
    ASSERT_GE(pattern_, 0);
    // Clearing first leaves the new pattern as the only selected one, and that is the pattern the
    // window opens on.
    ClearPatternSelection(song);
    SelectPattern(song, pattern_);
  }
  void TearDown() override {
    TheScoreSettings() = ScoreSettings{};
    // The recorder is made after the base SetUp and released before the base TearDown, so it lives
    // within the shell's lifetime.
    quiet_.reset();
    ShellTest::TearDown();
  }
  ScoreView* Open() {
    if (OpenWindow(kScoreWindow) != OpenResult::Opened) return nullptr;
    return TheScoreView();
  }
  int16_t pattern_ = -1;
  std::unique_ptr<test::MessageRecorder> quiet_;
};

TEST_F(ScoreWindowTest, OpensOnTheSelectedPatternWithItsNotation) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(TheSong().selection.openPattern, pattern_);
  int notes = 0;
  for (const ScoreItem& item : view->Layout().items) notes += item.kind == ScoreItemKind::Note;
  // A lower bound, so a layout that draws one event as several note items passes too.
  EXPECT_GE(notes, 32);
  // 32 * 192 = 6144 ticks, and 6144 / 768 = 8 bars.
  EXPECT_EQ(view->Layout().bars.size(), 8u);
  EXPECT_FALSE(view->PageView());
  // The edit view draws staff lines: some dark pixels in the score area.
  view->SubWindow()->resize(700, 400);
  QImage shot = view->grab().toImage();
  int dark = 0;
  for (int y = 40; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) dark += qGray(shot.pixel(x, y)) < 100;
  EXPECT_GT(dark, 500);
}

TEST_F(ScoreWindowTest, TheHorizontalBarTurnsBarsInEditMode) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  view->SubWindow()->resize(700, 300);  // one row of two bars
  // The resize has to reach the view before its scroll state is read, since the page size of the
  // bar depends on the width.
  test::ProcessQueuedEvents();
  const ScrollBarState& bar = view->ScrollState(Qt::Horizontal);
  EXPECT_EQ(bar.page, 2);
  // The highest position is 6, where the last two of the eight bars fill the row.
  EXPECT_EQ(bar.maximum, 8 - 2);
  view->SetScrollPosition(Qt::Horizontal, 4);
  EXPECT_EQ(view->FirstBar(), 4);
  // Page view takes the range away and gives it back with the position.
  view->Command(kCmdScorePageToggle);
  EXPECT_EQ(view->ScrollState(Qt::Horizontal).maximum, 0);
  view->Command(kCmdScorePageToggle);
  EXPECT_EQ(view->ScrollState(Qt::Horizontal).maximum, 6);
  EXPECT_EQ(view->FirstBar(), 4);
}

// The window point of the first note's head, found through the hit test.
QPoint FirstHead(ScoreView* view) {
  // Rows are scanned from the top and the first hit wins, so the narrow x range matters: it keeps
  // higher notes further right from being found instead. The 3 pixels added move the point from
  // the head's edge inwards.
  for (int y = 30; y < 200; ++y)
    for (int x = 40; x < 200; ++x)
      if (view->NoteItemAt(QPoint(x, y)) >= 0) return QPoint(x + 3, y + 3);
  return QPoint(-1, -1);
}

// Looked up again on each call, so a test reads the current bytes after an insert or an undo
// instead of keeping an old pointer. The window must be open, because that sets openPattern.
const uint8_t* FirstEvent() { return PatternEvents(TheSong(), TheSong().selection.openPattern); }

TEST_F(ScoreWindowTest, SharpWithShiftRaisesAnOctaveAndUndoes) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  view->SubWindow()->resize(700, 400);
  test::ProcessQueuedEvents();
  QPoint head = FirstHead(view);
  ASSERT_GE(head.x(), 0);
  view->SetTool(kScoreSharp);
  // The second argument stands for Shift: the key goes from 60 to 72, twelve semitones up instead
  // of one.
  ASSERT_TRUE(view->PressAt(head, true));
  EXPECT_EQ(FirstEvent()[4], 72);
  EXPECT_EQ(TheSong().undo.Undo(TheSong(), UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(FirstEvent()[4], 60);
  view->SetTool(kScoreArrow);
  // The arrow tool does not take the press, even right on a note head.
  EXPECT_FALSE(view->PressAt(head, false));
}

TEST_F(ScoreWindowTest, TheNoteToolInsertsAnEighthWhereThePointerIs) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  view->SubWindow()->resize(700, 400);
  test::ProcessQueuedEvents();
  QPoint head = FirstHead(view);
  ASSERT_GE(head.x(), 0);
  // Three staff steps above middle C (on its column): the B above.
  QPoint above(head.x(), head.y() - 18);
  // Moving only y changes the key from 60 to 71 and leaves the tick at 0, so the new note will
  // share its start with the first one.
  ScoreHit hit = view->StaffHitAt(above);
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.key, 71);
  EXPECT_EQ(hit.tick, 0);
  view->SetTool(kScoreNote);
  uint32_t before = TheSong().edit.endOffset;
  ASSERT_TRUE(view->PressAt(above, false));
  // One event takes 8 bytes, so exactly one was added.
  EXPECT_EQ(TheSong().edit.endOffset, before + 8);
  const uint8_t* e = FirstEvent();
  bool found = false;
  for (uint32_t at = 0; at + 8 <= before; at += 8) {
    // Both tests are needed: the pattern already has a key 71 at tick 11 * 192 = 2112, and only
    // the inserted one starts at 0. The loop looks at each event because the new one may stand
    // before or after the key 60 at the same tick.
    if (e[at + 4] == 71 && EventTime(e + at) == 0) {
      found = true;
      EXPECT_EQ(e[at + 5], 96);
      // 96 ticks is half of a 192-tick quarter.
      EXPECT_EQ(NoteLength(e + at), 96);
    }
  }
  EXPECT_TRUE(found);
  TheSong().undo.Undo(TheSong(), UndoKind::Event);
  EXPECT_EQ(TheSong().edit.endOffset, before);
}

TEST_F(ScoreWindowTest, PageViewFitsThePageAndIgnoresPresses) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  view->SubWindow()->resize(700, 700);
  // Chosen before the toggle so that the switch to the arrow, and the return to this tool
  // afterwards, can be seen.
  view->SetTool(kScoreNote);
  view->Command(kCmdScorePageToggle);
  ASSERT_TRUE(view->PageView());
  EXPECT_EQ(view->Tool(), kScoreArrow);
  QPushButton* toggle = view->findChild<QPushButton*>(QString::number(kCmdScorePageToggle));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->text(), "Edit");
  // Painting comes first because the reduction is read after it. At full size 794 is wider than
  // 700, while halves of about 397 x 562 fit.
  view->grab();
  // 794 x 1123 into about 700 x 600: reduced by 2.
  EXPECT_EQ(view->Reduction(), 2);
  EXPECT_EQ(view->PageCount(), 1);
  uint32_t before = TheSong().edit.endOffset;
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(300, 300));
  EXPECT_EQ(TheSong().edit.endOffset, before);
  EXPECT_TRUE(view->PageView());
  view->Command(kCmdScorePageToggle);
  EXPECT_FALSE(view->PageView());
  EXPECT_EQ(view->Tool(), kScoreNote);  // the tool comes back
  EXPECT_EQ(toggle->text(), "Page");
}

TEST_F(ScoreWindowTest, ATinyPageViewAsksForALargerWindow) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  view->Command(kCmdScorePageToggle);
  view->SubWindow()->resize(120, 120);
  // Started after the toggle and the resize, so it holds only what the paints below report.
  test::MessageRecorder recorder;
  view->grab();
  // Zero means that no reduction makes the page fit.
  EXPECT_EQ(view->Reduction(), 0);
  EXPECT_EQ(recorder.Ids(), std::vector<int>{msg::kIncreaseWindowSize});
  view->grab();  // once per size, not on every paint
  EXPECT_EQ(recorder.Ids().size(), 1u);
}

// The dialog's controls carry their numeric id as object name. T must match the control's class,
// or the search returns null.
template <typename T>
T* Control(QWidget* dialog, int id) {
  return dialog->findChild<T*>(QString::number(id));
}

TEST_F(ScoreWindowTest, SettingsDialogStoresClampedValuesOnOk) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  // Has to be set up before RunSettingsDialog, which does not return until the dialog closes; the
  // click at the end of the callback closes it.
  test::OnNextModal([](QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Control<QLineEdit>(dialog, kScoreDialogInterNote)->text(), "12");
    EXPECT_EQ(Control<QLineEdit>(dialog, kScoreDialogSplit)->text(), "C  3");
    // Out of range on purpose: 300 comes back as 216, and the inter-note value 5 below comes back
    // as 10.
    Control<QLineEdit>(dialog, kScoreDialogMargin)->setText("300");
    Control<QLineEdit>(dialog, kScoreDialogInterNote)->setText("5");
    Control<QLineEdit>(dialog, kScoreDialogMaxStaves)->setText("2");
    // Key 60 is shown as C 3, so G 3 is 60 + 7 = 67. One space is accepted although the dialog
    // itself shows two.
    Control<QLineEdit>(dialog, kScoreDialogSplit)->setText("G 3");
    Control<QCheckBox>(dialog, kScoreDialogDetect)->setChecked(false);
    Control<QComboBox>(dialog, kScoreDialogClef)->setCurrentIndex(int(Clef::Bass));
    Control<QPushButton>(dialog, 1)->click();
  });
  EXPECT_TRUE(view->RunSettingsDialog());
  const ScoreSettings& s = TheScoreSettings();
  EXPECT_EQ(s.leftMargin, 216);
  EXPECT_EQ(s.interNote, 10);
  EXPECT_EQ(s.maxStaves, 2);
  EXPECT_EQ(s.splitPoint, 67);
  EXPECT_FALSE(s.detectClef);
  EXPECT_EQ(s.clef, Clef::Bass);
  // Detection would pick treble for these notes, so bass here shows that the dialog's choice was
  // used.
  EXPECT_EQ(view->Layout().clef, Clef::Bass);  // the window lays out again
}

TEST_F(ScoreWindowTest, CancelUndoesDetectNow) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  // Starting from a fixed bass clef makes the detected treble a visible change that Cancel then
  // has to take back.
  TheScoreSettings().detectClef = false;
  TheScoreSettings().clef = Clef::Bass;
  test::OnNextModal([](QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    Control<QPushButton>(dialog, kScoreDialogDetectNow)->click();
    // Notes 60..71: the treble clef.
    EXPECT_EQ(Control<QComboBox>(dialog, kScoreDialogClef)->currentIndex(), int(Clef::Treble));
    // Button 2 is Cancel, as button 1 is OK in the test above; the run then returns false.
    Control<QPushButton>(dialog, 2)->click();
  });
  EXPECT_FALSE(view->RunSettingsDialog());
  EXPECT_EQ(TheScoreSettings().clef, Clef::Bass);
}

}  // namespace
}  // namespace tessera
