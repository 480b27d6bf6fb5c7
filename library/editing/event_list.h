// The event list's logic on the open pattern: its rows (texts, colours and
// the kind that decides the value headings), the kind filter, Insert,
// Delete, Clone, value steps on cells and the row that follows the song
// position. Rows name their events by byte offset in the edit buffer, and the
// selection is a set of those offsets, so a filtered or scrolled list never
// moves a selection onto a neighbouring event. Every change takes an
// event-level undo snapshot first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editing/edit_operations.h"

namespace tessera {
struct Song;
}

namespace tessera::editing {

enum class EventKind : int8_t {
  Note = 0,
  Aftertouch = 1,
  Controller = 2,
  Program = 3,
  Pressure = 4,
  Bend = 5,
  Sysex = 6
};
inline constexpr int kEventKindCount = 7;
EventKind EventKindOf(uint8_t status);

// One flag per kind; the built-in states list notes, programs and bends.
struct EventListFilter {
  std::array<bool, kEventKindCount> on{true, false, false, true, false, true, false};
  bool Shows(EventKind kind) const { return on[size_t(kind)]; }
};

struct RowColour {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const RowColour&) const = default;
};
// The row's text colour; a note of length 0 (left open by a recording) stands out.
RowColour KindColour(EventKind kind, bool unterminatedNote = false);

struct EventListRow {
  uint32_t offset = 0;  // in the edit buffer
  EventKind kind = EventKind::Note;
  int32_t songTime = 0;  // pattern start + event time
  int32_t bar = 1;
  RowColour colour;
  std::string position;  // "bar:beat:tick"
  std::string channel;   // "1".."16", empty for system exclusive
  std::string name;      // "Note", controller name, "SysEx Yamaha", ...
  std::string first;     // note name or first data byte
  std::string second;    // second data byte
  std::string length;    // notes only
};

inline constexpr int kMaxEventListRows = 6239;

struct EventListRows {
  std::vector<EventListRow> rows;
  bool tooLarge = false;  // the pattern holds more listed events than the list can index
};
// The open pattern's events whose kind the filter shows, in pattern order.
EventListRows BuildEventListRows(const Song& song, const EventListFilter& filter);

// The headings of the two value columns for the current event's kind.
struct ValueHeadings {
  const char* first;
  const char* second;
};
ValueHeadings HeadingsFor(EventKind kind);

// The row whose event is at `offset`, or -1.
int RowOfOffset(const std::vector<EventListRow>& rows, int64_t offset);
bool IsSelected(const EventSelection& selection, uint32_t offset);

// Insert types in the list's order: the five channel kinds, one per
// controller 0..127, then system exclusive.
inline constexpr int kInsertNote = 0;
inline constexpr int kInsertAftertouch = 1;
inline constexpr int kInsertProgram = 2;
inline constexpr int kInsertPressure = 3;
inline constexpr int kInsertBend = 4;
inline constexpr int kInsertFirstController = 5;
inline constexpr int kInsertSysex = kInsertFirstController + 128;
inline constexpr int kInsertTypeCount = kInsertSysex + 1;
std::string InsertTypeName(int type);

struct EventListChoice {
  int insertType = kInsertNote;
  int noteLength = kNoteLengthSixteenth + 3;  // " 8"
};

// Inserts an event of the chosen type at the first selected event's time, or
// at the song position within the pattern (its start when the position lies
// before it). The new event becomes the only selected one; its offset is
// returned, or -1 when it was refused (message 7 when the pattern would
// grow too large to edit).
int64_t InsertListEvent(Song& song, const EventListChoice& choice, int32_t songPosition,
                        EventSelection& selection);
// Copies the one selected event at its own time and selects the copy; message
// 16 unless exactly one event is selected.
int64_t CloneListEvent(Song& song, EventSelection& selection);
// The Clear of the list: removes the selected events. With exactly one, the
// event listed before it becomes the selection; the returned offset is the
// new current event, -1 when none is left to point at.
int64_t DeleteListEvents(Song& song, const EventListFilter& filter, EventSelection& selection);

enum class EventListColumn { Margin, Position, Channel, Event, Key, Velocity, Length };
enum class PositionPart { Bar, Beat, Tick };
// Which part of the position text a character index of the field steps.
PositionPart PositionPartAt(int characterIndex);
// Whether the cell of that event takes value steps at all.
bool CellSteps(const Song& song, uint32_t offset, EventListColumn column);

// A value step: BeginCellStep takes the undo snapshot at the press, StepCell
// changes the value within the cell's limits (false at a limit or on a cell
// that takes no steps), EndCellStep re-sorts keeping the selection and
// returns the stepped event's new offset.
void BeginCellStep(Song& song, const EventSelection& selection);
bool StepCell(Song& song, uint32_t offset, EventListColumn column, int delta,
              PositionPart part = PositionPart::Tick);
int64_t EndCellStep(Song& song, uint32_t offset, EventSelection& selection);

// The first listed row at or after the song position, -1 when the position
// lies outside the pattern or after the last row.
int RowAtSongPosition(const Song& song, const std::vector<EventListRow>& rows,
                      int32_t songPosition);
// The first visible row after whole-page moves that bring `row` into view
// (never beyond the last page); unchanged when it is already visible.
int FollowTopRow(int top, int visible, int row, int total);

}  // namespace tessera::editing
