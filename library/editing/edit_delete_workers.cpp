// Delete events, thin out and delete identical: each decides per event
// whether it goes, and CompactPattern writes the survivors back.
#include <array>
#include <cstring>
#include <functional>

#include "editing/edit_workers.h"
#include "editing/range_delete.h"
#include "model/memory.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"

namespace tessera::editing {
namespace {

using DropTest = std::function<bool(uint32_t offset, const uint8_t* e, uint32_t size)>;

// Copies the events `drop` spares, then the end marker (new size = bytes
// kept + 4), into the edit buffer for the open pattern, else into a new
// block the parent and its children share. Nothing is written when nothing
// goes; false when memory is short, the pattern unchanged.
bool CompactPattern(PatternWalk& w, const DropTest& drop, bool* removed) {
  *removed = false;
  // Sized for the case that every event stays, plus the marker. The pattern's own bytes are not
  // written until the walk is over, so a test may keep a pointer to an earlier event, as
  // DeleteIdenticalEvents does.
  BlockHandle scratch = AllocBlock(w.size + kEndMarkerSize);
  if (!scratch) {
    ClearAllocFailed();
    return false;
  }
  uint8_t* out = BlockAddress(scratch);
  uint32_t kept = 0;
  w.ForEach([&](uint32_t offset, const uint8_t* e, uint32_t n) {
    if (drop(offset, e, n)) {
      *removed = true;
      return;
    }
    std::memcpy(out + kept, e, n);
    kept += n;
  });
  bool done = true;
  if (*removed) {
    WriteEndMarker(out + kept, 0);
    uint32_t newSize = kept + kEndMarkerSize;
    if (w.open) {
      EventsChange change(w.song, w.pattern);
      std::memcpy(w.song.edit.buffer.get(), out, newSize);
      w.song.edit.endOffset = newSize;
    } else if (BlockHandle handle = AllocBlock(newSize)) {
      std::memcpy(BlockAddress(handle), out, newSize);
      ReplaceSharedEvents(w.song, RootParent(w.song, w.pattern), handle, newSize);
    } else {
      // The flag is cleared again below because the callers look only at it, not at the returned
      // value, to report whether the pattern changed.
      ClearAllocFailed();
      done = false;
      *removed = false;
    }
  }
  FreeBlock(scratch);
  return done;
}

bool Within(const PitchRange& range, uint8_t key) { return key >= range.from && key <= range.to; }

// The kind rules of Delete Events.
bool KindGoes(const DeleteEdit& edit, const uint8_t* e) {
  uint8_t status = EventStatus(e);
  const DeleteKinds& k = edit.kinds;
  if (status < 0xA0) return k.notes && Within(edit.range, e[4]);
  // Must come before the switch: masked with 0xF0, a system exclusive status would reach the
  // default and count as pitch bend.
  if (status >= 0xF0) return k.sysex;
  switch (status & 0xF0) {
    case 0xA0:
      return k.keyPressure && Within(edit.range, e[4]);
    case 0xB0:
      // A time range takes controllers of every number; without one, edit.controller picks a
      // single number unless it is negative.
      return k.controllers && (edit.timeRange || edit.controller < 0 || e[4] == edit.controller);
    case 0xC0:
      return k.programs;
    case 0xD0:
      return k.channelPressure;
    default:
      return k.pitchBend;
  }
}

}  // namespace

bool DeleteEvents(PatternWalk& w, const DeleteEdit& edit) {
  const int32_t start = w.start;
  auto drop = [&](uint32_t offset, const uint8_t* e, uint32_t) {
    // In the open pattern the selection alone decides here; kinds, pitch range and time are not
    // looked at.
    if (w.open && edit.selectedOnly) return w.Selected(offset);
    if (edit.timeRange) {
      // Event times count from the pattern's start: with start 960 and a range of 1000 to 1100, an
      // event at 40 is inside and one at 140 is at the excluded end.
      int64_t t = int64_t(start) + EventTime(e);
      bool outside = t < edit.from || t >= edit.to;
      if (edit.laneReplace) {
        // Events at or beyond laneEndOffset were added after the stroke began and must survive it;
        // only older ones inside the range can go.
        if (offset >= edit.laneEndOffset || outside) return false;
        if (edit.kinds.controllers && (EventStatus(e) & 0xF0) == 0xB0 && EventStatus(e) < 0xF0)
          return e[4] == edit.controller;
      } else if (outside) {
        return false;
      }
    }
    return KindGoes(edit, e);
  };
  bool removed = false;
  CompactPattern(w, drop, &removed);
  return removed;
}

bool ThinOutEvents(PatternWalk& w, const ThinOutEdit& edit) {
  int n = std::max(1, edit.count);
  int keyPressure = 1, channelPressure = 1, pitchBend = 1;
  std::array<int, 128> controllers;
  // One counter per controller number, started at n, so the first counted event of each number
  // goes at once, while the three counters above first let n - 1 events pass.
  controllers.fill(n);
  // Drops every n-th event counted: with n = 3 a counter at 1 lets two pass, drops the third and
  // restarts at 1. With n = 1 every counted event goes.
  auto counted = [n](int& counter, bool on) {
    if (on && counter >= n) {
      counter = 1;
      return true;
    }
    ++counter;
    return false;
  };
  auto drop = [&](uint32_t offset, const uint8_t* e, uint32_t) {
    if (w.HasSelection() && !w.Selected(offset)) return false;
    uint8_t status = EventStatus(e);
    if (status < 0xA0 || status >= 0xF0) return false;
    switch (status & 0xF0) {
      case 0xA0:
        // End values return before the counter is touched, so they stay and do not shift which of
        // the others go.
        if (e[5] == 0 || e[5] == 127) return false;
        return counted(keyPressure, edit.keyPressure);
      case 0xD0:
        if (e[4] == 0 || e[4] == 127) return false;
        return counted(channelPressure, edit.channelPressure);
      case 0xE0:
        // Bend keeps its lowest, centre and top positions: the high byte e[5] decides alone for 0
        // and 64, while the top needs both bytes at 127.
        if (e[5] == 0 || e[5] == 64 || (e[5] == 127 && e[4] == 127)) return false;
        return counted(pitchBend, edit.pitchBend);
      case 0xB0: {
        uint8_t number = e[4] & 0x7F, value = e[5];
        if (value == 0 || value == 127 || (number == 10 && value == 64)) return false;
        if (edit.controller >= 0 && number != edit.controller) return false;
        return counted(controllers[number], edit.controllers);
      }
      default:
        return false;
    }
  };
  bool removed = false;
  CompactPattern(w, drop, &removed);
  return removed;
}

bool DeleteIdenticalEvents(PatternWalk& w) {
  const uint8_t* previous = nullptr;
  uint32_t previousSize = 0;
  int64_t previousInScopeTime = -1;
  // Compares only with the event directly before. For notes, velocity and length do not matter: of
  // three successive notes with one time, channel and key, the first stays, since `previous` also
  // moves on to dropped events.
  auto drop = [&](uint32_t offset, const uint8_t* e, uint32_t size) {
    bool inScope = !w.HasSelection() || w.Selected(offset);
    bool duplicate = false;
    if (inScope && previous && int64_t(EventTime(e)) == previousInScopeTime &&
        EventStatus(e) == EventStatus(previous) && e[4] == previous[4]) {
      // Two system exclusive messages are the same only byte for byte.
      duplicate = EventStatus(e) < 0xF0 ||
                  (size == previousSize && std::memcmp(e + 3, previous + 3, size - 3) == 0);
    }
    previous = e;
    previousSize = size;
    if (inScope) previousInScopeTime = EventTime(e);
    return duplicate;
  };
  bool removed = false;
  CompactPattern(w, drop, &removed);
  return removed;
}

}  // namespace tessera::editing
