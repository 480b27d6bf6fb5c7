/*
 * Builds list rows from the open pattern's edit buffer, and inserts, clones, deletes or steps
 * events in it. Rows and selections name events by byte offset, which goes stale when a sort or
 * removal moves events, so the editing functions return the offset to use next. Insert and clone
 * both end in InsertSorted. A cell step takes three stages: BeginCellStep records undo, StepCell
 * changes bytes in place, and EndCellStep sorts and finds the event again.
 */
#include "editing/event_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editing/clipboard.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/midi_names.h"
#include "model/musical_time.h"
#include "model/pattern_memory.h"
#include "model/song.h"

namespace tessera::editing {
namespace {

constexpr int kMaxListedEvents = kMaxEventListRows - 1;  // one entry ends the index

// Calls f(offset, event, size) for each whole event of the edit buffer.
template <class F>
void ForEachOpenEvent(const Song& song, F&& f) {
  if (song.selection.openPattern < 0) return;
  const uint8_t* events = song.edit.buffer.get();
  // The end offset is capped at the buffer's size so the walk cannot run past it.
  uint32_t size = std::min(song.edit.endOffset, kEditBufferSize);
  for (uint32_t offset = 0; offset < size;) {
    uint32_t n = EventSize(events + offset, size - offset);
    // A size of 0 would never advance the offset, so it ends the walk as the end marker does.
    if (n == 0 || EventStatus(events + offset) == kEndMarker) break;
    // The callback returns false to stop early.
    if (!f(offset, events + offset, n)) break;
    offset += n;
  }
}

int CountOpenEvents(const Song& song) {
  int count = 0;
  ForEachOpenEvent(song, [&](uint32_t, const uint8_t*, uint32_t) { return ++count, true; });
  return count;
}

// Returns 0 when the offset holds no event, which callers use as their test for a stale selection.
uint32_t OpenEventSize(const Song& song, uint32_t offset) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (offset >= song.edit.endOffset) return 0;
  return EventSize(song.edit.buffer.get() + offset, song.edit.endOffset - offset);
}

// Needs an open pattern, as its index is used unchecked. The result is at least 1, so length - 1
// is a valid upper bound for clamping a time.
int32_t PatternLength(const Song& song) {
  const PatternRecord& p = song.patterns[size_t(song.selection.openPattern)];
  return std::max(1, p.end - p.start);
}

std::string Number(int value) { return std::to_string(value); }

std::string KindName(EventKind kind, const uint8_t* e, uint32_t size) {
  switch (kind) {
    case EventKind::Note:
      return "Note";
    case EventKind::Aftertouch:
      return "Aftertouch";
    case EventKind::Controller:
      return ControllerChoiceName(e[4]);
    case EventKind::Program:
      return "Program Number";
    case EventKind::Pressure:
      return "Chan Pressure";
    case EventKind::Bend:
      return "Pitch Bend";
    case EventKind::Sysex:
      // The first three bytes are the time field; the name is looked up from the status byte
      // onward.
      return "SysEx " + MakerName(e + 3, size - 3);
  }
  return {};
}

// Appends the event over the end marker and sorts it into place, keeping the
// selection; the new event alone is selected afterwards.
int64_t InsertSorted(Song& song, const uint8_t* event, uint32_t size, EventSelection& selection) {
  int16_t open = song.selection.openPattern;
  // Counts the events hidden by a filter too, unlike the limit in BuildEventListRows.
  if (CountOpenEvents(song) + 1 > kMaxListedEvents ||
      song.edit.endOffset + size > kMaxEditablePattern) {
    ShowMessage(msg::kTooLargeToEdit, {}, MessageIcon::Warning);
    return -1;
  }
  // Undo is taken before the append, while the buffer and selection are still unchanged.
  song.undo.TakeEventUndo(song, &selection);
  // The new event overwrites the end marker, so this is its offset until the sort moves it.
  uint32_t at = song.edit.endOffset - kEndMarkerSize;
  if (!AppendEvent(song, event, size)) return -1;
  EventSelection added{at};
  // The sort updates the offset in added, which is how the event's final place is known.
  SortPatternEvents(song, open, &added);
  selection = added;
  return added.empty() ? -1 : int64_t(added[0]);
}

}  // namespace

EventKind EventKindOf(uint8_t status) {
  if (status < 0xA0) return EventKind::Note;
  if (status >= kSysex) return EventKind::Sysex;
  // Relies on the kinds from Aftertouch to Bend being numbered in status order from 1: 0xB3 gives
  // 0xB - 0x9 = 2.
  return EventKind((status >> 4) - 0x9);
}

RowColour KindColour(EventKind kind, bool unterminatedNote) {
  switch (kind) {
    case EventKind::Note:
      return unterminatedNote ? RowColour{128, 128, 0} : RowColour{0, 0, 0};
    case EventKind::Aftertouch:
      return {0, 128, 0};
    case EventKind::Controller:
      return {0, 0, 128};
    case EventKind::Program:
      return {0, 128, 128};
    case EventKind::Pressure:
      return {128, 0, 128};
    case EventKind::Bend:
      return {128, 0, 0};
    case EventKind::Sysex:
      return {128, 128, 128};
  }
  return {};
}

EventListRows BuildEventListRows(const Song& song, const EventListFilter& filter) {
  EventListRows out;
  if (song.selection.openPattern < 0) return out;
  int32_t start = song.patterns[size_t(song.selection.openPattern)].start;
  ForEachOpenEvent(song, [&](uint32_t offset, const uint8_t* e, uint32_t size) {
    EventKind kind = EventKindOf(EventStatus(e));
    // Filtered out before the limit is tested, so hidden events neither take up rows nor mark the
    // list as too large.
    if (!filter.Shows(kind)) return true;
    if (int(out.rows.size()) >= kMaxListedEvents) {
      // The rows gathered so far are still returned with the flag.
      out.tooLarge = true;
      return false;
    }
    EventListRow row;
    row.offset = offset;
    row.kind = kind;
    row.songTime = start + int32_t(EventTime(e));
    BarBeatTick at = TicksToBarBeatTick(song, row.songTime);
    row.bar = at.bar;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%03d", at.bar, at.beat, at.tick);
    row.position = text;
    // A note of length 0 counts as unterminated and gets its own colour.
    row.colour = KindColour(kind, kind == EventKind::Note && NoteLength(e) == 0);
    row.name = KindName(kind, e, size);
    // The low four bits of the status hold channels 0 to 15, shown as 1 to 16.
    if (kind != EventKind::Sysex) row.channel = Number((e[3] & 0x0F) + 1);
    switch (kind) {
      case EventKind::Note:
        row.length = Number(NoteLength(e));
        [[fallthrough]];
      case EventKind::Aftertouch:
        row.first = PitchName(e[4]);
        row.second = Number(e[5]);
        break;
      case EventKind::Controller:
      case EventKind::Bend:
        row.first = Number(e[4]);
        row.second = Number(e[5]);
        break;
      case EventKind::Program:
      case EventKind::Pressure:
        row.first = Number(e[4]);
        break;
      case EventKind::Sysex:
        break;
    }
    out.rows.push_back(std::move(row));
    return true;
  });
  return out;
}

ValueHeadings HeadingsFor(EventKind kind) {
  constexpr const char* kBlank = "         ";
  switch (kind) {
    case EventKind::Note:
      return {"   Key   ", "   Vel   "};
    case EventKind::Aftertouch:
      return {"   Key   ", "   Val   "};
    case EventKind::Controller:
      return {"   Ctrl  ", "   Val   "};
    case EventKind::Program:
      return {"   Prog  ", kBlank};
    case EventKind::Pressure:
      return {"   Val   ", kBlank};
    case EventKind::Bend:
      return {"   LSB   ", "   MSB   "};
    case EventKind::Sysex:
      return {kBlank, kBlank};
  }
  return {kBlank, kBlank};
}

// Searches by halves, which works because rows are built in buffer order and so ascend by offset.
// With offsets 0, 9 and 15, 9 gives row 1 and 10 gives -1; an event the filter hides gives -1 as
// well.
int RowOfOffset(const std::vector<EventListRow>& rows, int64_t offset) {
  // Tested before the cast, which would turn a negative value into a large offset.
  if (offset < 0) return -1;
  auto it = std::lower_bound(rows.begin(), rows.end(), uint32_t(offset),
                             [](const EventListRow& r, uint32_t o) { return r.offset < o; });
  return it != rows.end() && it->offset == uint32_t(offset) ? int(it - rows.begin()) : -1;
}

// The selection must be sorted ascending for the binary search.
bool IsSelected(const EventSelection& selection, uint32_t offset) {
  return std::binary_search(selection.begin(), selection.end(), offset);
}

std::string InsertTypeName(int type) {
  switch (type) {
    case kInsertNote:
      return "Note";
    case kInsertAftertouch:
      return "Aftertouch";
    case kInsertProgram:
      return "Program Number";
    case kInsertPressure:
      return "Chan Pressure";
    case kInsertBend:
      return "Pitch Bend";
    case kInsertSysex:
      return "Sysex";
    default:
      return ControllerChoiceName(std::clamp(type - kInsertFirstController, 0, 127));
  }
}

int64_t InsertListEvent(Song& song, const EventListChoice& choice, int32_t songPosition,
                        EventSelection& selection) {
  int16_t open = song.selection.openPattern;
  if (open < 0) return -1;
  const PatternRecord& p = song.patterns[size_t(open)];
  uint32_t time;
  // The first selected event's time wins over the song position, provided its offset still holds
  // an event.
  if (!selection.empty() && OpenEventSize(song, selection.front()) > 0) {
    time = EventTime(song.edit.buffer.get() + selection.front());
  } else {
    // A position outside the pattern is pulled to its nearest tick. For a pattern starting at 1920
    // with 960 ticks, position 3000 gives 1080 and is clamped to 959.
    time = uint32_t(
        std::clamp<int64_t>(int64_t(songPosition) - p.start, 0, int64_t(PatternLength(song)) - 1));
  }
  int channel = 0;
  if (p.track >= 0) {
    int trackChannel = song.tracks[size_t(p.track)].channel;
    // Track channels run from 1 to 16 and status bytes from 0 to 15; a track set to anything else
    // gets channel 0.
    if (trackChannel >= 1 && trackChannel <= 16) channel = trackChannel - 1;
  }
  uint8_t e[9] = {};
  SetEventTime(e, time);
  uint32_t size = 6;
  int type = std::clamp(choice.insertType, 0, kInsertTypeCount - 1);
  auto ch = [&](uint8_t status) { return uint8_t(status | channel); };
  switch (type) {
    case kInsertNote:
      e[3] = ch(0x90), e[4] = 60, e[5] = 96, size = kNoteEventSize;
      SetNoteLength(e, uint32_t(NoteLengthTicks(choice.noteLength, song.settings.timebase)));
      break;
    case kInsertAftertouch:
      e[3] = ch(0xA0), e[4] = 60, e[5] = 0;
      break;
    case kInsertProgram:
      e[3] = ch(0xC0), e[4] = 0, size = 5;
      break;
    case kInsertPressure:
      e[3] = ch(0xD0), e[4] = 0, size = 5;
      break;
    case kInsertBend:
      // A low byte of 0 and a high byte of 64 make 64 * 128 = 8192, the centre of the bend range.
      e[3] = ch(0xE0), e[4] = 0, e[5] = 64;
      break;
    case kInsertSysex:
      e[3] = kSysex, e[4] = e[5] = e[6] = 0, e[7] = kSysexEnd, size = 8;
      break;
    default: {
      int number = type - kInsertFirstController;
      e[3] = ch(0xB0), e[4] = uint8_t(number);
      // Controller 7 is volume, which starts full, and 10 is pan, which starts at the centre.
      e[5] = number == 7 ? 127 : number == 10 ? 64 : 0;
    }
  }
  return InsertSorted(song, e, size, selection);
}

int64_t CloneListEvent(Song& song, EventSelection& selection) {
  if (song.selection.openPattern < 0) return -1;
  // A selection of several events, of none, or with a stale offset all end as size 0 and get the
  // same message.
  uint32_t size = selection.size() == 1 ? OpenEventSize(song, selection[0]) : 0;
  if (size == 0) {
    ShowMessage(msg::kSelectOneEvent, {}, MessageIcon::Error);
    return -1;
  }
  // Copied out first because InsertSorted appends to and sorts the very buffer the event lies in.
  std::vector<uint8_t> copy(song.edit.buffer.get() + selection[0],
                            song.edit.buffer.get() + selection[0] + size);
  return InsertSorted(song, copy.data(), size, selection);
}

int64_t DeleteListEvents(Song& song, const EventListFilter& filter, EventSelection& selection) {
  if (song.selection.openPattern < 0 || selection.empty()) return -1;
  // Puts the lowest offset first and leaves the selection in the order that binary searches need.
  std::sort(selection.begin(), selection.end());
  int64_t before = -1;
  // Only a single deletion hands the selection on to the preceding listed event; deleting several
  // returns -1 and leaves nothing selected.
  if (selection.size() == 1) {
    // The listed event before it sits before it in the buffer, so its offset
    // survives the removal.
    ForEachOpenEvent(song, [&](uint32_t offset, const uint8_t* e, uint32_t) {
      if (offset >= selection[0]) return false;
      if (filter.Shows(EventKindOf(EventStatus(e)))) before = offset;
      return true;
    });
  }
  // On failure the selection is kept, though now sorted.
  if (!ClearEvents(song, selection)) return -1;
  selection.clear();
  if (before >= 0) selection.push_back(uint32_t(before));
  return before;
}

PositionPart PositionPartAt(int characterIndex) {
  if (characterIndex < 7) return PositionPart::Bar;
  if (characterIndex < 10) return PositionPart::Beat;
  return PositionPart::Tick;
}

bool CellSteps(const Song& song, uint32_t offset, EventListColumn column) {
  if (song.selection.openPattern < 0 || OpenEventSize(song, offset) == 0) return false;
  EventKind kind = EventKindOf(EventStatus(song.edit.buffer.get() + offset));
  switch (column) {
    case EventListColumn::Position:
      return true;
    // A system exclusive event has no channel or values: stepping its status
    // or data bytes would break the event walk.
    case EventListColumn::Channel:
    case EventListColumn::Key:
      return kind != EventKind::Sysex;
    // Program and pressure events end after one value byte, so e[5] would already belong to the
    // next event.
    case EventListColumn::Velocity:
      return kind != EventKind::Sysex && kind != EventKind::Program && kind != EventKind::Pressure;
    case EventListColumn::Length:
      return kind == EventKind::Note;
    default:
      return false;
  }
}

// Call once before a run of StepCell calls, which take no undo themselves; the run then goes back
// in one step. The selection is sorted in a copy because the caller's is const.
void BeginCellStep(Song& song, const EventSelection& selection) {
  EventSelection copy = selection;
  std::sort(copy.begin(), copy.end());
  song.undo.TakeEventUndo(song, &copy);
}

// Does not sort, so the offset stays valid from one step to the next, but the buffer may be out of
// time order until EndCellStep. Returns false when the value is already at its limit and nothing
// changes.
bool StepCell(Song& song, uint32_t offset, EventListColumn column, int delta, PositionPart part) {
  if (delta == 0 || !CellSteps(song, offset, column)) return false;
  uint8_t* e = song.edit.buffer.get() + offset;
  auto step = [&](int value, int low, int high) { return std::clamp(value + delta, low, high); };
  int16_t open = song.selection.openPattern;
  EventsChange change(song, open);
  switch (column) {
    case EventListColumn::Position: {
      int32_t start = song.patterns[size_t(open)].start;
      int64_t unit = 1;
      if (part != PositionPart::Tick) {
        // The unit comes from the bar the event is in now, so it follows the metre there. With a
        // bar of 1920 ticks, stepping an event at 100 back one bar gives -1820, clamped to 0.
        BarStart bar = BarStartOf(song, start + int32_t(EventTime(e)));
        unit = std::max<int32_t>(1, part == PositionPart::Bar ? bar.barLength : bar.beatLength);
      }
      int64_t time = std::clamp<int64_t>(int64_t(EventTime(e)) + unit * delta, 0,
                                         int64_t(PatternLength(song)) - 1);
      if (uint32_t(time) == EventTime(e)) return false;
      SetEventTime(e, uint32_t(time));
      return true;
    }
    case EventListColumn::Channel: {
      int value = step(e[3] & 0x0F, 0, 15);
      if (value == (e[3] & 0x0F)) return false;
      e[3] = uint8_t((e[3] & 0xF0) | value);
      return true;
    }
    case EventListColumn::Key: {
      int value = step(e[4], 0, 127);
      if (value == e[4]) return false;
      e[4] = uint8_t(value);
      return true;
    }
    case EventListColumn::Velocity: {
      // A note stops at 1 because MIDI reads a note-on with velocity 0 as a note-off.
      int value = step(e[5], IsNote(e[3]) ? 1 : 0, 127);
      if (value == e[5]) return false;
      e[5] = uint8_t(value);
      return true;
    }
    case EventListColumn::Length: {
      // The lower bound of 1 keeps a stepped note from turning into an unterminated one of length
      // 0.
      int value = step(NoteLength(e), 1, 32767);
      if (value == NoteLength(e)) return false;
      SetNoteLength(e, uint32_t(value));
      return true;
    }
    default:
      return false;
  }
}

// Sorts after stepping and returns the event's new offset, or -1 if there is none. The selection
// is updated to follow the same events.
int64_t EndCellStep(Song& song, uint32_t offset, EventSelection& selection) {
  int16_t open = song.selection.openPattern;
  uint32_t size = OpenEventSize(song, offset);
  if (open < 0 || size == 0) return -1;
  // The bytes are saved before the sort, since afterwards the old offset may name another event.
  std::vector<uint8_t> stepped(song.edit.buffer.get() + offset,
                               song.edit.buffer.get() + offset + size);
  bool wasSelected = IsSelected(selection, offset);
  EventSelection tracked = selection;
  // An unselected event joins the tracked offsets for the sort, inserted in place to keep them
  // ascending, and is taken out again below.
  if (!wasSelected)
    tracked.insert(std::upper_bound(tracked.begin(), tracked.end(), offset), offset);
  SortPatternEvents(song, open, &tracked);
  // Events with equal bytes cannot be told apart, so any of them is the stepped one.
  int64_t found = -1;
  for (uint32_t o : tracked) {
    if (OpenEventSize(song, o) == size &&
        std::memcmp(song.edit.buffer.get() + o, stepped.data(), size) == 0) {
      found = o;
      break;
    }
  }
  if (!wasSelected && found >= 0)
    tracked.erase(std::find(tracked.begin(), tracked.end(), uint32_t(found)));
  selection = tracked;
  return found;
}

int RowAtSongPosition(const Song& song, const std::vector<EventListRow>& rows,
                      int32_t songPosition) {
  int16_t open = song.selection.openPattern;
  if (open < 0) return -1;
  const PatternRecord& p = song.patterns[size_t(open)];
  // The end tick is exclusive.
  if (songPosition < p.start || songPosition >= p.end) return -1;
  // Finds the first row at or after the position; past the last listed event there is none and the
  // result is -1.
  auto it = std::lower_bound(rows.begin(), rows.end(), songPosition,
                             [](const EventListRow& r, int32_t t) { return r.songTime < t; });
  return it == rows.end() ? -1 : int(it - rows.begin());
}

// Pages the view down until the row shows, and never scrolls up. With top 0, 10 visible rows, row
// 25 and 30 in total, top goes to 10 and then 20. Stopping at the last full page ends the loop
// even for a row beyond the total.
int FollowTopRow(int top, int visible, int row, int total) {
  if (visible <= 0 || row < 0 || row < top + visible) return top;
  int lastTop = std::max(0, total - visible);
  while (row >= top + visible && top < lastTop) top = std::min(lastTop, top + visible);
  return top;
}

}  // namespace tessera::editing
