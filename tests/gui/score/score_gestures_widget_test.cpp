// The score window's mouse and keys on real widget events: arrow clicks
// with Shift, the rubber band, Ctrl-drag copies, the eraser on a selection,
// audition on the track's port, the pointer field, the note-value, arrow
// and page keys, Recall, the settings kept in the layout's score bytes, and
// every press ignored in page view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "editing/score_gestures.h"
#include "editing/score_settings_bytes.h"
#include "engine/host/midi.h"
#include "engine/host/virtual_midi.h"
#include "engine/play_state.h"
#include "frame/engine_link.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "frame/tool_palette.h"
#include "gui/gui_fixture.h"
#include "model/events.h"
#include "model/patterns.h"
#include "model/song.h"
#include "score/score_window.h"
#include "shell/window_manager.h"
#include "support/pattern_builder.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using test::Bytes;
using test::NoteEvent;

// Two bars of eighths at offsets 0, 8, 16, 24 (bar 1) and 32 (bar 2).
const struct {
  uint32_t time;
  uint8_t key;
} kNotes[] = {{0, 60}, {192, 64}, {384, 67}, {576, 72}, {768, 62}};

class ScoreGesturesTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    quiet_ = std::make_unique<test::MessageRecorder>();
    Song& song = TheSong();
    song.tracks[0].inUse = 1;
    song.tracks[0].channel = 3;
    Bytes events;
    for (const auto& n : kNotes) {
      Bytes note = NoteEvent(n.time, 0x90, n.key, 100, 96);
      events.insert(events.end(), note.begin(), note.end());
    }
    pattern_ = test::AddPattern(song, 0, 0, 2 * 768, events);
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
    ScoreView* view = TheScoreView();
    view->SubWindow()->resize(700, 400);
    test::ProcessQueuedEvents();
    return view;
  }
  Bytes Events() const {
    const Song& song = TheSong();
    return Bytes(song.edit.buffer.get(), song.edit.buffer.get() + song.edit.endOffset - 4);
  }
  // A point of the staves where the hit test (from `dy` lower) gives the key and tick.
  QPoint StaffPoint(ScoreView* view, int key, int32_t tick, int x, int dy = 0) {
    for (int y = 30; y < view->height(); ++y) {
      ScoreHit hit = view->StaffHitAt(QPoint(x, y + dy));
      if (hit.found && hit.key == key && hit.tick == tick) return {x, y};
    }
    ADD_FAILURE() << "no staff point for key " << key << " at " << tick;
    return {};
  }
  static void Move(QWidget* w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton,
                   Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton,
                     buttons, keys);
    QApplication::sendEvent(w, &move);
  }
  static void Drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
    QTest::mousePress(w, Qt::LeftButton, keys, from);
    Move(w, (from + to) / 2, Qt::LeftButton, keys);
    Move(w, to, Qt::LeftButton, keys);
    QTest::mouseRelease(w, Qt::LeftButton, keys, to);
  }
  host::VirtualMidiBackend* Backend() {
    return dynamic_cast<host::VirtualMidiBackend*>(TheEngine()->midi->Backend(0));
  }
  int16_t pattern_ = -1;
  std::unique_ptr<test::MessageRecorder> quiet_;
};

TEST_F(ScoreGesturesTest, ArrowClicksSelectAndShiftExtends) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  QPoint first = view->NoteHeadAt(0), second = view->NoteHeadAt(8);
  ASSERT_GE(first.x(), 0);
  ASSERT_GE(second.x(), 0);
  QTest::mouseClick(view, Qt::LeftButton, {}, first);
  EXPECT_EQ(view->selection, (editing::EventSelection{0}));
  EXPECT_EQ(view->CurrentEvent(), 0);
  QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, second);
  EXPECT_EQ(view->selection, (editing::EventSelection{0, 8}));
  // The selected heads are drawn again in teal.
  QImage shot = view->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(second)), QColor(0, 128, 128));
  QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, first);
  EXPECT_EQ(view->selection, (editing::EventSelection{8}));
  EXPECT_EQ(view->CurrentEvent(), 8);
  // A plain click on empty staff clears the selection.
  QPoint empty = StaffPoint(view, 79, 96, (first.x() + second.x()) / 2);
  QTest::mouseClick(view, Qt::LeftButton, {}, empty);
  EXPECT_TRUE(view->selection.empty());
  EXPECT_EQ(view->CurrentEvent(), -1);
  EXPECT_EQ(Events().size(), 5 * kNoteEventSize);  // the arrow changes no note
}

TEST_F(ScoreGesturesTest, ABandFromUpperLeftToLowerRightSelectsTheNotesInside) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  QPoint c = view->NoteHeadAt(0), g = view->NoteHeadAt(16);
  // From above the G (below the C an octave up) left of the first note, to
  // below the middle C right of the G: notes 60, 64 and 67, not the 72 at 576.
  QPoint from(c.x() - 5, g.y() - 5), to(g.x() + 5, c.y() + 5);
  Drag(view, from, to);
  EXPECT_EQ(view->selection, (editing::EventSelection{0, 8, 16}));
  EXPECT_EQ(view->CurrentEvent(), 0);
  // A second band starts afresh: a press on no note clears the selection first.
  QPoint late = view->NoteHeadAt(24);
  Drag(view, late + QPoint(-4, -4), late + QPoint(4, 4));
  EXPECT_EQ(view->selection, (editing::EventSelection{24}));
  // A press and release at one point selects nothing.
  Drag(view, from, from);
  EXPECT_TRUE(view->selection.empty());
}

TEST_F(ScoreGesturesTest, CtrlDragCopiesTwoNotesToThePointersPitch) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  Bytes before = Events();
  QPoint c = view->NoteHeadAt(0), e = view->NoteHeadAt(8), bar2 = view->NoteHeadAt(32);
  QTest::mouseClick(view, Qt::LeftButton, {}, c);
  QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, e);
  ASSERT_EQ(view->selection, (editing::EventSelection{0, 8}));
  // The drop: pitch 67 at the start of bar 2 (the hit test reads 3 pixels lower).
  QPoint drop = StaffPoint(view, 67, 768, bar2.x(), 3);
  Drag(view, e, drop, Qt::ControlModifier);
  Bytes after = Events();
  ASSERT_EQ(after.size(), before.size() + 2 * kNoteEventSize);
  ASSERT_EQ(view->selection.size(), 2u);
  std::vector<std::pair<uint32_t, int>> copies;
  for (uint32_t o : view->selection) copies.push_back({EventTime(&after[o]), after[o + 4]});
  EXPECT_EQ(copies, (std::vector<std::pair<uint32_t, int>>{{768, 63}, {960, 67}}));
  // The dragged notes stayed where they were.
  EXPECT_EQ(Bytes(after.begin(), after.begin() + 16), Bytes(before.begin(), before.begin() + 16));
  EXPECT_EQ(TheSong().undo.Undo(TheSong(), UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(Events(), before);
}

TEST_F(ScoreGesturesTest, ADragWithoutCtrlMovesTheNoteAndSoundsIt) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  view->findChild<QToolButton*>("audition")->click();
  ASSERT_TRUE(view->Audition());
  QPoint g = view->NoteHeadAt(16), bar2 = view->NoteHeadAt(32);
  QPoint drop = StaffPoint(view, 65, 768, bar2.x(), 3);
  host::VirtualMidiBackend* backend = Backend();
  ASSERT_NE(backend, nullptr);
  QTest::mousePress(view, Qt::LeftButton, {}, g);  // selects it and sounds it
  backend->ClearCapture();
  Move(view, drop, Qt::LeftButton);
  QTest::mouseRelease(view, Qt::LeftButton, {}, drop);
  ASSERT_EQ(view->selection.size(), 1u);
  Bytes after = Events();
  EXPECT_EQ(EventTime(&after[view->selection[0]]), 768);
  EXPECT_EQ(after[view->selection[0] + 4], 65);
  EXPECT_EQ(after.size(), 5 * kNoteEventSize);
  std::vector<uint32_t> sent;
  for (const auto& m : backend->Capture()) sent.push_back(m.packed);
  EXPECT_EQ(sent,
            (std::vector<uint32_t>{host::PackShort(0x92, 65, 100), host::PackShort(0x92, 65, 0)}));
}

TEST_F(ScoreGesturesTest, AuditionSoundsANewlySelectedNoteOnlyWhenOn) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  host::VirtualMidiBackend* backend = Backend();
  ASSERT_NE(backend, nullptr);
  QPoint c = view->NoteHeadAt(0);
  backend->ClearCapture();
  QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, c);
  EXPECT_TRUE(backend->Capture().empty());                        // audition off
  QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, c);  // deselected again
  view->SetAudition(true);
  QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, c);
  std::vector<uint32_t> sent;
  for (const auto& m : backend->Capture()) sent.push_back(m.packed);
  // The track's channel 3, the note's own velocity, then velocity 0.
  EXPECT_EQ(sent,
            (std::vector<uint32_t>{host::PackShort(0x92, 60, 100), host::PackShort(0x92, 60, 0)}));
  backend->ClearCapture();
  QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, c);  // deselecting is silent
  EXPECT_TRUE(backend->Capture().empty());
  // Sharp sounds the raised note; the note tool's new note sounds at velocity 96.
  view->SetTool(kScoreSharp);
  QTest::mouseClick(view, Qt::LeftButton, {}, c);
  view->SetTool(kScoreNote);
  QPoint e = view->NoteHeadAt(8);
  QTest::mouseClick(view, Qt::LeftButton, {}, StaffPoint(view, 76, 192, e.x()));  // E above
  sent.clear();
  for (const auto& m : backend->Capture()) sent.push_back(m.packed);
  EXPECT_EQ(sent,
            (std::vector<uint32_t>{host::PackShort(0x92, 61, 100), host::PackShort(0x92, 61, 0),
                                   host::PackShort(0x92, 76, 96), host::PackShort(0x92, 76, 0)}));
}

TEST_F(ScoreGesturesTest, TheEraserOnASelectedNoteDeletesTheSelection) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  Bytes before = Events();
  QTest::mouseClick(view, Qt::LeftButton, {}, view->NoteHeadAt(0));
  QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, view->NoteHeadAt(16));
  QPoint g = view->NoteHeadAt(16);
  view->SetTool(kScoreEraser);
  QTest::mouseClick(view, Qt::LeftButton, {}, g);
  Bytes after = Events();
  EXPECT_EQ(after, test::Cat({NoteEvent(192, 0x90, 64, 100, 96), NoteEvent(576, 0x90, 72, 100, 96),
                              NoteEvent(768, 0x90, 62, 100, 96)}));
  EXPECT_TRUE(view->selection.empty());
  EXPECT_EQ(view->CurrentEvent(), -1);
  TheSong().undo.Undo(TheSong(), UndoKind::Event);
  EXPECT_EQ(Events(), before);
}

TEST_F(ScoreGesturesTest, ThePointerFieldShowsPitchAndPlace) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  QPoint e = view->NoteHeadAt(8);
  Move(view, e);
  EXPECT_EQ(view->PointerText(), QStringLiteral("E  3  1:02:000"));
  Move(view, view->NoteHeadAt(32));
  EXPECT_EQ(view->PointerText(), QStringLiteral("D  3  2:01:000"));
  Move(view, QPoint(e.x(), view->height() - 30));  // far below the staves
  EXPECT_EQ(view->PointerText(), QString());
}

TEST_F(ScoreGesturesTest, NoteValueAndArrowKeys) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  auto* values = view->findChild<QComboBox*>(QString::number(kCmdScoreNoteValue));
  ASSERT_NE(values, nullptr);
  struct Case {
    Qt::Key key;
    int expected;
  };
  const Case cases[] = {{Qt::Key_1, 20}, {Qt::Key_D, 21}, {Qt::Key_4, 12}, {Qt::Key_N, 11},
                        {Qt::Key_T, 10}, {Qt::Key_7, 1},  {Qt::Key_N, 2}};
  for (const Case& c : cases) {
    QTest::keyClick(view, c.key);
    EXPECT_EQ(view->NoteValue(), c.expected) << c.key;
    EXPECT_EQ(values->currentIndex(), c.expected) << c.key;
  }
  QTest::mouseClick(view, Qt::LeftButton, {}, view->NoteHeadAt(0));
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(view->selection, (editing::EventSelection{8}));
  QTest::keyClick(view, Qt::Key_Down);
  QTest::keyClick(view, Qt::Key_Up);
  EXPECT_EQ(view->selection, (editing::EventSelection{8}));
  QTest::keyClick(view, Qt::Key_Up);
  QTest::keyClick(view, Qt::Key_Up);  // the first note has none before it
  EXPECT_EQ(view->selection, (editing::EventSelection{0}));
}

TEST_F(ScoreGesturesTest, TheNoteToolsPointerShowsTheNoteValue) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
  view->SetTool(kScoreNote);
  ASSERT_EQ(view->cursor().shape(), Qt::BitmapCursor);
  QImage eighth = view->cursor().pixmap().toImage();
  QTest::keyClick(view, Qt::Key_3);  // a quarter: no flag
  QImage quarter = view->cursor().pixmap().toImage();
  EXPECT_FALSE(quarter.isNull());
  EXPECT_NE(quarter, eighth);
  QTest::keyClick(view, Qt::Key_D);  // the dotted quarter adds its dot
  EXPECT_NE(view->cursor().pixmap().toImage(), quarter);
  view->SetTool(kScoreSharp);
  EXPECT_EQ(view->cursor().pixmap().toImage(),
            ToolCursor(kFirstToolCursorId + 12 - 1).pixmap().toImage());
  view->Command(kCmdScorePageToggle);
  EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);  // page view: the arrow
  view->Command(kCmdScorePageToggle);
  EXPECT_EQ(view->cursor().shape(), Qt::BitmapCursor);  // and the tool's pointer back
}

TEST_F(ScoreGesturesTest, CtrlOnNoNoteMovesTheSongPosition) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  QPoint g = view->NoteHeadAt(16);  // the note at 384
  QPoint empty = StaffPoint(view, 79, 384, g.x());
  Bytes before = Events();
  QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, empty);
  QApplication::processEvents();
  EXPECT_EQ(engine::ReadPosition(*TheEngine()).songPosition, 384);
  EXPECT_EQ(Events(), before);
}

TEST_F(ScoreGesturesTest, AChangeMadeElsewhereIsLaidOutBeforeAPaintOrAPress) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  view->SetTool(kScoreSharp);
  ASSERT_TRUE(view->PressAt(view->NoteHeadAt(0), true));  // 60 -> 72
  auto firstKey = [view] {
    for (const ScoreItem& item : view->Layout().items)
      if (item.kind == ScoreItemKind::Note && item.source == 0) return item.key;
    return -1;
  };
  EXPECT_EQ(firstKey(), 72);
  // The Edit menu's Undo changes the pattern and repaints every window.
  TheSong().undo.Undo(TheSong(), UndoKind::Event);
  view->grab();
  EXPECT_EQ(firstKey(), 60);
  // A press before any paint acts on the pattern as it is now: another
  // editor deleted the first note, so the E moved to its bytes; the sharp
  // where the C was shown finds no note and must not raise the E.
  QPoint c = view->NoteHeadAt(0);
  ASSERT_TRUE(ScoreEraseNote(TheSong(), 0));
  EXPECT_FALSE(view->PressAt(c, false));
  EXPECT_EQ(TheSong().edit.buffer[4], 64);
  // So does a key change in the song.
  TheSong().settings.keySig = 1;
  view->grab();
  ASSERT_FALSE(view->Layout().bars.empty());
  EXPECT_EQ(view->Layout().bars[0].key, 1);
}

TEST_F(ScoreGesturesTest, RecallReturnsToTheCommittedPatternAndUndoBringsTheEditsBack) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  Bytes committed = Events();
  view->SetTool(kScoreSharp);
  ASSERT_TRUE(view->PressAt(view->NoteHeadAt(0), false));
  Bytes edited = Events();
  ASSERT_NE(edited, committed);
  view->findChild<QPushButton*>(QString::number(kCmdScoreRecall))->click();
  EXPECT_EQ(Events(), committed);
  EXPECT_TRUE(view->selection.empty());
  EXPECT_EQ(TheSong().undo.Undo(TheSong(), UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(Events(), edited);
}

TEST_F(ScoreGesturesTest, SettingsComeFromTheLayoutBytesAndGoBackOnChange) {
  ScoreSettings stored;
  stored.leftMargin = 20;
  stored.detectClef = false;
  stored.clef = Clef::Bass;
  stored.resolution = 3;
  std::array<uint8_t, 32> bytes = ScoreSettingsToBytes(stored);
  bytes[5] = 5;   // inter-note below its range: the default 12
  bytes[9] = 40;  // no such clef: the default treble
  TheWindowLayout().score = bytes;
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  const ScoreSettings& s = TheScoreSettings();
  EXPECT_EQ(s.leftMargin, 20);
  EXPECT_EQ(s.interNote, 12);
  EXPECT_EQ(s.clef, Clef::Treble);
  EXPECT_FALSE(s.detectClef);
  EXPECT_EQ(s.resolution, 3);
  EXPECT_EQ(view->Layout().resolution, 96);
  // The bad bytes are written back mended; a new resolution is written at once.
  EXPECT_EQ(TheWindowLayout().score[5], 12);
  auto* resolution = view->findChild<QComboBox*>(QString::number(kCmdScoreResolution));
  ASSERT_NE(resolution, nullptr);
  QTest::keyClick(resolution, Qt::Key_Down);  // activates " 4"
  EXPECT_EQ(TheScoreSettings().resolution, 4);
  EXPECT_EQ(TheWindowLayout().score[17], 4);
  EXPECT_EQ(TheWindowLayout().score, ScoreSettingsToBytes(TheScoreSettings()));
}

TEST_F(ScoreGesturesTest, EveryPressIsIgnoredInPageView) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  QPoint note = view->NoteHeadAt(8);
  QPoint empty = StaffPoint(view, 71, 96, (view->NoteHeadAt(0).x() + note.x()) / 2);
  view->Command(kCmdScorePageToggle);
  ASSERT_TRUE(view->PageView());
  // The edit view's bar is taken away with its range.
  ASSERT_NE(view->ScrollBarWidget(Qt::Horizontal), nullptr);
  EXPECT_TRUE(view->ScrollBarWidget(Qt::Horizontal)->isHidden());
  Bytes before = Events();
  int depth = TheSong().undo.UndoDepth();
  const int tools[] = {kScoreArrow, kScoreNote, kScoreEraser, kScoreGlue, kScoreSharp, kScoreFlat};
  const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
  const Qt::KeyboardModifiers keys[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                        Qt::ShiftModifier | Qt::ControlModifier};
  int32_t position = engine::ReadPosition(*TheEngine()).songPosition;
  for (int tool : tools) {
    for (Qt::MouseButton button : buttons) {
      for (Qt::KeyboardModifiers k : keys) {
        for (QPoint at : {note, empty}) {
          view->SetTool(tool);
          QTest::mousePress(view, button, k, at);
          Move(view, at + QPoint(40, 20), button, k);
          QTest::mouseRelease(view, button, k, at + QPoint(40, 20));
          QTest::mouseDClick(view, button, k, at);
          // QTest counts the button held after a double click.
          QTest::mouseRelease(view, button, k, at);
          EXPECT_FALSE(view->PressAt(at, k & Qt::ShiftModifier, k & Qt::ControlModifier));
          EXPECT_EQ(Events(), before) << tool << " " << button << " " << k;
          EXPECT_TRUE(view->selection.empty()) << tool << " " << button << " " << k;
          EXPECT_EQ(view->PointerText(), QString());
          EXPECT_TRUE(view->findChildren<ToolPalette*>().isEmpty());
        }
      }
    }
  }
  EXPECT_EQ(TheSong().undo.UndoDepth(), depth);
  EXPECT_EQ(engine::ReadPosition(*TheEngine()).songPosition, position);  // Ctrl moved nothing
  EXPECT_TRUE(view->PageView());
  view->Command(kCmdScorePageToggle);
  EXPECT_FALSE(view->ScrollBarWidget(Qt::Horizontal)->isHidden());
}

// The right button gives the tool palette and nothing else; the palette
// goes on the right release or Escape, and a press whose release was lost
// leaves no drag behind. The commands are on the header's menu button.
TEST_F(ScoreGesturesTest, TheRightPressOpensOnlyThePaletteAndNothingStaysBehind) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  view->SubWindow()->activateWindow();
  view->setFocus();
  QPoint c = view->NoteHeadAt(0), g = view->NoteHeadAt(16);
  QPoint empty = StaffPoint(view, 79, 96, (c.x() + view->NoteHeadAt(8).x()) / 2);
  auto closed = [view] {
    test::ProcessQueuedEvents();
    return view->OpenPalette() == nullptr && view->findChildren<ToolPalette*>().isEmpty();
  };
  struct Case {
    const char* name;
    bool escape;  // closed by Escape rather than by the right release
  };
  for (Case k : {Case{"release", false}, Case{"escape", true}}) {
    QTest::mousePress(view, Qt::RightButton, {}, empty);
    // The platform's menu request that follows a right press.
    QContextMenuEvent request(QContextMenuEvent::Mouse, empty, view->mapToGlobal(empty));
    QApplication::sendEvent(view, &request);
    test::ProcessQueuedEvents();
    EXPECT_NE(view->OpenPalette(), nullptr) << k.name;
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << k.name << ": a menu opened as well";
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (k.escape) {
      // A left release inside the palette is ignored: it stays up.
      if (ToolPalette* palette = view->OpenPalette()) {
        QTest::mouseRelease(palette, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(view->OpenPalette(), palette);
      }
      QTest::keyClick(view, Qt::Key_Escape);
      EXPECT_TRUE(closed()) << k.name;
      QTest::mouseRelease(view, Qt::RightButton, {}, empty);
    } else {
      if (ToolPalette* palette = view->OpenPalette())
        QTest::mouseRelease(palette, Qt::RightButton, {},
                            palette->mapFromGlobal(view->mapToGlobal(empty)));
      EXPECT_TRUE(closed()) << k.name;
    }
    EXPECT_EQ(view->Tool(), kScoreArrow) << k.name;
  }

  // A band whose release went to another window ends at the next move
  // without the button, and the next band selects afresh.
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(c.x() - 5, g.y() - 5));
  ASSERT_TRUE(view->Dragging());
  Move(view, QPoint(c.x() + 40, c.y() + 20), Qt::NoButton);
  EXPECT_FALSE(view->Dragging());
  // The same once the focus moved away (a dialog or a menu came up).
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(c.x() - 5, g.y() - 5));
  ASSERT_TRUE(view->Dragging());
  QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(view, &out);
  EXPECT_FALSE(view->Dragging());
  Drag(view, QPoint(c.x() - 5, g.y() - 5), QPoint(g.x() + 5, c.y() + 5));
  EXPECT_EQ(view->selection, (editing::EventSelection{0, 8, 16}));
  EXPECT_FALSE(view->Dragging());

  // Print, Print Setup and Settings sit behind the header's menu button.
  auto* button = view->findChild<QToolButton*>(QStringLiteral("menu"));
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->icon().isNull());
  QTest::mouseClick(button, Qt::LeftButton);
  test::ProcessQueuedEvents();
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (QAction* action : menu->actions()) texts << action->text();
  EXPECT_EQ(texts, (QStringList{QStringLiteral("&Print..."), QStringLiteral("P&rint Setup..."),
                                QStringLiteral("Score &Settings...")}));
  menu->close();
}

// A drag held at or past the window's edge turns the score a bar at a
// time; a note dropped there lands in a bar that was not shown at the press.
TEST_F(ScoreGesturesTest, DragsPastTheEdgeAutoscrollTheScore) {
  TheSong().patterns[size_t(pattern_)].end = 200 * 768;  // far more bars than the window shows
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->FirstBar(), 0);
  QPoint head = view->NoteHeadAt(0);
  ASSERT_GE(head.x(), 0);
  QTest::mousePress(view, Qt::LeftButton, {}, head);
  ASSERT_TRUE(view->AutoScrolling());
  Move(view, QPoint(view->width() / 2, head.y()), Qt::LeftButton);
  view->AutoScrollTick();  // inside the window: no scroll
  EXPECT_EQ(view->FirstBar(), 0);
  Move(view, QPoint(view->width() + 20, head.y()), Qt::LeftButton);
  for (int i = 0; i < 3; ++i) view->AutoScrollTick();
  EXPECT_EQ(view->FirstBar(), 3);
  // The timer keeps going while the pointer stays there.
  QTest::qWait(200);
  int first = view->FirstBar();
  EXPECT_GT(first, 3);
  // Back inside, the drop: the note moves to the first bar now shown (its
  // first column lies elsewhere than bar 1's, which the clef and key precede).
  QPoint drop(-1, -1);
  for (int x = 0; x < view->width() / 2 && drop.x() < 0; ++x) {
    ScoreHit hit = view->StaffHitAt(QPoint(x, head.y() + 3));
    if (hit.found && hit.tick == first * 768) drop = QPoint(x, head.y());
  }
  if (drop.x() >= 0) drop = StaffPoint(view, 60, first * 768, drop.x(), 3);
  ASSERT_GE(drop.x(), 0);
  Move(view, drop, Qt::LeftButton);
  view->AutoScrollTick();
  EXPECT_EQ(view->FirstBar(), first);
  QTest::mouseRelease(view, Qt::LeftButton, {}, drop);
  EXPECT_FALSE(view->AutoScrolling());
  const Bytes events = Events();
  ASSERT_EQ(view->selection.size(), 1u);
  EXPECT_EQ(EventTime(&events[view->selection.front()]), uint32_t(first * 768));
  // Left of the window it turns back, not before the first bar.
  QPoint band = drop + QPoint(30, -10);
  QTest::mousePress(view, Qt::LeftButton, {}, band);
  Move(view, QPoint(-10, band.y()), Qt::LeftButton);
  view->AutoScrollTick();
  EXPECT_EQ(view->FirstBar(), first - 1);
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(-10, band.y()));
  // The band's own rule: the press's scroll position comes back.
  EXPECT_EQ(view->FirstBar(), first);
}

}  // namespace
}  // namespace tessera
