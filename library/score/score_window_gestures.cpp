// The score window's mouse and keys: the tool palette on the right button,
// the tools' presses on notes and on the staves, the note drag and the
// rubber band from press to release, the pointer field, the note-value keys,
// Up and Down through the notes and the page keys of the page view. The
// decisions and every change of the pattern are the core's
// (editing/score_gestures.h); this file turns pixels into its calls.
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editing/piano_roll_gestures.h"
#include "editing/score_gestures.h"
#include "engine/instrument_settings.h"
#include "engine/transport.h"
#include "frame/display_size.h"
#include "frame/editor_midi_input.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "frame/tool_palette.h"
#include "model/events.h"
#include "model/midi_names.h"
#include "model/musical_time.h"
#include "model/pattern_memory.h"
#include "model/song.h"
#include "score/score_window.h"

namespace tessera {
namespace {

constexpr int kHeaderHeight = 24;  // as the window's header
constexpr int kHalfBox = 3;        // a hit box is 7 x 7 pixels around the head
constexpr int kAutoScrollMs = 40;

const PatternRecord* OpenRecord() {
  const Song& song = TheSong();
  int16_t open = song.selection.openPattern;
  return open >= 0 ? &song.patterns[size_t(open)] : nullptr;
}

// The row of the page whose columns hold `column`, or -1.
int RowOfColumn(const ScorePageResult& page, const ScoreLayout& layout, int column) {
  for (size_t r = 0; r < page.rows.size(); ++r) {
    const ScoreRow& row = page.rows[r];
    int first = layout.bars[size_t(row.firstBar)].firstColumn;
    const ScoreBar& last = layout.bars[size_t(row.endBar - 1)];
    if (column >= first && column < last.firstColumn + last.columns) return int(r);
  }
  return -1;
}

}  // namespace

void ScoreView::mousePressEvent(QMouseEvent* event) {
  // Presses in page view change nothing, whatever the button or the keys.
  event->accept();
  if (pageView_) return;
  QPoint at = event->position().toPoint();
  // A press that reaches the view while the palette is up means the palette
  // lost the mouse (a menu or a dialog took it): it goes, taking no tool.
  // A press during a drag is ignored, unless the drag's own button is no
  // longer held, when its release was lost and the drag ends here.
  if (palette_ || (drag_ != Drag::None && !(event->buttons() & Qt::LeftButton))) EndPress();
  if (drag_ != Drag::None) return;
  if (event->button() == Qt::RightButton) {
    if (ToolPalette* palette = ToolPalette::Open(this, kScoreWindow, at, tool_)) {
      palette_ = palette;
      // Only the right release closes the palette; a left release inside it is ignored.
      palette->installEventFilter(this);
      connect(palette, &ToolPalette::released, this, [this, palette](int tool) {
        palette->Close();
        if (tool >= 0) SetTool(tool);
      });
    }
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  Qt::KeyboardModifiers keys = event->modifiers();
  PressAt(at, keys & Qt::ShiftModifier, keys & Qt::ControlModifier);
  RefreshMenuGreying();  // an edit makes Undo possible; its keys follow
  // A drag lasts only while the button that started it is held.
  if (!(event->buttons() & Qt::LeftButton)) drag_ = Drag::None;
  if (drag_ != Drag::None) {
    lastPointer_ = at;
    StartAutoScroll();
  }
}

void ScoreView::mouseMoveEvent(QMouseEvent* event) {
  if (pageView_) return;
  QPoint at = event->position().toPoint();
  lastPointer_ = at;
  // The left button came up where the view did not see it: the drag is over.
  if (drag_ != Drag::None && !(event->buttons() & Qt::LeftButton)) EndPress();
  switch (drag_) {
    case Drag::Notes: {
      QRect moved = dragRect_.translated(at - press_);
      // The focus rectangle stays below the header.
      int top = ScaledPixels(kHeaderHeight);
      if (moved.top() < top) moved.moveTop(top);
      update(shownRect_.adjusted(-2, -2, 2, 2));
      shownRect_ = moved;
      update(shownRect_.adjusted(-2, -2, 2, 2));
      return;
    }
    case Drag::Band:
      update(shownRect_.adjusted(-2, -2, 2, 2));
      shownRect_ = QRect(press_, at).normalized();
      update(shownRect_.adjusted(-2, -2, 2, 2));
      return;
    case Drag::None:
      pointer_->setText(PointerTextAt(at));
      return;
  }
}

void ScoreView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton && autoScroll_) autoScroll_->stop();
  if (event->button() != Qt::LeftButton || drag_ == Drag::None) return;
  ReleaseAt(event->position().toPoint());
  RefreshMenuGreying();
}

bool ScoreView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == palette_.data() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
    return true;
  return ChildView::eventFilter(watched, event);
}

void ScoreView::EndPress() {
  if (ToolPalette* palette = palette_.data()) {
    palette_.clear();
    palette->Close();
  }
  if (autoScroll_) autoScroll_->stop();
  if (drag_ != Drag::None) {
    drag_ = Drag::None;
    update(shownRect_.adjusted(-2, -2, 2, 2));
    shownRect_ = QRect();
  }
}

void ScoreView::focusOutEvent(QFocusEvent* event) {
  // A dialog or a menu took the keyboard: its window also keeps the mouse
  // release, so nothing of this press may stay behind.
  EndPress();
  ChildView::focusOutEvent(event);
}

void ScoreView::hideEvent(QHideEvent* event) {
  EndPress();
  ChildView::hideEvent(event);
}

bool ScoreView::AutoScrolling() const { return autoScroll_ && autoScroll_->isActive(); }

void ScoreView::StartAutoScroll() {
  if (!autoScroll_) {
    autoScroll_ = new QTimer(this);
    connect(autoScroll_, &QTimer::timeout, this, [this] { AutoScrollTick(); });
  }
  autoScroll_->start(kAutoScrollMs);
}

// The x of a bar's first column in the edit view as it is scrolled now, or
// -1 when the bar is not shown.
static double BarStartX(const ScorePageSetup& setup, const ScoreLayout& layout,
                        const ScorePageResult& page, int bar) {
  for (const ScoreRow& row : page.rows)
    if (bar >= row.firstBar && bar < row.endBar)
      return ScoreColumnX(setup, layout, row, layout.bars[size_t(bar)].firstColumn,
                          row.firstBar == 0);
  return -1;
}

void ScoreView::AutoScrollTick() {
  if (drag_ == Drag::None || pageView_) {
    if (autoScroll_) autoScroll_->stop();
    return;
  }
  int code = lastPointer_.x() >= width() - 1 ? kScrollLineDown
             : lastPointer_.x() <= 0         ? kScrollLineUp
                                             : -1;
  if (code < 0) return;
  ScorePageSetup setup = EditSetup();
  int oldFirst = FirstBar();
  ScorePageResult before = DrawScorePage(nullptr, setup, layout_, oldFirst, 1);
  Scroll(Qt::Horizontal, code);
  int newFirst = FirstBar();
  if (newFirst == oldFirst) return;
  // A band's corner at the press stays on the music it was pressed on: it
  // moves by the distance the bar shown in both views moved.
  ScorePageResult after = DrawScorePage(nullptr, setup, layout_, newFirst, 1);
  int common = std::max(oldFirst, newFirst);
  double from = BarStartX(setup, layout_, before, common);
  double to = BarStartX(setup, layout_, after, common);
  if (drag_ == Drag::Band && from >= 0 && to >= 0) {
    press_.rx() += int(std::lround(to - from));
    shownRect_ = QRect(press_, lastPointer_).normalized();
  }
  update();
}

QString ScoreView::PointerTextAt(QPoint at) const {
  const PatternRecord* p = OpenRecord();
  ScoreHit hit = StaffHitAt(at);
  if (!p || !hit.found) return QString();
  BarBeatTick place = TicksToBarBeatTick(TheSong(), p->start + hit.tick);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%03d", int(place.bar), int(place.beat),
                int(place.tick));
  return QString::fromStdString(PitchName(hit.key)) + QStringLiteral("  ") +
         QString::fromLatin1(text);
}

QString ScoreView::PointerText() const { return pointer_->text(); }

void ScoreView::SoundKey(int key, int velocity) {
  engine::Engine* engine = TheEngine();
  if (!editing::ProgramEditorToggles().audition || !engine) return;
  int channel = editing::NewEventChannel(TheSong());
  engine::AuditionNote(*engine, uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity));
}

void ScoreView::Sound(uint32_t offset, int velocity) {
  engine::Engine* engine = TheEngine();
  Song& song = TheSong();
  if (!editing::ProgramEditorToggles().audition || !engine || song.selection.openPattern < 0)
    return;
  if (offset + kNoteEventSize > PatternEventsSize(song, song.selection.openPattern)) return;
  const uint8_t* e = PatternEvents(song, song.selection.openPattern) + offset;
  if (!IsNote(EventStatus(e))) return;
  engine::AuditionNote(*engine, EventStatus(e), e[4], uint8_t(velocity >= 0 ? velocity : e[5]));
}

std::vector<ScoreBox> ScoreView::SelectedBoxes(int* rowWidth, int* rowSpacing) const {
  ScorePageResult page;
  std::vector<QPointF> heads = HeadCentres(&page);
  std::vector<ScoreBox> boxes;
  for (size_t i = 0; i < heads.size(); ++i) {
    const ScoreItem& item = layout_.items[i];
    if (heads[i].x() < 0 || item.continuation || !item.selected) continue;
    int x = int(std::lround(heads[i].x())), y = int(std::lround(heads[i].y()));
    boxes.push_back({x - kHalfBox, y - kHalfBox, x + kHalfBox, y + kHalfBox,
                     RowOfColumn(page, layout_, item.column)});
  }
  *rowWidth = EditSetup().width > 0 ? int(EditSetup().width) : width();
  *rowSpacing = page.rows.size() > 1
                    ? int(std::lround(page.rows[1].top - page.rows[0].top))
                    : int(std::lround(TheScoreSettings().interStave * 96.0 / 72.0));
  return boxes;
}

void ScoreView::SelectionChanged() {
  std::sort(selection.begin(), selection.end());
  for (ScoreItem& item : layout_.items)
    item.selected = item.kind == ScoreItemKind::Note && item.source >= 0 &&
                    std::binary_search(selection.begin(), selection.end(), uint32_t(item.source));
  currentEvent_ = ScoreCurrentEvent(layout_, selection);
  update();
}

bool ScoreView::PressAt(QPoint at, bool shift, bool ctrl) {
  if (pageView_) return false;
  Song& song = TheSong();
  const PatternRecord* pattern = OpenRecord();
  if (!pattern) return false;
  // A change made elsewhere since the last paint: the notes under the pointer are the new ones.
  if (SourceFingerprint() != builtFrom_) Rebuild();
  drag_ = Drag::None;
  int item = NoteItemAt(at);
  bool changed = false;
  if (item >= 0) {
    uint32_t offset = uint32_t(layout_.items[size_t(item)].source);
    switch (tool_) {
      case kScoreArrow: {
        if (ScoreSelectPress(selection, offset, shift)) Sound(offset);
        SelectionChanged();
        if (shift) break;
        // A drag of the selected notes (the grabbed one alone when it was not selected).
        int rowWidth = 0, rowSpacing = 0;
        std::vector<ScoreBox> boxes = SelectedBoxes(&rowWidth, &rowSpacing);
        ScorePageResult page;
        HeadCentres(&page);
        int grabbedRow = RowOfColumn(page, layout_, layout_.items[size_t(item)].column);
        ScoreBox r = ScoreDragRect(boxes, grabbedRow, rowWidth, rowSpacing);
        dragRect_ = QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
        shownRect_ = dragRect_;
        press_ = at;
        pressScroll_ = FirstBar();
        copy_ = ctrl;
        drag_ = Drag::Notes;
        break;
      }
      case kScoreNote:
        changed = ScoreSetNoteValue(song, offset, noteValue_);
        break;
      case kScoreEraser:
        changed = ScoreEraseSelection(song, offset, selection);
        break;
      case kScoreGlue:
        changed = ScoreGlue(song, offset, &selection);
        break;
      case kScoreSharp:
      case kScoreFlat: {
        int step = (shift ? 12 : 1) * (tool_ == kScoreSharp ? 1 : -1);
        changed = ScoreShiftPitch(song, offset, step);
        if (changed) Sound(offset);
        break;
      }
      default:
        break;
    }
  } else {
    ScoreHit hit = StaffHitAt(at);
    if (ctrl) {
      // Ctrl on no note moves the song position to the column's time.
      if (hit.hasTick) {
        if (engine::Transport* transport = TheTransport())
          engine::Locate(*transport, pattern->start + hit.tick);
      }
      return false;
    }
    if (tool_ != kScoreArrow && tool_ != kScoreNote) return false;
    if (!selection.empty()) {
      selection.clear();
      SelectionChanged();
    }
    if (tool_ == kScoreArrow) {
      bandUpper_ = hit.found ? hit.key : TheScoreSettings().splitPoint - 1;
      bandStart_ = hit.hasTick ? hit.tick : 0;
      press_ = at;
      pressScroll_ = FirstBar();
      shownRect_ = QRect(at, at);
      drag_ = Drag::Band;
    } else if (hit.found) {
      changed = ScoreInsertNote(song, hit.tick, hit.key, noteValue_, &selection);
      if (changed) SoundKey(hit.key, kScoreNoteVelocity);
    }
  }
  if (changed) {
    Rebuild();
    update();
  }
  return changed;
}

bool ScoreView::ReleaseAt(QPoint at) {
  Drag drag = drag_;
  drag_ = Drag::None;
  update();
  Song& song = TheSong();
  const PatternRecord* pattern = OpenRecord();
  if (!pattern || pageView_) return false;
  if (drag == Drag::Notes) {
    if (at == press_) return false;
    // The drop point lies a little below the pointer's tip.
    ScoreHit hit = StaffHitAt(at + QPoint(0, 3));
    if (!hit.found) return false;
    if (!ScoreDragNotes(song, selection, hit.tick, hit.key, copy_)) return false;
    if (!copy_ && selection.size() == 1) Sound(selection.front());
    Rebuild();
    update();
    return true;
  }
  if (drag == Drag::Band) {
    if (at == press_ && FirstBar() == pressScroll_) return false;
    ScoreHit hit = StaffHitAt(at);
    int lower = hit.found ? hit.key : 0;
    int32_t end = hit.hasTick            ? hit.tick
                  : at.x() >= press_.x() ? editing::OpenPatternLastTick(song)
                                         : 0;
    // A band dragged upwards or to the left selects what it covers all the same.
    int low = std::min(lower, bandUpper_), high = std::max(lower, bandUpper_);
    int32_t from = std::min(bandStart_, end), to = std::max(bandStart_, end);
    ScoreSelectInBand(layout_, TheSong().edit.barOffset, selection, low, high, from, to);
    if (FirstBar() != pressScroll_) SetScrollPosition(Qt::Horizontal, pressScroll_);
    SelectionChanged();
  }
  return false;
}

void ScoreView::Recall() {
  Song& song = TheSong();
  int16_t open = song.selection.openPattern;
  if (open < 0) return;
  // Back to the last committed state; the edits so far stay one Undo away.
  std::sort(selection.begin(), selection.end());
  song.undo.TakeEventUndo(song, &selection);
  if (ClosePatternEdit(song, open, false)) OpenPatternForEdit(song, open);
  selection.clear();
  Rebuild();
  update();
}

void ScoreView::StepSelection(int direction) {
  if (SourceFingerprint() != builtFrom_) Rebuild();
  int64_t next = ScoreStepSelection(layout_, selection, direction);
  if (next < 0) return;
  selection.assign(1, uint32_t(next));
  SelectionChanged();
  // Keep the note in view: its bar becomes the first shown when it is not shown.
  for (const ScoreItem& item : layout_.items) {
    if (item.source != next || item.continuation) continue;
    ScorePageResult shown = DrawScorePage(nullptr, EditSetup(), layout_, FirstBar(), 1);
    if (item.bar < FirstBar() || item.bar >= FirstBar() + std::max(1, shown.bars))
      SetScrollPosition(Qt::Horizontal, item.bar);
    break;
  }
  update();
}

void ScoreView::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  if (key == Qt::Key_Escape && (palette_ || drag_ != Drag::None)) {
    EndPress();
    event->accept();
    return;
  }
  bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (pageView_) {
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
      int page = std::clamp(page_ + (key == Qt::Key_PageUp ? -1 : 1), 1, std::max(1, PageCount()));
      pageBar_->setValue(page);
      page_ = page;
      update();
      event->accept();
      return;
    }
  } else if (plain) {
    char name = 0;
    if (key >= Qt::Key_1 && key <= Qt::Key_7) name = char('1' + (key - Qt::Key_1));
    if (key == Qt::Key_D) name = 'D';
    if (key == Qt::Key_N) name = 'N';
    if (key == Qt::Key_T) name = 'T';
    if (name) {
      SetNoteValue(ScoreNoteValueForKey(noteValue_, name));
      event->accept();
      return;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      StepSelection(key == Qt::Key_Up ? -1 : 1);
      event->accept();
      return;
    }
  }
  ChildView::keyPressEvent(event);
}

void ScoreView::EndEditing() {
  selection.clear();
  drag_ = Drag::None;
  CloseEditorToggles();
}

void ScoreView::SetTool(int tool) {
  if (tool < kScoreArrow || tool > kScoreFlat) return;
  tool_ = tool;
  UpdateCursor();
}

QCursor ScoreView::NoteValueCursor() const {
  // Entries 1..21 run in threes (triplet, plain, dotted) from the 64th up.
  int group = (noteValue_ - 1) / 3, form = (noteValue_ - 1) % 3;
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  QPointF head(10, 24);
  DrawNoteSymbol(p, head, kNoteValueCount - 1 - group, form == 2);
  if (form == 0) {
    QFont font = p.font();
    font.setPixelSize(9);
    font.setItalic(true);
    p.setFont(font);
    p.drawText(QPointF(1, 9), QStringLiteral("3"));
  }
  p.end();
  return QCursor(picture, int(head.x()), int(head.y()));
}

void ScoreView::UpdateCursor() {
  // The palette's tool numbers of the score's tools, by palette position.
  static constexpr int kToolNumbers[] = {0, 11, 2, 5, 12, 13};
  if (pageView_ || tool_ == kScoreArrow)
    unsetCursor();
  else if (tool_ == kScoreNote && noteValue_ > 0)
    setCursor(NoteValueCursor());
  else
    setCursor(ToolCursor(kFirstToolCursorId + kToolNumbers[tool_] - 1));
}

}  // namespace tessera
