#include "views/track_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStaticText>
#include <algorithm>

#include "editing/record_tracks.h"
#include "editing/track_selection.h"
#include "engine/play_state.h"
#include "engine/ports.h"
#include "engine/transport.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/play_change.h"
#include "model/song.h"
#include "model/tracks.h"
#include "shell/drawing_objects.h"
#include "shell/engine_link.h"
#include "shell/main_frame.h"
#include "shell/resources.h"
#include "shell/shell_state.h"

namespace tessera {
namespace {

// The kinds of the window's own controls.
enum TrackControlKind : int16_t {
  kControlTrackRows = 20,
  kControlHeadings = 21,
  kControlRuler = 22,
  kControlSplitter = kControlBox26,
  kControlPatternArea = 27,
};

constexpr PopupItem kHeaderItems[] = {
    {"&Add Track", 2},
    {"&Copy Track", 3},
    {"&Delete Track", 4},
    {"D&elete All Tracks", 5},
    {"&Pattern Dimensions...", 19},
    {"&Insert Between Locators", 6},
    {"Delete &Between Locators", 7},
    {"!", 0},
};

constexpr const char* kSnapItems[] = {"Off", " 16", "  8", "  4", "Bar"};
constexpr int kToggleCommands[3] = {kCmdMultitrackRecording, kCmdGmReset, kCmdGsReset};
constexpr int kMarkerHeight = 7;
constexpr int kMarkerBandWidth = 24;
constexpr int kLocatorBandHalf = 12;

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
  c.height = 16;
  c.style = kAlignVCentre;
  return c;
}

ControlRecord Toggle(int16_t x, int16_t command) {
  ControlRecord c;
  c.kind = kControlPushButton;
  c.text = "Off";
  c.x = x;
  c.y = -1;
  c.width = 26;
  c.height = 18;
  c.command = command;
  return c;
}

std::vector<ControlRecord> HeaderControls() {
  std::vector<ControlRecord> controls = {
      HeaderButton(kControlMenuButton, 0),
      HeaderButton(kControlHorizButton, 18),
      HeaderButton(kControlVertButton, 37),
      HeaderButton(kControlLeftButton, 56),
      HeaderButton(kControlRightButton, 75),
      HeaderButton(kControlTopButton, 94),
      HeaderButton(kControlBottomButton, 113),
      HeaderButton(kControlZoomInButton, 132),
      HeaderButton(kControlZoomOutButton, 151),
      Label("Pattern Snap", 174, 64),
      Label("Multitrack Recording", 294, 100),
      Toggle(396, kCmdMultitrackRecording),
      Label("GM Reset", 426, 50),
      Toggle(478, kCmdGmReset),
      Label("GS Reset", 510, 50),
      Toggle(561, kCmdGsReset),
  };
  return controls;
}

ControlRecord Placed(int16_t kind, const QRect& r) {
  ControlRecord c;
  c.kind = kind;
  c.x = int16_t(r.x());
  c.y = int16_t(r.y());
  c.width = int16_t(std::min(r.width(), 32767));
  c.height = int16_t(std::min(r.height(), 32767));
  return c;
}

int TracksToScroll(const Song& song) {
  // Rows are not compacted, so every row up to the last track in use must be reachable.
  for (int track = kTrackCount - 1; track >= 0; --track)
    if (song.tracks[size_t(track)].inUse) return track + 1;
  return 0;
}

// Inverts what is already drawn, as the selected rows and blocks show.
void Invert(QPainter& p, const QRect& r) {
  if (r.isEmpty()) return;
  p.save();
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  p.fillRect(r, Qt::black);
  p.restore();
}

TrackWindowSettings& SettingsStore() {
  static TrackWindowSettings settings;
  return settings;
}

}  // namespace

TrackWindowSettings& TrackSettings() { return SettingsStore(); }

TrackWindowLinks& TrackLinks() {
  static TrackWindowLinks links;
  return links;
}

namespace {

// Each link reads the engine that is open when it runs.
TrackWindowLinks EngineLinks() {
  TrackWindowLinks links;
  links.songPosition = [] {
    engine::Engine* e = TheEngine();
    return e ? engine::ReadPosition(*e).songPosition : 0;
  };
  links.openOutputPorts = [] {
    std::vector<PortChoice> ports;
    if (engine::Engine* e = TheEngine())
      for (int16_t i = 0; i < engine::kPorts; ++i)
        if (e->ports.outputs[size_t(i)].handle != 0)
          ports.push_back({i, engine::PortName(e->ports.outputs[size_t(i)])});
    return ports;
  };
  links.patchLists = Shell().patchLists.get();
  links.trackPortChanged = [](int16_t track, int16_t port) {
    engine::Engine* e = TheEngine();
    if (!e || track < 0 || track >= kTrackCount) return;
    InterruptsOff off(*e->song);
    e->tracks[size_t(track)].port = port;
  };
  links.recordRoutingChanged = [] { RecordRoutingChanged(TrackSettings().multitrackRecording); };
  links.allNotesOff = [](int16_t port, int16_t channel) {
    engine::Engine* e = TheEngine();
    if (!e || channel < 1 || channel > 16) return;
    engine::SendToPort(e->ports, port, uint32_t(0xB0 | (channel - 1)) | (123u << 8));
  };
  return links;
}

}  // namespace

void RegisterTrackWindow() {
  TrackSettings() = TrackWindowSettings();
  TrackLinks() = EngineLinks();
  WindowDescriptor& d = Descriptor(kTrackWindow);
  d.popupItems = kHeaderItems;
  d.layoutInPixels = true;
  d.controls = HeaderControls();
  RegisterViewFactory(kTrackWindow, [] { return new TrackWindowView; });
}

TrackWindowView* TrackWindow() { return qobject_cast<TrackWindowView*>(OpenView(kTrackWindow)); }

TrackWindowView::TrackWindowView() : ChildView(kTrackWindow) {
  metrics_ = MetricsOf(OwnDescriptor().font);
  snap_ = new QComboBox(this);
  for (const char* item : kSnapItems) snap_->addItem(QString::fromLatin1(item));
  snap_->setFont(FontOf(0));
  snap_->setMaxVisibleItems(7);
  snap_->setFocusPolicy(Qt::NoFocus);
  snap_->setGeometry(240, -3, 50, 20);
  snap_->setCurrentIndex(std::clamp<int>(TrackSettings().patternSnap, 0, 4));
  connect(snap_, &QComboBox::activated, this, [this] { Command(kCmdPatternSnap); });
  QList<QPushButton*> buttons = findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
  for (size_t i = 0; i < size_t(buttons.size()) && i < toggles_.size(); ++i) {
    toggles_[i] = buttons[qsizetype(i)];
    toggles_[i]->setObjectName(QString::number(kToggleCommands[i]));
  }
  RefreshToggleTexts();
  // Both bars exist from the start, so that the client area does not change under a paint.
  SetScrollBar(Qt::Horizontal, 1, 1);
  SetScrollBar(Qt::Vertical, 1, 1);
  if (TrackSettings().multitrackRecording) SwitchMultitrack(true);
  RefitColumns(true);
}

TrackWindowView::~TrackWindowView() = default;

QPushButton* TrackWindowView::ToggleButton(int command) const {
  for (size_t i = 0; i < toggles_.size(); ++i)
    if (kToggleCommands[i] == command) return toggles_[i];
  return nullptr;
}

void TrackWindowView::RefreshToggleTexts() {
  const ShellState& shell = Shell();
  bool states[3] = {TrackSettings().multitrackRecording, shell.song && shell.song->settings.gmReset,
                    shell.song && shell.song->settings.gsReset};
  for (size_t i = 0; i < toggles_.size(); ++i) {
    if (!toggles_[i]) continue;
    QString text = states[i] ? QStringLiteral("On") : QStringLiteral("Off");
    if (toggles_[i]->text() != text) toggles_[i]->setText(text);
  }
}

int16_t TrackWindowView::FirstTrack() const { return int16_t(ScrollState(Qt::Vertical).position); }

int TrackWindowView::FirstBarIndex() const { return ScrollState(Qt::Horizontal).position; }

QRect TrackWindowView::PatternArea() const {
  return QRect(area_.areaLeft, area_.areaTop, areaWidth_,
               std::max(client_.bottom() + 1 - area_.areaTop, 0));
}

QRect TrackWindowView::RulerRect() const {
  return QRect(area_.areaLeft, kHeadingsTop, areaWidth_, metrics_.charHeight + 1);
}

QRect TrackWindowView::DataArea() const {
  return QRect(columnWidth_, kHeadingsTop, std::max(client_.right() + 1 - columnWidth_, 0),
               std::max(client_.bottom() + 1 - kHeadingsTop, 0));
}

void TrackWindowView::RefitColumns(bool force) {
  Song& song = TheSong();
  TrackWindowSettings& s = TrackSettings();
  std::string key;
  key.push_back(char(s.columns[kColumnName].shown));
  key.push_back(char(s.columns[kColumnPatch].shown));
  for (const TrackRecord& t : song.tracks) {
    if (!t.inUse) continue;
    key.append(t.name.data(), strnlen(t.name.data(), kNameSize));
    key.push_back('\0');
    for (int16_t v : {t.program, t.channel, t.port})
      key.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  if (!force && key == fitKey_) return;
  fitKey_ = std::move(key);
  QFontMetrics fm(FontOf(OwnDescriptor().font));
  TextMeasure measure = [&fm](std::string_view text) {
    return fm.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
  };
  if (FitTrackColumnWidths(s.columns, s.splitter, song, TrackLinks().patchLists, measure,
                           metrics_.charWidth))
    update();
}

void TrackWindowView::LayOut() {
  Song& song = TheSong();
  TrackWindowSettings& s = TrackSettings();
  metrics_ = MetricsOf(OwnDescriptor().font);
  const int w = std::max(metrics_.charWidth, 1);
  const int h = std::max(metrics_.charHeight, 1);
  QFontMetrics fm(FontOf(OwnDescriptor().font));
  capHeight_ = fm.capHeight();
  ascent_ = fm.ascent();
  RefitColumns();
  columnWidth_ = LayOutTrackColumns(s.columns, s.splitter, w, h);
  client_ = ClientArea();
  area_.rowsTop = kHeadingsTop + h;
  area_.rowHeight = h;
  area_.areaLeft = columnWidth_;
  area_.areaTop = area_.rowsTop;
  areaWidth_ = std::max(client_.right() + 1 - columnWidth_, 0);

  int zoom = ZoomForReadableBars(song, w, TrackZoom(song));
  if (zoom != TrackZoom(song)) song.settings.trackZoom = uint8_t(zoom);
  area_.scale = MakeTrackScale(song, w, zoom);

  int visibleRows = std::max((client_.bottom() + 1 - area_.rowsTop) / h, 0);
  SetScrollBar(Qt::Vertical, visibleRows, TracksToScroll(song));
  int32_t position = TrackLinks().songPosition ? TrackLinks().songPosition() : markerTick_;
  HorizontalRange range =
      TrackHorizontalRange(song, area_.scale, FirstBarIndex(), areaWidth_, position);
  SetScrollBar(Qt::Horizontal, range.visible, range.total);
  area_.viewStart = ViewStartTick(song, FirstBarIndex());
  if (PlaceBlocks()) {
    range = TrackHorizontalRange(song, area_.scale, FirstBarIndex(), areaWidth_, position);
    SetScrollBar(Qt::Horizontal, range.visible, range.total);
  }
  BarRulerMarks(song, area_.scale, FirstBarIndex() + 1, area_.areaLeft, areaWidth_, w, marks_);
  BuildControls();
}

bool TrackWindowView::PlaceBlocks() {
  Song& song = TheSong();
  bool lowered = false;
  const int16_t first = FirstTrack();
  StoreTrackRows(song, first, area_);
  const int w = std::max(metrics_.charWidth, 1);
  const int least = ZoomForReadableBars(song, w, kMinTrackZoom);
  for (int track = first; track < kTrackCount; ++track) {
    if (!song.tracks[size_t(track)].inUse) continue;
    // A block too wide to draw lowers the zoom, but never below readable bars.
    bool lowest = TrackZoom(song) <= least;
    if (PlaceTrackBlocks(song, int16_t(track), track - first, area_, lowest) ==
        BlockResult::TooWide) {
      song.settings.trackZoom = uint8_t(TrackZoom(song) - 1);
      area_.scale = MakeTrackScale(song, w, TrackZoom(song));
      lowered = true;
      track = first - 1;
    }
  }
  return lowered;
}

void TrackWindowView::BuildControls() {
  WindowDescriptor& d = OwnDescriptor();
  d.laidOut = d.controls;
  const int h = metrics_.charHeight;
  const int rowsHeight = std::max(client_.bottom() + 1 - area_.rowsTop, 0);
  d.laidOut.push_back(Placed(kControlPatternArea, PatternArea()));
  d.laidOut.push_back(Placed(kControlHeadings, QRect(0, kHeadingsTop, columnWidth_, h + 1)));
  d.laidOut.push_back(Placed(kControlRuler, RulerRect()));
  d.laidOut.push_back(Placed(kControlTrackRows, QRect(0, area_.rowsTop, columnWidth_, rowsHeight)));
  d.laidOut.push_back(Placed(
      kControlSplitter,
      QRect(columnWidth_, kHeadingsTop, 1, std::max(client_.bottom() + 1 - kHeadingsTop, 0))));
}

void TrackWindowView::PrepareView() {
  LayOut();
  RefreshToggleTexts();
}

void TrackWindowView::paintEvent(QPaintEvent* event) {
  ChildView::paintEvent(event);
  boxesFresh_ = true;
}

bool TrackWindowView::DrawControl(QPainter& p, const ControlRecord& c) {
  const QRect clip = p.clipBoundingRect().toAlignedRect();
  switch (c.kind) {
    case kControlPatternArea:
      p.fillRect(QRect(c.x, c.y, c.width, c.height), Drawing().lightGrey);
      DrawBlocks(p, clip);
      return true;
    case kControlHeadings:
      DrawHeadings(p);
      return true;
    case kControlRuler:
      DrawRuler(p);
      return true;
    case kControlTrackRows:
      DrawRows(p, clip);
      return true;
    case kControlSplitter:
      p.setPen(Drawing().blackPen);
      p.drawLine(c.x, c.y, c.x, c.y + c.height - 1);
      return true;
    default:
      return false;
  }
}

const QStaticText& TrackWindowView::Text(const QString& text) const {
  auto found = texts_.constFind(text);
  if (found != texts_.constEnd()) return *found;
  if (texts_.size() > 4096) texts_.clear();
  QStaticText laidOut(text);
  laidOut.setTextFormat(Qt::PlainText);
  laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
  laidOut.prepare(QTransform(), FontOf(OwnDescriptor().font));
  return *texts_.insert(text, laidOut);
}

void TrackWindowView::DrawText(QPainter& p, const QRect& box, Qt::Alignment align,
                               const QString& text) const {
  if (text.isEmpty() || box.width() <= 0) return;
  const QStaticText& laidOut = Text(text);
  const QSizeF size = laidOut.size();
  qreal x = align & Qt::AlignRight     ? box.right() + 1 - size.width()
            : align & Qt::AlignHCenter ? box.left() + (box.width() - size.width()) / 2
                                       : box.left();
  // The capitals are centred, as in the blocks.
  qreal y = box.top() + (box.height() + capHeight_) / 2 - ascent_;
  bool fits = size.width() <= box.width();
  if (!fits) {
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
  }
  p.drawStaticText(QPointF(std::floor(x), std::floor(y)), laidOut);
  if (!fits) p.restore();
}

// A row is one character high, so a block's inside may be lower than the
// font: the capitals are centred in it and the rest is cut at the frame.
void TrackWindowView::DrawBlockName(QPainter& p, const QRect& inside, const QRect& visible,
                                    const Name& name) const {
  const QRect clip = inside.intersected(visible);
  if (inside.width() <= 1 || clip.isEmpty() || name[0] == 0) return;
  const QStaticText& laidOut =
      Text(QString::fromUtf8(name.data(), qsizetype(strnlen(name.data(), kNameSize))));
  const int baseline = inside.top() + (inside.height() + capHeight_) / 2;
  p.setClipRect(clip);
  p.drawStaticText(QPointF(inside.left() + 1, baseline - ascent_), laidOut);
  p.setClipRect(visible);
}

void TrackWindowView::DrawHeadings(QPainter& p) const {
  const TrackColumns& columns = TrackSettings().columns;
  p.setFont(FontOf(OwnDescriptor().font));
  for (int16_t index : TrackColumnScreenOrder()) {
    const TrackColumn& c = columns[size_t(index)];
    if (c.pixelWidth <= 0) continue;
    QRect cell(c.x, c.y, c.pixelWidth, metrics_.charHeight);
    p.fillRect(cell, Drawing().white);
    DrawText(p, cell.adjusted(1, 1, 0, 0), Qt::AlignHCenter, QString::fromLatin1(c.heading));
    p.setPen(Drawing().blackPen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(cell);
  }
}

void TrackWindowView::DrawRuler(QPainter& p) const {
  const QRect r = RulerRect();
  const int top = r.top();
  const int bottom = top + metrics_.charHeight;
  p.setPen(Drawing().blackPen);
  p.drawLine(r.left(), top, r.right(), top);
  p.drawLine(r.left(), bottom, r.right(), bottom);
  p.setFont(FontOf(OwnDescriptor().font));
  const int shortTick = std::max(metrics_.charHeight / 4, 1);
  for (const RulerMark& mark : marks_) {
    if (mark.full) {
      p.drawLine(mark.x, bottom, mark.x, top);
      DrawText(p, QRect(mark.x + 2, top + 1, 8 * metrics_.charWidth, metrics_.charHeight - 1),
               Qt::AlignLeft, QString::number(mark.bar));
    } else {
      p.drawLine(mark.x, bottom, mark.x, bottom - shortTick);
    }
  }
}

void TrackWindowView::DrawCell(QPainter& p, int column, const TrackRecord& t,
                               const QRect& cell) const {
  const QRect inside = cell.adjusted(1, 1, 0, 0);
  switch (CellFormOf(column)) {
    case CellForm::Text:
      DrawText(p, inside.adjusted(1, 0, -1, 0), Qt::AlignLeft,
               QString::fromStdString(TrackCellText(column, t, TrackLinks().patchLists)));
      break;
    case CellForm::Number:
      DrawText(p, inside.adjusted(1, 0, -2, 0), Qt::AlignRight,
               QString::fromStdString(TrackCellText(column, t, TrackLinks().patchLists)));
      break;
    case CellForm::Button:
      DrawText(p, inside, Qt::AlignHCenter,
               QString::fromStdString(TrackCellText(column, t, TrackLinks().patchLists)));
      break;
    case CellForm::Picture: {
      const QPixmap& picture = NamedBitmap(TrackCellPicture(column, t));
      QRect place(0, 0, kCellPictureWidth, kCellPictureHeight);
      place.moveCenter(inside.center());
      if (picture.isNull()) break;
      // A row lower than the picture keeps its grid lines.
      p.save();
      p.setClipRect(inside.adjusted(0, 0, -1, -1), Qt::IntersectClip);
      p.drawPixmap(place, picture);
      p.restore();
      break;
    }
    case CellForm::Lamp:
      break;
  }
}

QRect TrackWindowView::LampRect(int16_t track) const {
  const TrackColumn& c = TrackSettings().columns[kColumnMidi];
  const TrackRecord& t = TheSong().tracks[size_t(track)];
  if (c.pixelWidth <= 0 || !t.inUse || track < FirstTrack()) return {};
  const int h = metrics_.charHeight;
  return QRect(c.x + c.pixelWidth / 4, t.rowTop + h / 4, std::max(c.pixelWidth / 2, 1),
               std::max(h / 2, 1));
}

void TrackWindowView::DrawRows(QPainter& p, const QRect& clip) const {
  const Song& song = TheSong();
  const TrackColumns& columns = TrackSettings().columns;
  const int h = metrics_.charHeight;
  int firstX = -1, lastX = -1, invertEnd = -1;
  for (int16_t index : TrackColumnScreenOrder()) {
    const TrackColumn& c = columns[size_t(index)];
    if (c.pixelWidth <= 0) continue;
    if (firstX < 0) firstX = c.x;
    lastX = c.x + c.pixelWidth;
    if (ScreenPositionOf(index) < ScreenPositionOf(kColumnMute)) invertEnd = lastX;
  }
  if (firstX < 0) return;
  p.setFont(FontOf(OwnDescriptor().font));
  QVector<QLine> grid;
  std::vector<int16_t> drawn;
  for (int track = FirstTrack(); track < kTrackCount; ++track) {
    const TrackRecord& t = song.tracks[size_t(track)];
    if (!t.inUse) continue;
    if (t.rowTop > clip.bottom()) break;
    if (t.rowTop + h < clip.top()) continue;
    drawn.push_back(int16_t(track));
    p.fillRect(QRect(firstX, t.rowTop, lastX - firstX, h), Drawing().white);
    p.setPen(Qt::black);
    for (int16_t index : TrackColumnScreenOrder()) {
      const TrackColumn& c = columns[size_t(index)];
      if (c.pixelWidth <= 0) continue;
      DrawCell(p, index, t, QRect(c.x, t.rowTop, c.pixelWidth, h));
      grid.append(QLine(c.x, t.rowTop, c.x, t.rowTop + h));
    }
    grid.append(QLine(lastX, t.rowTop, lastX, t.rowTop + h));
    grid.append(QLine(firstX, t.rowTop, lastX, t.rowTop));
    grid.append(QLine(firstX, t.rowTop + h, lastX, t.rowTop + h));
  }
  // The grid goes over the texts, whose tails may reach into a row lower than the font.
  p.setPen(Drawing().blackPen);
  p.drawLines(grid);
  for (int16_t track : drawn) {
    const TrackRecord& t = song.tracks[size_t(track)];
    if (t.current && invertEnd > firstX)
      Invert(p, QRect(firstX + 1, t.rowTop + 1, invertEnd - firstX - 1, h - 1));
    QRect lamp = LampRect(track);
    if (!lamp.isEmpty())
      p.fillRect(lamp, lampLit_[size_t(track)] ? Drawing().red : Drawing().white);
  }
}

void TrackWindowView::DrawBlocks(QPainter& p, const QRect& clip) const {
  const Song& song = TheSong();
  const QRect area = PatternArea();
  const QRect visible = area.intersected(clip);
  if (visible.isEmpty()) return;
  p.save();
  p.setClipRect(visible, Qt::IntersectClip);
  p.setFont(FontOf(OwnDescriptor().font));
  // A focus rectangle: every other pixel.
  QPen focusPen(Qt::black, 1);
  focusPen.setCosmetic(true);
  focusPen.setDashPattern({1.0, 1.0});
  DrawingObjects& d = Drawing();
  for (int track = FirstTrack(); track < kTrackCount; ++track) {
    const TrackRecord& t = song.tracks[size_t(track)];
    if (!t.inUse) continue;
    int row = track - FirstTrack();
    if (area_.areaTop + row * area_.rowHeight > visible.bottom()) break;
    for (int slot = 0; slot < kTrackEntries; ++slot) {
      int16_t index = t.patterns[size_t(slot)];
      if (index < 0 || index >= kPatternCount) break;
      const PatternRecord& pattern = song.patterns[size_t(index)];
      const auto& b = pattern.box;
      const int left = b[0], top = b[1], right = b[2], bottom = b[3];
      // The shadow reaches one pixel past the box.
      if (right < visible.left() || left > visible.right() || bottom < visible.top() ||
          top > visible.bottom())
        continue;
      const QRect frame(left, top, right - left - 1, bottom - top - 1);
      p.fillRect(QRect(left, top, right - left, bottom - top),
                 pattern.mute ? d.lightGrey : d.white);
      p.setPen(d.blackPen);
      p.setBrush(Qt::NoBrush);
      p.drawRect(frame);
      if (pattern.parent >= 0) {
        p.setPen(focusPen);
        p.drawRect(frame.adjusted(1, 1, -1, -1));
        p.setPen(d.blackPen);
      } else {
        p.setPen(d.midGreyPen);
        p.drawLine(right, top + 1, right, bottom);
        p.drawLine(left + 1, bottom, right, bottom);
        p.setPen(d.blackPen);
      }
      DrawBlockName(p, QRect(left + 1, top + 1, right - left - 2, bottom - top - 2), visible,
                    pattern.name);
      if (pattern.selected) Invert(p, QRect(left, top, right - left, bottom - top));
    }
  }
  p.restore();
}

void TrackWindowView::AfterPaint(QPainter& p) {
  const Song& song = TheSong();
  DrawLocator(p, song.settings.leftLocator, true);
  DrawLocator(p, song.settings.rightLocator, false);
  locatorX_ = {MarkerX(song.settings.leftLocator, area_.viewStart, area_.areaLeft, area_.scale),
               MarkerX(song.settings.rightLocator, area_.viewStart, area_.areaLeft, area_.scale)};
  DrawSongPositionMarker(p);
}

void TrackWindowView::DrawLocator(QPainter& p, int32_t tick, bool left) const {
  const int x = MarkerX(tick, area_.viewStart, area_.areaLeft, area_.scale);
  if (x == kOffArea || x > client_.right()) return;
  const int w = metrics_.charWidth;
  p.save();
  p.setPen(Drawing().midGreyPen);
  p.drawLine(x, area_.areaTop, x, client_.bottom());
  const int top = kHeadingsTop + 1;
  const int bottom = area_.areaTop - 2;
  QRect box = left ? QRect(QPoint(x - w - 3, top), QPoint(x + 1, bottom))
                   : QRect(QPoint(x, top), QPoint(x + w + 4, bottom));
  p.setClipRect(QRect(area_.areaLeft, 0, areaWidth_, client_.bottom() + 1), Qt::IntersectClip);
  p.fillRect(box, Qt::black);
  p.setPen(Qt::white);
  p.setFont(FontOf(2));
  p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
             left ? QStringLiteral("L") : QStringLiteral("R"));
  p.restore();
}

QRect TrackWindowView::LocatorBand(int x) const {
  return QRect(x - kLocatorBandHalf, kHeadingsTop + 1, 2 * kLocatorBandHalf + 1,
               std::max(client_.bottom() - kHeadingsTop, 0));
}

void TrackWindowView::LocatorsChanged() {
  for (int x : locatorX_)
    if (x != kOffArea) update(LocatorBand(x));
  const Song& song = TheSong();
  for (int32_t tick : {song.settings.leftLocator, song.settings.rightLocator}) {
    int x = MarkerX(tick, area_.viewStart, area_.areaLeft, area_.scale);
    if (x != kOffArea) update(LocatorBand(x));
  }
}

QRect TrackWindowView::MarkerBand(int32_t tick) const {
  const int x = MarkerX(tick, area_.viewStart, area_.areaLeft, area_.scale);
  if (x == kOffArea || x > client_.right()) return {};
  return QRect(x - kMarkerBandWidth / 2, area_.areaTop - kMarkerHeight, kMarkerBandWidth,
               kMarkerHeight);
}

void TrackWindowView::DrawSongPositionMarker(QPainter& p) const {
  const int x = MarkerX(markerTick_, area_.viewStart, area_.areaLeft, area_.scale);
  if (x == kOffArea || x > client_.right()) return;
  const int top = area_.areaTop - kMarkerHeight;
  const QPoint triangle[3] = {QPoint(x - kMarkerHeight + 1, top),
                              QPoint(x + kMarkerHeight - 1, top), QPoint(x, area_.areaTop - 1)};
  p.save();
  p.setClipRect(QRect(area_.areaLeft, top, areaWidth_, kMarkerHeight), Qt::IntersectClip);
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawPolygon(triangle, 3);
  p.restore();
}

void TrackWindowView::MoveSongPositionMarker(int32_t position) {
  if (position == markerTick_) return;
  update(MarkerBand(markerTick_));
  markerTick_ = position;
  update(MarkerBand(markerTick_));
}

void TrackWindowView::TransportUpdated(const engine::TransportUpdate& u) {
  if (u.moveMarkers) {
    MoveSongPositionMarker(u.view.markerPosition);
    if (u.view.followScrolls) FollowMarker();
  }
  ShowLamps(u.lightOn, u.lightChanged);
}

void TrackWindowView::FollowMarker() {
  if (areaWidth_ <= 0) return;
  const int x = MarkerX(markerTick_, area_.viewStart, area_.areaLeft, area_.scale);
  if (x == kOffArea)
    Scroll(Qt::Horizontal, kScrollPageUp);
  else if (x >= area_.areaLeft + areaWidth_)
    Scroll(Qt::Horizontal, kScrollPageDown);
}

void TrackWindowView::ShowLamps(const std::array<bool, kTrackCount>& on,
                                const std::array<bool, kTrackCount>& changed) {
  // Lamps are drawn neither while the "Midi" column is cut off nor over the port list.
  const bool drawable = !portList_ && TrackSettings().columns[kColumnMidi].pixelWidth > 0;
  for (int16_t track = 0; track < kTrackCount; ++track) {
    lampLit_[size_t(track)] = on[size_t(track)] ? 1 : 0;
    if (changed[size_t(track)] && drawable) update(LampRect(track));
  }
}

void TrackWindowView::Scrolled(Qt::Orientation bar, const ScrollResult&) {
  boxesFresh_ = false;
  if (bar == Qt::Vertical)
    update(QRect(0, kHeadingsTop, width(), height()));
  else
    InvalidateDataArea();
}

void TrackWindowView::resizeEvent(QResizeEvent* event) {
  ChildView::resizeEvent(event);
  boxesFresh_ = false;
}

bool TrackWindowView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SubWindow() && event->type() == QEvent::Move && snap_) snap_->hidePopup();
  return ChildView::eventFilter(watched, event);
}

void TrackWindowView::UpdateTrackRow(int16_t track) {
  if (track < 0 || track >= kTrackCount) return;
  const TrackRecord& t = TheSong().tracks[size_t(track)];
  if (!t.inUse || track < FirstTrack()) return;
  update(QRect(0, t.rowTop, columnWidth_ + 1, metrics_.charHeight + 1));
}

void TrackWindowView::mousePressEvent(QMouseEvent* event) {
  // Boxes from before a scroll or resize are stale until the next paint.
  if (!boxesFresh_ || event->button() != Qt::LeftButton || portList_) {
    ChildView::mousePressEvent(event);
    return;
  }
  Song& song = TheSong();
  const QPoint at = event->position().toPoint();
  if (PatternArea().contains(at)) {
    int16_t pattern = editing::PatternAtPoint(song, FirstTrack(), at.x(), at.y());
    if (editing::PressOnArrangement(song, pattern, event->modifiers() & Qt::ShiftModifier))
      update(PatternArea());
    return;
  }
  if (at.x() < columnWidth_ && at.y() >= area_.rowsTop) {
    int16_t track = editing::TrackAtRow(song, FirstTrack(), at.y());
    if (track >= 0 && TrackColumnAt(TrackSettings().columns, at.x()) == kColumnName) {
      int16_t previous = editing::MakeCurrentTrack(song, track);
      UpdateTrackRow(previous);
      UpdateTrackRow(track);
    }
    return;
  }
  ChildView::mousePressEvent(event);
}

void TrackWindowView::Command(int number) {
  Song& song = TheSong();
  switch (number) {
    case kCmdPatternSnap:
      TrackSettings().patternSnap = int16_t(std::clamp(snap_->currentIndex(), 0, kSnapBar));
      setFocus();
      break;
    case kCmdMultitrackRecording:
      SwitchMultitrack(!TrackSettings().multitrackRecording);
      break;
    case kCmdGmReset:
      song.settings.gmReset = song.settings.gmReset ? 0 : 1;
      break;
    case kCmdGsReset:
      song.settings.gsReset = song.settings.gsReset ? 0 : 1;
      break;
    default:
      ChildView::Command(number);
      return;
  }
  RefreshToggleTexts();
}

void TrackWindowView::SwitchMultitrack(bool on) {
  Song& song = TheSong();
  const TrackWindowLinks& links = TrackLinks();
  TrackWindowSettings& s = TrackSettings();
  s.multitrackRecording = on;
  if (on) {
    int16_t record = song.selection.recordTrack;
    if (record >= 0 && links.allNotesOff)
      links.allNotesOff(song.selection.recordPort, song.tracks[size_t(record)].channel);
  } else {
    for (int16_t track : editing::KeepFirstRecordTrack(song)) {
      const TrackRecord& t = song.tracks[size_t(track)];
      if (links.allNotesOff) links.allNotesOff(t.port, t.channel);
      UpdateTrackRow(track);
    }
  }
  if (links.recordRoutingChanged) links.recordRoutingChanged();
  RefreshToggleTexts();
}

bool TrackWindowView::RunColumnDialog(int column, QPoint globalPos) {
  QWidget* loaded = LoadUiDialog("TRACK_COLUMN_DLG", this);
  auto* dialog = qobject_cast<QDialog*>(loaded);
  if (!dialog) {
    delete loaded;
    return false;
  }
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  TrackWindowSettings& s = TrackSettings();
  const auto& order = TrackColumnScreenOrder();
  std::array<QCheckBox*, kTrackColumnCount> boxes{};
  for (int i = 0; i < kTrackColumnCount; ++i) {
    boxes[size_t(i)] = FindControlAs<QCheckBox>(dialog, kFirstColumnBox + i);
    if (boxes[size_t(i)])
      boxes[size_t(i)]->setChecked(s.columns[size_t(order[size_t(i)])].shown != 0);
  }
  if (auto* ok = FindControlAs<QPushButton>(dialog, kColumnDialogOk))
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  if (auto* cancel = FindControlAs<QPushButton>(dialog, kColumnDialogCancel))
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  if (dialog->layout()) dialog->layout()->activate();
  dialog->adjustSize();

  int position = ScreenPositionOf(column);
  QCheckBox* target = boxes[size_t(position >= 0 ? position : 0)];
  QPoint corner = globalPos;
  if (target) corner -= target->mapTo(dialog, target->rect().center());
  QRect place(corner, dialog->size());
  if (const QScreen* screen = QGuiApplication::screenAt(globalPos)
                                  ? QGuiApplication::screenAt(globalPos)
                                  : QGuiApplication::primaryScreen()) {
    QRect available = screen->availableGeometry();
    place.moveRight(std::min(place.right(), available.right()));
    place.moveBottom(std::min(place.bottom(), available.bottom()));
    place.moveLeft(std::max(place.left(), available.left()));
    place.moveTop(std::max(place.top(), available.top()));
  }
  dialog->setGeometry(place);
  if (target) target->setFocus();

  bool accepted = dialog->exec() == QDialog::Accepted;
  if (accepted) {
    std::array<bool, kTrackColumnCount> ticks{};
    for (int i = 0; i < kTrackColumnCount; ++i)
      ticks[size_t(i)] = boxes[size_t(i)] && boxes[size_t(i)]->isChecked();
    const QScreen* screen = QGuiApplication::primaryScreen();
    ApplyColumnChoice(s.columns, s.splitter, ticks, screen ? screen->geometry().width() : 32767);
    RefitColumns(true);
    LayOut();
    update();
  }
  delete dialog;
  return accepted;
}

PortList* TrackWindowView::OpenPortList(int16_t track, QPoint at) {
  if (track < 0 || track >= kTrackCount) return nullptr;
  std::vector<PortChoice> ports =
      TrackLinks().openOutputPorts ? TrackLinks().openOutputPorts() : std::vector<PortChoice>{};
  if (ports.empty()) {
    ShowMessage(msg::kNoOutputPorts, {}, MessageIcon::Warning);
    return nullptr;
  }
  ClosePortList();
  portList_ = new PortList(this, track, TheSong().tracks[size_t(track)].port, ports, at);
  connect(portList_, &PortList::chosen, this, [this](int16_t chosenTrack, int16_t port) {
    editing::AssignTrackPort(TheSong(), chosenTrack, port);
    if (CurrentTransportStates().activeState == 2 && TrackLinks().trackPortChanged)
      TrackLinks().trackPortChanged(chosenTrack, port);
    ClosePortList();
  });
  connect(portList_, &PortList::dismissed, this, [this] { ClosePortList(); });
  return portList_;
}

void TrackWindowView::ClosePortList() {
  if (!portList_) return;
  PortList* list = portList_;
  portList_ = nullptr;
  int16_t track = list->Track();
  list->hide();
  list->deleteLater();
  UpdateTrackRow(track);
  // Lamps that changed while the list was open were not drawn.
  const TrackColumn& midi = TrackSettings().columns[kColumnMidi];
  if (midi.pixelWidth > 0) update(QRect(midi.x, area_.rowsTop, midi.pixelWidth, height()));
}

void TrackWindowView::FitZoomToSong() {
  LayOut();
  Song& song = TheSong();
  song.settings.trackZoom =
      uint8_t(ZoomToFit(song, SongEnd(song), areaWidth_, std::max(metrics_.charWidth, 1)));
  Scroll(Qt::Horizontal, kScrollThumbTrack, 0);
  Scroll(Qt::Horizontal, kScrollEnd);
  update();
}

}  // namespace tessera
