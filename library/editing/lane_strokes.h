// The piano roll lane's strokes: drawing, modifying and erasing velocity or
// one kind of continuous data, one pointer step at a time. Values come from
// the pointer's height and stay within 0..127 (velocities 1..127) even when
// the captured pointer leaves the lane. A drawn or erased range replaces the
// older events of the displayed kind there when the stroke ends.
#pragma once

#include <cstdint>
#include <optional>

#include "editing/edit_operations.h"

namespace tessera {
struct Song;
}

namespace tessera::editing {

enum class LaneKind { Velocity, Aftertouch, ChannelPressure, PitchBend, Controller };
struct LaneDisplay {
  LaneKind kind = LaneKind::Velocity;
  int controller = 7;  // for LaneKind::Controller
  bool operator==(const LaneDisplay&) const = default;
};
enum class LaneMode { Erase = 0, Draw = 1, Modify = 2 };

// Whether the event belongs to the lane's display (its bar is drawn there).
bool ShownInLane(const LaneDisplay& display, const uint8_t* event);
// The value a lane bar shows: the velocity, controller or pressure value, or
// the pitch bend's most significant byte.
int LaneValue(const LaneDisplay& display, const uint8_t* event);

class LaneStroke {
 public:
  // False when the stroke cannot start: no open pattern, a draw on the
  // velocity display (the pencil draws nothing there), or key pressure
  // without a current note ("Select a note").
  bool Begin(Song& song, const LaneDisplay& display, LaneMode mode,
             std::optional<int> currentNotePitch, EventSelection* selection);
  // One pointer step: the song time under the pointer, the height above the
  // lane's bottom in pixels, and for modify the event whose bar is there.
  void Step(int32_t songTime, int height, std::optional<uint32_t> eventUnderPointer = {});
  // Removes the replaced events and sorts; the stroke is over.
  void End();
  bool Active() const { return song_ != nullptr; }

 private:
  void TakeSnapshotOnce();
  void Draw(int32_t songTime, int value);
  void Modify(uint32_t offset, int value);

  Song* song_ = nullptr;
  EventSelection* selection_ = nullptr;
  LaneDisplay display_;
  LaneMode mode_ = LaneMode::Draw;
  int pitch_ = 0;
  uint32_t markerAtBegin_ = 0;
  bool snapshot_ = false;
  bool refusedShown_ = false;
  bool touched_ = false;
  int32_t earliest_ = 0;
  int32_t latest_ = 0;
};

}  // namespace tessera::editing
