/*
 * Turns finished mouse gestures on notes into edits of the open pattern's working copy in
 * song.edit. An edit typically checks the offset, works out the new values, returns early when
 * nothing would change, takes the undo snapshot, writes the bytes and then sorts. Notes are
 * addressed by byte offset, and offsets shift when events are removed or sorted, so the selection
 * travels with each edit and is brought up to date by it. Pointer times arrive as song times, are
 * snapped to the grid and only then made relative to the pattern start.
 */
#include "editing/piano_roll_gestures.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "editing/clipboard.h"
#include "editing/edit_workers.h"
#include "editing/piano_roll_geometry.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/song.h"

namespace tessera::editing {
namespace {

constexpr uint8_t kNewNoteVelocity = 96;

bool HasOpen(const Song& song) { return song.selection.openPattern >= 0; }
// Indexes without a check, so the caller must have passed HasOpen, or IsNoteAt, which includes it.
const PatternRecord& Open(const Song& song) {
  return song.patterns[size_t(song.selection.openPattern)];
}
uint8_t* At(Song& song, uint32_t offset) { return song.edit.buffer.get() + offset; }

// Whether offset names a whole note before the end marker.
bool IsNoteAt(const Song& song, uint32_t offset) {
  // endOffset counts the end marker too, so both the note and the marker have to fit below it.
  // This does not establish that an event begins at the offset; that is up to the caller.
  if (!HasOpen(song) || offset + kNoteEventSize + kEndMarkerSize > song.edit.endOffset)
    return false;
  const uint8_t* e = song.edit.buffer.get() + offset;
  return IsNote(EventStatus(e));
}

// Snaps in song time before subtracting the pattern start, so the grid lines are those of the song
// even when the pattern starts off the grid. With a pattern start of 100 and a time that snaps to
// 192 the result is 92. It is negative for a time before the pattern, so callers clamp or reject
// it. Needs an open pattern.
int32_t SnappedRelative(const Song& song, int32_t songTime, int gridChoice) {
  int32_t grid = NoteLengthTicks(gridChoice, song.settings.timebase);
  return SnapToGrid(songTime, grid) - Open(song).start;
}

// Run after the bytes are written. Offsets change as events move, so the selection goes along by
// pointer and stays on its events; it is put in ascending order first.
void Sort(Song& song, EventSelection& selection) {
  std::sort(selection.begin(), selection.end());
  SortPatternEvents(song, song.selection.openPattern, &selection);
}

// Must come before the first write, because the undo step has to hold the old bytes together with
// the selection that belongs to them.
void Snapshot(Song& song, EventSelection& selection) {
  std::sort(selection.begin(), selection.end());
  song.undo.TakeEventUndo(song, &selection);
}

// Called before the snapshot, so a refused edit leaves no undo step behind. endOffset already
// includes the end marker, so only the added bytes are counted.
bool HasRoomFor(const Song& song, uint32_t bytes) {
  if (song.edit.endOffset + bytes <= kMaxEditablePattern) return true;
  ShowMessage(msg::kPatternTooLargeToAdd, {}, MessageIcon::Warning);
  return false;
}

// Builds the event in a local array, which lets callers finish reading the source note before the
// buffer changes. Status, pitch and velocity sit at bytes 3, 4 and 5; the zero fill gives every
// byte a defined value, which the byte comparison in FindEvent depends on.
std::array<uint8_t, kNoteEventSize> MakeNote(uint32_t time, uint8_t status, int pitch, int velocity,
                                             uint32_t length) {
  std::array<uint8_t, kNoteEventSize> note{};
  SetEventTime(note.data(), time);
  note[3] = status;
  note[4] = uint8_t(pitch);
  note[5] = uint8_t(velocity);
  SetNoteLength(note.data(), length);
  return note;
}

// The offset of the first event with these bytes (after a sort moved it).
std::optional<uint32_t> FindEvent(Song& song, const uint8_t* bytes, uint32_t size) {
  PatternWalk w = MakeWalk(song, song.selection.openPattern, nullptr);
  std::optional<uint32_t> found;
  // The walk goes on after a hit, and the test of found keeps the first match. Between
  // byte-identical events it makes no difference which offset is returned.
  w.ForEach([&](uint32_t offset, const uint8_t* e, uint32_t n) {
    if (!found && n == size && std::memcmp(e, bytes, size) == 0) found = offset;
  });
  return found;
}

// Filters out offsets that are no longer notes and events of other kinds, then sorts and removes
// duplicates, so a note listed twice is not moved or copied twice.
std::vector<uint32_t> SelectedNotes(const Song& song, const EventSelection& selection) {
  std::vector<uint32_t> notes;
  for (uint32_t offset : selection)
    if (IsNoteAt(song, offset)) notes.push_back(offset);
  std::sort(notes.begin(), notes.end());
  notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
  return notes;
}

}  // namespace

int32_t OpenPatternLastTick(const Song& song) {
  if (!HasOpen(song)) return -1;
  // A pattern from 384 to 768 gives 383. The floor of 0 covers a pattern of no length and keeps
  // the 0..last clamps below valid, since a clamp needs its low bound at or under its high one.
  return std::max<int32_t>(Open(song).end - Open(song).start - 1, 0);
}

int NewEventChannel(const Song& song) {
  if (!HasOpen(song)) return 0;
  int16_t track = Open(song).track;
  if (track < 0 || track >= int16_t(song.tracks.size())) return 0;
  int channel = song.tracks[size_t(track)].channel;
  // Tracks count channels from 1, the status nibble from 0: channel 10 gives 9. A track channel
  // outside 1..16 falls back to 0.
  return channel >= 1 && channel <= 16 ? channel - 1 : 0;
}

// Uses a linear search, so the selection may arrive in any order. It leaves in ascending order,
// which the binary searches in SelectInBand and EraseNote require.
void PressSelect(EventSelection& selection, uint32_t offset, bool shift) {
  auto it = std::find(selection.begin(), selection.end(), offset);
  if (shift) {
    if (it != selection.end())
      selection.erase(it);
    else
      selection.push_back(offset);
  } else if (it == selection.end()) {
    selection.assign(1, offset);
  }
  std::sort(selection.begin(), selection.end());
}

// Adds to the selection and never removes from it. The selection must be in ascending order on
// entry. The corners may come in either order, and both ends of each range count as inside.
void SelectInBand(const Song& song, EventSelection& selection, int32_t fromTime, int32_t toTime,
                  int lowPitch, int highPitch) {
  if (!HasOpen(song)) return;
  if (fromTime > toTime) std::swap(fromTime, toTime);
  if (lowPitch > highPitch) std::swap(lowPitch, highPitch);
  Song& s = const_cast<Song&>(song);  // the walk only reads here
  PatternWalk w = MakeWalk(s, song.selection.openPattern, nullptr);
  w.ForEach([&](uint32_t offset, const uint8_t* e, uint32_t) {
    if (!IsNote(EventStatus(e))) return;
    // Event times are relative: with a pattern start of 384, an event at 96 is compared as 480.
    // The 64-bit sum cannot overflow.
    int64_t t = int64_t(w.start) + EventTime(e);
    if (t < fromTime || t > toTime || e[4] < lowPitch || e[4] > highPitch) return;
    if (!std::binary_search(selection.begin(), selection.end(), offset)) {
      selection.push_back(offset);
      // Sorted again after each addition, because the binary search for the next note needs it.
      std::sort(selection.begin(), selection.end());
    }
  });
}

// If the two times snap to 96 and 144 with a grid of 24, the note is 48 long; if both snap to 96,
// as for a plain click, it gets the grid length of 24.
std::optional<uint32_t> PencilNewNote(Song& song, int pitch, int32_t pressTime, int32_t releaseTime,
                                      int gridChoice, EventSelection& selection) {
  if (!HasOpen(song) || pitch < 0 || pitch > 127) return std::nullopt;
  if (!HasRoomFor(song, kNoteEventSize)) return std::nullopt;
  int32_t grid = NoteLengthTicks(gridChoice, song.settings.timebase);
  int32_t left = std::min(pressTime, releaseTime), right = std::max(pressTime, releaseTime);
  // The clamp puts a press before the pattern on its first tick and one beyond it on its last.
  int32_t start = std::clamp(SnappedRelative(song, left, gridChoice), 0, OpenPatternLastTick(song));
  // A release past the pattern's end counts as its end.
  int32_t end = std::min(SnappedRelative(song, right, gridChoice), OpenPatternLastTick(song) + 1);
  int32_t length = std::max(end - start, grid);
  auto note = MakeNote(uint32_t(start), uint8_t(0x90 | NewEventChannel(song)), pitch,
                       kNewNoteVelocity, uint32_t(length));
  Snapshot(song, selection);
  if (!AppendEvent(song, note.data(), kNoteEventSize)) return std::nullopt;
  Sort(song, selection);
  // The append put the note at the end and the sort may have moved it, so it is looked up by its
  // bytes.
  return FindEvent(song, note.data(), kNoteEventSize);
}

bool PencilGrabEnd(Song& song, uint32_t offset, int32_t pointerTime, int gridChoice,
                   EventSelection& selection) {
  if (!IsNoteAt(song, offset)) return false;
  int32_t grid = NoteLengthTicks(gridChoice, song.settings.timebase);
  uint8_t* e = At(song, offset);
  int32_t length =
      std::max(SnappedRelative(song, pointerTime, gridChoice) - int32_t(EventTime(e)), grid);
  // The note becomes the only selected event even when its length turns out unchanged and false is
  // returned.
  selection.assign(1, offset);
  if (length == NoteLength(e)) return false;
  Snapshot(song, selection);
  SetNoteLength(At(song, offset), uint32_t(length));
  return true;
}

// Holds the end fixed and derives the length from the new start. A note from 96 to 192 with a grid
// of 48, pulled to 168, would keep only 24 ticks, so its start is set to 144.
bool PencilGrabStart(Song& song, uint32_t offset, int32_t pointerTime, int gridChoice,
                     EventSelection& selection) {
  if (!IsNoteAt(song, offset)) return false;
  int32_t grid = NoteLengthTicks(gridChoice, song.settings.timebase);
  uint8_t* e = At(song, offset);
  int32_t noteEnd = int32_t(EventTime(e)) + NoteLength(e);
  int32_t start = std::clamp(SnappedRelative(song, pointerTime, gridChoice), 0, noteEnd);
  // When the note ends less than one grid length into the pattern, the start stops at 0 and the
  // note stays shorter than the grid.
  if (noteEnd - start < grid) start = std::max(noteEnd - grid, 0);
  selection.assign(1, offset);
  if (start == int32_t(EventTime(e))) return false;
  Snapshot(song, selection);
  e = At(song, offset);
  // Start and length are written together; changing the start alone would move the end as well.
  SetEventTime(e, uint32_t(start));
  SetNoteLength(e, uint32_t(noteEnd - start));
  Sort(song, selection);
  return true;
}

bool EraseNote(Song& song, uint32_t offset, EventSelection& selection) {
  if (!IsNoteAt(song, offset)) return false;
  // The binary search needs the selection in ascending order. A note outside the selection
  // replaces it, so that ClearEvents gets just that one.
  if (!std::binary_search(selection.begin(), selection.end(), offset)) selection.assign(1, offset);
  return ClearEvents(song, selection);
}

// The head keeps its place and is shortened; the tail is a new event with the same status, pitch
// and velocity. A note at 0 of length 96 cut at 36 becomes 36 ticks at 0 and 60 ticks at 36.
bool KnifeNote(Song& song, uint32_t offset, int32_t pointerTime, int gridChoice,
               EventSelection& selection) {
  if (!IsNoteAt(song, offset)) return false;
  const uint8_t* e = At(song, offset);
  int32_t t = SnappedRelative(song, pointerTime, gridChoice);
  int32_t d = t - int32_t(EventTime(e));
  // A snapped cut before an off-grid note's start would give a negative length.
  if (d <= 0 || d >= NoteLength(e)) return false;
  if (!HasRoomFor(song, kNoteEventSize)) return false;
  // Built before the head is shortened, since the tail's length comes from the full old length.
  auto tail = MakeNote(uint32_t(t), EventStatus(e), e[4], e[5], uint32_t(NoteLength(e) - d));
  Snapshot(song, selection);
  SetNoteLength(At(song, offset), uint32_t(d));
  AppendEvent(song, tail.data(), kNoteEventSize);
  Sort(song, selection);
  return true;
}

bool GlueNote(Song& song, uint32_t offset, EventSelection& selection) {
  if (!IsNoteAt(song, offset)) return false;
  PatternWalk w = MakeWalk(song, song.selection.openPattern, nullptr);
  const uint8_t* e = At(song, offset);
  std::optional<uint32_t> next;
  w.ForEach([&](uint32_t o, const uint8_t* x, uint32_t) {
    // Comparing the whole status byte matches both event kind and channel. The walk runs in buffer
    // order, so the first match after the offset is the next one in the sorted pattern.
    if (!next && o > offset && EventStatus(x) == EventStatus(e) && x[4] == e[4]) next = o;
  });
  if (!next) return false;
  Snapshot(song, selection);
  const uint8_t* other = At(song, *next);
  // A note at 0 joined with one at 96 of length 48 reaches 144, closing the gap between them. It
  // is worked out before the deletion moves the other note's bytes.
  int64_t reach = int64_t(EventTime(other)) + NoteLength(other) - EventTime(e);
  SetNoteLength(At(song, offset), uint32_t(std::max<int64_t>(reach, 0)));
  // The deletion gets its own one-entry selection, so the user's selected events are not deleted
  // with it.
  EventSelection removed{*next};
  PatternWalk del = MakeWalk(song, song.selection.openPattern, &removed);
  DeleteEdit edit;
  edit.selectedOnly = true;
  DeleteEvents(del, edit);
  // The removed note's bytes are gone: later selected offsets move down.
  EventSelection kept;
  for (uint32_t o : selection)
    if (o != *next) kept.push_back(o > *next ? o - kNoteEventSize : o);
  selection = kept;
  return true;
}

// With notes at 60 and 120 the allowed range is -60..7, so an offset of 12 becomes 7. The whole
// group gets one offset, which preserves its intervals.
int LimitPitchOffset(const Song& song, const EventSelection& selection, int offset) {
  int highest = 0, lowest = 127;
  for (uint32_t o : SelectedNotes(song, selection)) {
    int pitch = song.edit.buffer[o + 4];
    highest = std::max(highest, pitch);
    lowest = std::min(lowest, pitch);
  }
  // The starting values 0 and 127 remain crossed only when no note was found.
  if (highest < lowest) return 0;
  return std::clamp(offset, -lowest, 127 - highest);
}

// Works out all target positions first and writes afterwards, so a drag that changes nothing,
// copying included, takes no undo step. Selected events that are not notes stay where they are.
bool DragNotes(Song& song, EventSelection& selection, int32_t leftEdgeTime, int pitchOffset,
               bool copy, int gridChoice) {
  std::vector<uint32_t> notes = SelectedNotes(song, selection);
  if (notes.empty()) return false;
  pitchOffset = LimitPitchOffset(song, selection, pitchOffset);
  int32_t reference = INT32_MAX;
  for (uint32_t o : notes)
    reference = std::min<int32_t>(reference, int32_t(EventTime(At(song, o))));
  int32_t newReference = std::max(SnappedRelative(song, leftEdgeTime, gridChoice), 0);
  int32_t last = OpenPatternLastTick(song);
  struct Placed {
    uint32_t offset;
    uint32_t time;
    int pitch;
  };
  std::vector<Placed> placed;
  bool changes = false;
  for (uint32_t o : notes) {
    const uint8_t* e = At(song, o);
    // With the earliest note at 100 going to 150, a note at 200 goes to 250. The result cannot be
    // negative, as the new reference is at least 0; notes that would pass the last tick are
    // gathered on it.
    int64_t t = int64_t(EventTime(e)) - reference + newReference;
    t = std::min<int64_t>(t, last);
    int pitch = e[4] + pitchOffset;
    changes = changes || t != EventTime(e) || pitch != e[4];
    placed.push_back({o, uint32_t(t), pitch});
  }
  if (!changes) return false;
  if (copy && !HasRoomFor(song, uint32_t(notes.size()) * kNoteEventSize)) return false;
  Snapshot(song, selection);
  if (copy) {
    EventSelection copies;
    for (const Placed& p : placed) {
      const uint8_t* e = At(song, p.offset);
      auto note = MakeNote(p.time, EventStatus(e), p.pitch, e[5], NoteLength(e));
      // Read before the append, because the new event begins where the end marker stood. Appending
      // at the end leaves the offsets in placed valid for the remaining copies.
      uint32_t at = song.edit.endOffset - kEndMarkerSize;
      if (AppendEvent(song, note.data(), kNoteEventSize)) copies.push_back(at);
    }
    selection = copies;
  } else {
    for (const Placed& p : placed) {
      uint8_t* e = At(song, p.offset);
      SetEventTime(e, p.time);
      e[4] = uint8_t(p.pitch);
    }
  }
  Sort(song, selection);
  return true;
}

bool SetNoteVelocity(Song& song, uint32_t offset, int velocity, EventSelection& selection) {
  if (!IsNoteAt(song, offset)) return false;
  // The floor is 1 because in MIDI a note-on with velocity 0 acts as a note-off.
  velocity = std::clamp(velocity, 1, 127);
  if (At(song, offset)[5] == velocity) return false;
  Snapshot(song, selection);
  At(song, offset)[5] = uint8_t(velocity);
  return true;
}

// Reads the field with its limits, clamps the stepped value and writes it in a second switch, so
// the undo step is taken only once a change is certain.
bool StepInfoField(Song& song, EventSelection& selection, InfoField field, int delta) {
  if (selection.size() != 1 || !IsNoteAt(song, selection.front())) return false;
  const uint8_t* e = At(song, selection.front());
  int64_t now = 0, low = 0, high = 0;
  switch (field) {
    case InfoField::Position:
      now = EventTime(e), high = OpenPatternLastTick(song);
      break;
    case InfoField::Channel:
      // Shown as 1..16 but stored as 0..15. A status of 0x93 reads as 4; one step down writes
      // 0x92, leaving the upper nibble alone.
      now = (EventStatus(e) & 0x0F) + 1, low = 1, high = 16;
      break;
    case InfoField::Pitch:
      now = e[4], high = 127;
      break;
    case InfoField::Velocity:
      now = e[5], low = 1, high = 127;
      break;
    case InfoField::Length:
      now = NoteLength(e), low = 1, high = 32767;
      break;
  }
  int64_t next = std::clamp<int64_t>(now + delta, low, high);
  if (next == now) return false;
  Snapshot(song, selection);
  uint8_t* w = At(song, selection.front());
  switch (field) {
    case InfoField::Position:
      SetEventTime(w, uint32_t(next));
      break;
    case InfoField::Channel:
      w[3] = uint8_t((w[3] & 0xF0) | (next - 1));
      break;
    case InfoField::Pitch:
      w[4] = uint8_t(next);
      break;
    case InfoField::Velocity:
      w[5] = uint8_t(next);
      break;
    case InfoField::Length:
      SetNoteLength(w, uint32_t(next));
      break;
  }
  Sort(song, selection);
  return true;
}

}  // namespace tessera::editing
