// The static description of every window type: its name, header popup,
// open and caption flags, last place and font, and its control table; the
// layout of control tables in character units, the start-up places of the
// windows and their titles. Plain data: the window layout file saves and
// restores these records between runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

enum WindowType : int16_t {
  kTrackWindow = 0,
  kPianoRollWindow = 1,
  kEventWindow = 2,
  kMixerWindow = 3,
  kDrumWindow = 4,
  kNotepadWindow = 5,
  kConductorWindow = 6,
  kScoreWindow = 7,
  kTransportWindow = 8,
  kFastMenuWindow = 9,
  kEditorsWindow = 10,
  kWorkingWindow = 11,
  kCountInWindow = 12,
};
inline constexpr int kWindowTypeCount = 13;
inline constexpr int kEditorWindowCount = 8;  // types 0..7 are the MDI editor windows
inline constexpr int16_t kPlaceByClient = int16_t(0x8000);
inline constexpr int kFontCount = 5;

bool IsEditorWindowType(int type);
bool NeedsPattern(int type);  // piano roll, event list, drum editor, score

// One item of a header popup; a text beginning with "!" ends the list.
struct PopupItem {
  const char* text;
  int16_t command;
};

// Kinds drawn by the common paint routine; the views add kinds of their own.
enum ControlKind : int16_t {
  kControlEnd = 0,
  kControlText = 2,
  kControlHeaderButton = 3,
  kControlLine = 4,
  kControlBox = 5,
  kControlPushButton = 8,
  kControlMenuButton = 10,
  kControlHorizButton = 11,
  kControlVertButton = 12,
  kControlLeftButton = 13,
  kControlRightButton = 14,
  kControlTopButton = 15,
  kControlBottomButton = 16,
  kControlBox26 = 26,
  kControlPictureButton = 34,
  kControlBox37 = 37,
  kControlTransportToggleFirst = 40,
  kControlTransportToggleLast = 46,
  kControlRtzButton = 47,
  kControlGotoEndButton = 48,
  kControlZoomInButton = 68,
  kControlZoomOutButton = 69,
  kControlKeyZoomInButton = 70,
  kControlKeyZoomOutButton = 71,
  kControlColumnHeading = 72,
  kControlText74 = 74,
  kControlToggleFirst = 75,
  kControlToggleLast = 77,
  kControlText87 = 87,
};

bool IsTextKind(int kind);
bool IsHeaderButtonKind(int kind);
bool IsBoxKind(int kind);
// The bitmap a header button draws: fixed by its kind, or the record's text.
const char* HeaderButtonBitmap(int kind, const char* text);

// Stock brushes a framed box can name in its colour word.
enum StockBrush : int16_t {
  kWhiteBrush = 0,
  kLightGreyBrush = 1,
  kGreyBrush = 2,
  kDarkGreyBrush = 3,
  kBlackBrush = 4,
  kHollowBrush = 5
};

struct ControlRecord {
  int16_t kind = kControlEnd;
  int16_t* state = nullptr;    // the state word of a toggle, or none
  const char* text = nullptr;  // caption, or the name of the drawn bitmap
  int16_t x = 0, y = 0, width = 0, height = 0;
  int16_t bitmapWidth = 20, bitmapHeight = 18;
  uint32_t rasterOp = 0xCC0020;  // plain copy
  int16_t index = 0;             // font of a text, picture of a toggle
  int16_t style = 0;             // alignment flags of a text
  int16_t colour = 0;            // stock brush of a framed box
  int16_t command = 0;           // sent by a push button; the state of transport pictures
};

// Text alignment flags of a control's style word.
inline constexpr int16_t kAlignCentre = 0x1;
inline constexpr int16_t kAlignRight = 0x2;
inline constexpr int16_t kAlignVCentre = 0x4;
inline constexpr int16_t kAlignBottom = 0x8;
inline constexpr int16_t kWordBreak = 0x10;

struct WindowDescriptor {
  const char* name = "";
  const PopupItem* popupItems = nullptr;
  int16_t open = 0;
  int16_t caption = 1;
  int16_t x = kPlaceByClient, y = kPlaceByClient, width = kPlaceByClient, height = kPlaceByClient;
  int16_t font = 0;
  std::vector<ControlRecord> controls;  // in layout units, drawing order
  std::vector<ControlRecord> laidOut;   // the same after layout, in pixels
  // The outer width a view needs (the mixer's strip); 0 lets the layout choose.
  int16_t naturalWidth = 0;
  bool layoutInPixels = false;  // the view places its controls itself
};

WindowDescriptor& Descriptor(int type);
// Back to the descriptors of a fresh start: closed, placed by the client, caption on.
void ResetDescriptors();

struct CharMetrics {
  int charWidth = 0;   // average character width
  int charHeight = 0;  // character height
};
std::array<CharMetrics, kFontCount>& FontMetricsTable();

// Positive values are character widths (x, width) and heights (y, height);
// a negative value is its magnitude in pixels.
int16_t LayoutUnitToPixels(int16_t value, int unit);
// Column headings and header buttons carry pixels already.
bool IsPixelPlacedKind(int kind);
// A control placed in pixels, scaled to the display size.
void ScalePixelPlaced(ControlRecord& control);
// Lays the descriptor's controls out into `laidOut` with its font's metrics;
// pixel-placed controls (all of them in a layoutInPixels descriptor) are
// scaled to the display size.
void LayoutControls(WindowDescriptor& descriptor, const CharMetrics& metrics);

struct SystemMetrics {
  int screenWidth = 0, screenHeight = 0;
  int clientWidth = 0, clientHeight = 0;  // the MDI client at start-up
  int captionHeight = 0;
  int borderWidth = 1, borderHeight = 1;  // a plain bordered window
  int frameWidth = 4, frameHeight = 4;    // the thick frame of an editor window
  int scrollBarWidth = 16, scrollBarHeight = 16;
  int iconWidth = 32, iconHeight = 32;
};

struct Rect16 {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect16&) const = default;
};

// Sizes and default places of every window at start-up, written into the
// descriptors: the transport and editors bar row, the editors below it, the
// "Count In" and "Working..." windows.
void ComputeStartupLayout(const SystemMetrics& system,
                          const std::array<CharMetrics, kFontCount>& fonts);
Rect16 DescriptorRect(int type);
void StoreDescriptorRect(int type, const Rect16& rect);
bool HasStoredPlace(int type);
int TransportRowBottom();  // the outer bottom of the transport and editors bar row

// "Track - SONG.SNG"; an empty file or pattern name shows "(Untitled)".
std::string WindowTitle(std::string_view windowName, std::string_view fileName);

}  // namespace tessera
