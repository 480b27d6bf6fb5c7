// The score window ("Score"): the open pattern as notation, drawn by the
// same page routine as the printer and tessera-cli's score command. In edit
// mode the score runs over the window; the page toggle shows whole printed
// pages (A4) reduced to fit, turned with the page scroll bar.
#pragma once

#include <vector>

#include "editing/score_hit.h"
#include "editing/score_layout.h"
#include "editing/score_print_plan.h"
#include "frame/child_view.h"
#include "score/score_page.h"

class QComboBox;
class QPointF;
class QPushButton;
class QScrollBar;

namespace tessera {

inline constexpr int kCmdScoreResolution = 10007;
inline constexpr int kCmdScoreNoteValue = 10008;
inline constexpr int kCmdScoreClose = 10021;
inline constexpr int kCmdScoreRecall = 10022;
inline constexpr int kCmdScorePageToggle = 10023;
inline constexpr int kScorePageScrollId = 10024;
inline constexpr int kCmdScorePrint = 40;  // the window's pop-up menu
inline constexpr int kCmdScoreSettings = 41;

// The score's tools in palette order.
enum ScoreTool { kScoreArrow = 0, kScoreNote, kScoreEraser, kScoreGlue, kScoreSharp, kScoreFlat };

void RegisterScoreWindow();
// The settings the score window and printing use (kept for the run).
ScoreSettings& TheScoreSettings();

class ScoreView : public ChildView {
  Q_OBJECT

 public:
  ScoreView();

  void Command(int number) override;
  bool PageView() const { return pageView_; }
  int CurrentPage() const { return page_; }
  int PageCount() const { return int(pages_.size()); }
  // The smallest whole reduction that fits a page into the window, or 0
  // when even 20 does not.
  int Reduction() const { return reduction_; }
  // The first bar the edit view shows.
  int FirstBar() const;
  const ScoreLayout& Layout() const { return layout_; }
  int Tool() const { return tool_; }
  void SetTool(int tool) { tool_ = tool; }
  int NoteValue() const { return noteValue_; }
  // The edit view's staff point under a window point: the note item whose
  // head box (7 x 7) holds it, or -1; and the staff hit there.
  int NoteItemAt(QPoint at) const;
  ScoreHit StaffHitAt(QPoint at) const;
  // Runs the current tool's press at a window point; true when the pattern changed.
  bool PressAt(QPoint at, bool shift);
  void Rebuild();
  // Score Settings (modal); true when OK stored new settings.
  bool RunSettingsDialog();
  // The print dialog, then the job; "Could not print" when it fails.
  void RunPrint();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void PlaceHeader();
  void TogglePageView();
  void PaintEditView(QPainter& painter);
  void PaintPageView(QPainter& painter);
  ScorePageSetup EditSetup() const;
  // The note head centres of the edit view, by item index (x < 0: not drawn).
  std::vector<QPointF> HeadCentres(ScorePageResult* page = nullptr) const;
  // The horizontal bar of edit mode counts bars: as many as the window shows.
  void UpdateEditScroll();
  void Scrolled(Qt::Orientation bar, const ScrollResult& result) override;

  int savedScroll_ = 0;

  ScoreLayout layout_;
  std::vector<int> pages_;  // first bar of each printed page
  ScorePrintOptions printOptions_;
  bool pageView_ = false;
  int page_ = 1;
  int reduction_ = 1;
  bool warnedSmall_ = false;
  QComboBox* resolution_ = nullptr;
  QComboBox* noteValues_ = nullptr;
  int tool_ = kScoreArrow;
  int savedTool_ = kScoreArrow;
  int noteValue_ = 11;  // " 8"
  QPushButton* close_ = nullptr;
  QPushButton* toggle_ = nullptr;
  QScrollBar* pageBar_ = nullptr;
};

ScoreView* TheScoreView();

}  // namespace tessera
