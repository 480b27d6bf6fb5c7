// The track window ("Track"): the home window that lists the tracks as rows
// of settings columns with their patterns as blocks on a bar ruler. It owns
// the window's control table and layout, its drawing (columns, ruler,
// blocks, locators, the song-position marker, the activity lamps), the
// header controls, the column dialog and the port list, and the presses
// that select a track or a pattern. The drawing is in track_window_paint.cpp,
// the column dialog in track_column_dialog.cpp.
#pragma once

#include <QHash>
#include <QPointer>
#include <QRubberBand>
#include <QStaticText>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editing/track_gestures.h"
#include "editing/track_list_cells.h"
#include "frame/child_view.h"
#include "model/song.h"
#include "views/pattern_blocks.h"
#include "views/port_list.h"
#include "views/track_columns.h"
#include "views/track_ruler.h"

class QComboBox;
class QPushButton;

namespace tessera {

struct PatchListTable;

inline constexpr int kCmdPatternSnap = 10010;
inline constexpr int kCmdMultitrackRecording = 10029;
inline constexpr int kCmdGmReset = 10030;
inline constexpr int kCmdGsReset = 10031;
inline constexpr int kSnapBar = 4;
// The header popup's commands.
inline constexpr int kCmdAddTrack = 2;
inline constexpr int kCmdCopyTrack = 3;
inline constexpr int kCmdDeleteTrack = 4;
inline constexpr int kCmdDeleteAllTracks = 5;
inline constexpr int kCmdInsertBetweenLocators = 6;
inline constexpr int kCmdDeleteBetweenLocators = 7;
inline constexpr int kCmdPatternDimensions = 19;

// The kinds of the window's own controls.
enum TrackControlKind : int16_t {
  kControlTrackRows = 20,
  kControlHeadings = 21,
  kControlRuler = 22,
  kControlSplitter = kControlBox26,
  kControlPatternArea = 27,
};

// What the window keeps for the definitions and layout files.
struct TrackWindowSettings {
  TrackColumns columns = DefaultTrackColumns();
  int16_t splitter = kSplitterNatural;
  int16_t patternSnap = kSnapBar;  // "Off", " 16", "  8", "  4", "Bar"
  bool multitrackRecording = false;
};
TrackWindowSettings& TrackSettings();

// Where the window reads the engine and the instruments; start-up links them
// to the engine that is open. An empty link reads as nothing there: position
// 0, no open port, no patch names, nothing sent.
struct TrackWindowLinks {
  std::function<int32_t()> songPosition;
  std::function<std::vector<PortChoice>()> openOutputPorts;
  const PatchListTable* patchLists = nullptr;
  // A track's port changed while recording runs: the player's port table follows.
  std::function<void(int16_t track, int16_t port)> trackPortChanged;
  // All Notes Off (controller 123) on a port and channel 1..16.
  std::function<void(int16_t port, int16_t channel)> allNotesOff;
  // The channel-to-track table of multitrack recording is out of date.
  std::function<void()> recordRoutingChanged;
  // Whether the transport plays or records.
  std::function<bool()> transportRunning;
  // While it runs: the player's copy of a track takes its port and channel.
  std::function<void(int16_t track, int16_t port, int16_t channel)> playerTrackRouting;
  // A track's or a pattern's set values sent on its port and channel.
  std::function<void(int16_t track)> sendTrackSettings;
  std::function<void(int16_t pattern)> sendPatternSettings;
  // The ruler's clicks: the song position, the left or right locator.
  std::function<void(int32_t tick)> locate;
  std::function<void(bool left, int32_t tick)> setLocator;
  // Recording runs; punch recording is on; punch goes off.
  std::function<bool()> recording;
  std::function<bool()> punchOn;
  std::function<void()> punchOff;
  // A press on another pattern while one is open: the event editors that
  // are open close it and open that pattern (the shell links it).
  std::function<void(int16_t pattern)> switchEditors;
};
TrackWindowLinks& TrackLinks();

// Start-up: the settings as a new program has them, the control table and
// the view registered with the window opening.
void RegisterTrackWindow();

class TrackWindowView : public ChildView {
  Q_OBJECT

 public:
  TrackWindowView();
  ~TrackWindowView() override;

  QRect DataArea() const override;
  void Command(int number) override;
  void DisplaySizeChanged() override;

  // Runs the layout now (paints run it too); the view options it ends with
  // go to the window layout.
  void LayOut();
  // Writes the columns, splitter, zoom, snap and multitrack switch into
  // TheWindowLayout().track.
  void KeepViewOptions() const;
  // A loaded layout file's track options take effect.
  void ViewOptionsLoaded() override;
  int ColumnAreaWidth() const { return columnWidth_; }
  int RowsTop() const { return area_.rowsTop; }
  QRect PatternArea() const;
  QRect RulerRect() const;
  const TrackArea& Area() const { return area_; }
  int16_t FirstTrack() const;
  int FirstBarIndex() const;
  const std::vector<RulerMark>& RulerMarks() const { return marks_; }

  // The transport's update: the song-position marker (scrolled after when
  // follow is on) and the activity lamps.
  void TransportUpdated(const engine::TransportUpdate& update) override;
  void ShowLamps(const std::array<bool, kTrackCount>& on,
                 const std::array<bool, kTrackCount>& changed);
  bool LampLit(int16_t track) const { return lampLit_[size_t(track)] != 0; }
  QRect LampRect(int16_t track) const;
  void MoveSongPositionMarker(int32_t position);
  int32_t MarkerTick() const { return markerTick_; }
  QRect MarkerBand(int32_t tick) const;
  // Erases the locator markers where they were and draws them at the song's locators.
  void LocatorsChanged();
  // Refits "Name" and "Patch"; `force` also when no track text changed.
  void RefitColumns(bool force = false);
  // The column dialog for a column (table index) at a screen point; true on OK.
  bool RunColumnDialog(int column, QPoint globalPos);
  // The port list for a track at a point of the window; nullptr (message 44
  // when there is no open output port) when it did not open.
  PortList* OpenPortList(int16_t track, QPoint at);
  PortList* CurrentPortList() const { return portList_; }
  // The settings dialogs of a track (its "Info..." cell, a double click on
  // its name) and of a pattern (a double click on its block), with what
  // follows their OK; the pointer is a screen point. True on OK.
  bool OpenTrackSettings(int16_t track, QPoint globalPos);
  bool OpenPatternSettings(int16_t pattern, QPoint globalPos);
  // The largest zoom at which the whole song fits the pattern area.
  void FitZoomToSong();
  QComboBox* SnapBox() const { return snap_; }
  QPushButton* ToggleButton(int command) const;
  // The window's tool (palette order: arrow, pencil, eraser, mute, knife,
  // glue); its cursor shows over the pattern area, the arrow elsewhere.
  int Tool() const { return tool_; }
  void SetTool(int tool);
  // The tick and track row under a point of the pattern area.
  editing::TrackPoint TrackPointAt(QPoint at) const;
  // The drag's frame while a drag is in progress, else nullptr.
  const QRubberBand* DragFrame() const {
    return dragFrame_ && dragFrame_->isVisible() ? dragFrame_.data() : nullptr;
  }

  // The clock of the value cells' repeat, in milliseconds (a steady clock
  // unless a test sets its own); RunDueSteps takes the steps that fell due,
  // as the repeat timer does when it fires.
  void SetStepClock(std::function<int64_t()> clock);
  void RunDueSteps();
  bool Stepping() const { return stepRepeat_.Running(); }
  const editing::SoloMemory& Solos() const { return solos_; }
  // Another song came (opened, or New): the saved mutes were the old song's.
  void ForgetSolos() { solos_ = {}; }
  // The boundary zone between the track list and the pattern area.
  bool OnSplitter(QPoint at) const;
  // The autoscroll timer runs while a drag is in progress; AutoScrollTick
  // is one of its ticks with the pointer at `at`.
  bool AutoScrolling() const { return autoScroll_.isActive(); }
  void AutoScrollTick(QPoint at);
  bool Dragging() const override;

 protected:
  void PrepareView() override;
  bool DrawControl(QPainter& painter, const ControlRecord& control) override;
  void AfterPaint(QPainter& painter) override;
  void Scrolled(Qt::Orientation bar, const ScrollResult& result) override;
  bool ExtendsPastEnd(Qt::Orientation bar) const override { return bar == Qt::Horizontal; }
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool PlaceBlocks();  // true when a block too wide lowered the zoom
  void BuildControls();
  void PlaceSnapBox();
  void RefreshToggleTexts();
  void SwitchMultitrack(bool on);
  void FollowMarker();
  void UpdateTrackRow(int16_t track);
  // The pattern area's presses (left: the tool's gesture, right: the palette).
  void PressInPatternArea(QMouseEvent* event);
  // The header buttons, headings, ruler, splitter and track list cells
  // (track_window_cells.cpp); true when the press was theirs.
  bool PressOnHeaderButton(QMouseEvent* event);
  void ScrollTo(Qt::Orientation bar, int position);
  bool PressOnRuler(QMouseEvent* event);
  bool PressOnCell(QMouseEvent* event);
  void StartSplitterDrag(QPoint at);
  void ShowCellFrame(const QRect& frame);
  void StepCell();
  void EndStepping();
  void MoveCellDrag(QPoint at);
  bool ReleaseCellDrag(QPoint at);
  void StartAutoScroll();
  void ShowCursorAt(QPoint at);
  void StartDragFrame(QPoint at);
  void FollowDragFrame(QPoint at);
  void ClosePortList();
  const QStaticText& Text(const QString& text) const;
  void DrawText(QPainter& p, const QRect& box, Qt::Alignment align, const QString& text) const;
  void DrawBlockName(QPainter& p, const QRect& inside, const QRect& visible,
                     const Name& name) const;
  void DrawHeadings(QPainter& p) const;
  void DrawRuler(QPainter& p) const;
  void DrawRows(QPainter& p, const QRect& clip) const;
  void DrawCell(QPainter& p, int column, const TrackRecord& track, const QRect& cell) const;
  void DrawBlocks(QPainter& p, const QRect& clip) const;
  void DrawLocator(QPainter& p, int32_t tick, bool left) const;
  void DrawSongPositionMarker(QPainter& p) const;
  QRect LocatorBand(int x) const;

  CharMetrics metrics_;
  int capHeight_ = 0;
  int ascent_ = 0;
  mutable QHash<QString, QStaticText> texts_;
  int columnWidth_ = 0;
  int areaWidth_ = 0;
  QRect client_;
  TrackArea area_;
  std::vector<RulerMark> marks_;
  std::array<uint8_t, kTrackCount> lampLit_{};
  int32_t markerTick_ = 0;
  std::array<int, 2> locatorX_{kOffArea, kOffArea};
  std::string fitKey_;
  QString minimumsFont_;
  ColumnPixelMinimums columnMinimums_{};
  bool boxesFresh_ = false;
  int splitterSize_ = 100;  // the display size the splitter's pixel place was set at
  QComboBox* snap_ = nullptr;
  std::array<QPushButton*, 3> toggles_{};
  QPointer<PortList> portList_;
  int tool_ = 0;
  editing::TrackGesture gesture_;
  // The drag's rectangle: where the press grabbed it, and the frame that
  // follows the pointer until the release.
  QRect dragStart_;
  QPoint dragPress_;
  QPointer<QRubberBand> dragFrame_;
  // The track list's gestures: the value cell held (its track, settings
  // row and step), the name drag's row frame, the splitter's line.
  enum class CellDrag { None, Stepping, TrackRow, Splitter };
  CellDrag cellDrag_ = CellDrag::None;
  int16_t stepTrack_ = -1;
  int stepRow_ = -1;
  int stepDelta_ = 0;
  editing::StepRepeat stepRepeat_;
  QTimer stepTimer_;
  std::function<int64_t()> stepClock_;
  editing::SoloMemory solos_;
  int16_t dragTrack_ = -1;
  int splitterPress_ = 0;
  QPoint lastPointer_;
  QTimer autoScroll_;
};

// The open track window, or nullptr.
TrackWindowView* TrackWindow();

// A header popup command (track_window_commands.cpp); false for another number.
bool RunTrackHeaderCommand(TrackWindowView& window, int number);

}  // namespace tessera
