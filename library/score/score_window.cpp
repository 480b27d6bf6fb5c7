/*
 * Shows the open pattern as notation, either as an edit view that scrolls by bars or as whole
 * printed pages reduced to fit, and prints it. Rebuild turns the pattern into a layout, the
 * selection marks and the page table; painting, hit testing and printing then all read that one
 * layout. The edit view measures through DrawScorePage without a painter, so scroll range and
 * click positions come from the routine that draws. Score settings, printer and print dialogs are
 * kept once for the whole run, and the selection is shared with the other editors. A paint
 * compares a fingerprint of the song data with the one the layout was built from, and rebuilds
 * first when they differ.
 */
#include "score/score_window.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <memory>

#include "editing/edit_operations.h"
#include "editing/score_gestures.h"
#include "editing/score_settings_bytes.h"
#include "frame/display_size.h"
#include "frame/editor_midi_input.h"
#include "frame/frame_services.h"
#include "frame/open_pattern_watch.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "frame/tool_palette.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/song.h"
#include "model/string_table.h"
#include "score/score_page.h"
#include "score/score_print.h"
#include "score/score_settings_dialog.h"

namespace tessera {
namespace {

constexpr const char* kScoreCaption = "Score";
constexpr int kHeaderHeight = 24;
constexpr int kPageBand = 37;  // the page view's band for "Page n"
constexpr int kMaxReduction = 20;
constexpr int kPrintDialogDocument = 1901;
constexpr int kPrintDialogCancel = 1902;

// The song file's name, or "(Untitled)".
std::string DocumentName() {
  const std::string& name = Shell().songFileName;
  return name.empty() ? std::string("(Untitled)") : name;
}

ScorePageSetup SetupFor(const Song& song, bool printer) {
  ScorePageSetup setup;
  setup.settings = TheScoreSettings();
  setup.printer = printer;
  // The title is the file's name up to its first '.'.
  std::string title = DocumentName();
  // "song.v2.mid" becomes "song". A name that opens with a bracket is kept whole, and one that
  // starts with '.' becomes empty, which the next line turns into "(Untitled)".
  if (title[0] != '(') title = title.substr(0, title.find('.'));
  setup.title = title.empty() ? std::string("(Untitled)") : title;
  int16_t open = song.selection.openPattern;
  // With no pattern open the index is negative, and the pattern and track names keep their
  // defaults.
  if (open >= 0) {
    const PatternRecord& p = song.patterns[size_t(open)];
    setup.patternName = NameText(p.name);
    setup.trackName = NameText(song.tracks[size_t(p.track)].name);
  }
  return setup;
}

}  // namespace

ScoreSettings& TheScoreSettings() {
  static ScoreSettings settings;
  return settings;
}

namespace {
// The holder is a function of its own because a post routine is a plain function pointer: its
// lambda can capture nothing and has to reach the printer through a call.
std::unique_ptr<QPrinter>& KeptPrinter() {
  static std::unique_ptr<QPrinter> printer;
  return printer;
}
}  // namespace

QPrinter& TheScorePrinter() {
  std::unique_ptr<QPrinter>& printer = KeptPrinter();
  // Made at first use, so a run that never asks for page sizes or prints makes no printer. The
  // clean-up is registered together with each printer made.
  if (!printer) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Released with the application, while the print system is still there.
    qAddPostRoutine([] { KeptPrinter().reset(); });
  }
  return *printer;
}

namespace {
ScorePrintDialogs& PrintDialogs() {
  static ScorePrintDialogs dialogs;
  return dialogs;
}
}  // namespace

void SetScorePrintDialogs(ScorePrintDialogs dialogs) { PrintDialogs() = std::move(dialogs); }

void RegisterScoreWindow() {
  WindowDescriptor& d = Descriptor(kScoreWindow);
  d.layoutInPixels = true;
  // Static, so the item table is still there after this function has returned.
  static const PopupItem items[] = {{TableText(msg::kScorePrintItem), kCmdScorePrint},
                                    {TableText(msg::kScorePrintSetupItem), kCmdScorePrintSetup},
                                    {TableText(msg::kScoreSettingsItem), kCmdScoreSettings},
                                    {"!", 0}};
  d.popupItems = items;
  RegisterViewFactory(kScoreWindow, [] { return new ScoreView; });
}

namespace {
// Goes back to null by itself when the view is destroyed, so TheScoreView gives nullptr then, as
// it does before a first view exists.
QPointer<ScoreView> theView;
}

ScoreView* TheScoreView() { return theView.data(); }

ScoreView::ScoreView() : ChildView(kScoreWindow) {
  theView = this;
  // The Edit menu changes the events or the selection: the notes' selected
  // marks come from the layout, so it is made again.
  WatchOpenPattern(this, [this] {
    Rebuild();
    update();
  });
  // Has to come before the controls are filled and before Rebuild: Rebuild writes the settings
  // back into the window layout and would replace the stored bytes with whatever was in memory.
  if (Shell().layout) TheScoreSettings() = ScoreSettingsFromBytes(TheWindowLayout().score);
  resolution_ = new QComboBox(this);
  resolution_->setObjectName(QString::number(kCmdScoreResolution));
  for (const char* name : {" 64", " 32", " 16", "  8", "  4"})
    resolution_->addItem(QString::fromLatin1(name));
  resolution_->setCurrentIndex(TheScoreSettings().resolution);
  // QComboBox::activated fires only for a choice by the user, so setting the index from code does
  // not come through here. Choosing the value already set does no work.
  connect(resolution_, &QComboBox::activated, this, [this](int index) {
    if (index == TheScoreSettings().resolution) return;
    TheScoreSettings().resolution = index;
    StoreSettingsBytes();
    Rebuild();
    update();
  });
  noteValues_ = new QComboBox(this);
  noteValues_->setObjectName(QString::number(kCmdScoreNoteValue));
  // Takes the place of the table's entry 0, so the list index and the note-length index stay the
  // same number.
  noteValues_->addItem(QStringLiteral("Off"));
  for (int i = 1; i < editing::kNoteLengthCount; ++i) {
    std::string name(editing::kNoteLengthTable[size_t(i)].name);
    noteValues_->addItem(QString::fromStdString(name.substr(1)));  // the list drops one lead blank
  }
  noteValues_->setCurrentIndex(noteValue_);
  connect(noteValues_, &QComboBox::activated, this, [this](int index) { SetNoteValue(index); });
  // The menu button opens the score's commands (Settings, Print, Print Setup)
  // with their top-left corner at the pointer, one pixel up.
  menuButton_ = new QToolButton(this);
  menuButton_->setObjectName(QStringLiteral("menu"));
  // Without focus on click, the keyboard stays with whatever had it before.
  menuButton_->setFocusPolicy(Qt::NoFocus);
  menuButton_->setAutoRaise(true);
  menuButton_->setIcon(QIcon(NamedBitmap("MENU_BM")));
  menuButton_->setIconSize(QSize(20, 18));
  connect(menuButton_, &QToolButton::clicked, this, [this] { PopUpHeaderMenu(); });
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setObjectName(QString::number(kCmdScoreClose));
  connect(close_, &QPushButton::clicked, this, [this] { Command(kCmdScoreClose); });
  recall_ = new QPushButton(QStringLiteral("Recall"), this);
  recall_->setObjectName(QString::number(kCmdScoreRecall));
  connect(recall_, &QPushButton::clicked, this, [this] { Command(kCmdScoreRecall); });
  static const char* const kToggleNames[3] = {"audition", "midiEdit", "stepEntry"};
  static const char* const kToggleTips[3] = {"Audition", "MIDI Edit", "Step Entry"};
  // The index ties the names, the tips, the button array and the EditorToggle values together; a
  // new order in one needs the same order in the others and in ShowToggles.
  for (int i = 0; i < 3; ++i) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(kToggleNames[i]));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QString::fromLatin1(kToggleTips[i]));
    connect(button, &QToolButton::clicked, this,
            [this, i] { PressToggle(editing::EditorToggle(i)); });
    toggleButtons_[i] = button;
  }
  OpenEditorToggles(editing::ToggleEditor::Score);
  ShowToggles();
  pointer_ = new QLabel(this);
  pointer_->setObjectName(QStringLiteral("pointer"));
  pointer_->setFrameShape(QFrame::Panel);
  pointer_->setFrameShadow(QFrame::Sunken);
  pointer_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  toggle_ = new QPushButton(QStringLiteral("Page"), this);
  toggle_->setObjectName(QString::number(kCmdScorePageToggle));
  connect(toggle_, &QPushButton::clicked, this, [this] { Command(kCmdScorePageToggle); });
  pageBar_ = new QScrollBar(Qt::Horizontal, this);
  pageBar_->setObjectName(QString::number(kScorePageScrollId));
  pageBar_->hide();
  // Rebuild's setValue lands here too, so page_ follows the bar whether the user or the code moves
  // it.
  connect(pageBar_, &QScrollBar::valueChanged, this, [this](int value) {
    page_ = value;
    update();
  });
  // Comes after all the controls are made: Rebuild sets the range of the page bar, and PlaceHeader
  // moves every header control.
  Rebuild();
  PlaceHeader();
}

void ScoreView::SelectAll() {
  selection.clear();
  for (const ScoreItem& item : layout_.items)
    if (item.kind == ScoreItemKind::Note && item.source >= 0)
      selection.push_back(uint32_t(item.source));
  // A note split into several pieces gives one item for each piece with the same source. Sorting
  // brings the repeats together so that unique can drop them, and each event is selected once.
  std::sort(selection.begin(), selection.end());
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
  Rebuild();
  update();
}

void ScoreView::Rebuild() {
  // Taken before the early return below, so a pattern that gives no score input is not tried again
  // at every paint, only after its data has changed.
  builtFrom_ = SourceFingerprint();
  const Song& song = TheSong();
  ScoreInput input;
  // Emptied first: when there is no input, the views find no bars and no pages instead of the last
  // pattern's.
  layout_ = ScoreLayout{};
  pages_.clear();
  if (!ScoreInputFromPattern(song, song.selection.openPattern, input)) return;
  ScoreSettings& settings = TheScoreSettings();
  ClampScoreSettings(settings);
  Clef clef = ChooseClef(input, settings);
  // An automatically chosen clef is written into the settings, and this must happen before they
  // are stored so that the saved bytes carry it.
  if (settings.detectClef) settings.clef = clef;
  StoreSettingsBytes();
  layout_ = LayOutScore(input, settings, clef);
  // The binary search below needs sorted offsets. This sorts the shared selection itself, not a
  // copy.
  std::sort(selection.begin(), selection.end());
  for (ScoreItem& item : layout_.items)
    item.selected = item.kind == ScoreItemKind::Note && item.source >= 0 &&
                    std::binary_search(selection.begin(), selection.end(), uint32_t(item.source));
  currentEvent_ = ScoreCurrentEvent(layout_, selection);
  // Pages are divided for the printer's paper, not for the window, so page numbers here match the
  // printed ones and do not move when the window is resized.
  pages_ = PaginateScore(PrinterSetup(), layout_);
  // Keeps the page within 1 and the page count, also when there are no pages: page 5 of a score
  // that now has 3 pages becomes page 3.
  page_ = std::clamp(page_, 1, std::max(1, int(pages_.size())));
  pageBar_->setRange(1, std::max(1, int(pages_.size())));
  pageBar_->setValue(page_);
  UpdateEditScroll();
}

void ScoreView::PlaceHeader() {
  int h = ScaledPixels(20);
  int x = ScaledPixels(2);
  menuButton_->setGeometry(x, 2, ScaledPixels(22), h);
  x += ScaledPixels(24);
  close_->setGeometry(x, 2, ScaledPixels(50), h);
  x += ScaledPixels(54);
  recall_->setGeometry(x, 2, ScaledPixels(50), h);
  x += ScaledPixels(54);
  toggle_->setGeometry(x, 2, ScaledPixels(50), h);
  x += ScaledPixels(54);
  for (QToolButton* button : toggleButtons_) {
    button->setGeometry(x, 2, ScaledPixels(22), h);
    x += ScaledPixels(22);
  }
  x += ScaledPixels(4);
  resolution_->setGeometry(x, 2, ScaledPixels(56), h);
  noteValues_->setGeometry(x + ScaledPixels(60), 2, ScaledPixels(64), h);
  // Shares its place with the two lists and the pointer field. They do not collide because
  // TogglePageView shows either the page bar or the others.
  pageBar_->setGeometry(x, 2, std::max(ScaledPixels(120), width() / 3), h);
  // Past both lists: 60 to the second one, 64 for its width and 4 of gap make 128 before scaling.
  int fieldX = x + ScaledPixels(128);
  pointer_->setGeometry(fieldX, 2, ScaledPixels(110), h);
}

void ScoreView::SetAudition(bool on) {
  // Does nothing when the state is already the one asked for. Otherwise it goes through
  // PressToggle, so the button's picture changes as well.
  if (Toggles().audition != on) PressToggle(editing::EditorToggle::Audition);
}

void ScoreView::PressToggle(editing::EditorToggle which) {
  PressEditorToggleInWindow(editing::ToggleEditor::Score, which);
  // Reads the states back after the press instead of assuming its outcome, so the pictures show
  // what the toggles really hold.
  ShowToggles();
}

// The pictures of the piano roll's and the drum editor's toggles.
void ScoreView::ShowToggles() {
  static const char* const kPictures[3][2] = {
      {"EVMIDI_OFF", "EVMIDI_ON"}, {"MIDIEDIT_OFF", "MIDIEDIT_ON"}, {"STEP_OFF", "STEP_ON"}};
  for (int i = 0; i < 3; ++i) {
    bool on = Toggles().On(editing::EditorToggle(i));
    toggleButtons_[i]->setIcon(QIcon(NamedBitmap(kPictures[i][on ? 1 : 0])));
    toggleButtons_[i]->setIconSize(QSize(ScaledPixels(20), ScaledPixels(18)));
  }
}

void ScoreView::TransportUpdated(const engine::TransportUpdate&) {
  // Notes played while stopped: MIDI edit and step entry of the note value
  // (in page view too, so that nothing waits in the input's queues).
  if (TheSong().selection.openPattern < 0) return;
  if (ServiceEditorInput(stepState_, noteValue_, nullptr, this)) {
    Rebuild();
    update();
  }
}

void ScoreView::SetNoteValue(int index) {
  // An index outside the note-length table is ignored and the old value stays; 0 is valid and
  // stands for "Off" in the list.
  if (index < 0 || index >= editing::kNoteLengthCount) return;
  bool changed = noteValue_ != index;
  noteValue_ = index;
  if (noteValues_->currentIndex() != index) noteValues_->setCurrentIndex(index);
  // The note tool's pointer shows the value: built again for a new one.
  if (changed && tool_ == kScoreNote) UpdateCursor();
}

void ScoreView::StoreSettingsBytes() {
  // Without a window layout the settings live only in memory, for the rest of the run.
  if (Shell().layout) TheWindowLayout().score = ScoreSettingsToBytes(TheScoreSettings());
}

ScorePageSetup ScoreView::PrinterSetup() const {
  ScorePageSetup setup = SetupFor(TheSong(), true);
  QRectF page = TheScorePrinter().pageLayout().fullRectPoints();
  // Converts points (1/72 inch) to units of 1/96 inch over the full sheet, margins included: A4 at
  // 595 x 842 points gives about 793 x 1123. An empty page rectangle leaves the setup's default
  // size.
  if (page.width() > 0 && page.height() > 0) {
    setup.width = page.width() * 96.0 / 72.0;
    setup.height = page.height() * 96.0 / 72.0;
  }
  return setup;
}

void ScoreView::resizeEvent(QResizeEvent* event) {
  ChildView::resizeEvent(event);
  PlaceHeader();
  // A new size may warn again if the page still does not fit.
  warnedSmall_ = false;
  UpdateEditScroll();
}

ScorePageSetup ScoreView::EditSetup() const {
  ScorePageSetup setup = SetupFor(TheSong(), false);
  setup.showSelection = true;
  QRect area = ClientArea();
  setup.width = area.width();
  // The page area starts under the header. In a window lower than the header the height is 0,
  // never negative.
  setup.height = std::max(0, area.height() - ScaledPixels(kHeaderHeight));
  return setup;
}

int ScoreView::FirstBar() const {
  int bars = int(layout_.bars.size());
  // The scroll position counts bars, so 12 bars allow 0 to 11. The inner max keeps the upper limit
  // at 0 for an empty score, since clamp needs an upper limit not below the lower one.
  return std::clamp(ScrollState(Qt::Horizontal).position, 0, std::max(0, bars - 1));
}

void ScoreView::UpdateEditScroll() {
  // The page view hides this bar, and Rebuild runs there too; without this test it would give the
  // bar a range again.
  if (pageView_) return;
  int bars = int(layout_.bars.size());
  if (bars == 0) {
    SetScrollBar(Qt::Horizontal, 0, 0);
    return;
  }
  // A trial run without a painter that only counts how many bars fit from the first one shown. If
  // 6 of 40 fit, the bar gets 6 and 40; at least 1 is passed even when none fits.
  ScorePageResult shown = DrawScorePage(nullptr, EditSetup(), layout_, FirstBar(), 1);
  SetScrollBar(Qt::Horizontal, std::max(1, shown.bars), bars);
}

void ScoreView::Scrolled(Qt::Orientation bar, const ScrollResult& result) {
  ChildView::Scrolled(bar, result);
  // FirstBar reads the scroll position at paint time, so a repaint is enough and the layout stays
  // as it is.
  update();
}

void ScoreView::Command(int number) {
  // A command may open a dialog that keeps the mouse's release.
  EndPress();
  switch (number) {
    case kCmdScoreClose:
      CloseWindow();
      return;
    case kCmdScorePageToggle:
      TogglePageView();
      return;
    case kCmdScoreSettings:
      RunSettingsDialog();
      return;
    case kCmdScorePrint:
      RunPrint();
      return;
    case kCmdScorePrintSetup:
      RunPrintSetup();
      return;
    case kCmdScoreRecall:
      Recall();
      return;
    default:
      ChildView::Command(number);
  }
}

void ScoreView::TogglePageView() {
  // Flipped before anything else, because UpdateCursor, Rebuild and UpdateEditScroll below act on
  // the new mode.
  pageView_ = !pageView_;
  toggle_->setText(pageView_ ? QStringLiteral("Edit") : QStringLiteral("Page"));
  resolution_->setVisible(!pageView_);
  noteValues_->setVisible(!pageView_);
  // Page view shows pages only: the arrow, and the tool back afterwards.
  if (pageView_) {
    savedTool_ = tool_;
    tool_ = kScoreArrow;
    // This empties the selection shared with the other editors, not just this window's marks. The
    // Rebuild further down removes the marks from the layout.
    selection.clear();
    drag_ = Drag::None;
    pointer_->clear();
  } else {
    tool_ = savedTool_;
  }
  pageBar_->setVisible(pageView_);
  pointer_->setVisible(!pageView_);
  UpdateCursor();
  if (pageView_) {
    // The edit view's bar position is kept while the pages are shown.
    savedScroll_ = ScrollState(Qt::Horizontal).position;
    SetScrollBar(Qt::Horizontal, 0, 0);
    // Without a range the bar is not shown: the pages use the whole window.
    if (QScrollBar* bar = ScrollBarWidget(Qt::Horizontal)) bar->hide();
    page_ = 1;
    warnedSmall_ = false;
    Rebuild();
  } else {
    if (QScrollBar* bar = ScrollBarWidget(Qt::Horizontal)) bar->show();
    // The range comes back first; a position set while the bar still had none could not be held.
    UpdateEditScroll();
    SetScrollPosition(Qt::Horizontal, savedScroll_);
  }
  update();
}

std::vector<QPointF> ScoreView::HeadCentres(ScorePageResult* pageOut) const {
  // One entry for each layout item, so callers can use the same index for both. Notes outside the
  // rows shown keep x = -1, which is how callers tell them apart.
  std::vector<QPointF> heads(layout_.items.size(), QPointF(-1, -1));
  if (layout_.bars.empty()) return heads;
  ScorePageSetup setup = EditSetup();
  ScorePageResult page = DrawScorePage(nullptr, setup, layout_, FirstBar(), 1);
  int top = ScaledPixels(kHeaderHeight);
  for (const ScoreRow& row : page.rows) {
    int first = layout_.bars[size_t(row.firstBar)].firstColumn;
    const ScoreBar& last = layout_.bars[size_t(row.endBar - 1)];
    // Bars and columns are half-open ranges: endBar is one past the row's last bar, and end is one
    // past its last column.
    int end = last.firstColumn + last.columns;
    for (size_t i = 0; i < layout_.items.size(); ++i) {
      const ScoreItem& item = layout_.items[i];
      if (item.kind != ScoreItemKind::Note || item.column < first || item.column >= end) continue;
      heads[i] = QPointF(ScoreColumnX(setup, layout_, row, item.column, row.firstBar == 0),
                         ScorePositionY(row, item.position) + top);
    }
  }
  if (pageOut) *pageOut = page;
  return heads;
}

int ScoreView::NoteItemAt(QPoint at) const {
  std::vector<QPointF> heads = HeadCentres();
  for (size_t i = 0; i < heads.size(); ++i) {
    // Split-off pieces cannot be hit: the note is its first piece.
    if (heads[i].x() < 0 || layout_.items[i].continuation) continue;
    // With a head at x = 100, the points 97 to 103 hit, which gives the 7 pixels. Where heads
    // overlap, the first in item order wins.
    if (std::abs(at.x() - heads[i].x()) <= 3.5 && std::abs(at.y() - heads[i].y()) <= 3.5)
      return int(i);
  }
  return -1;
}

QPoint ScoreView::NoteHeadAt(uint32_t offset) const {
  std::vector<QPointF> heads = HeadCentres();
  for (size_t i = 0; i < heads.size(); ++i)
    if (heads[i].x() >= 0 && !layout_.items[i].continuation &&
        layout_.items[i].source == int32_t(offset))
      return heads[i].toPoint();
  return QPoint(-1, -1);
}

ScoreHit ScoreView::StaffHitAt(QPoint at) const {
  ScorePageResult page;
  HeadCentres(&page);
  ScoreHit none;
  // HeadCentres leaves the page untouched when there are no bars, so its rows are empty and there
  // is nothing to hit.
  if (page.rows.empty()) return none;
  ScorePageSetup setup = EditSetup();
  int top = ScaledPixels(kHeaderHeight);
  const Song& song = TheSong();
  int16_t open = song.selection.openPattern;
  if (open < 0) return none;
  const PatternRecord& p = song.patterns[size_t(open)];
  bool two = layout_.clef == Clef::TrebleAndBass;
  for (const ScoreRow& row : page.rows) {
    double staffTop = row.top + top;
    double bottom = staffTop + 4 * kLineSpacing + (two ? kLowerStaffOffset : 0);
    // The staves and the ledger-line room around them.
    if (at.y() < staffTop - 4 * kLineSpacing || at.y() > bottom + 4 * kLineSpacing) continue;
    // Measured from the top line of the row's upper staff. With two staves, the halfway point of
    // the gap between them decides the staff, so a point nearer the lower one counts as staff 1.
    int position = int(std::lround(at.y() - staffTop));
    int staff =
        two && position > 4 * kLineSpacing + (kLowerStaffOffset - 4 * kLineSpacing) / 2 ? 1 : 0;
    double x0 = ScoreColumnX(setup, layout_, row, layout_.bars[size_t(row.firstBar)].firstColumn,
                             row.firstBar == 0);
    int interNote = int(std::lround(setup.settings.interNote * 96.0 / 72.0));
    // Half a step is added so that each column reaches from midway before its head to midway after
    // it. With a note spacing of 18 points, or 24 pixels, and the first column at x0 = 100, x from
    // 88 to 111 is that column and 112 is the next. The floor sends points further left to a lower
    // column, where plain truncation would pull them into the first.
    int column = layout_.bars[size_t(row.firstBar)].firstColumn +
                 int(std::floor((at.x() - x0 + interNote / 2.0) / interNote));
    const ScoreBar& last = layout_.bars[size_t(row.endBar - 1)];
    // Column numbers run on into the next row, so without this test a click to the right of a
    // row's end would land on a note column of the row below.
    if (column >= last.firstColumn + last.columns) return none;
    return HitTestScore(layout_, position, staff, column, song.edit.barOffset, p.end - p.start);
  }
  return none;
}

void ScoreView::contextMenuEvent(QContextMenuEvent* event) {
  // The right button belongs to the tool palette; the score's commands are
  // on the header's menu button. Swallowed so no parent offers a menu too.
  event->accept();
}

void ScoreView::PopUpHeaderMenu() {
  EndPress();
  if (QMenu* menu = HeaderPopup()) menu->popup(QCursor::pos() - QPoint(0, 1));
}

bool ScoreView::RunSettingsDialog() {
  // Start values outside the MIDI keys 0 to 127: the first note replaces both, and a highest still
  // below 0 means that no note was found.
  int lowest = 128, highest = -1;
  for (const ScoreItem& item : layout_.items) {
    if (item.kind != ScoreItemKind::Note) continue;
    lowest = std::min(lowest, item.key);
    highest = std::max(highest, item.key);
  }
  if (highest < 0) {
    lowest = 48;
    highest = 72;
  }
  ScoreSettings& settings = TheScoreSettings();
  std::unique_ptr<QDialog> dialog(MakeScoreSettingsDialog(settings, lowest, highest, this));
  // Only OK goes on. The settings are then already changed, and Rebuild clamps them, chooses the
  // clef again and divides the pages anew.
  if (!dialog || dialog->exec() != QDialog::Accepted) return false;
  page_ = 1;  // the page view starts again at page 1
  StoreSettingsBytes();
  Rebuild();
  update();
  return true;
}

// Qt's print dialog with pages 1..999, the stored range, copies and
// collation, selection and print-to-file left out.
static bool AskPrint(QWidget* parent, QPrinter& printer, ScorePrintOptions& options) {
  QPrintDialog dialog(&printer, parent);
  dialog.setMinMax(1, 999);
  dialog.setFromTo(options.fromPage, options.toPage);
  // Copies and collation travel through the printer and the page range through the dialog, which
  // is why they are set and read back in different places. The options are written only after OK.
  printer.setCopyCount(options.copies);
  printer.setCollateCopies(options.collate);
  if (options.pageRange) dialog.setPrintRange(QAbstractPrintDialog::PageRange);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  if (dialog.exec() != QDialog::Accepted) return false;
  options.pageRange = dialog.printRange() == QAbstractPrintDialog::PageRange;
  options.fromPage = dialog.fromPage();
  options.toPage = dialog.toPage();
  options.copies = printer.copyCount();
  options.collate = printer.collateCopies();
  return true;
}

void ScoreView::RunPrintSetup() {
  QPrinter& printer = TheScorePrinter();
  bool ok = false;
  if (PrintDialogs().setup) {
    ok = PrintDialogs().setup(printer);
  } else {
    QPageSetupDialog dialog(&printer, this);
    ok = dialog.exec() == QDialog::Accepted;
  }
  if (!ok) return;
  page_ = 1;  // the page table starts again for the new page size
  // PrinterSetup reads the paper size from the printer, so rebuilding is what makes the new size
  // take effect on the page table.
  Rebuild();
  update();
}

void ScoreView::RunPrint() {
  QPrinter& printer = TheScorePrinter();
  // The dialog works on a copy, so Cancel leaves the options of the last accepted print in place
  // for next time.
  ScorePrintOptions options = printOptions_;
  bool ok = PrintDialogs().print ? PrintDialogs().print(printer, options)
                                 : AskPrint(this, printer, options);
  if (!ok) return;
  // The first page is brought into range before the last, which is then held at or above it: 0 to
  // 0 becomes 1 to 1, and 5 to 3 becomes 5 to 5.
  options.fromPage = std::clamp(options.fromPage, 1, 999);
  options.toPage = std::clamp(options.toPage, options.fromPage, 999);
  options.copies = std::max(1, options.copies);
  printOptions_ = options;
  // The job makes the copies itself, in the order the options ask for.
  printer.setCopyCount(1);
  // "Now Printing" with Cancel while the job runs; the main window waits.
  bool abort = false;
  // Events are handled while the job runs, so the main window could go away in the meantime; the
  // guarded pointer is then null and is tested before each use.
  QPointer<QWidget> main = MainWindow();
  std::unique_ptr<QWidget> now(LoadUiDialog("PRINT_DLG", nullptr));
  if (now) {
    if (auto* name = FindControlAs<QLabel>(now.get(), kPrintDialogDocument))
      name->setText(QString::fromStdString(DocumentName()));
    if (auto* cancel = FindControlAs<QPushButton>(now.get(), kPrintDialogCancel)) {
      QWidget* dialog = now.get();
      // The lambda refers to the local flag, which works because the dialog, and the connection
      // with it, is destroyed before this function ends. Closing only hides the dialog; its owner
      // deletes it after the job.
      connect(cancel, &QPushButton::clicked, dialog, [&abort, main, dialog] {
        abort = true;
        if (main) main->setEnabled(true);
        dialog->close();
      });
    }
    now->show();
  }
  // The job handles events as it goes, and input to the main window could otherwise change the
  // song in the middle of a print.
  if (main) main->setEnabled(false);
  // PrintScore calls this during the job. Handling events is what lets a click on Cancel arrive
  // and set the flag that is then returned.
  ScorePrintReport report = PrintScore(printer, printOptions_, PrinterSetup(), layout_, [&abort] {
    QCoreApplication::processEvents();
    return abort;
  });
  if (main) main->setEnabled(true);
  now.reset();
  if (!report.ok) ShowMessage(msg::kCouldNotPrint, kScoreCaption, MessageIcon::Warning);
  update();
}

uint64_t ScoreView::SourceFingerprint() const {
  const Song& song = TheSong();
  int16_t open = song.selection.openPattern;
  uint64_t h = 1469598103934665603ull;
  // Each value is mixed into the running hash and multiplied on, so order counts as well as
  // content. Score settings and the selection are not part of it: code that changes them has to
  // call Rebuild itself, while any new song data the layout comes to depend on belongs here.
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  // One is added so that "no pattern", -1, goes in as 0.
  mix(uint64_t(open + 1));
  if (open >= 0) {
    const PatternRecord& p = song.patterns[size_t(open)];
    mix(uint64_t(uint32_t(p.start)));
    mix(uint64_t(uint32_t(p.end)));
  }
  mix(uint64_t(song.settings.timebase));
  mix(uint64_t(song.settings.timeSig));
  mix(uint64_t(song.settings.keySig));
  mix(uint64_t(song.conductor.conductorOn));
  // Signature changes in the conductor lanes, up to each lane's end mark.
  for (const ConductorList* list : {&song.conductor.timeSig, &song.conductor.keySig}) {
    // The capacity is tested first, so a full lane without an end mark stops at its last slot and
    // is not read beyond it.
    for (int i = 0; i < list->capacity && list->times[size_t(i)] != kConductorEnd; ++i) {
      mix(uint64_t(uint32_t(list->times[size_t(i)])));
      mix(uint64_t(list->values[size_t(i)]));
    }
  }
  const uint8_t* bytes = song.edit.buffer.get();
  // Only the used part of the edit buffer counts, and a missing buffer adds nothing.
  for (uint32_t i = 0; bytes && i < song.edit.endOffset; ++i) mix(bytes[i]);
  return h;
}

void ScoreView::paintEvent(QPaintEvent*) {
  // Checked before either view draws, because both index into the layout and the page table.
  if (SourceFingerprint() != builtFrom_) Rebuild();
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (pageView_)
    PaintPageView(painter);
  else
    PaintEditView(painter);
}

void ScoreView::PaintEditView(QPainter& painter) {
  if (layout_.bars.empty()) return;
  int top = ScaledPixels(kHeaderHeight);
  painter.save();
  painter.setClipRect(ClientArea());
  painter.translate(0, top);
  DrawScorePage(&painter, EditSetup(), layout_, FirstBar(), 1);
  // Takes back the shift and the clip: the drag rectangle below is in window coordinates already.
  painter.restore();
  if (drag_ != Drag::None && !shownRect_.isNull()) {
    // The drag's focus rectangle, or the band.
    QPen pen(Qt::black);
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(shownRect_);
  }
}

void ScoreView::PaintPageView(QPainter& painter) {
  painter.setPen(Qt::black);
  painter.drawText(QPoint(4, ScaledPixels(kHeaderHeight) + 14),
                   QStringLiteral("Page %1  ").arg(page_));
  if (pages_.empty()) return;
  ScorePageSetup setup = PrinterSetup();
  int top = ScaledPixels(kHeaderHeight) + kPageBand;
  int availableW = width() - 4, availableH = height() - top - 41;
  reduction_ = 0;
  // Takes the first whole divisor that fits both ways. A page of 793 x 1123 in a space of 600 x
  // 600 fails at 1 and fits at 2, as about 397 x 561.
  for (int i = 1; i <= kMaxReduction; ++i) {
    if (setup.width / i <= availableW && setup.height / i <= availableH) {
      reduction_ = i;
      break;
    }
  }
  if (reduction_ == 0) {
    if (!warnedSmall_) {
      // Set before the message is shown, since the message box can itself cause a repaint that
      // comes through here again. A resize or a new entry into page view clears it.
      warnedSmall_ = true;
      ShowMessage(msg::kIncreaseWindowSize, kScoreCaption, MessageIcon::Warning);
    }
    return;
  }
  // The page is drawn at full size and then scaled down, so its line breaks and spacing are those
  // of the printed page.
  QImage image(int(setup.width), int(setup.height), QImage::Format_RGB32);
  if (image.isNull()) {
    ShowMessage(msg::kUnableToDisplayPage, kScoreCaption, MessageIcon::Warning);
    // Back to the edit view, or each further paint would show the same message again.
    TogglePageView();
    return;
  }
  image.fill(Qt::white);
  {
    QPainter pagePainter(&image);
    // page_ counts from 1 and the table from 0. Rebuild keeps page_ within the table, and the
    // empty table has been dealt with above.
    DrawScorePage(&pagePainter, setup, layout_, pages_[size_t(page_ - 1)], page_);
  }
  int w = int(setup.width) / reduction_, h = int(setup.height) / reduction_;
  QRect target((width() - w) / 2, std::max(top + 1, top + (availableH - h) / 2), w, h);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
  painter.setPen(Qt::black);
  // The frame lies one pixel outside the picture on all four sides and covers none of it; this is
  // why the picture starts no higher than top + 1.
  painter.drawRect(target.adjusted(-1, -1, 0, 0));
}

}  // namespace tessera
