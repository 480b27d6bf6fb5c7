/*
 * Turns encoded pattern events into notes or controller values, scales those to pixel rectangles
 * and caches both results. A request for rectangles first picks the source pattern, then compares
 * its events with those last built from, and builds again only on a difference. A new build takes
 * a fresh generation number, and a block's stored rectangles hold only while that number, the
 * source, the size and the block's own length match. Starting a paint before drawing lets blocks
 * with the same source share one comparison.
 */
#include "editing/pattern_miniature.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/events.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"

namespace tessera::editing {
namespace {

bool IsValueStatus(uint8_t status) {
  const uint8_t kind = status & 0xF0;
  return kind == 0xA0 || kind == 0xB0 || kind == 0xD0 || kind == 0xE0;
}

// The event's value as a fraction of its range: the second data byte of
// key pressure and controllers, the first of channel pressure, the 14 bits
// of a pitch bend.
float ValueOf(const uint8_t* e) {
  switch (e[3] & 0xF0) {
    case 0xD0:
      return float(e[4] & 0x7F) / 127.0f;
    case 0xE0:
      return float(((e[5] & 0x7F) << 7) | (e[4] & 0x7F)) / 16383.0f;
    default:
      return float(e[5] & 0x7F) / 127.0f;
  }
}

// The product is taken in 64 bits, and length must not be zero. Tick 96 of 384 in 40 pixels gives
// 10; a tick equal to length gives width, one past the last column.
int PixelAt(int64_t tick, int width, int32_t length) {
  return int(std::clamp<int64_t>(tick * width / length, 0, width));
}

void AddNoteRects(const PatternMiniature& m, int width, int height, int32_t length,
                  std::vector<MiniatureRect>& out) {
  const int thinnest = height >= kMiniatureThickFrom ? 2 : 1;
  for (const MiniatureNote& n : m.notes) {
    if (n.start >= length) continue;
    int x0 = PixelAt(n.start, width, length);
    int x1 = std::max(PixelAt(std::min(n.end, length), width, length), x0 + 1);
    x1 = std::min(x1, width);
    if (x0 >= width) x0 = width - 1;
    int y0 = std::clamp(int(std::floor(m.KeyTop(n.key) * float(height))), 0, height - 1);
    int y1 = std::max(int(std::floor(m.KeyBottom(n.key) * float(height))), y0 + thinnest);
    // The minimum thickness can push a low note past the bottom, so it moves up instead of
    // thinning: at height 14, a two-pixel note from row 13 would end at 15 and becomes 12 to 14.
    if (y1 > height) {
      y0 = std::max(height - thinnest, 0);
      y1 = height;
    }
    out.push_back({x0, y0, x1 - x0, y1 - y0});
  }
  // One rectangle for notes of a row that touch or overlap.
  std::sort(out.begin(), out.end(), [](const MiniatureRect& a, const MiniatureRect& b) {
    // Row and height come before x, so rectangles that may merge are neighbours and the pass below
    // need only look at the last one kept.
    if (a.y != b.y) return a.y < b.y;
    if (a.height != b.height) return a.height < b.height;
    return a.x < b.x;
  });
  size_t kept = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (kept > 0) {
      MiniatureRect& last = out[kept - 1];
      if (last.y == out[i].y && last.height == out[i].height && out[i].x <= last.x + last.width) {
        // The larger right edge wins, since a short note may lie inside a longer one. Width 5 at x
        // 10 and width 4 at x 15 become width 9 at x 10.
        last.width = std::max(last.x + last.width, out[i].x + out[i].width) - last.x;
        continue;
      }
    }
    out[kept++] = out[i];
  }
  out.resize(kept);
}

void AddLaneRects(const PatternMiniature& m, int width, int height, int32_t length,
                  std::vector<MiniatureRect>& out) {
  const int lane = std::min(height, std::max(3, height / 3));
  std::vector<int> bar(size_t(width), 0);
  for (const MiniatureValue& v : m.values) {
    if (v.time >= length) continue;
    int x = std::min(PixelAt(v.time, width, length), width - 1);
    // Zero in bar means no event in that column, so a value of 0 still gets one pixel.
    int h = std::max(1, int(std::lround(v.value * float(lane))));
    bar[size_t(x)] = std::max(bar[size_t(x)], h);
  }
  for (int x = 0; x < width;) {
    int h = bar[size_t(x)];
    int run = 1;
    while (x + run < width && bar[size_t(x + run)] == h) ++run;
    if (h > 0) out.push_back({x, height - h, run, h});
    x += run;
  }
}

}  // namespace

float PatternMiniature::KeyTop(int key) const {
  return float(highestKey - key) / float(highestKey - lowestKey + 1);
}

float PatternMiniature::KeyBottom(int key) const {
  return float(highestKey - key + 1) / float(highestKey - lowestKey + 1);
}

PatternMiniature BuildPatternMiniature(const uint8_t* events, uint32_t size, int32_t length) {
  PatternMiniature m;
  m.length = std::max<int32_t>(length, 0);
  if (!events || m.length == 0) return m;
  int lowest = 128, highest = -1;
  std::vector<MiniatureValue> values;
  for (uint32_t offset = 0; offset < size;) {
    const uint8_t* e = events + offset;
    uint32_t n = EventSize(e, size - offset);
    // A size of zero would never advance the offset, so it ends the walk like the end marker.
    if (n == 0 || EventStatus(e) == kEndMarker) break;
    offset += n;
    const int32_t time = int32_t(EventTime(e));
    if (time >= m.length) continue;
    const uint8_t status = EventStatus(e);
    if (IsNote(status)) {
      const uint8_t key = e[4] & 0x7F;
      int32_t end = std::min<int64_t>(int64_t(time) + NoteLength(e), m.length);
      m.notes.push_back({time, std::max(end, time + 1), key});
      lowest = std::min<int>(lowest, key);
      highest = std::max<int>(highest, key);
    } else if (IsValueStatus(status)) {
      values.push_back({time, ValueOf(e)});
    }
  }
  if (m.notes.empty()) {
    m.values = std::move(values);
    return m;
  }
  const int span = highest - lowest + 1;
  if (span < kMiniatureMinimumSpan) {
    // Key 60 alone widens by 11 to 55..66 and, with the margin, to 54..67. The bounds may leave
    // 0..127, as they serve only as a scale.
    const int widen = kMiniatureMinimumSpan - span;
    lowest -= widen / 2;
    highest += widen - widen / 2;
  }
  m.lowestKey = lowest - kMiniatureKeyMargin;
  m.highestKey = highest + kMiniatureKeyMargin;
  return m;
}

std::vector<MiniatureRect> MiniatureRects(const PatternMiniature& miniature, int width, int height,
                                          int32_t length) {
  std::vector<MiniatureRect> out;
  if (width < kMiniatureMinimumWidth || height <= 0 || length <= 0) return out;
  if (!miniature.notes.empty())
    AddNoteRects(miniature, width, height, length, out);
  else
    AddLaneRects(miniature, width, height, length, out);
  return out;
}

uint64_t HashEventBytes(const uint8_t* bytes, uint32_t size) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ size;
  auto mix = [&h](uint64_t word) {
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  };
  uint32_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    mix(word);
  }
  // The one to seven bytes left are padded with zeros, and their count is mixed into the top byte.
  if (i < size) {
    uint64_t word = 0;
    std::memcpy(&word, bytes + i, size - i);
    mix(word ^ (uint64_t(size - i) << 56));
  }
  return h;
}

int16_t PatternMiniatureCache::SourceOf(const Song& song, int16_t pattern) const {
  // Tested first, so an open child draws its own events and not its parent's.
  if (pattern == song.selection.openPattern) return pattern;
  return RootParent(song, pattern);
}

PatternMiniatureCache::Source& PatternMiniatureCache::Checked(const Song& song, int16_t source) {
  Source& s = sources_[size_t(source)];
  // Paint 0 means no paint has begun, so the events are hashed again on every request.
  if (paint_ != 0 && s.checkedInPaint == paint_) return s;
  s.checkedInPaint = paint_;
  const uint8_t* events = PatternEvents(song, source);
  const uint32_t size = events ? PatternEventsSize(song, source) : 0;
  const PatternRecord& p = song.patterns[size_t(source)];
  const int32_t length = int32_t(std::max<int64_t>(int64_t(p.end) - p.start, 0));
  const uint64_t hash = events ? HashEventBytes(events, size) : 0;
  // The hash catches edits that keep address and size. Generation 0 marks a source not built yet.
  if (s.generation != 0 && events == s.events && size == s.size && length == s.length &&
      hash == s.hash)
    return s;
  s.events = events;
  s.size = size;
  s.length = length;
  s.hash = hash;
  s.miniature = BuildPatternMiniature(events, size, length);
  s.generation = nextGeneration_++;
  ++builds_;
  return s;
}

const PatternMiniature& PatternMiniatureCache::Miniature(const Song& song, int16_t pattern) {
  if (pattern < 0 || pattern >= kPatternCount) return none_;
  return Checked(song, SourceOf(song, pattern)).miniature;
}

const std::vector<MiniatureRect>& PatternMiniatureCache::Rects(const Song& song, int16_t pattern,
                                                               int width, int height) {
  if (pattern < 0 || pattern >= kPatternCount) return noRects_;
  const int16_t source = SourceOf(song, pattern);
  const Source& s = Checked(song, source);
  const PatternRecord& p = song.patterns[size_t(pattern)];
  // The length comes from the drawn pattern, not the source, so a child fits its parent's notes to
  // its own duration.
  const int32_t length = int32_t(std::max<int64_t>(int64_t(p.end) - p.start, 0));
  Block& b = blocks_[size_t(pattern)];
  if (b.generation != s.generation || b.source != source || b.width != width ||
      b.height != height || b.length != length) {
    b.generation = s.generation;
    b.source = source;
    b.width = width;
    b.height = height;
    b.length = length;
    b.rects = MiniatureRects(s.miniature, width, height, length);
  }
  return b.rects;
}

// The generation counter runs on, so numbers are not reused after clearing. The stamps return to 0
// along with the paint count, so a later paint cannot match an old one.
void PatternMiniatureCache::Clear() {
  sources_ = {};
  blocks_ = {};
  paint_ = 0;
}

}  // namespace tessera::editing
