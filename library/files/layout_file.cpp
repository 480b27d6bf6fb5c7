/*
 * Converts a WindowLayout to the fixed-size image of a layout file and back. Building and parsing
 * walk the windows in the same order with matching switches, so a field added, moved or resized in
 * one must change in the other. Loading parses the bytes into a local layout, limits it to usable
 * values and only then copies it to the caller's, which a failure therefore leaves alone. Saving
 * writes the values as they stand, without limiting them.
 */
#include "files/layout_file.h"

#include <algorithm>
#include <iterator>

#include "files/file_io.h"
#include "files/record_layout.h"
#include "model/message_ids.h"
#include "model/messages.h"

namespace tessera {
namespace {

constexpr std::string_view kTag = "wind";
// 96 + 11 * 64 = 800, which is kLayoutFileSize; another header size, block size or number of
// windows changes the file's size too.
constexpr size_t kHeaderSize = 96;
constexpr size_t kBlockSize = 64;
// The piano roll's and drum editor's horizontal zoom values.
constexpr uint8_t kEditorZooms[] = {1, 9, 17, 21, 25, 27, 29, 30, 31, 32};

// The enum's numeric value is the block's place in the file, so reordering LayoutWindow would load
// stored blocks into the wrong windows. Track is at 96, PianoRoll at 160, EditorsBar at 736.
size_t BlockOffset(LayoutWindow w) { return kHeaderSize + size_t(w) * kBlockSize; }

void PutFlags(std::vector<uint8_t>& out, std::span<const uint8_t> flags) { PutBytes(out, flags); }

// Writes 16 bytes in the order ReadPlacement takes them, which leaves 48 of a block's 64 for view
// options. Negative coordinates keep their bit pattern through the cast: -8 is stored as 0xFFF8
// and read back as -8.
void PutPlacement(std::vector<uint8_t>& out, const WindowPlacement& p) {
  PutU16BE(out, uint16_t(p.left));
  PutU16BE(out, uint16_t(p.top));
  PutU16BE(out, uint16_t(p.width));
  PutU16BE(out, uint16_t(p.height));
  // A closed window keeps only its rectangle.
  PutU8(out, p.open ? p.minimised : 0);
  PutU8(out, p.open ? p.maximised : 0);
  PutU8(out, p.open ? p.titleBar : 1);
  PutU8(out, p.open);
  PutU16BE(out, uint16_t(p.open ? p.hScroll : 0));
  PutU16BE(out, uint16_t(p.open ? p.vScroll : 0));
}

void ReadI16BE(ByteReader& in, int16_t& value) {
  uint16_t raw = 0;
  in.ReadU16BE(raw);
  value = int16_t(raw);
}

void ReadPlacement(ByteReader& in, WindowPlacement& p) {
  ReadI16BE(in, p.left);
  ReadI16BE(in, p.top);
  ReadI16BE(in, p.width);
  ReadI16BE(in, p.height);
  in.ReadU8(p.minimised);
  in.ReadU8(p.maximised);
  in.ReadU8(p.titleBar);
  in.ReadU8(p.open);
  ReadI16BE(in, p.hScroll);
  ReadI16BE(in, p.vScroll);
}

// A flag byte is 0 or 1; anything else is not a stored choice.
void Flag(uint8_t& value, uint8_t fallback) {
  if (value > 1) value = fallback;
}
template <size_t N>
void Flags(std::array<uint8_t, N>& values, const std::array<uint8_t, N>& fallbacks) {
  for (size_t i = 0; i < N; ++i) Flag(values[i], fallbacks[i]);
}

uint8_t ZoomStep(uint8_t stored, uint8_t fallback) {
  return stored >= 1 && stored <= kZoomFactorMax ? stored : fallback;
}

// The commands of the main menu's 47 items.
constexpr uint16_t kMainMenuCommands[] = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24, 25, 26,
    27, 30, 31, 32, 33, 40, 42, 43, 44, 45, 46, 50, 51, 52, 53, 54, 60, 61, 62, 63, 64, 65, 66};
// The numbers have gaps (18, 19 and 28 are missing, for example), so comparing with the highest
// command would not be enough.
static_assert(std::size(kMainMenuCommands) == 47);

// The largest offered zoom value not above the stored one; outside the
// offered range the default.
uint8_t EditorZoom(uint8_t stored, uint8_t fallback) {
  // The range test comes first because the loop below would turn 0 into 1 and 40 into 32 instead
  // of giving the fallback.
  if (stored < kEditorZooms[0] || stored > kZoomFactorMax) return fallback;
  uint8_t zoom = kEditorZooms[0];
  // Relies on the table's ascending order: the last entry not above the stored value wins, so 20
  // gives 17 and 28 gives 27.
  for (uint8_t z : kEditorZooms)
    if (z <= stored) zoom = z;
  return zoom;
}

}  // namespace

std::vector<uint8_t> BuildLayoutImage(const WindowLayout& layout) {
  std::vector<uint8_t> image;
  image.reserve(kLayoutFileSize);
  PutBytes(image, std::span<const char>(kTag.data(), kTag.size()));
  PutU8(image, 0x02);
  PutU8(image, 0x00);
  // Fills the header up to byte 96, where the first block starts.
  PutZeros(image, kHeaderSize - image.size());
  for (int i = 0; i < kLayoutWindowCount; ++i) {
    LayoutWindow w = LayoutWindow(i);
    PutPlacement(image, layout.Placement(w));
    switch (w) {
      case LayoutWindow::Track:
        PutFlags(image, layout.track.columnShown);
        PutU16BE(image, uint16_t(layout.track.listWidth));
        PutU8(image, layout.track.zoom);
        PutBytes(image, std::span<const uint8_t>(layout.track.options));
        break;
      case LayoutWindow::PianoRoll:
        PutBytes(image, std::span<const uint8_t>(layout.pianoRoll));
        break;
      case LayoutWindow::EventList:
        PutBytes(image, std::span<const uint8_t>(layout.eventList.view));
        PutFlags(image, layout.eventList.typeShown);
        break;
      case LayoutWindow::Score:
        PutBytes(image, std::span<const uint8_t>(layout.score));
        break;
      case LayoutWindow::Drum:
        PutFlags(image, layout.drum.columnShown);
        PutU16BE(image, uint16_t(layout.drum.nameWidth));
        PutU8(image, layout.drum.zoom);
        PutBytes(image, std::span<const uint8_t>(layout.drum.options));
        break;
      case LayoutWindow::Conductor:
        PutU8(image, layout.conductorZoom);
        PutU8(image, layout.conductorOption);
        break;
      case LayoutWindow::Transport:
        PutFlags(image, layout.transport);
        break;
      case LayoutWindow::FastMenu:
        for (uint16_t command : layout.fastMenu) PutU16BE(image, command);
        break;
      case LayoutWindow::Notepad:
      case LayoutWindow::Mixer:
      case LayoutWindow::EditorsBar:
        break;
    }
    // Pads the block to its end, so that the next placement starts at its own offset. The sum is
    // unsigned: more than 48 bytes of options would wrap it to a huge count. The largest now is
    // Score with 32.
    PutZeros(image, BlockOffset(w) + kBlockSize - image.size());
  }
  return image;
}

bool ParseLayoutImage(std::span<const uint8_t> image, WindowLayout& layout, std::string_view name) {
  // The size is tested before the tag comparison, which reads four bytes. A longer image passes,
  // and what follows its first 800 bytes is ignored.
  if (image.size() < kLayoutFileSize || !std::equal(kTag.begin(), kTag.end(), image.begin())) {
    ShowMessage(msg::kNotALayoutFile, {}, MessageIcon::Warning, {std::string(name)});
    return false;
  }
  WindowLayout l;
  ByteReader in(image.first(kLayoutFileSize));
  for (int i = 0; i < kLayoutWindowCount; ++i) {
    LayoutWindow w = LayoutWindow(i);
    // The reads stop at the end of a window's options, so each block is sought by its offset to
    // get past the padding.
    in.Seek(BlockOffset(w));
    ReadPlacement(in, l.Placement(w));
    switch (w) {
      case LayoutWindow::Track:
        in.ReadBytes(std::span<uint8_t>(l.track.columnShown));
        ReadI16BE(in, l.track.listWidth);
        in.ReadU8(l.track.zoom);
        in.ReadBytes(std::span<uint8_t>(l.track.options));
        break;
      case LayoutWindow::PianoRoll:
        in.ReadBytes(std::span<uint8_t>(l.pianoRoll));
        break;
      case LayoutWindow::EventList:
        in.ReadBytes(std::span<uint8_t>(l.eventList.view));
        in.ReadBytes(std::span<uint8_t>(l.eventList.typeShown));
        break;
      case LayoutWindow::Score:
        in.ReadBytes(std::span<uint8_t>(l.score));
        break;
      case LayoutWindow::Drum:
        in.ReadBytes(std::span<uint8_t>(l.drum.columnShown));
        ReadI16BE(in, l.drum.nameWidth);
        in.ReadU8(l.drum.zoom);
        in.ReadBytes(std::span<uint8_t>(l.drum.options));
        break;
      case LayoutWindow::Conductor:
        in.ReadU8(l.conductorZoom);
        in.ReadU8(l.conductorOption);
        break;
      case LayoutWindow::Transport:
        in.ReadBytes(std::span<uint8_t>(l.transport));
        break;
      case LayoutWindow::FastMenu:
        for (uint16_t& command : l.fastMenu) in.ReadU16BE(command);
        break;
      case LayoutWindow::Notepad:
      case LayoutWindow::Mixer:
      case LayoutWindow::EditorsBar:
        break;
    }
  }
  if (in.Failed()) {
    ShowMessage(msg::kNotALayoutFile, {}, MessageIcon::Warning, {std::string(name)});
    return false;
  }
  LimitLayout(l);
  layout = l;
  return true;
}

bool IsMainMenuCommand(uint16_t command) {
  return std::find(std::begin(kMainMenuCommands), std::end(kMainMenuCommands), command) !=
         std::end(kMainMenuCommands);
}

void LimitLayout(WindowLayout& l) {
  // Default-constructed objects supply the fallbacks, so changing a default in the header also
  // changes what a bad stored value turns into.
  const WindowLayout defaults;
  const WindowPlacement place;
  for (WindowPlacement& p : l.placements) {
    Flag(p.minimised, place.minimised);
    Flag(p.maximised, place.maximised);
    Flag(p.titleBar, place.titleBar);
    Flag(p.open, place.open);
    // Minimised wins when both are set. The flags are normalised first, so a stored 7 in minimised
    // becomes 0 and leaves maximised alone.
    if (p.minimised) p.maximised = 0;
    p.width = std::max<int16_t>(p.width, 0);
    p.height = std::max<int16_t>(p.height, 0);
    p.hScroll = std::max<int16_t>(p.hScroll, 0);
    p.vScroll = std::max<int16_t>(p.vScroll, 0);
  }
  Flags(l.track.columnShown, defaults.track.columnShown);
  if (l.track.listWidth < 0) l.track.listWidth = defaults.track.listWidth;
  l.track.zoom = ZoomStep(l.track.zoom, defaults.track.zoom);
  uint8_t& snap = l.track.options[kTrackOptionSnap];
  if (snap >= kTrackSnapChoices) snap = defaults.track.options[kTrackOptionSnap];
  Flag(l.track.options[kTrackOptionMultitrack], defaults.track.options[kTrackOptionMultitrack]);
  l.pianoRoll[0] = EditorZoom(l.pianoRoll[0], defaults.pianoRoll[0]);
  Flags(l.eventList.typeShown, defaults.eventList.typeShown);
  Flags(l.drum.columnShown, defaults.drum.columnShown);
  if (l.drum.nameWidth < 0) l.drum.nameWidth = defaults.drum.nameWidth;
  l.drum.zoom = EditorZoom(l.drum.zoom, defaults.drum.zoom);
  l.conductorZoom = ZoomStep(l.conductorZoom, defaults.conductorZoom);
  Flags(l.transport, defaults.transport);
  // Kept commands move up over the dropped ones; 0xFFFF ends the list.
  std::array<uint16_t, kFastMenuSlotCount> kept;
  kept.fill(kFastMenuNoCommand);
  size_t count = 0;
  for (uint16_t command : l.fastMenu) {
    // 20, 18, 21, 0xFFFF, 5 becomes 20, 21 and then 0xFFFF in the remaining slots: 18 is no
    // command and 5 lies after the end mark. Duplicates stay. count cannot pass the end, as both
    // arrays have the same number of slots.
    if (command == kFastMenuNoCommand) break;
    if (IsMainMenuCommand(command)) kept[count++] = command;
  }
  l.fastMenu = kept;
}

bool LoadLayoutFile(const std::string& path, WindowLayout& layout) {
  std::string name = FileNameOf(path);
  std::vector<uint8_t> image;
  if (!ReadFileForCommand(path, image)) return false;
  return ParseLayoutImage(image, layout, name);
}

bool SaveLayoutFile(const std::string& path, const WindowLayout& layout) {
  // The whole image is built in memory before the file routine is called, so building it cannot
  // leave a half-written file.
  if (FileResult saved = SaveFileAtomically(path, BuildLayoutImage(layout));
      saved != FileResult::Ok) {
    ReportSaveFailure(saved, path);
    return false;
  }
  return true;
}

}  // namespace tessera
