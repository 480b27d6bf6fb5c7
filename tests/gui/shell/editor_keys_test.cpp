// The keys every editor window shares, sent where the user's keys land: the
// focused part of the window. The function keys press the editors bar's
// buttons, the transport keys the transport's controls, neither repeats.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTest>

#include "engine/play_state.h"
#include "engine/transport.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "frame/window_geometry.h"
#include "gui/gui_fixture.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/editors_bar.h"
#include "shell/window_manager.h"
#include "support/event_bytes.h"
#include "support/test_support.h"
#include "views/event_list_window.h"

namespace tessera {
namespace {

using engine::RunState;
using test::Bytes;
using test::Cat;
using test::NoteEvent;

EditorsBar* Bar() {
  for (ChildView* view : Frame()->findChildren<ChildView*>())
    if (view->Type() == kEditorsWindow) return static_cast<EditorsBar*>(view);
  return nullptr;
}

class EditorKeysTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ShowActiveFrame();
    // A pattern of a bar on the first track, open in the editors.
    Song& song = TheSong();
    SetRecordTrack(song, 0);
    Bytes all = Cat({NoteEvent(0, 0x90, 60, 100, 48), test::End(0)});
    uint8_t* block = NewPattern(song, uint32_t(all.size()), 0, 4 * 768, false, &pattern_);
    ASSERT_NE(block, nullptr);
    std::copy(all.begin(), all.end(), block);
    ChoosePattern();
  }
  // Opening an event editor closes the others and takes the chosen pattern.
  void ChoosePattern() {
    ClearPatternSelection(TheSong());
    SelectPattern(TheSong(), pattern_);
  }
  // The widget the keys reach in the window the last step brought up: the
  // part of it that takes the focus.
  QWidget* KeyTarget() {
    ChildView* view = OpenView(current_);
    if (!view) return nullptr;
    QWidget* focus = view->focusWidget();
    return focus ? focus : view;
  }
  void Send(int key, QEvent::Type type, bool repeat = false) {
    QWidget* target = KeyTarget();
    ASSERT_NE(target, nullptr);
    QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(target, &event);
  }
  void Tap(int key) {
    Send(key, QEvent::KeyPress);
    Send(key, QEvent::KeyRelease);
  }
  void Focus(int type) {
    ChoosePattern();
    ASSERT_EQ(OpenWindow(type), OpenResult::Opened);
    ChildView* view = OpenView(type);
    ASSERT_NE(view, nullptr);
    view->SubWindow()->resize(600, 400);
    test::ProcessQueuedEvents();
    current_ = type;
  }

  int16_t pattern_ = -1;
  int current_ = kTrackWindow;
};

TEST_F(EditorKeysTest, FunctionKeysPressTheEditorsBarButtonsFromEveryEditor) {
  EditorsBar* bar = Bar();
  ASSERT_NE(bar, nullptr);
  Focus(kEventWindow);
  struct Step {
    int key;
    int windowType;  // the window it brings up, from the one the last step brought up
  };
  const Step steps[] = {
      {Qt::Key_F8, kConductorWindow}, {Qt::Key_F6, kDrumWindow},  {Qt::Key_F3, kPianoRollWindow},
      {Qt::Key_F4, kEventWindow},     {Qt::Key_F2, kTrackWindow},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key - Qt::Key_F1 + 1);
    const bool wasOpen = Descriptor(step.windowType).open != 0;
    int button = -1;
    for (int i = 0; i < kEditorsBarButtons; ++i)
      if (EditorsBarButtonAt(i).windowType == step.windowType) button = i;
    ASSERT_GE(button, 0);
    ChoosePattern();
    Send(step.key, QEvent::KeyPress);
    // Held down: the button shows pressed and nothing opens yet.
    EXPECT_TRUE(bar->Button(button)->isDown());
    EXPECT_EQ(Descriptor(step.windowType).open != 0, wasOpen);
    Send(step.key, QEvent::KeyRelease);
    test::ProcessQueuedEvents();
    EXPECT_FALSE(bar->Button(button)->isDown());
    ASSERT_NE(OpenView(step.windowType), nullptr);
    current_ = step.windowType;
  }
}

TEST_F(EditorKeysTest, F5OpensTheMixerAndARepeatedKeyOpensNothing) {
  Focus(kPianoRollWindow);
  ASSERT_EQ(Descriptor(kNotepadWindow).open, 0);
  // A held F7 sends repeats only after its first press: they are ignored.
  Send(Qt::Key_F7, QEvent::KeyPress, true);
  Send(Qt::Key_F7, QEvent::KeyRelease, true);
  test::ProcessQueuedEvents();
  EXPECT_EQ(Descriptor(kNotepadWindow).open, 0);
  EXPECT_FALSE(Bar()->Button(6)->isDown());
  Tap(Qt::Key_F5);
  test::ProcessQueuedEvents();
  EXPECT_EQ(Descriptor(kMixerWindow).open, 1);
}

TEST_F(EditorKeysTest, TransportKeysStartAndStopFromEveryEditorWithoutRepeats) {
  ASSERT_NE(TheTransport(), nullptr);
  for (int type : {kEventWindow, kPianoRollWindow, kDrumWindow, kConductorWindow}) {
    SCOPED_TRACE(type);
    Focus(type);
    Tap(Qt::Key_Return);
    EXPECT_EQ(TheTransport()->run.load(), RunState::Play);
    Tap(Qt::Key_Space);
    EXPECT_EQ(TheTransport()->run.load(), RunState::Stopped);
    // A held Enter's repeats do not start it again.
    Send(Qt::Key_Return, QEvent::KeyPress, true);
    Send(Qt::Key_Return, QEvent::KeyRelease, true);
    EXPECT_EQ(TheTransport()->run.load(), RunState::Stopped);
  }
}

TEST_F(EditorKeysTest, InsertInAnotherWindowPressesTheOpenEventListsInsert) {
  Focus(kEventWindow);
  auto* list = qobject_cast<EventListWindow*>(OpenView(kEventWindow));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Panel()->Rows().size(), 1u);
  Focus(kConductorWindow);
  ASSERT_NE(OpenView(kEventWindow), nullptr);
  Tap(Qt::Key_Insert);
  EXPECT_EQ(list->Panel()->Rows().size(), 2u);
  // Held: one insert only.
  Send(Qt::Key_Insert, QEvent::KeyPress, true);
  Send(Qt::Key_Insert, QEvent::KeyRelease, true);
  EXPECT_EQ(list->Panel()->Rows().size(), 2u);
}

TEST_F(EditorKeysTest, WFlipsTheTitleBarOfTheWindowUnderThePointer) {
  Focus(kConductorWindow);
  ChildView* conductor = OpenView(kConductorWindow);
  QPoint centre = conductor->mapToGlobal(conductor->rect().center());
  QCursor::setPos(centre);
  if (QCursor::pos() != centre) GTEST_SKIP() << "the platform does not move the pointer";
  ASSERT_NE(Descriptor(kConductorWindow).caption, 0);
  Tap(Qt::Key_W);
  EXPECT_EQ(Descriptor(kConductorWindow).caption, 0);
  EXPECT_TRUE(conductor->SubWindow()->windowFlags().testFlag(Qt::FramelessWindowHint));
  Send(Qt::Key_W, QEvent::KeyPress, true);  // a repeat flips nothing
  EXPECT_EQ(Descriptor(kConductorWindow).caption, 0);
  QCursor::setPos(conductor->mapToGlobal(conductor->rect().center()));
  Tap(Qt::Key_W);
  EXPECT_NE(Descriptor(kConductorWindow).caption, 0);
}

}  // namespace
}  // namespace tessera
