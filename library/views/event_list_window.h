// The event list ("Event"): the open pattern as a table, one row per event,
// with the kind filter, Insert, Delete and Clone. The window draws the rows
// the core builds and turns presses and keys into the core's edits; it keeps
// the selection as event offsets so the filter never shifts it.
#pragma once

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

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  EventListPanel* panel_ = nullptr;
  QPushButton* insert_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* clone_ = nullptr;
  QComboBox* insertType_ = nullptr;
  QComboBox* noteLength_ = nullptr;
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
  // The Edit menu's commands in the list, on the clipboard the frame holds:
  // copies of the selected events, pasted at the song position.
  bool Copy(editing::Clipboard& clip);
  bool Cut(editing::Clipboard& clip);
  bool Paste(const editing::Clipboard& clip);
  void SelectAll();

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
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  editing::EventListColumn ColumnAt(int x, int* characterInColumn) const;
  void SetTop(int top);
  void SelectOnly(int row);
  void UpdateScrollBar();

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
};

}  // namespace tessera
