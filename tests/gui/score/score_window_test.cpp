// The score window: opened on the selected pattern with its notation laid
// out, the page toggle, the page view's reduction and its message when the
// window is too small, and presses ignored in page view.
#include "score/score_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "shell/window_manager.h"
#include "support/pattern_builder.h"
#include "support/test_support.h"

namespace tessera {
namespace {

class ScoreWindowTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    quiet_ = std::make_unique<test::MessageRecorder>();
    Song& song = TheSong();
    test::Bytes events;
    for (int i = 0; i < 32; ++i) {
      test::Bytes note = test::NoteEvent(uint32_t(i * 192), 0x90, uint8_t(60 + i % 12), 100, 180);
      events.insert(events.end(), note.begin(), note.end());
    }
    pattern_ = test::AddPattern(song, 0, 0, 32 * 192, events);
    ASSERT_GE(pattern_, 0);
    ClearPatternSelection(song);
    SelectPattern(song, pattern_);
  }
  void TearDown() override {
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
  EXPECT_GE(notes, 32);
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

TEST_F(ScoreWindowTest, PageViewFitsThePageAndIgnoresPresses) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  view->SubWindow()->resize(700, 700);
  view->Command(kCmdScorePageToggle);
  ASSERT_TRUE(view->PageView());
  QPushButton* toggle = view->findChild<QPushButton*>(QString::number(kCmdScorePageToggle));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->text(), "Edit");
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
  EXPECT_EQ(toggle->text(), "Page");
}

TEST_F(ScoreWindowTest, ATinyPageViewAsksForALargerWindow) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  view->Command(kCmdScorePageToggle);
  view->SubWindow()->resize(120, 120);
  test::MessageRecorder recorder;
  view->grab();
  EXPECT_EQ(view->Reduction(), 0);
  EXPECT_EQ(recorder.Ids(), std::vector<int>{msg::kIncreaseWindowSize});
  view->grab();  // once per size, not on every paint
  EXPECT_EQ(recorder.Ids().size(), 1u);
}

}  // namespace
}  // namespace tessera
