/*
 * Builds and runs the piano roll's window: the header strip with its buttons and two drop-down
 * lists, the scroll bars, and the panel below them that draws the pattern. Header clicks, wheel
 * turns, zooms and the moving song position change a scroll position or a zoom value and then go
 * through UpdateScrollBars, which recomputes the ranges and hands the panel its top key and first
 * bar. Option changes go to the panel first and are then written to the window layout. The open
 * pattern is looked up afresh through the shared song state, so code that reads it checks HasOpen
 * first.
 */
#include "views/piano_roll_window.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

#include "editing/piano_roll_geometry.h"
#include "editing/piano_roll_gestures.h"
#include "engine/midi_input.h"
#include "engine/play_state.h"
#include "engine/ports.h"
#include "engine/transport.h"
#include "engine/transport_view.h"
#include "frame/drawing_objects.h"
#include "frame/editor_midi_input.h"
#include "frame/engine_link.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/midi_names.h"
#include "model/pattern_memory.h"
#include "model/song.h"
#include "views/piano_roll_shared.h"
#include "views/song_position_line.h"

namespace tessera {

using namespace piano_roll;

namespace {

// A held arrow steps at once, again after 350 ms, and then every 50 ms, which is 20 steps a
// second.
constexpr int kFirstStepMs = 350;
constexpr int kRepeatStepMs = 50;
constexpr int kToggleX[3] = {189, 208, 227};
// Indexed by toggle number, then by 0 for off and 1 for on.
constexpr const char* kTogglePictures[3][2] = {
    {"EVMIDI_OFF", "EVMIDI_ON"}, {"MIDIEDIT_OFF", "MIDIEDIT_ON"}, {"STEP_OFF", "STEP_ON"}};

// The y of -1 puts the button one pixel above the header's top; HeaderButtonRect raises it to 0
// for hit tests and repaints.
ControlRecord HeaderButton(int16_t kind, int16_t x) {
  ControlRecord c;
  c.kind = kind;
  c.x = x;
  c.y = -1;
  c.width = 20;
  c.height = 18;
  return c;
}

ControlRecord Label(const char* text, int16_t x, int16_t width) {
  ControlRecord c;
  c.kind = kControlText;
  c.text = text;
  c.x = x;
  c.y = 0;
  c.width = width;
  c.height = 18;
  c.style = kAlignVCentre;
  return c;
}

}  // namespace

void RegisterPianoRollWindow() {
  WindowDescriptor& d = Descriptor(kPianoRollWindow);
  d.layoutInPixels = true;
  ControlRecord close;
  close.kind = kControlPushButton;
  close.text = "Close";
  close.x = 246;
  close.y = 0;
  close.width = 42;
  close.height = 18;
  close.command = kCmdPianoRollClose;
  // Copies size, row and kind from Close, so only the text, place and command differ. Its x of 287
  // is 246 + 42 - 1, so the two buttons share one pixel column.
  ControlRecord recall = close;
  recall.text = "Recall";
  recall.x = 287;
  recall.command = kCmdPianoRollRecall;
  d.controls = {
      HeaderButton(kControlHorizButton, 0),       HeaderButton(kControlVertButton, 18),
      HeaderButton(kControlLeftButton, 37),       HeaderButton(kControlRightButton, 56),
      HeaderButton(kControlTopButton, 75),        HeaderButton(kControlBottomButton, 94),
      HeaderButton(kControlZoomInButton, 113),    HeaderButton(kControlZoomOutButton, 132),
      HeaderButton(kControlKeyZoomInButton, 151), HeaderButton(kControlKeyZoomOutButton, 170)};
  for (int i = 0; i < 3; ++i) {
    // The kind carries the toggle's number: DrawControl subtracts kControlToggleFirst to get it
    // back, and the mouse code adds it. The three toggle kinds must therefore stay consecutive and
    // in picture order.
    ControlRecord toggle = HeaderButton(int16_t(kControlToggleFirst + i), int16_t(kToggleX[i]));
    toggle.index = int16_t(i);
    d.controls.push_back(toggle);
  }
  d.controls.push_back(close);
  d.controls.push_back(recall);
  d.controls.push_back(Label("Grid", 336, 24));
  d.controls.push_back(Label("Display", 414, 42));
  RegisterViewFactory(kPianoRollWindow, [] { return new PianoRollWindow; });
}

PianoRollWindow::PianoRollWindow() : ChildView(kPianoRollWindow) {
  if (HasOpen()) SetTitle(NameText(OpenRecord().name));
  panel_ = new PianoRollPanel(this);
  const editing::PianoRollOptions options =
      editing::ReadPianoRollOptions(TheWindowLayout().pianoRoll);
  // The stored options reach the panel before the lists are built, because both lists take their
  // starting entry from the panel.
  panel_->zoom = options.zoom;
  panel_->gridChoice = options.gridChoice;
  panel_->display = options.display;
  panel_->verticalZoom = options.verticalZoom;
  grid_ = new QComboBox(this);
  grid_->setMaxVisibleItems(8);
  for (const auto& entry : editing::kNoteLengthTable)
    grid_->addItem(QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size())));
  // Chosen before the connect below, so that filling the list and setting its first choice do not
  // run the handler and write the options.
  grid_->setCurrentIndex(panel_->gridChoice);
  connect(grid_, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Qt reports index -1 when a list has no current entry; the clamp turns that into 0, so
    // gridChoice stays a valid index into the note length table.
    panel_->gridChoice = std::clamp(i, 0, editing::kNoteLengthCount - 1);
    StoreOptions();
    panel_->update();
  });
  display_ = new QComboBox(this);
  display_->setMaxVisibleItems(9);
  for (const char* item : {"Velocity", "Aftertouch", "Chan Pressure", "Pitch Bend"})
    display_->addItem(item);
  // The controllers follow the four fixed entries, so controller c is item c + 4: controller 10 is
  // item 14. DisplayItemOf and DisplayOfItem have to agree with this order.
  for (int c = 0; c < 128; ++c) display_->addItem(QString::fromStdString(ControllerChoiceName(c)));
  display_->setCurrentIndex(editing::DisplayItemOf(panel_->display));
  connect(display_, &QComboBox::currentIndexChanged, this, [this](int i) {
    panel_->display = editing::DisplayOfItem(i);
    StoreOptions();
    panel_->update();
  });
  stepper_ = new QTimer(this);
  connect(stepper_, &QTimer::timeout, this, [this] {
    // The timer starts with the long first delay; each timeout sets the short interval, so only
    // the first wait is long.
    stepper_->setInterval(kRepeatStepMs);
    StepHeader();
  });
  panel_->toolChanged = [] {};
  // Notes that arrived while no piano roll was open are not shown.
  if (engine::MidiInput* input = TheMidiInput()) {
    engine::KeyboardEntry stale;
    while (input->keyboard.Pop(stale)) {
    }
  }
  OpenEditorToggles(editing::ToggleEditor::PianoRoll);
  StoreOptions();
}

// Mirrors the assignments in the constructor: an option added to one place must be added to the
// other, or it is not kept from window to window.
editing::PianoRollOptions PianoRollWindow::Options() const {
  editing::PianoRollOptions o;
  o.zoom = panel_->zoom;
  o.gridChoice = panel_->gridChoice;
  o.display = panel_->display;
  o.verticalZoom = panel_->verticalZoom;
  return o;
}

void PianoRollWindow::StoreOptions() {
  editing::WritePianoRollOptions(Options(), TheWindowLayout().pianoRoll);
}

void PianoRollWindow::RepaintToggles() {
  for (int i = 0; i < 3; ++i) {
    QRect r = HeaderButtonRect(kControlToggleFirst + i);
    if (!r.isEmpty()) update(r);
  }
}

void PianoRollWindow::PressToggle(editing::EditorToggle which) {
  PressEditorToggleInWindow(editing::ToggleEditor::PianoRoll, which);
  RepaintToggles();
}

// Draws only the three toggles and returns false for other kinds. A missing picture still returns
// true, since the control is a toggle even when nothing can be drawn.
bool PianoRollWindow::DrawControl(QPainter& painter, const ControlRecord& c) {
  if (c.kind < kControlToggleFirst || c.kind > kControlToggleLast) return false;
  int which = c.kind - kControlToggleFirst;
  bool on = Toggles().On(editing::EditorToggle(which));
  const QPixmap& picture = NamedBitmap(kTogglePictures[which][on ? 1 : 0]);
  if (!picture.isNull())
    painter.drawPixmap(QRect(c.x, c.y, c.bitmapWidth, c.bitmapHeight), picture);
  return true;
}

// Works from the laid-out controls and their bitmap size, not the registered width and height. A
// kind that is not laid out gives an empty rectangle, which contains no point and so cannot be
// clicked.
QRect PianoRollWindow::HeaderButtonRect(int kind) const {
  for (const ControlRecord& c : OwnDescriptor().laidOut)
    if (c.kind == kind) return QRect(c.x, std::max<int>(c.y, 0), c.bitmapWidth, c.bitmapHeight);
  return {};
}

void PianoRollWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  QPoint at = event->position().toPoint();
  for (int i = 0; i < 3; ++i)
    if (HeaderButtonRect(kControlToggleFirst + i).contains(at)) {
      PressToggle(editing::EditorToggle(i));
      return;
    }
  const int kinds[] = {kControlHorizButton,     kControlVertButton,    kControlLeftButton,
                       kControlRightButton,     kControlTopButton,     kControlBottomButton,
                       kControlZoomInButton,    kControlZoomOutButton, kControlKeyZoomInButton,
                       kControlKeyZoomOutButton};
  for (int kind : kinds) {
    if (!HeaderButtonRect(kind).contains(at)) continue;
    // Set before StepHeader, which reads it to know what to do, and kept only for the arrows so
    // the timer can repeat them. The range test below relies on the left, right, top and bottom
    // kinds being numbered in a row.
    stepKind_ = kind;
    StepHeader();
    // The scroll arrows repeat while held.
    if (kind >= kControlLeftButton && kind <= kControlBottomButton)
      stepper_->start(kFirstStepMs);
    else
      stepKind_ = 0;
    return;
  }
}

// Runs for the release of any mouse button; stopping a timer that is not running does no harm.
void PianoRollWindow::mouseReleaseEvent(QMouseEvent*) {
  stepper_->stop();
  stepKind_ = 0;
}

// One press of a header button: HORIZ_BM turns the grid back to the
// pattern's start and VERT_BM centres the pattern's notes again; the arrows
// scroll one line; the zoom buttons zoom.
void PianoRollWindow::StepHeader() {
  switch (stepKind_) {
    case kControlHorizButton:
      SetScrollPosition(Qt::Horizontal, 0);
      UpdateScrollBars();
      break;
    case kControlVertButton:
      // Makes UpdateScrollBars compute the starting key position again, as it does for a new
      // window.
      placed_ = false;
      UpdateScrollBars();
      break;
    case kControlLeftButton:
      Scroll(Qt::Horizontal, kScrollLineUp);
      break;
    case kControlRightButton:
      Scroll(Qt::Horizontal, kScrollLineDown);
      break;
    case kControlTopButton:
      Scroll(Qt::Vertical, kScrollLineUp);
      break;
    case kControlBottomButton:
      Scroll(Qt::Vertical, kScrollLineDown);
      break;
    case kControlZoomInButton:
      ZoomHorizontally(true);
      break;
    case kControlZoomOutButton:
      ZoomHorizontally(false);
      break;
    case kControlKeyZoomInButton:
      ZoomVertically(+1);
      break;
    case kControlKeyZoomOutButton:
      ZoomVertically(-1);
      break;
    default:
      break;
  }
}

// Up and Down without modifiers are used up here even when there is no neighbour to select; other
// keys go on to ChildView.
void PianoRollWindow::keyPressEvent(QKeyEvent* event) {
  int direction = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
  if (direction != 0 && event->modifiers() == Qt::NoModifier) {
    if (panel_->SelectNeighbour(direction)) KeepSelectionInView();
    return;
  }
  ChildView::keyPressEvent(event);
}

// Scrolls so that the single selected event's bar lies inside the note area.
void PianoRollWindow::KeepSelectionInView() {
  if (panel_->selection.size() != 1 || !HasOpen()) return;
  uint32_t offset = panel_->selection.front();
  const uint8_t* e = EventAt(offset);
  const Song& song = TheSong();
  QRect notes = panel_->NoteArea();
  // Event times count from the pattern's start, while XOfTime expects song time, so the start is
  // added.
  int32_t time = OpenRecord().start + int32_t(EventTime(e));
  int x = panel_->XOfTime(time);
  if (x < notes.left() || x > notes.right()) {
    int32_t bar = std::max(BarLengthOf(song, song.settings.timeSig), 1);
    // The horizontal position counts whole bars from the pattern's start. With bars of 1920 ticks,
    // an event 4000 ticks in gives 4000 / 1920 = 2, which puts its bar at the left edge.
    SetScrollPosition(Qt::Horizontal, std::max((time - OpenRecord().start) / bar, 0));
  }
  if (IsNote(EventStatus(e))) {
    auto [top, bottom] = panel_->RowPixels(e[4]);
    if (top < notes.top() || bottom > notes.bottom()) {
      // Keys that fit, from the height of an octave: 420 pixels with octaves of 84 pixels give 60
      // keys.
      int visibleKeys = notes.height() * 12 / editing::OctaveHeight(panel_->verticalZoom);
      // Position 0 has key 127 at the top, so the position is 127 minus the top key. For pitch 60
      // with 40 keys showing, 127 - 60 - 20 = 47 puts key 80 at the top and the note near the
      // middle.
      SetScrollPosition(Qt::Vertical, std::clamp(127 - e[4] - visibleKeys / 2, 0,
                                                 std::max(editing::kKeyCount - visibleKeys, 0)));
    }
  }
  UpdateScrollBars();
}

void PianoRollWindow::Command(int number) {
  if (number == kCmdPianoRollClose) {
    CloseWindow();
    return;
  }
  if (number == kCmdPianoRollRecall && HasOpen()) {
    // Back to the last committed state; the edits so far stay one Undo away.
    Song& song = TheSong();
    // Kept in a local so that reopening does not depend on what openPattern holds after the close.
    int16_t open = song.selection.openPattern;
    std::sort(panel_->selection.begin(), panel_->selection.end());
    // Must come before the close, while the edited events are still in the buffer. The selection
    // is sorted first because it is handed over with them.
    song.undo.TakeEventUndo(song, &panel_->selection);
    if (ClosePatternEdit(song, open, false)) OpenPatternForEdit(song, open);
    // The selection holds byte offsets into the edit buffer, which need not name the same events
    // once the pattern has been reopened.
    panel_->selection.clear();
    panel_->update();
    return;
  }
  ChildView::Command(number);
}

void PianoRollWindow::ZoomHorizontally(bool in) {
  // The new zoom changes how many bars fit, so the scroll ranges are recomputed after it is
  // stored.
  panel_->zoom = in ? editing::ZoomIn(panel_->zoom) : editing::ZoomOut(panel_->zoom);
  StoreOptions();
  UpdateScrollBars();
}

void PianoRollWindow::ZoomVertically(int step) {
  int next = editing::ClampVerticalZoom(panel_->verticalZoom + step);
  // At either end of the range the clamp returns the current value, and nothing is stored or
  // repainted.
  if (next == panel_->verticalZoom) return;
  panel_->verticalZoom = next;
  StoreOptions();
  UpdateScrollBars();
}

// True only while a key of the panel's keyboard is sounding; dragging notes or lane bars does not
// count.
bool PianoRollWindow::Dragging() const { return panel_->keyDown(); }

// The user-interface update's part for the open editor: notes from the MIDI
// input shown on the keyboard, and, while stopped, step entry and MIDI edit.
void PianoRollWindow::ServiceInput() {
  if (!HasOpen()) return;
  // The callback repaints single keys through ShowKey; a true result asks for the whole panel to
  // be redrawn.
  if (ServiceEditorInput(
          stepState_, panel_->gridChoice,
          [this](int pitch, bool down) { panel_->ShowKey(pitch, down); }, panel_))
    panel_->update();
}

void PianoRollWindow::TransportUpdated(const engine::TransportUpdate& update) {
  // Comes before the position test, because that test returns early while the song position stands
  // still and input must be handled then too.
  ServiceInput();
  int32_t position = update.view.markerPosition;
  if (position == panel_->songPosition) return;
  SongPositionLine line{panel_, [this](int32_t t) { return panel_->XOfTime(t); },
                        panel_->NoteArea(), panel_->RulerArea().top(),
                        HasOpen() ? OpenRecord().start : 0};
  // A result of 0 or more is the bar to scroll to; a negative one leaves the view where it is.
  // Without an open pattern, following is switched off.
  int bar = MoveSongPositionLine(line, panel_->songPosition, position,
                                 update.view.followScrolls && HasOpen());
  if (bar >= 0) {
    SetScrollPosition(Qt::Horizontal, bar);
    UpdateScrollBars();
  }
}

// A place remembered from a larger screen or client may reach past the
// client's bottom or right edge: the window is moved, and if need be made
// smaller, so that all of it shows.
void PianoRollWindow::showEvent(QShowEvent* event) {
  ChildView::showEvent(event);
  // After the opener has placed the window.
  QTimer::singleShot(0, this, [this] { FitInClient(); });
}

void PianoRollWindow::FitInClient() {
  QMdiSubWindow* sub = SubWindow();
  QMdiArea* area = sub ? sub->mdiArea() : nullptr;
  if (!area || sub->isMaximized() || sub->isMinimized()) return;
  QRect client = area->viewport()->rect();
  QRect place = sub->geometry();
  // Size before place: once the window is no larger than the client, the upper limits of the
  // clamps below cannot be negative. In a client 800 wide, a window 300 wide at 700 moves to 500;
  // one 1000 wide shrinks to 800 and moves to 0.
  place.setWidth(std::min(place.width(), client.width()));
  place.setHeight(std::min(place.height(), client.height()));
  place.moveLeft(std::clamp(place.left(), 0, client.width() - place.width()));
  place.moveTop(std::clamp(place.top(), 0, client.height() - place.height()));
  if (place != sub->geometry()) sub->setGeometry(place);
}

void PianoRollWindow::resizeEvent(QResizeEvent* event) {
  ChildView::resizeEvent(event);
  // The scroll bars first, so that the panel ends above and left of them.
  if (!ScrollBarWidget(Qt::Vertical)) {
    // Placeholder ranges that only bring the bars into being so they can be measured;
    // UpdateScrollBars sets the real ones at the end.
    SetScrollBar(Qt::Vertical, 1, editing::kKeyCount);
    SetScrollBar(Qt::Horizontal, 1, 2);
  }
  // (Measured from the bars' places: before the window is first shown they
  // do not count as visible yet.)
  QRect client = rect();
  // QRect's right and bottom edges are inclusive, hence the - 1 to stop just short of each bar.
  client.setRight(ScrollBarWidget(Qt::Vertical)->geometry().left() - 1);
  client.setBottom(ScrollBarWidget(Qt::Horizontal)->geometry().top() - 1);
  grid_->setGeometry(360, 0, 52, kHeaderHeight);
  display_->setGeometry(456, 0, 144, kHeaderHeight);
  panel_->setGeometry(client.left(), client.top() + kHeaderHeight, client.width(),
                      std::max(client.height() - kHeaderHeight, 0));
  // Last, because the visible keys and bars are computed from the panel's new size.
  UpdateScrollBars();
}

// The one place where scroll positions reach the panel, so code that changes a position, a zoom or
// the size must call it afterwards. Without an open pattern it leaves everything as it was.
void PianoRollWindow::UpdateScrollBars() {
  if (!HasOpen()) return;
  const Song& song = TheSong();
  int visibleKeys =
      panel_->KeyboardArea().height() * 12 / editing::OctaveHeight(panel_->verticalZoom);
  // Waits until the keyboard has a height, since centring needs the number of visible keys.
  // placed_ then keeps later calls from overriding the user's scrolling.
  if (!placed_ && panel_->KeyboardArea().height() > 0) {
    // The first position centres the pattern's notes, limited to the scroll range.
    placed_ = true;
    KeyRange range = NoteRange(song, song.selection.openPattern);
    QScreen* screen = QGuiApplication::primaryScreen();
    int screenHeight = screen ? screen->size().height() : 768;
    SetScrollPosition(Qt::Vertical, editing::InitialKeyScroll(range.highest, range.lowest,
                                                              screenHeight, visibleKeys));
  }
  SetScrollBar(Qt::Vertical, visibleKeys, editing::kKeyCount);
  int32_t barTicks = std::max(BarLengthOf(song, song.settings.timeSig), 1);
  const PatternRecord& p = OpenRecord();
  // Rounds up so that a partly filled last bar counts: 4000 ticks with bars of 1920 give 5919 /
  // 1920 = 3.
  int bars = int((p.end - p.start + barTicks - 1) / barTicks);
  int64_t shownTicks =
      editing::PixelsToTicks(panel_->NoteArea().width(), song.settings.timebase, panel_->zoom);
  // One less than the whole bars that fit, but at least 1: room for five and a half bars gives 4.
  int visibleBars = std::max(int(shownTicks / barTicks) - 1, 1);
  // Leaves one bar free after the pattern's end and keeps the range larger than the page. With 3
  // bars and 4 visible, the range is max(4, 5) = 5.
  SetScrollBar(Qt::Horizontal, visibleBars, std::max(bars + 1, visibleBars + 1));
  // Read back after the ranges are set, so the panel follows the scroll state as it stands now;
  // position 47 gives top key 80.
  panel_->topKey = 127 - ScrollState(Qt::Vertical).position;
  panel_->firstBar = ScrollState(Qt::Horizontal).position;
  panel_->update();
}

// The arguments are not needed, because UpdateScrollBars reads both positions from the scroll
// state.
void PianoRollWindow::Scrolled(Qt::Orientation, const ScrollResult&) { UpdateScrollBars(); }

void PianoRollWindow::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 for one notch of a common wheel. Each step moves three keys, or three bars with
  // Shift, and a positive delta moves towards position 0.
  int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  Qt::Orientation bar = event->modifiers() & Qt::ShiftModifier ? Qt::Horizontal : Qt::Vertical;
  SetScrollPosition(bar, std::max(ScrollState(bar).position - steps * 3, 0));
  UpdateScrollBars();
}

void PianoRollWindow::EndEditing() {
  // The selection is shared by the editors and outlives this window, so its offsets are dropped
  // when editing ends. CloseEditorToggles is the counterpart of OpenEditorToggles in the
  // constructor.
  panel_->selection.clear();
  CloseEditorToggles();
}

}  // namespace tessera
