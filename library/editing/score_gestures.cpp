/*
 * Carries out the score view's edits on the open pattern's working copy and finds notes through
 * the score layout. Ticks count from the pattern start here and are not snapped, unlike the song
 * times of the piano roll gestures, whose selection, erase and pitch limit code is reused. Edits
 * find their note with OpenNote, take an undo snapshot before writing and sort where times change.
 * The selection functions at the end read only the laid-out items, whose source is the event's
 * offset.
 */
#include "editing/score_gestures.h"

#include <algorithm>
#include <cstring>

#include "editing/edit_operations.h"
#include "editing/piano_roll_gestures.h"
#include "model/event_sort.h"
#include "model/events.h"
#include "model/pattern_memory.h"
#include "model/song.h"

namespace tessera {
namespace {

// The note event at `offset` of the open pattern's working copy, or nullptr.
uint8_t* OpenNote(Song& song, uint32_t offset) {
  int16_t open = song.selection.openPattern;
  if (open < 0) return nullptr;
  uint8_t* events = PatternEvents(song, open);
  uint32_t size = PatternEventsSize(song, open);
  // Steps from event to event, so an offset that falls inside an event is refused instead of being
  // read as a note. The walk ends as soon as it has passed the offset.
  for (uint32_t at = 0; events && at < size;) {
    uint8_t* e = events + at;
    uint32_t n = EventSize(e, size - at);
    if (n == 0 || EventStatus(e) == kEndMarker) return nullptr;
    if (at == offset) return IsNote(EventStatus(e)) ? e : nullptr;
    if (at > offset) return nullptr;
    at += n;
  }
  return nullptr;
}

}  // namespace

// The selection may be null; if given, it follows its events through the sort, and the new note is
// not added to it. Returns false for a full pattern without showing a message.
bool ScoreInsertNote(Song& song, int32_t tick, int key, int noteValue,
                     editing::EventSelection* selection) {
  int16_t open = song.selection.openPattern;
  if (open < 0 || key < 0 || key > 127) return false;
  const PatternRecord& p = song.patterns[size_t(open)];
  // The pattern's last tick counts from its own start.
  int32_t last = std::max(p.end - p.start - 1, 0);
  // The highest start is the last tick: in a pattern of 384 ticks, a tick of 400 becomes 383.
  int32_t time = std::clamp(tick, 0, last);
  int channel = song.tracks[size_t(p.track)].channel;
  if (channel < 1 || channel > 16) channel = 1;
  uint32_t length = uint32_t(editing::NoteLengthTicks(noteValue, song.settings.timebase));
  uint8_t event[kNoteEventSize];
  SetEventTime(event, uint32_t(time));
  event[3] = uint8_t(0x90 | (channel - 1));
  event[4] = uint8_t(key);
  event[5] = uint8_t(kScoreNoteVelocity);
  SetNoteLength(event, length);
  // Tested before the snapshot so that a full pattern leaves no undo step.
  if (PatternEventsSize(song, open) + kNoteEventSize > kMaxEditablePattern) return false;
  if (selection) std::sort(selection->begin(), selection->end());
  song.undo.TakeEventUndo(song, selection);
  if (!AppendEvent(song, event, kNoteEventSize)) return false;
  SortPatternEvents(song, open, selection);
  return true;
}

bool ScoreSetNoteValue(Song& song, uint32_t offset, int noteValue) {
  uint8_t* e = OpenNote(song, offset);
  if (!e) return false;
  uint32_t length = uint32_t(editing::NoteLengthTicks(noteValue, song.settings.timebase));
  // Compares with the length capped at kMaxNoteLength, so a note already at the cap is not
  // rewritten when a longer value is asked for.
  if (NoteLength(e) == std::min(length, kMaxNoteLength)) return false;
  song.undo.TakeEventUndo(song);
  SetNoteLength(e, length);
  return true;
}

// Closes the gap by moving everything behind the note down, end marker included, so no sort is
// needed. A caller holding offsets beyond this note has to lower them by kNoteEventSize.
bool ScoreEraseNote(Song& song, uint32_t offset) {
  uint8_t* e = OpenNote(song, offset);
  if (!e) return false;
  uint32_t size = PatternEventsSize(song, song.selection.openPattern);
  song.undo.TakeEventUndo(song);
  std::memmove(e, e + kNoteEventSize, size - offset - kNoteEventSize);
  song.edit.endOffset -= kNoteEventSize;
  return true;
}

// Looks forward from the note for the next one with the same channel and key. The snapshot is
// taken only after a match, so a search that fails leaves no undo step. Order is unaffected, since
// neither note's start changes.
bool ScoreGlue(Song& song, uint32_t offset, editing::EventSelection* selection) {
  uint8_t* e = OpenNote(song, offset);
  if (!e) return false;
  int16_t open = song.selection.openPattern;
  uint8_t* events = PatternEvents(song, open);
  uint32_t size = PatternEventsSize(song, open);
  uint32_t at = offset + kNoteEventSize;
  while (at < size) {
    uint8_t* n = events + at;
    uint32_t s = EventSize(n, size - at);
    if (s == 0 || EventStatus(n) == kEndMarker) return false;
    if (IsNote(EventStatus(n)) && (EventStatus(n) & 0x0F) == (EventStatus(e) & 0x0F) &&
        n[4] == e[4]) {
      if (selection) std::sort(selection->begin(), selection->end());
      song.undo.TakeEventUndo(song, selection);
      uint32_t end = EventTime(n) + NoteLength(n);
      // A note at 0 and a partner at 96 of length 48 give a length of 144. The test prevents an
      // unsigned wrap when the partner ends at or before this note's start.
      SetNoteLength(e, end > EventTime(e) ? end - EventTime(e) : 0);
      // The new length is already stored, because this move overwrites the partner's bytes.
      std::memmove(n, n + s, size - at - s);
      song.edit.endOffset -= s;
      if (selection) {
        // The removed note's bytes are gone: the later selected offsets move down.
        editing::EventSelection kept;
        for (uint32_t o : *selection)
          if (o != at) kept.push_back(o > at ? o - s : o);
        *selection = kept;
      }
      return true;
    }
    at += s;
  }
  return false;
}

bool ScoreShiftPitch(Song& song, uint32_t offset, int semitones) {
  uint8_t* e = OpenNote(song, offset);
  if (!e || semitones == 0) return false;
  int key = e[4];
  // A key already at the limit is refused, while a step that overshoots is shortened: 125 plus 12
  // ends at 127, and a further step up returns false.
  if ((semitones > 0 && key >= 127) || (semitones < 0 && key <= 0)) return false;
  song.undo.TakeEventUndo(song);
  e[4] = uint8_t(std::clamp(key + semitones, 0, 127));
  return true;
}

// True only when this press added the note to the selection, so not for one that was already
// selected or has just been toggled off. The selection must arrive in ascending order for the
// first search.
bool ScoreSelectPress(editing::EventSelection& selection, uint32_t offset, bool shift) {
  bool was = std::binary_search(selection.begin(), selection.end(), offset);
  editing::PressSelect(selection, offset, shift);
  return !was && std::binary_search(selection.begin(), selection.end(), offset);
}

bool ScoreEraseSelection(Song& song, uint32_t offset, editing::EventSelection& selection) {
  if (!OpenNote(song, offset)) return false;
  // EraseNote searches the selection by halves and would miss the note in an unsorted one.
  std::sort(selection.begin(), selection.end());
  bool changed = editing::EraseNote(song, offset, selection);
  // The offsets no longer name the same events once bytes have been removed, so none are kept.
  selection.clear();
  return changed;
}

// Moves the group so that its earliest note starts at tick and its highest note lands on pitch, as
// far as the limits allow. Notes at 60 and 64 dragged to pitch 67 move by 3, to 63 and 67.
bool ScoreDragNotes(Song& song, editing::EventSelection& selection, int32_t tick, int pitch,
                    bool copy) {
  std::sort(selection.begin(), selection.end());
  std::vector<uint32_t> notes;
  for (uint32_t o : selection)
    if (OpenNote(song, o)) notes.push_back(o);
  if (notes.empty()) return false;
  int16_t open = song.selection.openPattern;
  uint8_t* events = PatternEvents(song, open);
  int32_t reference = INT32_MAX;
  int highest = 0;
  for (uint32_t o : notes) {
    reference = std::min(reference, int32_t(EventTime(events + o)));
    highest = std::max(highest, int(events[o + 4]));
  }
  // The limit is taken over the whole group, so a low note can also stop the movement.
  int offset = editing::LimitPitchOffset(song, notes, pitch - highest);
  int32_t last = editing::OpenPatternLastTick(song);
  tick = std::max(tick, 0);
  struct Placed {
    uint32_t offset;
    uint32_t time;
    int pitch;
  };
  std::vector<Placed> placed;
  bool changes = false;
  for (uint32_t o : notes) {
    const uint8_t* e = events + o;
    // With the earliest note at 96 and a tick of 192, a note at 144 goes to 240. Later notes are
    // held at the pattern's last tick, where their spacing is lost.
    int64_t t = std::min<int64_t>(int64_t(EventTime(e)) - reference + tick, last);
    int p = e[4] + offset;
    changes = changes || t != int64_t(EventTime(e)) || p != e[4];
    placed.push_back({o, uint32_t(t), p});
  }
  if (!changes) return false;
  if (copy && PatternEventsSize(song, open) + notes.size() * kNoteEventSize > kMaxEditablePattern)
    return false;
  song.undo.TakeEventUndo(song, &selection);
  // Fetched again after the snapshot, before anything is written through it.
  events = PatternEvents(song, open);
  if (copy) {
    editing::EventSelection copies;
    for (const Placed& p : placed) {
      uint8_t note[kNoteEventSize];
      // The full event is copied, so length, velocity and channel carry over and only time and key
      // are replaced.
      std::memcpy(note, PatternEvents(song, open) + p.offset, kNoteEventSize);
      SetEventTime(note, p.time);
      note[4] = uint8_t(p.pitch);
      // The position the append will use: where the end marker stands now. After the loop the
      // selection consists of the copies alone.
      uint32_t at = song.edit.endOffset - kEndMarkerSize;
      if (AppendEvent(song, note, kNoteEventSize)) copies.push_back(at);
    }
    selection = copies;
  } else {
    for (const Placed& p : placed) {
      SetEventTime(events + p.offset, p.time);
      events[p.offset + 4] = uint8_t(p.pitch);
    }
  }
  std::sort(selection.begin(), selection.end());
  SortPatternEvents(song, open, &selection);
  return true;
}

// Adds notes from the layout instead of walking the pattern. The bounds are inclusive and are not
// swapped here, so each low value must not exceed its high one, and the selection must be in
// ascending order.
void ScoreSelectInBand(const ScoreLayout& layout, int32_t barOffset,
                       editing::EventSelection& selection, int lowPitch, int highPitch,
                       int32_t fromTick, int32_t toTick) {
  for (const ScoreItem& item : layout.items) {
    // A continuation is a further part of a note already shown, and a negative source names no
    // event.
    if (item.kind != ScoreItemKind::Note || item.continuation || item.source < 0) continue;
    // Layout ticks are shifted to the caller's origin: 480 with a bar offset of 384 is compared as
    // 96.
    int32_t tick = item.tick - barOffset;
    if (item.key < lowPitch || item.key > highPitch || tick < fromTick || tick > toTick) continue;
    uint32_t offset = uint32_t(item.source);
    // Inserting at the upper bound keeps the order that the next search needs.
    if (!std::binary_search(selection.begin(), selection.end(), offset))
      selection.insert(std::upper_bound(selection.begin(), selection.end(), offset), offset);
  }
}

// Returns the selected note that comes first in layout order, which need not be the one with the
// lowest offset, or -1 when none is shown.
int64_t ScoreCurrentEvent(const ScoreLayout& layout, const editing::EventSelection& selection) {
  for (const ScoreItem& item : layout.items)
    if (item.kind == ScoreItemKind::Note && !item.continuation && item.source >= 0 &&
        std::binary_search(selection.begin(), selection.end(), uint32_t(item.source)))
      return item.source;
  return -1;
}

// Steps in layout order and does not wrap. With notes shown as 20, 8, 32 and 8 selected, a
// negative direction gives 20 and any other gives 32; stepping past either end gives -1, as does a
// selection of more than one event.
int64_t ScoreStepSelection(const ScoreLayout& layout, const editing::EventSelection& selection,
                           int direction) {
  if (selection.size() != 1) return -1;
  std::vector<int32_t> shown;
  for (const ScoreItem& item : layout.items)
    if (item.kind == ScoreItemKind::Note && !item.continuation && item.source >= 0)
      shown.push_back(item.source);
  auto it = std::find(shown.begin(), shown.end(), int32_t(selection.front()));
  if (it == shown.end()) return -1;
  ptrdiff_t at = (it - shown.begin()) + (direction < 0 ? -1 : 1);
  if (at < 0 || at >= ptrdiff_t(shown.size())) return -1;
  return shown[size_t(at)];
}

// Splits the current entry into length group and form, lets the key replace one of them and joins
// them again. From 8, the plain 16th, D gives 9, its dotted form, and 3 gives 14, the plain
// quarter. Other keys return -1.
int ScoreNoteValueForKey(int current, char key) {
  // Entries 1..21 run in threes, triplet, plain, dotted, from the 64th up to
  // the whole note.
  int form = current >= 1 && current < editing::kNoteLengthCount ? (current - 1) % 3 : 1;
  // A current value outside the table counts as the plain form of group 3, the eighth, so the
  // letter keys still have a length to work on.
  int group = current >= 1 && current < editing::kNoteLengthCount ? (current - 1) / 3 : 3;
  // The digits run against the table: 1 picks group 6, the whole note, and 7 picks group 0, the
  // 64th.
  if (key >= '1' && key <= '7')
    group = 6 - (key - '1');
  else if (key == 'D' || key == 'd')
    form = 2;
  else if (key == 'N' || key == 'n')
    form = 1;
  else if (key == 'T' || key == 't')
    form = 0;
  else
    return -1;
  return 1 + group * 3 + form;
}

}  // namespace tessera
