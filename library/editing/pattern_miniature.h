// A pattern's events in the small, as the track window draws them inside a
// block: its notes as segments of time against pitch over the pattern's own
// key range, or, when it holds no notes, its controller values as a thin
// lane. Built once per change of the events and turned into pixel
// rectangles for a block's size; the cache below decides when to rebuild.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/song.h"

namespace tessera::editing {

// Keys of room above the highest and below the lowest note, so that the
// outer notes do not touch the frame; a range narrower than the minimum
// span is widened around its middle, so a single repeated key is a line
// rather than a bar filling the block.
inline constexpr int kMiniatureKeyMargin = 1;
inline constexpr int kMiniatureMinimumSpan = 12;
// A block's inside narrower than this shows no miniature, only its frame.
inline constexpr int kMiniatureMinimumWidth = 4;
// From this height on, notes are at least two pixels thick, so that they
// read as bars in tall rows rather than hairlines.
inline constexpr int kMiniatureThickFrom = 14;

struct MiniatureNote {
  int32_t start = 0;  // ticks from the pattern's start, within its length
  int32_t end = 0;    // start < end <= length
  uint8_t key = 0;
};

// One controller, pressure or pitch-bend value with its place in time.
struct MiniatureValue {
  int32_t time = 0;
  float value = 0;  // 0..1 of the event's range
};

struct PatternMiniature {
  int32_t length = 0;  // the pattern's length in ticks when built
  std::vector<MiniatureNote> notes;
  std::vector<MiniatureValue> values;  // only when there are no notes
  int lowestKey = 0;                   // the span shown, margin included
  int highestKey = 0;
  bool Empty() const { return notes.empty() && values.empty(); }
  // Where a key's band lies in the block's height, as fractions from the
  // top (0) to the bottom (1).
  float KeyTop(int key) const;
  float KeyBottom(int key) const;
};

// Reads `size` bytes of encoded events (stopping at the end marker or a
// damaged event); notes starting at or after `length` are left out and
// the others end at `length` at the latest.
PatternMiniature BuildPatternMiniature(const uint8_t* events, uint32_t size, int32_t length);

struct MiniatureRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const MiniatureRect&) const = default;
};

// The miniature as pixel rectangles in a block's inside of width × height
// whose pattern lasts `length` ticks, notes of one pixel row merged where
// they touch. The controller lane is the lowest third (at least 3 pixels),
// a one-pixel bar per column as high as the column's largest value.
// Nothing below kMiniatureMinimumWidth.
std::vector<MiniatureRect> MiniatureRects(const PatternMiniature& miniature, int width, int height,
                                          int32_t length);

// Each pattern's miniature and its rectangles, kept until the events they
// were built from change. The change is seen from the events themselves
// (where they lie, how many bytes and a hash of the bytes), so edits in
// place, undo, redo, recording, loading and the open editor's working copy
// all show without any caller having to report them. A child shares its
// parent's miniature; the open pattern draws from its working copy.
class PatternMiniatureCache {
 public:
  // Starts a paint: from now on each miniature's events are compared at
  // most once until the next call. Without calls, every request compares.
  void BeginPaint() { ++paint_; }
  // The miniature the pattern's block shows.
  const PatternMiniature& Miniature(const Song& song, int16_t pattern);
  // Its rectangles for a block's inside of width × height.
  const std::vector<MiniatureRect>& Rects(const Song& song, int16_t pattern, int width, int height);
  // How many miniatures were built since the cache was made.
  int Builds() const { return builds_; }
  void Clear();

 private:
  struct Source {
    const uint8_t* events = nullptr;
    uint32_t size = 0;
    int32_t length = -1;
    uint64_t hash = 0;
    uint64_t generation = 0;  // rises with each build
    uint64_t checkedInPaint = 0;
    PatternMiniature miniature;
  };
  struct Block {
    uint64_t generation = 0;
    int16_t source = -1;
    int width = -1, height = -1;
    int32_t length = -1;
    std::vector<MiniatureRect> rects;
  };
  int16_t SourceOf(const Song& song, int16_t pattern) const;
  Source& Checked(const Song& song, int16_t source);

  std::array<Source, kPatternCount> sources_;
  std::array<Block, kPatternCount> blocks_;
  uint64_t paint_ = 0;
  uint64_t nextGeneration_ = 1;
  int builds_ = 0;
  PatternMiniature none_;
  std::vector<MiniatureRect> noRects_;
};

// A 64-bit hash of bytes, eight at a time: the change signal of the cache.
uint64_t HashEventBytes(const uint8_t* bytes, uint32_t size);

}  // namespace tessera::editing
