#include "shell/window_layout.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <array>

#include "frame/child_view.h"
#include "frame/shell_state.h"
#include "shell/main_frame.h"
#include "shell/window_manager.h"
#include "views/fast_menu_window.h"
#include "views/track_window.h"

namespace tessera {
namespace {

constexpr int kReachable = 40;  // pixels of a window that must stay on the client

// The "Working..." and "Count In" windows are not listed, so their descriptors are neither loaded
// nor gathered here.
constexpr LayoutWindow kAllWindows[kLayoutWindowCount] = {
    LayoutWindow::Track,     LayoutWindow::PianoRoll, LayoutWindow::EventList, LayoutWindow::Score,
    LayoutWindow::Drum,      LayoutWindow::Conductor, LayoutWindow::Notepad,   LayoutWindow::Mixer,
    LayoutWindow::Transport, LayoutWindow::FastMenu,  LayoutWindow::EditorsBar};

// Finds a view that sits in the main frame without an MDI sub-window around it; nullptr when there
// is none or no frame exists.
ChildView* PlainView(int type) {
  MainFrame* frame = Frame();
  if (!frame) return nullptr;
  for (ChildView* view : frame->findChildren<ChildView*>())
    if (view->Type() == type && !view->SubWindow()) return view;
  return nullptr;
}

}  // namespace

int WindowTypeOfLayout(LayoutWindow window) {
  switch (window) {
    case LayoutWindow::Track:
      return kTrackWindow;
    case LayoutWindow::PianoRoll:
      return kPianoRollWindow;
    case LayoutWindow::EventList:
      return kEventWindow;
    case LayoutWindow::Score:
      return kScoreWindow;
    case LayoutWindow::Drum:
      return kDrumWindow;
    case LayoutWindow::Conductor:
      return kConductorWindow;
    case LayoutWindow::Notepad:
      return kNotepadWindow;
    case LayoutWindow::Mixer:
      return kMixerWindow;
    case LayoutWindow::Transport:
      return kTransportWindow;
    case LayoutWindow::FastMenu:
      return kFastMenuWindow;
    case LayoutWindow::EditorsBar:
      return kEditorsWindow;
  }
  return kTrackWindow;
}

void StoreLayoutPlaces(const WindowLayout& layout, int clientWidth, int clientHeight) {
  for (LayoutWindow window : kAllWindows) {
    const WindowPlacement& p = layout.Placement(window);
    // Skips the whole record, so the title bar flag of an empty placement is not taken over
    // either.
    if (p.width <= 0 || p.height <= 0) continue;
    // For a window 300 wide on a client 800 wide, x is kept between -260 and 760, which leaves 40
    // pixels in view at either side.
    int x = std::clamp<int>(p.left, -(p.width - kReachable), std::max(clientWidth - kReachable, 0));
    // The top never goes above the client, so the upper edge of the window stays in reach.
    int y = std::clamp<int>(p.top, 0, std::max(clientHeight - kReachable / 2, 0));
    int type = WindowTypeOfLayout(window);
    StoreDescriptorRect(type, {x, y, p.width, p.height});
    // An open window's flag is left alone here; ApplyWindowLayout passes the title bar to an open
    // editor view itself.
    if (!Descriptor(type).open) Descriptor(type).caption = p.titleBar;
  }
}

void ApplyWindowLayout(const WindowLayout& layout) {
  if (Shell().layout && &layout != &TheWindowLayout()) TheWindowLayout() = layout;
  MainFrame* frame = Frame();
  if (!frame) return;
  // The client's own rectangle: before the frame is first shown its
  // viewport has no size yet.
  QSize client = frame->Client()->contentsRect().size();
  StoreLayoutPlaces(layout, client.width(), client.height());
  // Read during start-up before the windows open: they open at these places
  // with their options, and the start-up applies the rest once they are there.
  if (!TrackWindow()) return;
  for (ChildView* view : frame->findChildren<ChildView*>()) view->ViewOptionsLoaded();
  // The places as stored: opening a window without its title bar would
  // otherwise shrink the rectangle it goes back to.
  std::array<Rect16, kLayoutWindowCount> places{};
  std::array<bool, kLayoutWindowCount> placed{};
  for (LayoutWindow window : kAllWindows) {
    places[size_t(window)] = DescriptorRect(WindowTypeOfLayout(window));
    placed[size_t(window)] = HasStoredPlace(WindowTypeOfLayout(window));
  }
  for (LayoutWindow window : {LayoutWindow::Mixer, LayoutWindow::Notepad, LayoutWindow::Conductor})
    if (layout.Placement(window).open) OpenWindow(WindowTypeOfLayout(window));

  for (LayoutWindow window : kAllWindows) {
    const WindowPlacement& p = layout.Placement(window);
    int type = WindowTypeOfLayout(window);
    const Rect16& r = places[size_t(window)];
    const bool hasPlace = placed[size_t(window)];
    if (ChildView* view = OpenView(type)) {
      QMdiSubWindow* sub = view->SubWindow();
      sub->showNormal();
      view->SetCaptionShown(p.titleBar != 0);
      if (hasPlace) sub->setGeometry(r.x, r.y, r.width, r.height);
      if (p.minimised)
        sub->showMinimized();
      else if (p.maximised)
        sub->showMaximized();
      if (type == kTrackWindow) {
        view->SetScrollPosition(Qt::Horizontal, p.hScroll);
        view->SetScrollPosition(Qt::Vertical, p.vScroll);
      }
    } else if (type == kFastMenuWindow && TheFastMenu()) {
      // The column takes its stored title bar, place and icon state, and its
      // buttons from the layout's words.
      RestoreFastMenuFromLayout();
    } else if (ChildView* plain = PlainView(type); plain && hasPlace) {
      plain->setGeometry(r.x, r.y, r.width, r.height);
    }
  }
  RepaintAllWindows();
}

void GatherWindowLayout(WindowLayout& layout) {
  // The views keep their options in the program's layout; the places are
  // taken from the windows themselves.
  if (TrackWindowView* trackWindow = TrackWindow()) trackWindow->KeepViewOptions();
  if (Shell().layout && &layout != &TheWindowLayout()) layout = TheWindowLayout();
  for (LayoutWindow window : kAllWindows) {
    int type = WindowTypeOfLayout(window);
    WindowPlacement& p = layout.Placement(window);
    Rect16 r = DescriptorRect(type);
    bool placed = HasStoredPlace(type);
    p.left = int16_t(placed ? r.x : 0);
    p.top = int16_t(placed ? r.y : 0);
    p.width = int16_t(placed ? r.width : 0);
    p.height = int16_t(placed ? r.height : 0);
    p.open = Descriptor(type).open ? 1 : 0;
    p.minimised = p.maximised = 0;
    p.titleBar = 1;
    p.hScroll = p.vScroll = 0;
    if (!p.open) continue;
    p.titleBar = Descriptor(type).caption ? 1 : 0;
    if (type == kFastMenuWindow) {
      // A plain child: the column knows whether it shows as an icon.
      if (FastMenuWindow* fastMenu = TheFastMenu()) {
        p.minimised = fastMenu->Minimised() ? 1 : 0;
        p.titleBar = fastMenu->CaptionShown() ? 1 : 0;
      }
    } else if (ChildView* view = OpenView(type)) {
      QMdiSubWindow* sub = view->SubWindow();
      p.minimised = sub->isMinimized() ? 1 : 0;
      p.maximised = sub->isMaximized() ? 1 : 0;
      p.hScroll = int16_t(view->ScrollState(Qt::Horizontal).position);
      p.vScroll = int16_t(view->ScrollState(Qt::Vertical).position);
    }
  }
}

}  // namespace tessera
