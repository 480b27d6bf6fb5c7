// The event list ("Event"): the open pattern as a table, one row per event,
// with the kind filter, Insert, Delete and Clone. The window draws the rows
// the core builds and turns presses and keys into the core's edits; it keeps
// the selection as event offsets so the filter never shifts it.
#pragma once

#include <array>
#include <vector>

#include "editing/clipboard.h"
#include "editing/event_list.h"
#include "frame/child_view.h"
#include "frame/editor_selection.h"

class QComboBox;
class QPushButton;
class QScrollBar;
class QTimer;

namespace tessera {

inline constexpr int kCmdEventInsertType = 10005;
inline constexpr int kCmdEventNoteLength = 10006;
inline constexpr int kCmdEventClose = 10014;
inline constexpr int kCmdEventRecall = 10015;
inline constexpr int kCmdEventDelete = 10016;
inline constexpr int kCmdEventInsert = 10017;
inline constexpr int kCmdEventClone = 10018;

void RegisterEventListWindow();

class EventListPanel;

class EventListWindow : public ChildView {
  Q_OBJECT

 public:
  EventListWindow();

  void Command(int number) override;
  void TransportUpdated(const engine::TransportUpdate& update) override;

  EventListPanel* Panel() const { return panel_; }
  QPushButton* Button(int command) const;
  QComboBox* InsertTypeBox() const { return insertType_; }
  QComboBox* NoteLengthBox() const { return noteLength_; }
  // The header toggles (MIDI in, edit, step), 0 or 1 each.
  int16_t ToggleState(int toggle) const { return toggles_[size_t(toggle)]; }
  // The outer width the window keeps: its columns, the scroll bar and the frame.
  int FixedOuterWidth() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void Recall();
  void FixWidth();
  void LayOut();
  void StoreChoices();

  EventListPanel* panel_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* recall_ = nullptr;
  QPushButton* insert_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* clone_ = nullptr;
  QComboBox* insertType_ = nullptr;
  QComboBox* noteLength_ = nullptr;
  std::array<int16_t, 3> toggles_{};
};

// The filter buttons, the headings and the rows.
class EventListPanel : public QWidget {
  Q_OBJECT

 public:
  explicit EventListPanel(QWidget* parent);

  // Rebuilds the rows from the open pattern and repaints.
  void Reload();
  void Insert(const editing::EventListChoice& choice);
  void Delete();
  void Clone();
  void FollowSongPosition(int32_t songPosition);
  // Moves the first shown row by `rows`, within the list.
  void ScrollBy(int rows);
  // The Edit menu's commands in the list, on the clipboard the frame holds:
  // copies of the selected events, pasted at the song position.
  bool Copy(editing::Clipboard& clip);
  bool Cut(editing::Clipboard& clip);
  bool Paste(const editing::Clipboard& clip);
  void SelectAll();
  // Back to the pattern as last committed; the edits stay one Undo away.
  void Recall();

  const std::vector<editing::EventListRow>& Rows() const { return rows_; }
  const editing::EventSelection& Selection() const { return selection_; }
  int CurrentRow() const { return editing::RowOfOffset(rows_, current_); }
  int TopRow() const { return top_; }
  editing::EventListFilter& Filter() { return filter_; }
  // The headings shown for the value columns now.
  editing::ValueHeadings Headings() const;

  // Geometry, for the tests and the window.
  int RowHeight() const;
  int CharWidth() const;
  int RowsTop() const;
  int VisibleRows() const;
  QRect FilterButton(int kind) const;
  // The centre of a cell of a listed row (column as in the core).
  QPoint CellCentre(int row, editing::EventListColumn column) const;
  int ColumnsWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  editing::EventListColumn ColumnAt(int x, int* characterInColumn) const;
  void SetTop(int top);
  void SelectOnly(int row);
  void UpdateScrollBar();
  int RowAtY(int y) const;
  // A press on a row's Event cell selects it; dragging on selects every row passed.
  void ExtendDragSelection(int row);
  void StoreFilter();

  std::vector<editing::EventListRow> rows_;
  // The editors' shared selection (frame/editor_selection.h).
  editing::EventSelection& selection_ = OpenPatternSelection();
  editing::EventListFilter filter_;
  int64_t current_ = -1;
  int top_ = 0;
  QScrollBar* bar_ = nullptr;
  // A value step in progress: the stepped event and whether it changed.
  int64_t stepping_ = -1;
  bool stepped_ = false;
  // A held button repeats its step: after 350 ms, then every 50 ms.
  QTimer* repeat_ = nullptr;
  editing::EventListColumn stepColumn_ = editing::EventListColumn::Margin;
  int stepDelta_ = 0;
  editing::PositionPart stepPart_ = editing::PositionPart::Tick;
  // A selecting drag: the pressed row, and the timer that scrolls while the
  // pointer is held above or below the rows.
  int dragAnchor_ = -1;
  int dragY_ = 0;
  QTimer* dragScroll_ = nullptr;
};

}  // namespace tessera
