// The window layout file's placements in the running program: where each
// layout block's window is, storing a loaded layout in the descriptors and
// showing the open windows as it says, and gathering the layout back from
// the descriptors and the live windows before it is saved.
#pragma once

#include "files/layout_file.h"
#include "frame/window_descriptor.h"

namespace tessera {

// The window type a layout block describes.
int WindowTypeOfLayout(LayoutWindow window);

// Copies the stored rectangles into the descriptors; an empty rectangle
// keeps the descriptor's, and a rectangle wholly off the client is moved
// back so that its corner can be reached.
void StoreLayoutPlaces(const WindowLayout& layout, int clientWidth, int clientHeight);

// ParseLayoutImage's window part: `layout` becomes the program's layout
// (TheWindowLayout()), its places go to the descriptors, then a mixer,
// notepad or conductor marked open is opened, then every open window takes
// its title bar, place and state, and every open view reads its view
// options again (ChildView::ViewOptionsLoaded); the track window takes its
// scroll positions. Before the track window exists (start-up) only the places
// and the layout are stored, for the windows to open with.
void ApplyWindowLayout(const WindowLayout& layout);

// The program's layout with the placement records from the descriptors and
// the live windows; the track window's options written back first.
void GatherWindowLayout(WindowLayout& layout);

}  // namespace tessera
