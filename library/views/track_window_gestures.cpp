// The track window's mouse gestures in the pattern area: the pixels of a
// press, the moves and the release become ticks and track rows for the
// gesture logic of the editing layer, which makes the change; this side
// only opens the tool palette, sets the cursor and repaints.
#include <QMouseEvent>

#include "editing/track_gestures.h"
#include "editing/track_selection.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "frame/tool_palette.h"
#include "frame/window_descriptor.h"
#include "model/song.h"
#include "views/track_window.h"

namespace tessera {
namespace {

// Floor division, so that points above the first row give rows below it.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void TrackWindowView::SetTool(int tool) {
  if (tool < 0 || tool >= editing::kTrackToolCount) return;
  tool_ = tool;
  // The tool's cursor shows over the pattern area only, so moves without a
  // button must reach the window.
  setMouseTracking(true);
  ShowCursorAt(mapFromGlobal(QCursor::pos()));
}

void TrackWindowView::ShowCursorAt(QPoint at) {
  // Tool n's cursor is the (n - 1)th tool cursor; the arrow is the system's.
  if (OnSplitter(at))
    setCursor(Qt::SplitHCursor);
  else if (tool_ != 0 && PatternArea().contains(at))
    setCursor(ToolCursor(kFirstToolCursorId + tool_ - 1));
  else
    unsetCursor();
}

editing::TrackPoint TrackWindowView::TrackPointAt(QPoint at) const {
  const Song& song = TheSong();
  editing::TrackPoint point;
  // 64-bit pixel to tick conversion: far right points of long songs at
  // high zoom would overflow in 32 bits.
  int64_t ticks =
      int64_t(area_.viewStart) + PixelsToTicks(int64_t(at.x()) - area_.areaLeft, area_.scale);
  point.tick = int32_t(std::clamp<int64_t>(ticks, INT32_MIN / 2, INT32_MAX / 2));
  int16_t track = editing::TrackAtRow(song, FirstTrack(), at.y());
  if (track >= 0) {
    point.row = track;
    return point;
  }
  // Off the drawn rows: count whole rows from the nearest drawn one.
  const int h = std::max(area_.rowHeight, 1);
  int16_t first = -1, last = -1;
  for (int16_t t = FirstTrack(); t < kTrackCount; ++t) {
    if (!song.tracks[size_t(t)].inUse) continue;
    if (first < 0) first = t;
    last = t;
  }
  if (first < 0) {
    point.row = FirstTrack() + FloorDiv(at.y() - area_.rowsTop, h);
  } else if (at.y() < song.tracks[size_t(first)].rowTop) {
    point.row = first + FloorDiv(at.y() - song.tracks[size_t(first)].rowTop, h);
  } else {
    point.row = last + FloorDiv(at.y() - song.tracks[size_t(last)].rowTop, h);
  }
  return point;
}

void TrackWindowView::StartDragFrame(QPoint at) {
  const Song& song = TheSong();
  dragPress_ = at;
  dragStart_ = QRect();
  const editing::TrackPress& press = gesture_.PressedAt();
  auto boxOf = [&](int16_t p) {
    const auto& b = song.patterns[size_t(p)].box;
    return QRect(QPoint(b[0], b[1]), QPoint(b[2] - 1, b[3] - 1));
  };
  switch (gesture_.Drag()) {
    case editing::TrackDrag::Patterns:
      for (int16_t p : song.selection.selectedPatterns) {
        if (p < 0) break;
        if (song.patterns[size_t(p)].box[0] >= 0) dragStart_ |= boxOf(p);
      }
      break;
    case editing::TrackDrag::PencilEdge: {
      QRect box = boxOf(press.pattern);
      dragPress_.setX(press.leftHalf ? box.left() : box.right());
      dragStart_ = QRect(dragPress_.x(), box.top(), 1, box.height());
      break;
    }
    case editing::TrackDrag::Band: {
      int16_t track = int16_t(press.at.row);
      dragStart_ = QRect(at.x(), song.tracks[size_t(track)].rowTop, 1, area_.rowHeight);
      break;
    }
    case editing::TrackDrag::None:
      return;
  }
  if (!dragFrame_) dragFrame_ = new QRubberBand(QRubberBand::Rectangle, this);
  dragFrame_->setGeometry(dragStart_);
  dragFrame_->show();
}

void TrackWindowView::FollowDragFrame(QPoint at) {
  if (!dragFrame_) return;
  QRect frame = dragStart_;
  if (gesture_.Drag() == editing::TrackDrag::Patterns) {
    frame.translate(at - dragPress_);
    // Never left of the pattern area's left edge.
    if (frame.left() < area_.areaLeft) frame.moveLeft(area_.areaLeft);
  } else {
    // A band stays on its row and runs from the press to the pointer.
    int x = std::max(at.x(), area_.areaLeft);
    frame.setLeft(std::min(dragPress_.x(), x));
    frame.setRight(std::max(dragPress_.x(), x));
  }
  dragFrame_->setGeometry(frame);
}

void TrackWindowView::PressInPatternArea(QMouseEvent* event) {
  Song& song = TheSong();
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    if (gesture_.Drag() != editing::TrackDrag::None) return;
    if (ToolPalette* palette = ToolPalette::Open(this, kTrackWindow, at, tool_))
      connect(palette, &ToolPalette::released, this, [this, palette](int tool) {
        palette->Close();
        if (tool >= 0) SetTool(tool);
      });
    return;
  }
  if (event->button() != Qt::LeftButton || gesture_.Drag() != editing::TrackDrag::None) return;
  editing::TrackPress press;
  press.at = TrackPointAt(at);
  press.pattern = editing::PatternAtPoint(song, FirstTrack(), at.x(), at.y());
  if (press.pattern >= 0) {
    const auto& box = song.patterns[size_t(press.pattern)].box;
    press.leftHalf = at.x() < (box[0] + box[2]) / 2;
  }
  // While a pattern is open in the editors, a press on another one opens
  // that one in them instead, and nothing else happens.
  const int16_t open = song.selection.openPattern;
  if (open >= 0 && press.pattern >= 0 && press.pattern != open) {
    if (TrackLinks().switchEditors) TrackLinks().switchEditors(press.pattern);
    update(PatternArea());
    return;
  }
  press.shift = event->modifiers() & Qt::ShiftModifier;
  press.ctrl = event->modifiers() & Qt::ControlModifier;
  const int snap = TrackSettings().patternSnap;
  editing::TrackGestureResult result = gesture_.Press(song, editing::TrackTool(tool_), press, snap);
  if (result.songChanged) {
    RepaintAllWindows();
    RefreshMenuGreying();
  } else if (result.selectionChanged) {
    update(PatternArea());
  }
  StartDragFrame(at);
  if (gesture_.Drag() != editing::TrackDrag::None) {
    lastPointer_ = at;
    StartAutoScroll();
  }
}

void TrackWindowView::mouseMoveEvent(QMouseEvent* event) {
  if (cellDrag_ != CellDrag::None) {
    MoveCellDrag(event->position().toPoint());
    return;
  }
  if (gesture_.Drag() == editing::TrackDrag::None) {
    if (event->buttons() == Qt::NoButton) ShowCursorAt(event->position().toPoint());
    ChildView::mouseMoveEvent(event);
    return;
  }
  lastPointer_ = event->position().toPoint();
  gesture_.Move(TrackPointAt(event->position().toPoint()));
  FollowDragFrame(event->position().toPoint());
}

void TrackWindowView::mouseReleaseEvent(QMouseEvent* event) {
  // A value cell steps until its button comes up; the other gestures end
  // with the left button.
  if (cellDrag_ == CellDrag::Stepping ||
      (cellDrag_ != CellDrag::None && event->button() == Qt::LeftButton)) {
    ReleaseCellDrag(event->position().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton || gesture_.Drag() == editing::TrackDrag::None) {
    ChildView::mouseReleaseEvent(event);
    return;
  }
  Song& song = TheSong();
  autoScroll_.stop();
  if (dragFrame_) dragFrame_->hide();
  editing::TrackGestureResult result = gesture_.Release(
      song, TrackPointAt(event->position().toPoint()), TrackSettings().patternSnap);
  if (result.songChanged) {
    RepaintAllWindows();
    RefreshMenuGreying();
  } else if (result.selectionChanged) {
    update(PatternArea());
  }
}

}  // namespace tessera
