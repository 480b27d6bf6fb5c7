/*
 * Opens, finds, focuses, arranges and closes the editor windows that stand as children of the
 * frame's MDI area. The list of editors is asked from that area on each call and not kept here,
 * while the descriptor's open flag decides whether a type may be opened again. An editor that
 * works on a pattern needs a fixed order: choose the pattern, close the event editors so that the
 * old pattern is written back, then load the new one. The arranging commands collect the windows
 * concerned first and then apply rectangles worked out from the area below the transport row.
 */
#include "shell/window_manager.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <algorithm>
#include <array>

#include "engine/conductor_switch.h"
#include "frame/display_size.h"
#include "frame/drawing_objects.h"
#include "frame/engine_link.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/play_change.h"
#include "shell/editor_pattern.h"
#include "shell/main_frame.h"

namespace tessera {
namespace {

// Looks only among the editor views in the MDI area, so a window made by MakePlainWindow is not
// found here and gives nullptr.
QMdiSubWindow* FindSubWindow(int type) {
  for (ChildView* view : EditorViews())
    if (view->Type() == type) return view->SubWindow();
  return nullptr;
}

// Searches the frame's whole object tree, so unlike FindSubWindow it also reaches the plain
// windows that have no MDI child around them.
ChildView* FindView(int type) {
  MainFrame* frame = Frame();
  if (!frame) return nullptr;
  for (ChildView* view : frame->findChildren<ChildView*>())
    if (view->Type() == type) return view;
  return nullptr;
}

std::string TitleNameFor(int type) {
  Song& song = TheSong();
  // Pattern editors are titled with the open pattern's name, or with nothing while openPattern is
  // negative; the others carry the song file name.
  if (NeedsPattern(type)) {
    int16_t open = song.selection.openPattern;
    return open >= 0 ? NameText(song.patterns[size_t(open)].name) : std::string();
  }
  return Shell().songFileName;
}

}  // namespace

ChildView* FindOpenView(int type) {
  QMdiSubWindow* sub = FindSubWindow(type);
  return sub ? qobject_cast<ChildView*>(sub->widget()) : nullptr;
}

OpenResult OpenWindow(int type) {
  MainFrame* frame = Frame();
  if (!frame || !IsEditorWindowType(type)) return OpenResult::Unavailable;
  WindowDescriptor& d = Descriptor(type);
  if (d.open) return OpenResult::AlreadyOpen;
  if (!HasViewFactory(type) && type != kTrackWindow) return OpenResult::Unavailable;

  Song& song = TheSong();
  // The choice may deselect patterns even when it yields none, so the track window is repainted
  // before the early return. CloseEventEditors must precede OpenPatternForEdit because it stores
  // the pattern that is still open. If the new pattern proves too large, the old editors are
  // already closed.
  if (NeedsPattern(type)) {
    std::vector<int16_t> deselected;
    int16_t chosen = ChoosePatternForEditor(song, &deselected);
    if (!deselected.empty()) InvalidateWindow(kTrackWindow);
    if (chosen < 0) return OpenResult::NoPattern;
    if (!CloseEventEditors()) return OpenResult::Unavailable;
    if (!OpenPatternForEdit(song, chosen)) {
      ReportTooLarge(song);
      return OpenResult::PatternTooLarge;
    }
    // Selection and undo history are dropped here so that nothing from the previously edited
    // pattern is applied to the one just loaded.
    ClearEventSelection(TheEventIndex());
    ClearUndoAndRedo();
  }
  if (type == kConductorWindow) {
    engine::SetConductorOn(song, TheEngine(), true);
    song.conductor.conductorWindowOpen = true;
  }

  // The track window is the one type let through above without a registered factory; it then gets
  // a bare ChildView.
  ChildView* view = HasViewFactory(type) ? MakeRegisteredView(type) : new ChildView(type);
  Qt::WindowFlags flags =
      Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint;
  if (type != kEventWindow && type != kMixerWindow) flags |= Qt::WindowMaximizeButtonHint;
  // The style draws the close button with the system menu; the track window has neither.
  if (type != kTrackWindow) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  QMdiSubWindow* sub = frame->Client()->addSubWindow(view, flags);
  // Closing the MDI child deletes it together with the view it holds, so view pointers must not be
  // kept past a close. The event filter lets the view see what happens to its surrounding window.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->installEventFilter(view);
  if (!Resources().mdiWindow.isNull()) sub->setWindowIcon(Resources().mdiWindow);
  view->SetTitle(TitleNameFor(type));
  bool caption = d.caption != 0;
  // Without a stored place the geometry is left to the MDI area.
  if (HasStoredPlace(type)) {
    Rect16 r = DescriptorRect(type);
    sub->setGeometry(r.x, r.y, r.width, r.height);
  }
  // Set before show(), so code that runs while the window appears already finds the type marked as
  // open.
  d.open = 1;
  sub->show();
  if (!caption) view->SetCaptionShown(false);
  if (type == kTrackWindow) ++Shell().trackWindowCount;
  if (type == kConductorWindow) RepaintEveryWindow();
  frame->RefreshMenuGreying();
  return OpenResult::Opened;
}

// Puts the view straight on the client viewport without an MDI frame, and refuses editor types,
// which must go through OpenWindow. The view is returned hidden, since setParent hides a widget;
// showing it is left to the caller.
ChildView* MakePlainWindow(int type) {
  MainFrame* frame = Frame();
  if (!frame || IsEditorWindowType(type) || !HasViewFactory(type)) return nullptr;
  ChildView* view = MakeRegisteredView(type);
  view->setParent(frame->ClientViewport());
  Rect16 r = DescriptorRect(type);
  if (HasStoredPlace(type)) view->setGeometry(r.x, r.y, r.width, r.height);
  Descriptor(type).open = 1;
  return view;
}

void OpenFromEditorsBar(int type) {
  switch (OpenWindow(type)) {
    case OpenResult::AlreadyOpen:
      RestoreAndFocus(type);
      break;
    case OpenResult::NoPattern:
      ShowMessage(msg::kSelectPattern, {}, MessageIcon::Error);
      break;
    // Opened needs nothing more, and a pattern that is too large was already reported inside
    // OpenWindow.
    default:
      break;
  }
}

void RestoreAndFocus(int type) {
  QMdiSubWindow* sub = FindSubWindow(type);
  if (!sub || !Frame()) return;
  // Only an icon is restored; a maximized window keeps its state and is just activated.
  if (sub->isMinimized()) sub->showNormal();
  Frame()->Client()->setActiveSubWindow(sub);
  if (sub->widget()) sub->widget()->setFocus();
}

bool CloseEventEditors() {
  Song& song = TheSong();
  int16_t open = song.selection.openPattern;
  // A failed write-back returns before any window is closed, so the user's edits stay on screen.
  if (open >= 0 && !ClosePatternEdit(song, open, true)) return false;
  ShellState& shell = Shell();
  shell.closingEventEditors = true;
  // EditorViews returns its own vector, so closing windows does not disturb the loop. The shell
  // flag is raised around the closes to let other code tell them from a single close by the user.
  for (ChildView* view : EditorViews())
    if (NeedsPattern(view->Type()) && view->SubWindow()) view->SubWindow()->close();
  shell.closingEventEditors = false;
  return true;
}

void InvalidateWindow(int type) {
  if (ChildView* view = FindView(type)) view->update();
}

void RetitleSongWindows() {
  for (int type : {kTrackWindow, kConductorWindow, kNotepadWindow})
    if (ChildView* view = FindOpenView(type)) view->SetTitle(Shell().songFileName);
}

void RepaintEveryWindow() {
  if (MainFrame* frame = Frame())
    for (ChildView* view : frame->findChildren<ChildView*>()) view->update();
}

ChildView* ActiveChildView() {
  MainFrame* frame = Frame();
  if (!frame) return nullptr;
  // The current child is asked for and not the active one, because Qt reports no active child
  // while the main window itself is inactive.
  QMdiSubWindow* sub = frame->Client()->currentSubWindow();
  return sub ? qobject_cast<ChildView*>(sub->widget()) : nullptr;
}

int16_t ActiveClientWindowType() {
  ChildView* view = ActiveChildView();
  return view ? int16_t(view->Type()) : int16_t(-1);
}

std::vector<ChildView*> EditorViews() {
  std::vector<ChildView*> views;
  MainFrame* frame = Frame();
  if (!frame) return views;
  // Creation order, unlike stacking order, does not change when a window is raised, so stepping
  // through the editors follows a steady sequence.
  for (QMdiSubWindow* sub : frame->Client()->subWindowList(QMdiArea::CreationOrder))
    if (auto* view = qobject_cast<ChildView*>(sub->widget()); view && view->IsEditorWindow())
      views.push_back(view);
  return views;
}

void FocusEditorAfter(ChildView* view) {
  std::vector<ChildView*> views = EditorViews();
  std::vector<int> order;
  // At most the first 19 editors enter the order; a view that is not in the list leaves current at
  // -1.
  for (size_t i = 0; i < views.size() && i < 19; ++i) order.push_back(int(i));
  int current = -1;
  for (size_t i = 0; i < views.size(); ++i)
    if (views[i] == view) current = int(i);
  int next = NextInOrder(order, current);
  if (next < 0 || views[size_t(next)] == view) return;
  QMdiSubWindow* target = views[size_t(next)]->SubWindow();
  Frame()->Client()->setActiveSubWindow(target);
  views[size_t(next)]->setFocus();
  // The window just left goes to the bottom of the stack once the next one has the focus.
  if (QMdiSubWindow* own = view->SubWindow()) own->lower();
}

Rect16 EditorArrangeArea() {
  MainFrame* frame = Frame();
  if (!frame) return {};
  QRect viewport = frame->ClientViewport()->rect();
  // The top is held inside the viewport so the height cannot become negative: with a row bottom of
  // 40, a viewport 600 high gives top 40 and height 560, while one 30 high gives top 29 and height
  // 1.
  int top = std::min(TransportRowBottom(), std::max(viewport.height() - 1, 0));
  return {0, top, viewport.width(), viewport.height() - top};
}

namespace {

std::vector<QMdiSubWindow*> ArrangeableWindows() {
  std::vector<QMdiSubWindow*> windows;
  // Icons and hidden windows are left out, but maximized ones stay in the list; PlaceWindows
  // restores them.
  for (ChildView* view : EditorViews())
    if (QMdiSubWindow* sub = view->SubWindow(); sub && !sub->isMinimized() && sub->isVisible())
      windows.push_back(sub);
  return windows;
}

void PlaceWindows(const std::vector<QMdiSubWindow*>& windows, const std::vector<Rect16>& rects) {
  QMdiSubWindow* active = Frame()->Client()->currentSubWindow();
  for (size_t i = 0; i < windows.size() && i < rects.size(); ++i) {
    // Restored first, so that the rectangle is applied to a normal window and not to a maximized
    // one.
    if (windows[i]->isMaximized()) windows[i]->showNormal();
    windows[i]->setGeometry(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
  }
  // The previously active window gets the focus back, on top.
  if (active) {
    Frame()->Client()->setActiveSubWindow(active);
    active->raise();
  }
}

}  // namespace

void ChangeDisplaySize(int percent) {
  percent = ValidDisplaySize(percent);
  MainFrame* frame = Frame();
  if (percent == DisplaySize() || !frame) return;
  // The new size must be set before fonts and pictures are rebuilt, and the fonts before
  // ComputeStartupLayout, which is given their metrics.
  SetDisplaySize(percent);
  BuildFonts(frame);
  ReloadPictures();
  // The places are saved now because the start-up layout computed below replaces the descriptors'
  // rectangles.
  std::array<Rect16, kWindowTypeCount> kept{};
  std::array<bool, kWindowTypeCount> stored{};
  for (int type = 0; type < kWindowTypeCount; ++type) {
    stored[size_t(type)] = HasStoredPlace(type);
    kept[size_t(type)] = DescriptorRect(type);
  }
  QMdiArea* area = frame->Client();
  // Worked out from the outer geometry less the frame on both sides, so scroll bars that happen to
  // be showing do not reduce it: 1000 wide with a frame of 2 gives 996.
  QSize client = area->geometry().size() - QSize(2 * area->frameWidth(), 2 * area->frameWidth());
  ComputeStartupLayout(ReadSystemMetrics(frame, client.width(), client.height()),
                       FontMetricsTable());
  const std::array<int, 3> resized = {kTransportWindow, kEditorsWindow, kTrackWindow};
  // Windows with a place of their own get it back; the three resized types, and types that had no
  // stored place, keep the newly computed one.
  for (int type = 0; type < kWindowTypeCount; ++type)
    if (stored[size_t(type)] && std::find(resized.begin(), resized.end(), type) == resized.end())
      StoreDescriptorRect(type, kept[size_t(type)]);
  for (ChildView* view : frame->findChildren<ChildView*>()) {
    view->DisplaySizeChanged();
    if (std::find(resized.begin(), resized.end(), view->Type()) == resized.end()) continue;
    Rect16 r = DescriptorRect(view->Type());
    QWidget* placed = view->SubWindow() ? static_cast<QWidget*>(view->SubWindow()) : view;
    // A maximized or minimized window keeps its state; its new place stays in the descriptor only.
    if (QMdiSubWindow* sub = view->SubWindow(); sub && (sub->isMaximized() || sub->isMinimized()))
      continue;
    placed->setGeometry(r.x, r.y, r.width, r.height);
  }
  frame->update();
}

void CascadeEditorWindows() {
  if (!Frame()) return;
  std::vector<QMdiSubWindow*> windows = ArrangeableWindows();
  QStyle* style = Frame()->style();
  // One step is a title bar plus a frame width, for example 24 + 4 = 28 pixels, the offset handed
  // to CascadeRects.
  int step = style->pixelMetric(QStyle::PM_TitleBarHeight) +
             style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  PlaceWindows(windows, CascadeRects(int(windows.size()), EditorArrangeArea(), step));
}

void TileEditorWindows() {
  if (!Frame()) return;
  std::vector<QMdiSubWindow*> windows = ArrangeableWindows();
  PlaceWindows(windows, TileRects(int(windows.size()), EditorArrangeArea()));
}

void ArrangeEditorIcons() {
  if (!Frame()) return;
  std::vector<QMdiSubWindow*> icons;
  for (ChildView* view : EditorViews())
    if (QMdiSubWindow* sub = view->SubWindow(); sub && sub->isMinimized()) icons.push_back(sub);
  if (icons.empty()) return;
  // The first icon's size stands for all of them when the grid is worked out.
  QSize size = icons.front()->size();
  std::vector<Rect16> rects =
      ArrangeIconRects(int(icons.size()), EditorArrangeArea(), size.width(), size.height());
  for (size_t i = 0; i < icons.size(); ++i) icons[i]->move(rects[i].x, rects[i].y);
}

void CloseAllEditorWindows() {
  if (!Frame()) return;
  ShellState& shell = Shell();
  shell.closingAll = true;
  for (ChildView* view : EditorViews()) {
    QMdiSubWindow* sub = view->SubWindow();
    if (!sub) continue;
    // Icons and maximized windows go back to their normal geometry before they are closed.
    if (sub->isMinimized() || sub->isMaximized()) sub->showNormal();
    sub->close();
  }
  shell.closingAll = false;
  // Does nothing when no track window is found.
  RestoreAndFocus(kTrackWindow);
}

}  // namespace tessera
