/*
 * Registers the drum editor's window and runs the frame around its grid panel: header controls,
 * scroll bars, zoom, tool choice, keys and wheel. RegisterDrumWindow describes the header and
 * supplies the factory; the constructor then builds the panel, loads the layout's drum options
 * into it and adds the combo boxes and zoom buttons. Commands arrive in Command, which changes the
 * drum kit or the open pattern and refreshes the panel. Scroll positions are kept by the base
 * class and UpdateScrollBars copies them to the panel, so a moved position shows only after that
 * call.
 */
#include "views/drum_window.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

#include "editing/piano_roll_geometry.h"
#include "engine/transport_view.h"
#include "frame/editor_midi_input.h"
#include "frame/open_pattern_watch.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "model/conductor.h"
#include "model/drum_kit.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"
#include "model/song.h"
#include "model/string_table.h"
#include "views/song_position_line.h"

namespace tessera {
namespace {

constexpr int kHeaderHeight = 20;
// The toggles' state words, which the header's pictures show.
int16_t toggleStates[3] = {0, 0, 0};
// The toggles are 20 pixels wide but stand 19 apart, so neighbours share an edge column: the first
// covers 170 to 189 and the second starts at 189.
constexpr int16_t kToggleX[3] = {170, 189, 208};
constexpr int kOptionTool = 0;
constexpr int kOptionAudition = 1;
const char* const kToolNames[] = {"Arrow", "Drum 1", "Eraser", "Drum 2", "Drum +", "Drum -"};

bool HasOpen() { return TheSong().selection.openPattern >= 0; }
// Call this only when HasOpen() is true: a negative openPattern cast to size_t would index far
// outside the pattern list.
const PatternRecord& OpenRecord() {
  return TheSong().patterns[size_t(TheSong().selection.openPattern)];
}

const PopupItem* HeaderItems() {
  // The descriptor keeps the pointer to this array, so it has to be static; the texts are looked
  // up once, on the first call.
  static const PopupItem items[] = {
      {TableText(msg::kDrumAddDrum), kCmdAddDrum},
      {TableText(msg::kDrumAddDrum + 1), kCmdDeleteDrum},
      {TableText(msg::kDrumAddDrum + 2), kCmdDeleteAllDrums},
      {"!", 0},
  };
  return items;
}

ControlRecord HeaderControl(int16_t kind, int16_t x, int16_t width, const char* text = nullptr,
                            int16_t command = 0) {
  ControlRecord c;
  c.kind = kind;
  c.x = x;
  // Push buttons sit at the top edge, while the other kinds start one pixel higher; the "Grid"
  // text overrides this after it is built.
  c.y = kind == kControlPushButton ? 0 : -1;
  c.width = width;
  c.height = 18;
  c.text = text;
  c.command = command;
  return c;
}

}  // namespace

void RegisterDrumWindow() {
  WindowDescriptor& d = Descriptor(kDrumWindow);
  d.layoutInPixels = true;
  d.popupItems = HeaderItems();
  d.controls = {HeaderControl(kControlMenuButton, 0, 20),
                HeaderControl(kControlPushButton, 227, 42, "Close", kCmdDrumClose),
                HeaderControl(kControlPushButton, 268, 42, "Recall", kCmdDrumRecall)};
  for (int i = 0; i < 3; ++i) {
    d.controls.push_back(HeaderControl(int16_t(kControlToggleFirst + i), kToggleX[i], 20));
    d.controls.back().index = int16_t(i);
    // The descriptor holds the address of the shared state word, so ShowToggleStates changes what
    // the header shows without touching the descriptor.
    d.controls.back().state = &toggleStates[i];
  }
  d.controls.push_back(HeaderControl(kControlText, 312, 24, "Grid"));
  d.controls.back().y = 0;
  d.controls.back().height = 16;
  d.controls.back().style = kAlignVCentre;
  RegisterViewFactory(kDrumWindow, [] { return new DrumWindow; });
}

DrumWindow::DrumWindow() : ChildView(kDrumWindow) {
  if (HasOpen()) SetTitle(NameText(OpenRecord().name));
  DrumKit& kit = TheDrumKit();
  BuildDrumKeyMap(kit);
  panel_ = new DrumGridPanel(this);
  // The view options the layout keeps.
  const DrumViewOptions& options = TheWindowLayout().drum;
  editing::ApplyDrumViewOptions(panel_->columns, options);
  // A stored width below the minimum is not usable, so the width is fitted to the drum names
  // instead; this has to precede LayOutColumns, which places the columns by it.
  if (options.nameWidth < editing::kMinimumNameWidth) panel_->FitNameColumn();
  panel_->LayOutColumns();
  panel_->zoom = std::clamp<int>(options.zoom, 1, 32);
  // A stored number above the last tool is ignored and the panel keeps its own default, Drum1.
  if (options.options[kOptionTool] <= uint8_t(DrumEditorTool::DrumMinus))
    panel_->tool = DrumEditorTool(options.options[kOptionTool]);
  // The audition state is the layout's; the editor's states become the program's.
  editing::OwnEditorToggles(editing::ToggleEditor::Drum).audition =
      options.options[kOptionAudition] != 0;
  OpenEditorToggles(editing::ToggleEditor::Drum);
  ShowToggleStates();
  SetScrollPosition(Qt::Horizontal, 0);

  grid_ = new QComboBox(this);
  grid_->setMaxVisibleItems(8);
  grid_->setFocusPolicy(Qt::NoFocus);
  for (const auto& entry : editing::kNoteLengthTable)
    grid_->addItem(QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size())));
  // The list is filled and its index set before the signal is connected; otherwise building the
  // box would already run kCmdDrumGrid and write to the kit.
  grid_->setCurrentIndex(editing::DrumGridChoice(kit));
  connect(grid_, &QComboBox::currentIndexChanged, this, [this](int) { Command(kCmdDrumGrid); });
  struct Zoom {
    const char* picture;
    int x;
    bool in;
  };
  for (const Zoom& z : {Zoom{"ZOOMIN_BM", 132, true}, Zoom{"ZOOMOUT_BM", 151, false}}) {
    auto* button = new QToolButton(this);
    const QPixmap& picture = NamedBitmap(z.picture);
    if (picture.isNull())
      button->setText(z.in ? "+" : "-");
    else
      button->setIcon(QIcon(picture));
    button->setObjectName(z.in ? "zoomIn" : "zoomOut");
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(z.x, 0, 18, 18);
    bool in = z.in;
    connect(button, &QToolButton::clicked, this, [this, in] { ZoomHorizontally(in); });
  }
  tool_ = new QComboBox(this);
  tool_->setFocusPolicy(Qt::NoFocus);
  for (const char* name : kToolNames) tool_->addItem(name);
  tool_->setCurrentIndex(int(panel_->tool));
  connect(tool_, &QComboBox::currentIndexChanged, this, [this](int i) {
    panel_->tool = DrumEditorTool(std::clamp(i, 0, 5));
    StoreOptions();
  });
  connect(panel_, &DrumGridPanel::toolChosen, this, [this](int t) {
    // Choosing a different tool here fires the combo box's signal, which sets panel_->tool, so the
    // palette and the header box cannot disagree.
    tool_->setCurrentIndex(t);
    StoreOptions();
  });
  connect(panel_, &DrumGridPanel::kitChanged, this, [this] {
    StoreOptions();
    UpdateScrollBars();
  });
  connect(panel_, &DrumGridPanel::headingPressed, this,
          [this](int column, QPoint at) { RunColumnDialog(column, at); });
  setFocusPolicy(Qt::StrongFocus);
}

void DrumWindow::StoreOptions() {
  DrumViewOptions& options = TheWindowLayout().drum;
  editing::StoreDrumViewOptions(panel_->columns, options);
  options.zoom = uint8_t(panel_->zoom);
  options.options[kOptionTool] = uint8_t(panel_->tool);
  options.options[kOptionAudition] = Toggles().audition ? 1 : 0;
}

void DrumWindow::Command(int number) {
  DrumKit& kit = TheDrumKit();
  switch (number) {
    case kCmdDrumClose:
      CloseWindow();
      return;
    case kCmdDrumRecall:
      if (HasOpen()) {
        // Back to the last committed state; the edits so far stay one Undo away.
        Song& song = TheSong();
        int16_t open = song.selection.openPattern;
        std::sort(panel_->selection.begin(), panel_->selection.end());
        // The undo state is taken before the pattern is closed and reopened, because afterwards
        // the edits it has to save are gone from the edit buffer.
        song.undo.TakeEventUndo(song, &panel_->selection);
        // The pattern is opened again only if closing succeeded.
        if (ClosePatternEdit(song, open, false)) OpenPatternForEdit(song, open);
        // The selection holds offsets into the edit buffer, and these need not point at the same
        // hits once the pattern has been reopened.
        panel_->selection.clear();
        panel_->update();
        OpenPatternEdited(panel_);
      }
      return;
    case kCmdDrumGrid:
      // An empty combo box reports index -1, which the clamp turns into the first note length.
      kit.gridChoice = int16_t(std::clamp(grid_->currentIndex(), 0, editing::kNoteLengthCount - 1));
      panel_->update();
      return;
    case kCmdAddDrum:
    case kCmdDeleteDrum:
    case kCmdDeleteAllDrums: {
      int16_t added = -1;
      if (number == kCmdAddDrum) {
        added = AddDrum(kit);
      } else if (number == kCmdDeleteDrum) {
        DeleteDrum(kit);
      } else {
        DeleteAllDrums(kit);
      }
      panel_->FitNameColumn();
      // The key map is derived from the kit, so it is built again after a drum has been added or
      // deleted.
      BuildDrumKeyMap(kit);
      StoreOptions();
      // The scroll range has to include the new row before ScrollToDrum asks for a position near
      // it.
      UpdateScrollBars();
      if (added >= 0) ScrollToDrum(added);
      panel_->update();
      return;
    }
    default:
      ChildView::Command(number);
  }
}

void DrumWindow::ZoomHorizontally(bool in) {
  int next = in ? editing::ZoomIn(panel_->zoom) : editing::ZoomOut(panel_->zoom);
  // At the end of the zoom range the step gives the same value, and nothing needs storing or
  // drawing.
  if (next == panel_->zoom) return;
  panel_->zoom = next;
  StoreOptions();
  UpdateScrollBars();
}

void DrumWindow::ShowToggleStates() {
  const editing::EditorToggles& own = Toggles();
  for (int i = 0; i < 3; ++i) toggleStates[i] = own.On(editing::EditorToggle(i)) ? 1 : 0;
}

void DrumWindow::PressToggle(editing::EditorToggle which) {
  PressEditorToggleInWindow(editing::ToggleEditor::Drum, which);
  // The state words are copied before the repaint, since the header pictures are drawn from them
  // and not from the editor's toggles.
  ShowToggleStates();
  StoreOptions();
  for (int i = 0; i < 3; ++i) update(HeaderButtonRect(kControlToggleFirst + i));
}

QRect DrumWindow::HeaderButtonRect(int kind) const {
  for (const ControlRecord& c : OwnDescriptor().laidOut)
    if (c.kind == kind) return QRect(c.x, c.y, c.width, c.height);
  return {};
}

void DrumWindow::TransportUpdated(const engine::TransportUpdate& update) {
  // Notes played while stopped: MIDI edit and step entry of the grid's value.
  if (HasOpen() && ServiceEditorInput(stepState_, TheDrumKit().gridChoice, nullptr, panel_))
    panel_->update();
  int32_t position = update.view.markerPosition;
  if (position == panel_->songPosition) return;
  SongPositionLine line{panel_, [this](int32_t t) { return panel_->XOfTime(t); },
                        panel_->GridArea(), panel_->RulerArea().top(),
                        HasOpen() ? OpenRecord().start : 0};
  int bar = MoveSongPositionLine(line, panel_->songPosition, position,
                                 update.view.followScrolls && HasOpen());
  // A negative bar means that the line moved without the view having to follow.
  if (bar >= 0) {
    SetScrollPosition(Qt::Horizontal, bar);
    UpdateScrollBars();
  }
}

void DrumWindow::mousePressEvent(QMouseEvent* event) {
  // The menu button pops up the drum commands with their top-left corner at
  // the pointer, one pixel up; a toggle picture flips.
  if (event->button() == Qt::LeftButton) {
    const QPoint at = event->position().toPoint();
    for (const ControlRecord& c : OwnDescriptor().laidOut) {
      QRect place(c.x, c.y, c.width, c.height);
      if (!place.contains(at)) continue;
      if (c.kind == kControlMenuButton) {
        if (QMenu* popup = HeaderPopup())
          popup->popup(event->globalPosition().toPoint() - QPoint(0, 1));
        return;
      }
      if (c.kind >= kControlToggleFirst && c.kind <= kControlToggleLast) {
        // The toggle kinds are numbered in a row, so the distance from the first one is the
        // toggle's index, matching the kinds given out in RegisterDrumWindow.
        PressToggle(editing::EditorToggle(c.kind - kControlToggleFirst));
        return;
      }
    }
  }
  ChildView::mousePressEvent(event);
}

void DrumWindow::keyPressEvent(QKeyEvent* event) {
  int step = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
  if (step == 0) return ChildView::keyPressEvent(event);
  event->accept();
  if (!panel_->SelectNeighbour(step)) return;
  // Keep the selected hit in view.
  QRect ball = panel_->Ball(panel_->selection.front());
  QRect grid = panel_->GridArea();
  if (!grid.contains(ball.center())) {
    const Song& song = TheSong();
    int32_t bar = std::max(BarLengthOf(song, song.settings.timeSig), 1);
    int drum = editing::DrumRowOf(TheDrumKit(), song.edit.buffer[panel_->selection.front() + 4]);
    int32_t time = int32_t(EventTime(song.edit.buffer.get() + panel_->selection.front()));
    // The horizontal position counts whole bars: with 1920 ticks to a bar, a hit at 5000 scrolls
    // to bar 2.
    SetScrollPosition(Qt::Horizontal, std::max(time / bar, 0));
    ScrollToDrum(drum);
    UpdateScrollBars();
  }
}

// Leaves the view alone when the row is already visible, and otherwise puts it near the middle.
// With 10 visible rows, drum 14 gives position 14 - 5 = 9, so rows 9 to 18 are shown; drums near
// the top stop at 0.
void DrumWindow::ScrollToDrum(int drum) {
  int first = ScrollState(Qt::Vertical).position;
  int rows = panel_->VisibleRows();
  if (drum >= first && drum < first + rows) return;
  SetScrollPosition(Qt::Vertical, std::max(drum - rows / 2, 0));
  UpdateScrollBars();
}

void DrumWindow::resizeEvent(QResizeEvent* event) {
  ChildView::resizeEvent(event);
  QRect client = ClientArea();
  grid_->setGeometry(336, 0, 52, kHeaderHeight);
  tool_->setGeometry(392, 0, 80, kHeaderHeight);
  panel_->setGeometry(client.left(), client.top() + kHeaderHeight, client.width(),
                      std::max(client.height() - kHeaderHeight, 0));
  UpdateScrollBars();
}

// Sets both ranges from the kit, the pattern, the zoom and the panel's size, then hands the
// resulting positions to the panel. It has to run after a change to one of these.
void DrumWindow::UpdateScrollBars() {
  SetScrollBar(Qt::Vertical, panel_->VisibleRows(), HighestUsedDrum(TheDrumKit()) + 1);
  panel_->firstDrum = ScrollState(Qt::Vertical).position;
  if (HasOpen()) {
    const Song& song = TheSong();
    int32_t barTicks = std::max(BarLengthOf(song, song.settings.timeSig), 1);
    const PatternRecord& p = OpenRecord();
    // Rounds up so that a partly filled last bar counts: 4000 ticks at 1920 to a bar give (4000 +
    // 1919) / 1920 = 3.
    int bars = int((p.end - p.start + barTicks - 1) / barTicks);
    int64_t shown =
        editing::PixelsToTicks(panel_->GridArea().width(), song.settings.timebase, panel_->zoom);
    // One bar less than fits counts as visible, but at least one. If 9600 ticks fit at 1920 to a
    // bar, that is 5 - 1 = 4, and a 3-bar pattern then gets a range of max(4, 5) = 5.
    int visibleBars = std::max(int(shown / barTicks) - 1, 1);
    SetScrollBar(Qt::Horizontal, visibleBars, std::max(bars + 1, visibleBars + 1));
    panel_->firstBar = ScrollState(Qt::Horizontal).position;
  }
  panel_->update();
}

// The arguments are not needed, as UpdateScrollBars reads both positions afresh.
void DrumWindow::Scrolled(Qt::Orientation, const ScrollResult&) { UpdateScrollBars(); }

void DrumWindow::wheelEvent(QWheelEvent* event) {
  int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  Qt::Orientation bar = event->modifiers() & Qt::ShiftModifier ? Qt::Horizontal : Qt::Vertical;
  // A wheel notch is 120 units and moves three rows, or three bars with Shift. Turning away from
  // the user is positive and moves towards 0: 240 units at position 10 give 10 - 6 = 4.
  SetScrollPosition(bar, std::max(ScrollState(bar).position - steps * 3, 0));
  UpdateScrollBars();
}

void DrumWindow::EndEditing() {
  // The selection is shared between the editors, so it is emptied here and does not outlast this
  // edit.
  panel_->selection.clear();
  CloseEditorToggles();
}

}  // namespace tessera
