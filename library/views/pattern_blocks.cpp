#include "views/pattern_blocks.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <array>
#include <cstring>

#include "editing/pattern_miniature.h"
#include "model/song.h"

namespace tessera {
namespace {

// Clamping before the cast keeps far-off positions on their side: 40000 becomes 32767 instead of
// wrapping negative.
int16_t Clamp16(int64_t value) { return int16_t(std::clamp<int64_t>(value, -32768, 32767)); }

// Notes in a slate blue that reads as ink on the white blocks and keeps the
// black name legible over it; on the light grey of a muted block a darker grey.
const QColor kMiniatureInk(70, 100, 160);
const QColor kMutedMiniatureInk(112, 112, 112);

// How far the block's name reaches, so that the notes begin after it and the
// name stays legible however dense they are. Measured once per name and font.
class NameWidths {
 public:
  int Of(const QFont& font, int16_t pattern, const Name& name) {
    if (font != font_) {
      font_ = font;
      entries_ = {};
    }
    Entry& e = entries_[size_t(pattern)];
    if (e.width < 0 || e.name != name) {
      e.name = name;
      e.width = name[0] == 0 ? 0
                             : QFontMetrics(font).horizontalAdvance(QString::fromUtf8(
                                   name.data(), qsizetype(strnlen(name.data(), kNameSize))));
    }
    return e.width;
  }

 private:
  struct Entry {
    Name name{};
    int width = -1;
  };
  QFont font_;
  std::array<Entry, kPatternCount> entries_{};
};

NameWidths& BlockNameWidths() {
  static NameWidths widths;
  return widths;
}

}  // namespace

void StoreTrackRows(Song& song, int16_t firstTrack, const TrackArea& area) {
  // A negative firstTrack shifts rows down: with -2, track 0 lands in row 2.
  for (int track = std::max<int>(firstTrack, 0); track < kTrackCount; ++track) {
    TrackRecord& t = song.tracks[size_t(track)];
    if (!t.inUse) continue;
    int row = track - firstTrack;
    t.rowLeft = 0;
    t.rowTop = Clamp16(area.rowsTop + int64_t(row) * area.rowHeight);
    t.rowPatternLeft = Clamp16(area.areaLeft);
    t.rowHeight = Clamp16(area.rowHeight);
  }
}

BlockResult PlaceTrackBlocks(Song& song, int16_t track, int row, const TrackArea& area,
                             bool allowTooWide) {
  TrackRecord& t = song.tracks[size_t(track)];
  // With areaTop 100 and rowHeight 16, row 1 spans 118 to 133.
  const int64_t top = area.areaTop + int64_t(row) * area.rowHeight + 2;
  const int64_t bottom = area.areaTop + int64_t(row + 1) * area.rowHeight + 1;
  for (int slot = 0; slot < kTrackEntries; ++slot) {
    int16_t index = t.patterns[size_t(slot)];
    if (index < 0 || index >= kPatternCount) break;
    PatternRecord& p = song.patterns[size_t(index)];
    int64_t left = area.areaLeft + TicksToPixels(int64_t(p.start) - area.viewStart, area.scale);
    int64_t width = TicksToPixels(int64_t(p.end) - p.start, area.scale) + 1;
    if (width > kWidestBlock) {
      // Blocks placed before this one keep their new boxes.
      if (!allowTooWide) return BlockResult::TooWide;
      width = kWidestBlock;
    }
    p.track = track;
    p.box = {Clamp16(left), Clamp16(top), Clamp16(left + width), Clamp16(bottom)};
  }
  return BlockResult::Placed;
}

editing::PatternMiniatureCache& BlockMiniatures() {
  static editing::PatternMiniatureCache cache;
  return cache;
}

void BeginBlockMiniatures() { BlockMiniatures().BeginPaint(); }

void DrawBlockMiniature(QPainter& painter, const Song& song, int16_t pattern, const QRect& box,
                        const QRect& visible) {
  // One pixel of white between the frame (or a child's dotted frame) and the notes.
  const QRect inside = box.adjusted(2, 2, -2, -2);
  if (inside.width() < editing::kMiniatureMinimumWidth || inside.height() <= 0) return;
  const auto& rects = BlockMiniatures().Rects(song, pattern, inside.width(), inside.height());
  if (rects.empty()) return;
  const PatternRecord& record = song.patterns[size_t(pattern)];
  // The name is written from the inside's left edge: the notes start a
  // space after it. A block far wider than the window draws only what it shows.
  const int nameWidth = BlockNameWidths().Of(painter.font(), pattern, record.name);
  const int fromX = std::max(visible.left() - inside.left(), nameWidth > 0 ? nameWidth + 2 : 0);
  const int toX = visible.right() - inside.left();
  const QColor& ink = record.mute ? kMutedMiniatureInk : kMiniatureInk;
  for (const editing::MiniatureRect& r : rects) {
    if (r.x > toX || r.x + r.width <= fromX) continue;
    const int x = std::max(r.x, fromX);
    painter.fillRect(QRect(inside.left() + x, inside.top() + r.y, r.x + r.width - x, r.height),
                     ink);
  }
}

}  // namespace tessera
