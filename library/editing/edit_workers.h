// The per-pattern workers of the edit operations and the walk they share.
// Each worker changes one pattern's events: the edit buffer for the open
// pattern, else the block its root parent and children share. A check
// returns the message id that refuses the change (0 when it may go ahead)
// and writes nothing.
#pragma once

#include <algorithm>
#include <cstdint>

#include "editing/edit_operations.h"
#include "model/events.h"

namespace tessera::editing {

struct PatternWalk {
  Song& song;
  int16_t pattern;
  uint8_t* events;
  uint32_t size;
  bool open;
  const EventSelection* selection;  // only for the open pattern with selected events
  int32_t start;                    // the pattern's start tick
  int32_t length;                   // end - start

  bool HasSelection() const { return selection && !selection->empty(); }
  bool Selected(uint32_t offset) const {
    return HasSelection() && std::binary_search(selection->begin(), selection->end(), offset);
  }
  // The selection decides when there is one; otherwise the key range, for
  // the operations that use one.
  bool InScope(uint32_t offset, const uint8_t* e, const PitchRange* range) const {
    if (HasSelection()) return Selected(offset);
    return !range || (e[4] >= range->from && e[4] <= range->to);
  }
  // Calls f(offset, event, size) for every whole event before the end marker.
  template <class F>
  void ForEach(F&& f) const {
    uint32_t offset = 0;
    while (offset < size) {
      uint32_t n = EventSize(events + offset, size - offset);
      if (n == 0 || EventStatus(events + offset) == kEndMarker) break;
      f(offset, events + offset, n);
      offset += n;
    }
  }
};

PatternWalk MakeWalk(Song& song, int16_t pattern, const EventSelection* selection);

// Pitch and velocity: cannot fail.
bool TransposePattern(PatternWalk& w, const TransposeEdit& edit);
bool ChangeVelocity(PatternWalk& w, const VelocityEdit& edit);
int CheckLengths(const PatternWalk& w, const LengthsEdit& edit);
bool ChangeLengths(PatternWalk& w, const LengthsEdit& edit);

// Time: quantize cannot fail; move and timing check first.
bool QuantizePattern(PatternWalk& w, const QuantizeEdit& edit, EventSelection* selection);
int CheckMove(const PatternWalk& w, const MoveEdit& edit);
bool MovePatternEvents(PatternWalk& w, const MoveEdit& edit, EventSelection* selection);
int CheckTiming(const PatternWalk& w, const TimingEdit& edit);
bool ChangeTiming(PatternWalk& w, const TimingEdit& edit, EventSelection* selection);
bool ReverseNotes(PatternWalk& w, EventSelection* selection);

// Removing events, written back by CompactPattern.
bool DeleteEvents(PatternWalk& w, const DeleteEdit& edit);
bool ThinOutEvents(PatternWalk& w, const ThinOutEdit& edit);
bool DeleteIdenticalEvents(PatternWalk& w);

}  // namespace tessera::editing
