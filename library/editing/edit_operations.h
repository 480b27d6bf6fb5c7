// The bulk edit operations of the Options and Procedures menus: one driver
// that decides which patterns an operation changes (the current track, the
// selected patterns, or the open pattern with or without selected events),
// takes the undo snapshot and visits each parent once, and one worker per
// operation that changes one pattern. Menus, keys, gestures and the
// command-line tool all come through EditOperation.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace tessera {
struct Song;
}

namespace tessera::editing {

// Byte offsets in the edit buffer of the open pattern's selected events,
// ascending. A view that filters or skips entries still names each selected
// event by its own offset, so the selection never slips onto a neighbour.
using EventSelection = std::vector<uint32_t>;

struct PitchRange {
  int from = 0;
  int to = 127;
};

struct NoteLengthEntry {
  std::string_view name;
  int units;  // 1/192 of a quarter note
};
inline constexpr int kNoteLengthCount = 22;
inline constexpr int kNoteLengthOff = 0;
inline constexpr int kNoteLengthSixteenth = 8;
extern const std::array<NoteLengthEntry, kNoteLengthCount> kNoteLengthTable;
// The entry's length in ticks at the timebase, exact, and at least 1 tick.
int32_t NoteLengthTicks(int choice, int timebase);

struct TransposeEdit {
  int semitones = 0;
  PitchRange range;
};

struct VelocityEdit {
  int amount = 0;  // added (negative for Down), or the velocity itself when fixed
  bool fixed = false;
  int minimum = 1;
  int maximum = 127;
  PitchRange range;
};

enum class LengthChange { ByAmount, MakeLegato, RemoveOverlaps, FixedLength };
struct LengthsEdit {
  LengthChange type = LengthChange::ByAmount;
  int amount = 0;                     // ticks, negative for Shorter
  int choice = kNoteLengthSixteenth;  // Fixed Length's table entry
  PitchRange range;
};

struct QuantizeEdit {
  int choice = kNoteLengthSixteenth;
  int percentage = 100;
  PitchRange range;
  bool wrapToStart = false;  // the transport plays in cycle mode
};

struct MoveEdit {
  int32_t amount = 0;  // ticks; negative moves earlier
};

struct TimingEdit {
  int percentage = 100;
};

struct DeleteKinds {
  bool notes = false;
  bool keyPressure = true;
  bool controllers = false;
  bool programs = true;
  bool channelPressure = true;
  bool pitchBend = false;
  bool sysex = true;
};
struct DeleteEdit {
  DeleteKinds kinds;
  int controller = -1;  // -1: every controller number
  PitchRange range;
  bool timeRange = false;  // only events with song time in [from, to) may go
  int32_t from = 0;
  int32_t to = 0;
  bool selectedOnly = false;   // Cut and Clear in an editor
  bool laneReplace = false;    // a painted lane stroke replaces older values
  uint32_t laneEndOffset = 0;  // the end marker's offset when the stroke began
};

struct ThinOutEdit {
  bool keyPressure = true;
  bool controllers = true;
  bool channelPressure = true;
  bool pitchBend = true;
  int count = 2;
  int controller = -1;
};

struct DeleteIdenticalEdit {};
struct ReverseEdit {};

using EditParams =
    std::variant<TransposeEdit, VelocityEdit, MoveEdit, LengthsEdit, QuantizeEdit, DeleteEdit,
                 ThinOutEdit, ReverseEdit, DeleteIdenticalEdit, TimingEdit>;

enum class EditStatus {
  Done,
  NoScope,   // no selected pattern, no current track
  NoChange,  // the settings change nothing (amount 0 and the like)
  Refused,   // a message said why; with several patterns, some may have changed
};
struct EditOutcome {
  EditStatus status = EditStatus::Done;
  int patternsChanged = 0;
};

// Runs the operation over the scope the song's selection gives. With the
// open pattern, `selection` is its event selection: it decides what is in
// scope and is kept on the same events through re-sorts (cleared by the
// deleting operations). Refusals show their messages, captioned with the
// pattern's name, before anything changes.
EditOutcome EditOperation(Song& song, const EditParams& params,
                          EventSelection* selection = nullptr);

// The dialogs' corrections of typed values, shared with the command line.
int LimitTransposeAmount(int semitones);       // at most 127
void LimitVelocityFields(VelocityEdit& edit);  // amount <= 127, 1..127, min <= max
int LimitQuantizePercentage(int percentage);   // 0..100
int LimitTimingPercentage(int percentage);     // 1..200
int LimitThinOutCount(int count);              // at least 1

}  // namespace tessera::editing
