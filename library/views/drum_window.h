// The drum editor ("Drum"): one row per drum in use of the drum kit, with its
// name and key at the left and its hits as balls on the bar-and-beat grid,
// coloured by how far each hit's velocity lies below the drum's own. Notes on
// keys without a drum get no ball and are left untouched. The panel only
// draws and turns pixels into the calls of editing/drum_gestures.h.
#pragma once

#include <QRect>
#include <QWidget>
#include <optional>
#include <vector>

#include "editing/drum_gestures.h"
#include "editing/edit_operations.h"
#include "frame/child_view.h"
#include "frame/editor_selection.h"

class QComboBox;

namespace tessera {

inline constexpr int kCmdDrumClose = 10019;

enum class DrumEditorTool { Arrow, Drum1, Eraser, Drum2, DrumPlus, DrumMinus };

void RegisterDrumWindow();

class DrumGridPanel : public QWidget {
  Q_OBJECT

 public:
  explicit DrumGridPanel(QWidget* parent);

  QRect ListArea() const;
  QRect RulerArea() const;
  QRect GridArea() const;
  int RowTop(int drum) const;  // the row of a drum, from the first visible drum
  int DrumAtY(int y) const;    // -1 below the last drum in use
  int XOfTime(int32_t songTime) const;
  int32_t TimeAtX(int x) const;
  // The drawn ball of the hit at this offset; empty when it is not shown.
  QRect Ball(uint32_t offset) const;
  static QColor BrushOf(int step);
  // Select All: every hit on a drum row (a note no drum uses stays out).
  void SelectAll();

  DrumEditorTool tool = DrumEditorTool::Drum1;
  int zoom = 25;
  int firstDrum = 0;
  // The editors' shared selection (frame/editor_selection.h).
  editing::EventSelection& selection = OpenPatternSelection();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Hit {
    uint32_t offset;
    int drum;
    QRect ball;
  };
  void BuildIndex();
  std::vector<Hit> hits_;
  bool dragging_ = false;
  QPoint press_;
  int pressRow_ = -1;
  QRect dragRect_;
};

class DrumWindow : public ChildView {
  Q_OBJECT

 public:
  DrumWindow();
  DrumGridPanel* Panel() const { return panel_; }
  void Command(int number) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void Scrolled(Qt::Orientation bar, const ScrollResult& result) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void UpdateScrollBars();
  DrumGridPanel* panel_ = nullptr;
  QComboBox* grid_ = nullptr;
  QComboBox* tool_ = nullptr;
};

}  // namespace tessera
