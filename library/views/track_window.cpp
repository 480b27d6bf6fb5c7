/*
 * Runs the track window: it lays out columns, ruler and pattern blocks, turns mouse input and
 * header commands into edits of the song, and follows the transport's marker and lamps. LayOut is
 * the centre: it derives the geometry in area_, the scroll ranges and the hit areas from the song,
 * the font and the settings, and the painting and mouse code depend on them. The engine is reached
 * mostly through the functions in TrackLinks, which RegisterTrackWindow must fill before a view is
 * created. Scrolling and resizing clear boxesFresh_, which keeps clicks from using stale block and
 * row places.
 */
#include "views/track_window.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "editing/record_tracks.h"
#include "editing/track_selection.h"
#include "engine/instrument_settings.h"
#include "engine/play_state.h"
#include "engine/ports.h"
#include "engine/scheduler.h"
#include "engine/transforms.h"
#include "engine/transport.h"
#include "engine/transport_view.h"
#include "frame/drawing_objects.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/play_change.h"
#include "model/song.h"
#include "model/string_table.h"
#include "model/tracks.h"
#include "views/track_view_options.h"

namespace tessera {
namespace {

// The header popup's items from the string table, in menu order; "!" ends the list.
const PopupItem* HeaderItems() {
  // The list is built on the first call and kept, so the string table must be loaded by then and
  // its texts must stay in place. The message ids have to remain consecutive; the command numbers
  // beside them are independent of menu order.
  static const PopupItem items[] = {
      {TableText(msg::kTrackAddTrack), 2},      {TableText(msg::kTrackAddTrack + 1), 3},
      {TableText(msg::kTrackAddTrack + 2), 4},  {TableText(msg::kTrackAddTrack + 3), 5},
      {TableText(msg::kTrackAddTrack + 4), 19}, {TableText(msg::kTrackAddTrack + 5), 6},
      {TableText(msg::kTrackAddTrack + 6), 7},  {"!", 0},
  };
  return items;
}

// The position in this list is the patternSnap value, as Command stores the combo box's index
// unchanged. Reordering the items would change the meaning of saved settings.
constexpr int kSnapItems[] = {msg::kTrackToggleOff, msg::kTrackSnap16, msg::kTrackSnap8,
                              msg::kTrackSnap4, msg::kTrackSnapBar};
// This order must match the Toggle entries in HeaderControls and the states in RefreshToggleTexts,
// since buttons, commands and states are paired by index alone.
constexpr int kToggleCommands[3] = {kCmdMultitrackRecording, kCmdGmReset, kCmdGsReset};

ControlRecord HeaderButton(int16_t kind, int16_t x) {
  ControlRecord c;
  c.kind = kind;
  c.x = x;
  c.y = -1;
  c.width = 20;
  c.height = 18;
  return c;
}

ControlRecord Label(int textId, int16_t x, int16_t width) {
  ControlRecord c;
  c.kind = kControlText;
  c.text = TableText(textId);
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
  c.text = TableText(msg::kTrackToggleOff);
  c.x = x;
  c.y = -1;
  c.width = 26;
  c.height = 18;
  c.command = command;
  return c;
}

// Places are in unscaled pixels. The gap after the snap label is for the combo box, which is not
// in this list: the label ends at 174 + 64 = 238, PlaceSnapBox puts the box at 240 with width 50,
// and the next label starts at 294.
std::vector<ControlRecord> HeaderControls() {
  std::vector<ControlRecord> controls = {
      HeaderButton(kControlMenuButton, 0),         HeaderButton(kControlHorizButton, 18),
      HeaderButton(kControlVertButton, 37),        HeaderButton(kControlLeftButton, 56),
      HeaderButton(kControlRightButton, 75),       HeaderButton(kControlTopButton, 94),
      HeaderButton(kControlBottomButton, 113),     HeaderButton(kControlZoomInButton, 132),
      HeaderButton(kControlZoomOutButton, 151),    Label(msg::kTrackPatternSnapLabel, 174, 64),
      Label(msg::kTrackMultitrackLabel, 294, 100), Toggle(396, kCmdMultitrackRecording),
      Label(msg::kTrackGmResetLabel, 426, 50),     Toggle(478, kCmdGmReset),
      Label(msg::kTrackGsResetLabel, 510, 50),     Toggle(561, kCmdGsReset),
  };
  return controls;
}

// Sizes are capped at 32767, the largest int16_t, so that a very large area does not turn into a
// negative width or height.
ControlRecord Placed(int16_t kind, const QRect& r) {
  ControlRecord c;
  c.kind = kind;
  c.x = int16_t(r.x());
  c.y = int16_t(r.y());
  c.width = int16_t(std::min(r.width(), 32767));
  c.height = int16_t(std::min(r.height(), 32767));
  return c;
}

// Counts rows, not tracks in use: with only tracks 0 and 4 in use the result is 5, and with none
// it is 0.
int TracksToScroll(const Song& song) {
  // Rows are not compacted, so every row up to the last track in use must be reachable.
  for (int track = kTrackCount - 1; track >= 0; --track)
    if (song.tracks[size_t(track)].inUse) return track + 1;
  return 0;
}

TrackWindowSettings& SettingsStore() {
  static TrackWindowSettings settings;
  return settings;
}

}  // namespace

// The settings live as long as the program and not with the view, so code can read them whether or
// not a window is open.
TrackWindowSettings& TrackSettings() { return SettingsStore(); }

// The links are empty until RegisterTrackWindow fills them. Calling an empty std::function throws,
// so code in the view tests a link before using it.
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
  // Unlike the functions around it, this pointer is read once, while RegisterTrackWindow runs. It
  // does not own the table, which must exist by then and outlive its use here.
  links.patchLists = Shell().patchLists.get();
  links.trackPortChanged = [](int16_t track, int16_t port) { TrackPortChanged(track, port); };
  links.recordRoutingChanged = [] { RecordRoutingChanged(TrackSettings().multitrackRecording); };
  links.transportRunning = [] {
    return CurrentTransportStates().activeState != engine::ActiveState::Stopped;
  };
  links.playerTrackRouting = [](int16_t track, int16_t port, int16_t channel) {
    engine::Engine* e = TheEngine();
    if (!e || track < 0 || track >= kTrackCount) return;
    // The timer sends through the engine's copy of the track.
    InterruptsOff off(*e->song);
    // The guard lives to the end of the function, so port and channel are both changed under the
    // same hold of it. The channel goes through TrackChannelCopy because the engine keeps its own
    // form of the value.
    e->tracks[size_t(track)].port = port;
    e->tracks[size_t(track)].channel = engine::TrackChannelCopy(channel);
  };
  links.sendTrackSettings = [](int16_t track) {
    if (engine::Engine* e = TheEngine())
      engine::SendTrackSettings(*e, track, engine::TrackSetting::All);
  };
  links.sendPatternSettings = [](int16_t pattern) {
    if (engine::Engine* e = TheEngine()) engine::SendPatternSettings(*e, pattern);
  };
  links.locate = [](int32_t tick) {
    if (engine::Transport* t = TheTransport()) engine::Locate(*t, tick);
  };
  // With a transport the change goes through the engine; without one the locator is written
  // straight into the song, where a negative tick becomes 0.
  links.setLocator = [](bool left, int32_t tick) {
    if (engine::Transport* t = TheTransport()) {
      if (left)
        engine::SetLeftLocator(*t, tick);
      else
        engine::SetRightLocator(*t, tick);
    } else {
      Song& song = TheSong();
      (left ? song.settings.leftLocator : song.settings.rightLocator) = std::max(tick, 0);
    }
  };
  links.recording = [] {
    return CurrentTransportStates().activeState == engine::ActiveState::Recording;
  };
  links.punchOn = [] {
    engine::Transport* t = TheTransport();
    return t && t->punch;
  };
  links.punchOff = [] {
    if (engine::Transport* t = TheTransport())
      if (t->punch) engine::TogglePunch(*t);
  };
  links.allNotesOff = [](int16_t port, int16_t channel) {
    engine::Engine* e = TheEngine();
    if (!e || channel < 1 || channel > 16) return;
    // Builds a MIDI control change with controller 123, all notes off, and value 0, the status in
    // the lowest byte. Channel 10 gives 0xB9 and the message 0x7BB9. The status byte has only four
    // bits for the channel, hence the range check above.
    engine::SendToPort(e->ports, port, uint32_t(0xB0 | (channel - 1)) | (123u << 8));
  };
  return links;
}

}  // namespace

// Resets settings and links on every call, so any link replaced by a caller has to be set
// afterwards. The descriptor is filled before the factory is registered, because a new view takes
// its font and header controls from it.
void RegisterTrackWindow() {
  TrackSettings() = TrackWindowSettings();
  TrackLinks() = EngineLinks();
  WindowDescriptor& d = Descriptor(kTrackWindow);
  d.popupItems = HeaderItems();
  d.layoutInPixels = true;
  d.controls = HeaderControls();
  RegisterViewFactory(kTrackWindow, [] { return new TrackWindowView; });
}

// The result is null when OpenView returns null or a view of another class, so callers have to
// test it.
TrackWindowView* TrackWindow() { return qobject_cast<TrackWindowView*>(OpenView(kTrackWindow)); }

TrackWindowView::TrackWindowView() : ChildView(kTrackWindow) {
  metrics_ = MetricsOf(OwnDescriptor().font);
  // Notes the display size that the splitter's pixels belong to. The stored options are converted
  // to the same size just below, and DisplaySizeChanged later rescales from it.
  splitterSize_ = DisplaySize();
  if (Shell().layout)
    ReadTrackViewOptions(TheWindowLayout().track, DisplaySize(), TrackSettings(),
                         TheSong().settings.trackZoom);
  snap_ = new QComboBox(this);
  for (int item : kSnapItems) snap_->addItem(QString::fromUtf8(TableText(item)));
  snap_->setMaxVisibleItems(7);
  snap_->setFocusPolicy(Qt::NoFocus);
  PlaceSnapBox();
  snap_->setCurrentIndex(std::clamp<int>(TrackSettings().patternSnap, 0, 4));
  connect(snap_, &QComboBox::activated, this, [this] { Command(kCmdPatternSnap); });
  // The buttons are matched to commands by their order among the direct children. Another
  // QPushButton created ahead of the toggles would shift the pairing; the snap box does not count,
  // being a QComboBox. The object name carries the command number.
  QList<QPushButton*> buttons = findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
  for (size_t i = 0; i < size_t(buttons.size()) && i < toggles_.size(); ++i) {
    toggles_[i] = buttons[qsizetype(i)];
    toggles_[i]->setObjectName(QString::number(kToggleCommands[i]));
  }
  RefreshToggleTexts();
  // Both bars exist from the start, so that the client area does not change under a paint.
  SetScrollBar(Qt::Horizontal, 1, 1);
  SetScrollBar(Qt::Vertical, 1, 1);
  // Reading the options only sets the flag. SwitchMultitrack also silences the record track and
  // reports the new routing through the links.
  if (TrackSettings().multitrackRecording) SwitchMultitrack(true);
  RefitColumns(true);
}

TrackWindowView::~TrackWindowView() = default;

void TrackWindowView::PlaceSnapBox() {
  snap_->setFont(FontOf(0));
  snap_->setGeometry(ScaledPixels(240), ScaledPixels(-3), ScaledPixels(50), ScaledPixels(20));
}

// Carries the splitter over to the new display size, then fits and lays out again. The refit is
// forced because the key in RefitColumns covers track data but not the font.
void TrackWindowView::DisplaySizeChanged() {
  ChildView::DisplaySizeChanged();
  // The laid-out texts were measured in the old fonts.
  texts_.clear();
  // The splitter is a pixel place. Where it cut no column it follows the
  // columns' end at the new size; otherwise it keeps its place among them.
  TrackWindowSettings& s = TrackSettings();
  // Must run before LayOut, which overwrites pixelWidth. A shown column of 10 characters at 8
  // pixels wants 80; if the last layout gave it 50, or 0 because it lay beyond the splitter, the
  // splitter is cutting.
  bool cut = false;
  for (const TrackColumn& c : s.columns)
    if (c.shown && c.pixelWidth < c.width * metrics_.charWidth) cut = true;
  if (!cut)
    s.splitter = kSplitterNatural;
  else if (s.splitter != kSplitterNatural && splitterSize_ > 0)
    s.splitter = int16_t(std::clamp(s.splitter * DisplaySize() / splitterSize_, 0, 32767));
  splitterSize_ = DisplaySize();
  PlaceSnapBox();
  RefitColumns(true);
  LayOut();
  update();
}

QPushButton* TrackWindowView::ToggleButton(int command) const {
  for (size_t i = 0; i < toggles_.size(); ++i)
    if (kToggleCommands[i] == command) return toggles_[i];
  return nullptr;
}

// The states stand in the order of kToggleCommands. Without a song both reset toggles read as off,
// and a text is set only when it differs, which spares needless repaints.
void TrackWindowView::RefreshToggleTexts() {
  const ShellState& shell = Shell();
  bool states[3] = {TrackSettings().multitrackRecording, shell.song && shell.song->settings.gmReset,
                    shell.song && shell.song->settings.gsReset};
  for (size_t i = 0; i < toggles_.size(); ++i) {
    if (!toggles_[i]) continue;
    QString text =
        QString::fromUtf8(TableText(states[i] ? msg::kTrackToggleOn : msg::kTrackToggleOff));
    if (toggles_[i]->text() != text) toggles_[i]->setText(text);
  }
}

int16_t TrackWindowView::FirstTrack() const { return int16_t(ScrollState(Qt::Vertical).position); }

int TrackWindowView::FirstBarIndex() const { return ScrollState(Qt::Horizontal).position; }

// QRect's bottom() is the last row inside the rectangle, so adding 1 gives the edge below it. The
// max keeps the height at 0 when the window is too low to show any row.
QRect TrackWindowView::PatternArea() const {
  return QRect(area_.areaLeft, area_.areaTop, areaWidth_,
               std::max(client_.bottom() + 1 - area_.areaTop, 0));
}

QRect TrackWindowView::RulerRect() const {
  return QRect(area_.areaLeft, HeadingsTop(), areaWidth_, metrics_.charHeight + 1);
}

// Wider in scope than PatternArea: it begins at the ruler, so it covers everything that moves with
// a horizontal scroll.
QRect TrackWindowView::DataArea() const {
  return QRect(columnWidth_, HeadingsTop(), std::max(client_.right() + 1 - columnWidth_, 0),
               std::max(client_.bottom() + 1 - HeadingsTop(), 0));
}

// Fits the "Name" and "Patch" columns again only when something that decides their widths has
// changed, judged by a key of raw bytes. Since LayOut calls this every time, the key saves
// measuring all names on each layout. Font and patch lists are not part of the key, so a change in
// either needs `force`.
void TrackWindowView::RefitColumns(bool force) {
  Song& song = TheSong();
  TrackWindowSettings& s = TrackSettings();
  std::string key;
  key.push_back(char(s.columns[kColumnName].shown));
  key.push_back(char(s.columns[kColumnPatch].shown));
  for (const TrackRecord& t : song.tracks) {
    if (!t.inUse) continue;
    // A name may fill all kNameSize bytes without a terminator, so its length is bounded. The zero
    // added after it separates the name from the binary numbers that follow.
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

// Recomputes all geometry in dependency order: font metrics, column widths, the pattern area left
// over, zoom and scale, scroll bars, block places, ruler marks and finally the hit areas. Moving a
// step up would make it work with values from the previous layout.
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
  // Every column fits its widest text in this font, whatever the display size.
  const QFont font = FontOf(OwnDescriptor().font);
  // Measuring every sample text is needed only once per font, so the minimums are kept until the
  // font's key changes. The 2 added to the picture width leaves room for the grid.
  if (font.key() != minimumsFont_) {
    minimumsFont_ = font.key();
    columnMinimums_ = MeasureColumnMinimums(
        [&fm](std::string_view text) {
          return fm.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
        },
        ScaledPixels(kCellPictureWidth) + 2);
  }
  columnWidth_ = LayOutTrackColumns(s.columns, s.splitter, w, h, &columnMinimums_);
  client_ = ClientArea();
  area_.rowsTop = HeadingsTop() + h;
  area_.rowHeight = h;
  area_.areaLeft = columnWidth_;
  area_.areaTop = area_.rowsTop;
  areaWidth_ = std::max(client_.right() + 1 - columnWidth_, 0);

  // The raised zoom is written back to the song, because PlaceBlocks and KeepViewOptions read it
  // from there and not from this local.
  int zoom = ZoomForReadableBars(song, w, TrackZoom(song));
  if (zoom != TrackZoom(song)) song.settings.trackZoom = uint8_t(zoom);
  area_.scale = MakeTrackScale(song, w, zoom);

  // Only whole rows count: with the lower edge at 400, rows starting at 32 and a row height of 16,
  // 368 / 16 gives 23 rows.
  int visibleRows = std::max((client_.bottom() + 1 - area_.rowsTop) / h, 0);
  SetScrollBar(Qt::Vertical, visibleRows, TracksToScroll(song));
  int32_t position = TrackLinks().songPosition ? TrackLinks().songPosition() : markerTick_;
  HorizontalRange range =
      TrackHorizontalRange(song, area_.scale, FirstBarIndex(), areaWidth_, position);
  SetScrollBar(Qt::Horizontal, range.visible, range.total);
  area_.viewStart = ViewStartTick(song, FirstBarIndex());
  // Placing blocks may lower the zoom, which changes how many bars fit, so the horizontal range is
  // computed a second time. The ruler marks come after this to use the final scale.
  if (PlaceBlocks()) {
    range = TrackHorizontalRange(song, area_.scale, FirstBarIndex(), areaWidth_, position);
    SetScrollBar(Qt::Horizontal, range.visible, range.total);
  }
  BarRulerMarks(song, area_.scale, FirstBarIndex() + 1, area_.areaLeft, areaWidth_, w, marks_);
  BuildControls();
  KeepViewOptions();
}

// Converts with splitterSize_ and not the current display size, since that is the size the
// splitter's pixels were last measured at. Without a layout nothing is stored.
void TrackWindowView::KeepViewOptions() const {
  if (Shell().layout)
    WriteTrackViewOptions(TrackSettings(), TrackZoom(TheSong()), splitterSize_,
                          std::max(metrics_.charWidth, 1), TheWindowLayout().track);
}

void TrackWindowView::ViewOptionsLoaded() {
  // Kept before the read overwrites the flag. SwitchMultitrack has effects on sounding notes and
  // record tracks, so it runs only when the loaded layout really changes the mode.
  const bool multitrack = TrackSettings().multitrackRecording;
  ReadTrackViewOptions(TheWindowLayout().track, splitterSize_, TrackSettings(),
                       TheSong().settings.trackZoom);
  snap_->setCurrentIndex(std::clamp<int>(TrackSettings().patternSnap, 0, kSnapBar));
  if (TrackSettings().multitrackRecording != multitrack)
    SwitchMultitrack(TrackSettings().multitrackRecording);
  RefitColumns(true);
  LayOut();
  update();
}

// Stores the place of every visible row and block at the current scale. Returns true when it had
// to lower the song's zoom, which tells LayOut that its scroll range is out of date.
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
      // Starts over from the first visible track, as the blocks placed so far used the old scale;
      // the loop's increment turns first - 1 into first. Each restart takes one off the zoom, say
      // 12 to 11, until `lowest` is passed. The loop relies on PlaceTrackBlocks not answering
      // TooWide after that.
      track = first - 1;
    }
  }
  return lowered;
}

// Adds the window's own areas behind the header controls that LayoutControls placed. Headings and
// ruler are one pixel taller than a text line and so overlap the first pixel of the rows. The
// splitter is a one-pixel strip just right of the columns.
void TrackWindowView::BuildControls() {
  WindowDescriptor& d = OwnDescriptor();
  LayoutControls(d, metrics_);
  const int h = metrics_.charHeight;
  const int rowsHeight = std::max(client_.bottom() + 1 - area_.rowsTop, 0);
  d.laidOut.push_back(Placed(kControlPatternArea, PatternArea()));
  d.laidOut.push_back(Placed(kControlHeadings, QRect(0, HeadingsTop(), columnWidth_, h + 1)));
  d.laidOut.push_back(Placed(kControlRuler, RulerRect()));
  d.laidOut.push_back(Placed(kControlTrackRows, QRect(0, area_.rowsTop, columnWidth_, rowsHeight)));
  d.laidOut.push_back(Placed(
      kControlSplitter,
      QRect(columnWidth_, HeadingsTop(), 1, std::max(client_.bottom() + 1 - HeadingsTop(), 0))));
}

// Both the old and the new band are invalidated, so the marker is erased where it was and drawn
// where it is. update() only schedules painting, so the new tick is in place before anything is
// drawn.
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

// Scrolls by one page at most per call, towards the marker; TransportUpdated moves the marker
// first so that this sees its new tick. With the area at 200 and 600 wide, x 799 is still visible
// and x 800 turns the page.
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
    // The state is recorded even when the lamp cannot be drawn, so a later paint shows the right
    // one; ClosePortList requests that paint for the lamps behind the list.
    lampLit_[size_t(track)] = on[size_t(track)] ? 1 : 0;
    if (changed[size_t(track)] && drawable) update(LampRect(track));
  }
}

void TrackWindowView::Scrolled(Qt::Orientation bar, const ScrollResult&) {
  // Block and row places still describe the view before the scroll, so mousePressEvent refuses to
  // use them. A vertical scroll also moves the track rows, while a horizontal one leaves the
  // columns untouched.
  boxesFresh_ = false;
  if (bar == Qt::Vertical)
    update(QRect(0, HeadingsTop(), width(), height()));
  else
    InvalidateDataArea();
}

void TrackWindowView::resizeEvent(QResizeEvent* event) {
  ChildView::resizeEvent(event);
  boxesFresh_ = false;
}

bool TrackWindowView::eventFilter(QObject* watched, QEvent* event) {
  // The open snap list is a window of its own and would stay behind when the subwindow moves. The
  // filter may run before the constructor has created snap_, hence the test.
  if (watched == SubWindow() && event->type() == QEvent::Move && snap_) snap_->hidePopup();
  return ChildView::eventFilter(watched, event);
}

// Rows above the first visible track are skipped because their rowTop is not renewed by the
// layout. The extra pixel in width takes in the splitter line.
void TrackWindowView::UpdateTrackRow(int16_t track) {
  if (track < 0 || track >= kTrackCount) return;
  const TrackRecord& t = TheSong().tracks[size_t(track)];
  if (!t.inUse || track < FirstTrack()) return;
  update(QRect(0, t.rowTop, columnWidth_ + 1, metrics_.charHeight + 1));
}

// Hands a press to the first part that claims it. Header, splitter, ruler and headings come first,
// as their places come from the layout and hold after a scroll. Pattern blocks and track cells
// depend on positions stored in the song, so they are tried only while boxesFresh_ is set. What
// nobody claims goes to ChildView.
void TrackWindowView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The other button pressed while a value cell steps: steps of ten from now on.
  if (cellDrag_ == CellDrag::Stepping &&
      (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
    // Keeps the direction of the step already running and changes only its size, for example from
    // -1 to -10.
    stepDelta_ = stepDelta_ > 0 ? 10 : -10;
    return;
  }
  // A press is ignored while another gesture is in progress.
  if (portList_ || cellDrag_ != CellDrag::None || gesture_.Drag() != editing::TrackDrag::None) {
    ChildView::mousePressEvent(event);
    return;
  }
  // The menu button pops up the window's command list with its top-left
  // corner at the pointer, one pixel up.
  if (event->button() == Qt::LeftButton) {
    for (const ControlRecord& c : OwnDescriptor().laidOut)
      if (c.kind == kControlMenuButton && QRect(c.x, c.y, c.width, c.height).contains(at)) {
        if (QMenu* popup = HeaderPopup())
          popup->popup(event->globalPosition().toPoint() - QPoint(0, 1));
        return;
      }
    if (PressOnHeaderButton(event)) return;
    if (OnSplitter(at)) {
      StartSplitterDrag(at);
      return;
    }
  }
  if (PressOnRuler(event)) return;
  // A press on a heading opens the column dialog for that column.
  if (event->button() == Qt::LeftButton && at.y() >= HeadingsTop() && at.y() < area_.rowsTop &&
      at.x() < columnWidth_) {
    RunColumnDialog(TrackColumnAt(TrackSettings().columns, at.x()),
                    event->globalPosition().toPoint());
    return;
  }
  // Boxes and rows from before a scroll or resize are stale until the next paint.
  if (!boxesFresh_) {
    ChildView::mousePressEvent(event);
    return;
  }
  if (PatternArea().contains(at)) {
    PressInPatternArea(event);
    return;
  }
  if (PressOnCell(event)) return;
  ChildView::mousePressEvent(event);
}

void TrackWindowView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click arrives after its first press and release, which already
  // made the track current or selected the pattern, and after the second
  // click's own press: a held value cell is stepping already.
  if (cellDrag_ == CellDrag::Stepping) return;
  if (event->button() != Qt::LeftButton || !boxesFresh_ || portList_) {
    ChildView::mouseDoubleClickEvent(event);
    return;
  }
  Song& song = TheSong();
  const QPoint at = event->position().toPoint();
  const QPoint global = event->globalPosition().toPoint();
  if (PatternArea().contains(at)) {
    int16_t pattern = editing::PatternAtPoint(song, FirstTrack(), at.x(), at.y());
    // The second click's press has already arrived as a press of its own,
    // so only the arrow's settings dialog is left to do; the drag that press
    // began ends here, as the dialog takes the release.
    if (pattern >= 0 && song.selection.openPattern < 0 && tool_ == 0) {
      gesture_.Cancel();
      if (dragFrame_) dragFrame_->hide();
      OpenPatternSettings(pattern, global);
    }
    return;
  }
  if (at.x() < columnWidth_ && at.y() >= area_.rowsTop) {
    int16_t track = editing::TrackAtRow(song, FirstTrack(), at.y());
    if (track >= 0 && TrackColumnAt(TrackSettings().columns, at.x()) == kColumnName) {
      // The name drag the second press began ends here, as the dialog takes the release.
      if (cellDrag_ == CellDrag::TrackRow) {
        cellDrag_ = CellDrag::None;
        autoScroll_.stop();
        if (dragFrame_) dragFrame_->hide();
      }
      OpenTrackSettings(track, global);
    }
    return;
  }
  // Elsewhere the second click's own press did what a press does.
}

void TrackWindowView::Command(int number) {
  Song& song = TheSong();
  switch (number) {
    case kCmdPatternSnap:
      // A combo box without a selection reports index -1, which the clamp turns into 0. Focus then
      // returns to the view so that keys reach it.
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
      // The track window's own commands are tried first, and ChildView gets what they do not
      // handle. The options are stored either way, as a command may have changed zoom or columns.
      if (!RunTrackHeaderCommand(*this, number)) ChildView::Command(number);
      KeepViewOptions();
      return;
  }
  RefreshToggleTexts();
  KeepViewOptions();
}

// Switches between recording on one track and on several. Notes are silenced on the affected ports
// and channels before the routing changes, since a note-off arriving later could take another
// route and leave the note sounding.
void TrackWindowView::SwitchMultitrack(bool on) {
  Song& song = TheSong();
  const TrackWindowLinks& links = TrackLinks();
  TrackWindowSettings& s = TrackSettings();
  // Set before the links run, because the recordRoutingChanged link reads this setting and takes
  // no argument.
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

// Shows the list of open output ports for a track, at most one list at a time. The ports are
// fetched first, so with none open a message appears and an existing list stays. A choice is
// stored in the song at once; the trackPortChanged link is called only while recording.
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
    if (CurrentTransportStates().activeState == engine::ActiveState::Recording &&
        TrackLinks().trackPortChanged)
      TrackLinks().trackPortChanged(chosenTrack, port);
    ClosePortList();
  });
  connect(portList_, &PortList::dismissed, this, [this] { ClosePortList(); });
  return portList_;
}

void TrackWindowView::ClosePortList() {
  if (!portList_) return;
  // The member is cleared before the list is hidden, so if hiding emits `dismissed`, the nested
  // call returns at once. deleteLater is needed because this also runs from the list's own
  // signals, where deleting it directly would destroy the sender.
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

// ZoomToFit needs the current area width and character width, so the layout is brought up to date
// first. The result goes into the song, where the next layout picks it up, and the view ends at
// the end of its scroll range.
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
