/*
 * Keeps one record per window type in a single static table and works out where the windows and
 * their controls go. LayoutControls turns a record's control table into pixels;
 * ComputeStartupLayout writes default places into the records, which DescriptorRect and
 * HasStoredPlace read back. The start-up layout reads the captions, the track window's font and
 * the mixer's natural width, so these must be set before it runs.
 */
#include "frame/window_descriptor.h"

#include <algorithm>

#include "frame/display_size.h"
#include "frame/drawing_objects.h"

namespace tessera {
namespace {

// Indexed by WindowType, so the order must follow that enum.
constexpr const char* kWindowNames[kWindowTypeCount] = {
    "Track", "Piano Roll", "Event",     "Mixer",   "Drum",       "Notepad",  "Conductor",
    "Score", "Transport",  "Fast Menu", "Editors", "Working...", "Count In",
};

// Built on first use, so a caller does not depend on the order in which static objects are
// initialised.
std::array<WindowDescriptor, kWindowTypeCount>& Descriptors() {
  static std::array<WindowDescriptor, kWindowTypeCount> descriptors = [] {
    std::array<WindowDescriptor, kWindowTypeCount> table;
    for (int type = 0; type < kWindowTypeCount; ++type) {
      table[size_t(type)].name = kWindowNames[type];
      table[size_t(type)].caption = type == kTransportWindow || type == kEditorsWindow ? 0 : 1;
    }
    return table;
  }();
  return descriptors;
}

// The lower bound is -32767 because -32768 is kPlaceByClient; a clamped coordinate can therefore
// never be mistaken for that marker.
int16_t Clamp16(int value) { return int16_t(std::clamp(value, -32767, 32767)); }

}  // namespace

bool IsEditorWindowType(int type) { return type >= 0 && type < kEditorWindowCount; }

bool NeedsPattern(int type) {
  return type == kPianoRollWindow || type == kEventWindow || type == kDrumWindow ||
         type == kScoreWindow;
}

bool IsTextKind(int kind) {
  return kind == kControlText || kind == kControlText74 || kind == kControlText87;
}

// The range tests rely on the enum values 10 to 16 and 68 to 71 being header buttons without
// exception; a new kind numbered in between would count as one too.
bool IsHeaderButtonKind(int kind) {
  return kind == kControlHeaderButton ||
         (kind >= kControlMenuButton && kind <= kControlBottomButton) ||
         kind == kControlRtzButton || kind == kControlGotoEndButton ||
         (kind >= kControlZoomInButton && kind <= kControlKeyZoomOutButton);
}

bool IsBoxKind(int kind) {
  return kind == kControlBox || kind == kControlBox26 || kind == kControlBox37;
}

const char* HeaderButtonBitmap(int kind, const char* text) {
  switch (kind) {
    case kControlMenuButton:
      return "MENU_BM";
    case kControlHorizButton:
      return "HORIZ_BM";
    case kControlVertButton:
      return "VERT_BM";
    case kControlLeftButton:
      return "LEFT_BM";
    case kControlRightButton:
      return "RIGHT_BM";
    case kControlTopButton:
      return "TOP_BM";
    case kControlBottomButton:
      return "BOTTOM_BM";
    case kControlZoomInButton:
      return "ZOOMIN_BM";
    case kControlZoomOutButton:
      return "ZOOMOUT_BM";
    case kControlKeyZoomInButton:
      return "KEYVZOOMIN_BM";
    case kControlKeyZoomOutButton:
      return "KEYVZOOMOUT_BM";
    // Includes kControlRtzButton and kControlGotoEndButton, which are header buttons but take
    // their bitmap name from the record.
    default:
      return text;
  }
}

// An out-of-range type is clamped instead of refused: -1 answers the track window's record and 99
// the "Count In" one.
WindowDescriptor& Descriptor(int type) {
  return Descriptors()[size_t(std::clamp(type, 0, kWindowTypeCount - 1))];
}

// Resets only the name, the open and caption flags and the place. Font, popup items, control
// tables and natural width stay as they were set.
void ResetDescriptors() {
  for (int type = 0; type < kWindowTypeCount; ++type) {
    WindowDescriptor& d = Descriptors()[size_t(type)];
    d.name = kWindowNames[type];
    d.open = 0;
    // The transport and the editors bar start without a title bar.
    d.caption = type == kTransportWindow || type == kEditorsWindow ? 0 : 1;
    d.x = d.y = d.width = d.height = kPlaceByClient;
  }
}

std::array<CharMetrics, kFontCount>& FontMetricsTable() {
  static std::array<CharMetrics, kFontCount> metrics;
  return metrics;
}

// With a unit of 8, a value of 3 gives 24 pixels, while -5 gives 5 pixels scaled to the display
// size, whatever the unit.
int16_t LayoutUnitToPixels(int16_t value, int unit) {
  return value < 0 ? Clamp16(ScaledPixels(-int(value))) : Clamp16(int(value) * unit);
}

bool IsPixelPlacedKind(int kind) {
  return IsHeaderButtonKind(kind) || kind == kControlColumnHeading;
}

// The bitmap size is scaled along with the box here; LayoutControls leaves it alone for controls
// placed in character units.
void ScalePixelPlaced(ControlRecord& c) {
  // A line's width and height are its end point.
  c.x = int16_t(ScaledPixels(c.x));
  c.y = int16_t(ScaledPixels(c.y));
  c.width = int16_t(ScaledPixels(c.width));
  c.height = int16_t(ScaledPixels(c.height));
  c.bitmapWidth = int16_t(ScaledPixels(c.bitmapWidth));
  c.bitmapHeight = int16_t(ScaledPixels(c.bitmapHeight));
}

void LayoutControls(WindowDescriptor& descriptor, const CharMetrics& metrics) {
  // Starting again from the untouched layout units lets the layout be repeated with other metrics
  // without scaling a control twice.
  descriptor.laidOut = descriptor.controls;
  for (ControlRecord& c : descriptor.laidOut) {
    if (descriptor.layoutInPixels || IsPixelPlacedKind(c.kind)) {
      ScalePixelPlaced(c);
      continue;
    }
    c.x = LayoutUnitToPixels(c.x, metrics.charWidth);
    c.width = LayoutUnitToPixels(c.width, metrics.charWidth);
    c.y = LayoutUnitToPixels(c.y, metrics.charHeight);
    c.height = LayoutUnitToPixels(c.height, metrics.charHeight);
  }
}

namespace {

// Stays 0 until ComputeStartupLayout has run.
int gTransportRowBottom = 0;

// A negative size, which a small client area can produce, is stored as 0, and HasStoredPlace then
// reports no place.
void Place(int type, int x, int y, int width, int height) {
  StoreDescriptorRect(type, {x, y, std::max(width, 0), std::max(height, 0)});
}

}  // namespace

// Overwrites the place of every type except kFastMenuWindow, so places restored from elsewhere
// have to be stored after this call.
void ComputeStartupLayout(const SystemMetrics& s,
                          const std::array<CharMetrics, kFontCount>& fonts) {
  const CharMetrics& f0 = fonts[0];
  auto outerHeight = [&](int type, int clientHeight) {
    return clientHeight + 2 * s.borderHeight + (Descriptor(type).caption ? s.captionHeight : 0);
  };
  // The transport and the editors bar share the top row.
  // No narrower than designed, scaled: the transport's buttons grow with the display size.
  int transportWidth =
      std::max(99 * f0.charWidth, ScaledPixels(99 * DesignedMetricsOf(0).charWidth)) - 1 +
      2 * s.borderWidth;
  // Two rows of icons with a one-pixel line above, between and below: 67 for icons 32 high, the
  // same height EditorsBarClientSize gives.
  int rowClientHeight = 2 * s.iconHeight + 3;
  Place(kTransportWindow, 0, 0, transportWidth, outerHeight(kTransportWindow, rowClientHeight));
  constexpr int kButtons = 8;
  // Four columns with a pixel before each and one after the last: with 32-pixel icons and 1-pixel
  // borders, 4 + 128 + 1 + 2 = 135.
  int editorsWidth = kButtons / 2 + kButtons / 2 * s.iconWidth + 1 + 2 * s.borderWidth;
  Place(kEditorsWindow, transportWidth + 2, 0, editorsWidth,
        outerHeight(kEditorsWindow, rowClientHeight));
  // The two heights differ when only one of the windows has a caption; the windows below must
  // clear the taller.
  int rowBottom = std::max(outerHeight(kTransportWindow, rowClientHeight),
                           outerHeight(kEditorsWindow, rowClientHeight));
  gTransportRowBottom = rowBottom;

  const int clientW = s.clientWidth;
  const int clientH = s.clientHeight;
  const CharMetrics& trackFont =
      fonts[size_t(std::clamp<int>(Descriptor(kTrackWindow).font, 0, kFontCount - 1))];
  int trackHeight =
      2 * s.frameHeight + s.captionHeight + s.scrollBarHeight + 17 * trackFont.charHeight + 16;
  // The track window gets its 17 character heights plus the frame parts, but no more than the
  // client leaves under the top row.
  Place(kTrackWindow, 0, rowBottom, clientW, std::min(trackHeight, clientH - rowBottom));

  // The lower windows take the bottom 378 pixels without covering the top row. With the row ending
  // at 69, a client 700 high puts them at 322; one 400 high puts them at 69, leaving a height of
  // 331.
  int lowerY = std::max(clientH - 378, rowBottom);
  int lowerHeight = clientH - lowerY;
  for (int type : {kPianoRollWindow, kDrumWindow, kConductorWindow, kScoreWindow})
    Place(type, 0, lowerY, clientW, lowerHeight);
  Place(kEventWindow, 0, rowBottom, clientW, clientH - rowBottom);

  const WindowDescriptor& mixer = Descriptor(kMixerWindow);
  // A natural width is used even if it exceeds the client: 600 gives 639. Without one the mixer
  // spans the client.
  int mixerWidth = mixer.naturalWidth > 0 ? mixer.naturalWidth + 39 : clientW;
  int mixerY = std::min(lowerY, std::max(0, clientH - lowerHeight));
  Place(kMixerWindow, 0, mixerY, mixerWidth, lowerHeight);

  // Starts at the middle of the screen, not of the client; the limit keeps the remaining width
  // from going negative.
  int notepadX = std::min(s.screenWidth / 2, clientW);
  Place(kNotepadWindow, notepadX, lowerY, clientW - notepadX, lowerHeight);

  int smallHeight = f0.charHeight + s.captionHeight + 2 * s.borderHeight;
  Place(kCountInWindow, transportWidth, 0, 5 * f0.charWidth + 2 * s.borderWidth, smallHeight);
  int workingWidth = 50 * f0.charWidth + 2 * s.borderWidth;
  Place(kWorkingWindow, (clientW - workingWidth) / 2, (clientH - smallHeight) / 2, workingWidth,
        smallHeight);
}

// The values come back raw, kPlaceByClient included, so check HasStoredPlace before using them as
// coordinates.
Rect16 DescriptorRect(int type) {
  const WindowDescriptor& d = Descriptor(type);
  return {d.x, d.y, d.width, d.height};
}

void StoreDescriptorRect(int type, const Rect16& rect) {
  WindowDescriptor& d = Descriptor(type);
  d.x = Clamp16(rect.x);
  d.y = Clamp16(rect.y);
  d.width = Clamp16(rect.width);
  d.height = Clamp16(rect.height);
}

// A partly set place counts as stored as long as both width and height are positive.
bool HasStoredPlace(int type) {
  const WindowDescriptor& d = Descriptor(type);
  return !(d.x == kPlaceByClient && d.y == kPlaceByClient && d.width == kPlaceByClient &&
           d.height == kPlaceByClient) &&
         d.width > 0 && d.height > 0;
}

int TransportRowBottom() { return gTransportRowBottom; }

std::string WindowTitle(std::string_view windowName, std::string_view fileName) {
  std::string title(windowName);
  title += " - ";
  title += fileName.empty() ? std::string_view("(Untitled)") : fileName;
  return title;
}

}  // namespace tessera
