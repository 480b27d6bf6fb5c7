#include "score/score_window.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <memory>

#include "editing/edit_operations.h"
#include "editing/score_gestures.h"
#include "frame/display_size.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "frame/tool_palette.h"
#include "model/message_ids.h"
#include "model/messages.h"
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
  if (title[0] != '(') title = title.substr(0, title.find('.'));
  setup.title = title.empty() ? std::string("(Untitled)") : title;
  int16_t open = song.selection.openPattern;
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

void RegisterScoreWindow() {
  WindowDescriptor& d = Descriptor(kScoreWindow);
  d.layoutInPixels = true;
  static const PopupItem items[] = {{TableText(msg::kScorePrintItem), kCmdScorePrint},
                                    {TableText(msg::kScoreSettingsItem), kCmdScoreSettings},
                                    {"!", 0}};
  d.popupItems = items;
  RegisterViewFactory(kScoreWindow, [] { return new ScoreView; });
}

namespace {
QPointer<ScoreView> theView;
}

ScoreView* TheScoreView() { return theView.data(); }

ScoreView::ScoreView() : ChildView(kScoreWindow) {
  theView = this;
  resolution_ = new QComboBox(this);
  resolution_->setObjectName(QString::number(kCmdScoreResolution));
  for (const char* name : {" 64", " 32", " 16", "  8", "  4"})
    resolution_->addItem(QString::fromLatin1(name));
  resolution_->setCurrentIndex(TheScoreSettings().resolution);
  connect(resolution_, &QComboBox::activated, this, [this](int index) {
    if (index == TheScoreSettings().resolution) return;
    TheScoreSettings().resolution = index;
    Rebuild();
    update();
  });
  noteValues_ = new QComboBox(this);
  noteValues_->setObjectName(QString::number(kCmdScoreNoteValue));
  noteValues_->addItem(QStringLiteral("Off"));
  for (int i = 1; i < editing::kNoteLengthCount; ++i) {
    std::string name(editing::kNoteLengthTable[size_t(i)].name);
    noteValues_->addItem(QString::fromStdString(name.substr(1)));  // the list drops one lead blank
  }
  noteValues_->setCurrentIndex(noteValue_);
  connect(noteValues_, &QComboBox::activated, this, [this](int index) { noteValue_ = index; });
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setObjectName(QString::number(kCmdScoreClose));
  connect(close_, &QPushButton::clicked, this, [this] { Command(kCmdScoreClose); });
  toggle_ = new QPushButton(QStringLiteral("Page"), this);
  toggle_->setObjectName(QString::number(kCmdScorePageToggle));
  connect(toggle_, &QPushButton::clicked, this, [this] { Command(kCmdScorePageToggle); });
  pageBar_ = new QScrollBar(Qt::Horizontal, this);
  pageBar_->setObjectName(QString::number(kScorePageScrollId));
  pageBar_->hide();
  connect(pageBar_, &QScrollBar::valueChanged, this, [this](int value) {
    page_ = value;
    update();
  });
  Rebuild();
  PlaceHeader();
}

void ScoreView::Rebuild() {
  const Song& song = TheSong();
  ScoreInput input;
  layout_ = ScoreLayout{};
  pages_.clear();
  if (!ScoreInputFromPattern(song, song.selection.openPattern, input)) return;
  ScoreSettings& settings = TheScoreSettings();
  ClampScoreSettings(settings);
  Clef clef = ChooseClef(input, settings);
  if (settings.detectClef) settings.clef = clef;
  layout_ = LayOutScore(input, settings, clef);
  pages_ = PaginateScore(SetupFor(song, true), layout_);
  page_ = std::clamp(page_, 1, std::max(1, int(pages_.size())));
  pageBar_->setRange(1, std::max(1, int(pages_.size())));
  pageBar_->setValue(page_);
  UpdateEditScroll();
}

void ScoreView::PlaceHeader() {
  int h = ScaledPixels(20);
  int x = ScaledPixels(2);
  close_->setGeometry(x, 2, ScaledPixels(50), h);
  x += ScaledPixels(54);
  toggle_->setGeometry(x, 2, ScaledPixels(50), h);
  x += ScaledPixels(54);
  resolution_->setGeometry(x, 2, ScaledPixels(56), h);
  noteValues_->setGeometry(x + ScaledPixels(60), 2, ScaledPixels(64), h);
  pageBar_->setGeometry(x, 2, std::max(ScaledPixels(120), width() / 3), h);
}

void ScoreView::resizeEvent(QResizeEvent* event) {
  ChildView::resizeEvent(event);
  PlaceHeader();
  warnedSmall_ = false;
  UpdateEditScroll();
}

ScorePageSetup ScoreView::EditSetup() const {
  ScorePageSetup setup = SetupFor(TheSong(), false);
  QRect area = ClientArea();
  setup.width = area.width();
  setup.height = std::max(0, area.height() - ScaledPixels(kHeaderHeight));
  return setup;
}

int ScoreView::FirstBar() const {
  int bars = int(layout_.bars.size());
  return std::clamp(ScrollState(Qt::Horizontal).position, 0, std::max(0, bars - 1));
}

void ScoreView::UpdateEditScroll() {
  if (pageView_) return;
  int bars = int(layout_.bars.size());
  if (bars == 0) {
    SetScrollBar(Qt::Horizontal, 0, 0);
    return;
  }
  ScorePageResult shown = DrawScorePage(nullptr, EditSetup(), layout_, FirstBar(), 1);
  SetScrollBar(Qt::Horizontal, std::max(1, shown.bars), bars);
}

void ScoreView::Scrolled(Qt::Orientation bar, const ScrollResult& result) {
  ChildView::Scrolled(bar, result);
  update();
}

void ScoreView::Command(int number) {
  switch (number) {
    case kCmdScoreClose:
      if (QMdiSubWindow* sub = SubWindow())
        sub->close();
      else
        close();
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
    default:
      ChildView::Command(number);
  }
}

void ScoreView::TogglePageView() {
  pageView_ = !pageView_;
  toggle_->setText(pageView_ ? QStringLiteral("Edit") : QStringLiteral("Page"));
  resolution_->setVisible(!pageView_);
  noteValues_->setVisible(!pageView_);
  // Page view shows pages only: the arrow, and the tool back afterwards.
  if (pageView_) {
    savedTool_ = tool_;
    tool_ = kScoreArrow;
  } else {
    tool_ = savedTool_;
  }
  pageBar_->setVisible(pageView_);
  if (pageView_) {
    // The edit view's bar position is kept while the pages are shown.
    savedScroll_ = ScrollState(Qt::Horizontal).position;
    SetScrollBar(Qt::Horizontal, 0, 0);
    page_ = 1;
    warnedSmall_ = false;
    Rebuild();
  } else {
    UpdateEditScroll();
    SetScrollPosition(Qt::Horizontal, savedScroll_);
  }
  update();
}

void ScoreView::mousePressEvent(QMouseEvent* event) {
  // Presses in page view change nothing.
  event->accept();
  if (pageView_) return;
  QPoint at = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    if (ToolPalette* palette = ToolPalette::Open(this, kScoreWindow, at, tool_)) {
      connect(palette, &ToolPalette::released, this, [this, palette](int tool) {
        palette->Close();
        if (tool >= 0) tool_ = tool;
      });
    }
    return;
  }
  if (event->button() == Qt::LeftButton) PressAt(at, event->modifiers() & Qt::ShiftModifier);
}

std::vector<QPointF> ScoreView::HeadCentres(ScorePageResult* pageOut) const {
  std::vector<QPointF> heads(layout_.items.size(), QPointF(-1, -1));
  if (layout_.bars.empty()) return heads;
  ScorePageSetup setup = EditSetup();
  ScorePageResult page = DrawScorePage(nullptr, setup, layout_, FirstBar(), 1);
  int top = ScaledPixels(kHeaderHeight);
  for (const ScoreRow& row : page.rows) {
    int first = layout_.bars[size_t(row.firstBar)].firstColumn;
    const ScoreBar& last = layout_.bars[size_t(row.endBar - 1)];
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
    if (std::abs(at.x() - heads[i].x()) <= 3.5 && std::abs(at.y() - heads[i].y()) <= 3.5)
      return int(i);
  }
  return -1;
}

ScoreHit ScoreView::StaffHitAt(QPoint at) const {
  ScorePageResult page;
  HeadCentres(&page);
  ScoreHit none;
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
    int position = int(std::lround(at.y() - staffTop));
    int staff =
        two && position > 4 * kLineSpacing + (kLowerStaffOffset - 4 * kLineSpacing) / 2 ? 1 : 0;
    double x0 = ScoreColumnX(setup, layout_, row, layout_.bars[size_t(row.firstBar)].firstColumn,
                             row.firstBar == 0);
    int interNote = int(std::lround(setup.settings.interNote * 96.0 / 72.0));
    int column = layout_.bars[size_t(row.firstBar)].firstColumn +
                 int(std::floor((at.x() - x0 + interNote / 2.0) / interNote));
    const ScoreBar& last = layout_.bars[size_t(row.endBar - 1)];
    if (column >= last.firstColumn + last.columns) return none;
    return HitTestScore(layout_, position, staff, column, song.edit.barOffset, p.end - p.start);
  }
  return none;
}

bool ScoreView::PressAt(QPoint at, bool shift) {
  Song& song = TheSong();
  int item = NoteItemAt(at);
  bool changed = false;
  if (item >= 0) {
    uint32_t offset = uint32_t(layout_.items[size_t(item)].source);
    switch (tool_) {
      case kScoreNote:
        changed = ScoreSetNoteValue(song, offset, noteValue_);
        break;
      case kScoreEraser:
        changed = ScoreEraseNote(song, offset);
        break;
      case kScoreGlue:
        changed = ScoreGlue(song, offset);
        break;
      case kScoreSharp:
        changed = ScoreShiftPitch(song, offset, shift ? 12 : 1);
        break;
      case kScoreFlat:
        changed = ScoreShiftPitch(song, offset, shift ? -12 : -1);
        break;
      default:
        break;
    }
  } else if (tool_ == kScoreNote) {
    ScoreHit hit = StaffHitAt(at);
    if (hit.found) changed = ScoreInsertNote(song, hit.tick, hit.key, noteValue_);
  }
  if (changed) {
    Rebuild();
    update();
  }
  return changed;
}

void ScoreView::contextMenuEvent(QContextMenuEvent* event) {
  if (pageView_) return;
  if (QMenu* menu = HeaderPopup()) menu->popup(event->globalPos());
}

bool ScoreView::RunSettingsDialog() {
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
  if (!dialog || dialog->exec() != QDialog::Accepted) return false;
  page_ = 1;  // the page view starts again at page 1
  Rebuild();
  update();
  return true;
}

void ScoreView::RunPrint() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  dialog.setMinMax(1, 999);
  dialog.setFromTo(printOptions_.fromPage, printOptions_.toPage);
  printer.setCopyCount(printOptions_.copies);
  printer.setCollateCopies(printOptions_.collate);
  if (printOptions_.pageRange) dialog.setPrintRange(QAbstractPrintDialog::PageRange);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  if (dialog.exec() != QDialog::Accepted) return;
  printOptions_.pageRange = dialog.printRange() == QAbstractPrintDialog::PageRange;
  printOptions_.fromPage = std::max(1, dialog.fromPage());
  printOptions_.toPage = std::max(printOptions_.fromPage, dialog.toPage());
  printOptions_.copies = std::max(1, printer.copyCount());
  printOptions_.collate = printer.collateCopies();
  // The job makes the copies itself, in the order the options ask for.
  printer.setCopyCount(1);
  // "Now Printing" with Cancel while the job runs; the main window waits.
  bool abort = false;
  QPointer<QWidget> main = MainWindow();
  std::unique_ptr<QWidget> now(LoadUiDialog("PRINT_DLG", nullptr));
  if (now) {
    if (auto* name = FindControlAs<QLabel>(now.get(), kPrintDialogDocument))
      name->setText(QString::fromStdString(DocumentName()));
    if (auto* cancel = FindControlAs<QPushButton>(now.get(), kPrintDialogCancel)) {
      QWidget* dialog = now.get();
      connect(cancel, &QPushButton::clicked, dialog, [&abort, main, dialog] {
        abort = true;
        if (main) main->setEnabled(true);
        dialog->close();
      });
    }
    now->show();
  }
  if (main) main->setEnabled(false);
  ScorePrintReport report =
      PrintScore(printer, printOptions_, SetupFor(TheSong(), true), layout_, [&abort] {
        QCoreApplication::processEvents();
        return abort;
      });
  if (main) main->setEnabled(true);
  now.reset();
  if (!report.ok) ShowMessage(msg::kCouldNotPrint, kScoreCaption, MessageIcon::Warning);
  update();
}

void ScoreView::paintEvent(QPaintEvent*) {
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
  painter.restore();
}

void ScoreView::PaintPageView(QPainter& painter) {
  painter.setPen(Qt::black);
  painter.drawText(QPoint(4, ScaledPixels(kHeaderHeight) + 14),
                   QStringLiteral("Page %1  ").arg(page_));
  if (pages_.empty()) return;
  ScorePageSetup setup = SetupFor(TheSong(), true);
  int top = ScaledPixels(kHeaderHeight) + kPageBand;
  int availableW = width() - 4, availableH = height() - top - 41;
  reduction_ = 0;
  for (int i = 1; i <= kMaxReduction; ++i) {
    if (setup.width / i <= availableW && setup.height / i <= availableH) {
      reduction_ = i;
      break;
    }
  }
  if (reduction_ == 0) {
    if (!warnedSmall_) {
      warnedSmall_ = true;
      ShowMessage(msg::kIncreaseWindowSize, kScoreCaption, MessageIcon::Warning);
    }
    return;
  }
  QImage image(int(setup.width), int(setup.height), QImage::Format_RGB32);
  if (image.isNull()) {
    ShowMessage(msg::kUnableToDisplayPage, kScoreCaption, MessageIcon::Warning);
    TogglePageView();
    return;
  }
  image.fill(Qt::white);
  {
    QPainter pagePainter(&image);
    DrawScorePage(&pagePainter, setup, layout_, pages_[size_t(page_ - 1)], page_);
  }
  int w = int(setup.width) / reduction_, h = int(setup.height) / reduction_;
  QRect target((width() - w) / 2, std::max(top + 1, top + (availableH - h) / 2), w, h);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
  painter.setPen(Qt::black);
  painter.drawRect(target.adjusted(-1, -1, 0, 0));
}

}  // namespace tessera
