#include "views/drum_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>

#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/drum_kit.h"
#include "model/patterns.h"
#include "model/song.h"
#include "shell/window_manager.h"
#include "support/event_bytes.h"
#include "support/pattern_builder.h"

namespace tessera {
namespace {

using test::Bytes;
using test::NoteEvent;

class DrumWindowTest : public test::ShellTest {
 protected:
  void Open(const Bytes& events) {
    DrumKit& kit = TheDrumKit();
    InitDrumKit(kit);
    kit.drums[12].velocity = 100;
    kit.drums[14].key = 50;
    BuildDrumKeyMap(kit);
    Song& song = TheSong();
    song.tracks[0].inUse = 1;
    int16_t pattern = test::AddPattern(song, 0, 0, 768 * 2, events);
    ASSERT_GE(pattern, 0);
    ClearPatternSelection(song);
    SelectPattern(song, pattern);
    ASSERT_EQ(OpenWindow(kDrumWindow), OpenResult::Opened);
    view_ = qobject_cast<DrumWindow*>(OpenView(kDrumWindow));
    ASSERT_NE(view_, nullptr);
    view_->SubWindow()->resize(760, 560);
    test::ProcessQueuedEvents();
  }
  DrumGridPanel* panel() { return view_->Panel(); }
  Bytes Events() {
    const Song& song = TheSong();
    return Bytes(song.edit.buffer.get(), song.edit.buffer.get() + song.edit.endOffset - 4);
  }
  DrumWindow* view_ = nullptr;
};

TEST_F(DrumWindowTest, HitColoursFollowTheVelocityBelowTheDrums) {
  // Drum 12 (key 36, velocity 100); key 127 has no drum and gets no ball.
  Open(test::Cat({NoteEvent(0, 0x99, 36, 100), NoteEvent(192, 0x99, 36, 95),
                  NoteEvent(384, 0x99, 36, 80), NoteEvent(576, 0x99, 36, 30),
                  NoteEvent(600, 0x99, 127, 30)}));
  QImage shot = panel()->grab().toImage();
  const QColor expected[] = {QColor(255, 0, 0), QColor(255, 0, 255), QColor(0, 0, 255),
                             QColor(194, 194, 194)};
  for (uint32_t i = 0; i < 4; ++i) {
    QRect ball = panel()->Ball(i * 8);
    ASSERT_FALSE(ball.isEmpty()) << i;
    EXPECT_EQ(QColor(shot.pixel(ball.center() + QPoint(1, 1))), expected[i]) << i;
  }
  EXPECT_TRUE(panel()->Ball(32).isEmpty());
  if (const char* path = std::getenv("TESSERA_DRUM_SHOT")) view_->grab().save(QString(path));
}

TEST_F(DrumWindowTest, Drum1AddsAHitAndADragTwoRowsDownTakesThatDrumsKey) {
  Open({});
  panel()->tool = DrumEditorTool::Drum1;
  QPoint at(panel()->XOfTime(100), panel()->RowTop(12) + 6);
  QTest::mouseClick(panel(), Qt::LeftButton, {}, at);
  ASSERT_EQ(Events(), NoteEvent(96, 0x99, 36, 100, 48));
  panel()->tool = DrumEditorTool::Arrow;
  QRect ball = panel()->Ball(0);
  QPoint from = ball.center();
  QPoint to = from + QPoint(0, panel()->RowTop(14) - panel()->RowTop(12));
  QTest::mousePress(panel(), Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), panel()->mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(panel(), &move);
  QTest::mouseRelease(panel(), Qt::LeftButton, {}, to);
  EXPECT_EQ(Events(), NoteEvent(96, 0x99, 50, 100, 48));
  panel()->tool = DrumEditorTool::DrumPlus;
  QTest::mouseClick(panel(), Qt::LeftButton, {}, panel()->Ball(0).center());
  EXPECT_EQ(Events()[5], 110);
  ASSERT_EQ(TheSong().undo.Undo(TheSong(), UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(Events(), NoteEvent(96, 0x99, 50, 100, 48));
}

}  // namespace
}  // namespace tessera
