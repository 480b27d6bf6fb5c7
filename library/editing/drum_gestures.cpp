/*
 * Edits note events in place in the open pattern's edit buffer, where byte 3 of an event is its
 * status, byte 4 the key and byte 5 the velocity. The getters bring kit settings into the range an
 * event can hold, and the editing functions build on them. These make their checks first, then
 * call Snapshot and only then write. Adding and dragging end with SortPatternEvents, which can
 * move events, so offsets taken before it are stale.
 */
#include "editing/drum_gestures.h"

#include <algorithm>
#include <array>

#include "editing/piano_roll_geometry.h"
#include "editing/piano_roll_gestures.h"
#include "model/drum_kit.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/song.h"

namespace tessera::editing {
namespace {

bool ValidDrum(int drum) { return drum >= 0 && drum < kDrumCount; }

bool IsNoteAt(const Song& song, uint32_t offset) {
  return song.selection.openPattern >= 0 &&
         offset + kNoteEventSize + kEndMarkerSize <= song.edit.endOffset &&
         IsNote(song.edit.buffer[offset + 3]);
}

void Snapshot(Song& song, EventSelection& selection) {
  std::sort(selection.begin(), selection.end());
  song.undo.TakeEventUndo(song, &selection);
}

}  // namespace

int DrumGridChoice(const DrumKit& kit) {
  int choice = kit.gridChoice;
  return choice >= 0 && choice < kNoteLengthCount ? choice : kDefaultGridChoice;
}

int DrumVelocity(const DrumKit& kit, int drum) {
  return ValidDrum(drum) ? std::clamp<int>(kit.drums[size_t(drum)].velocity, 1, 127) : 127;
}
int DrumKey(const DrumKit& kit, int drum) {
  return ValidDrum(drum) ? std::clamp<int>(kit.drums[size_t(drum)].key, 0, 127) : 0;
}
int DrumChannel(const DrumKit& kit, int drum) {
  // The kit stores 1 to 16 and the status byte needs 0 to 15, hence the minus 1. An invalid drum
  // gets 9, which is MIDI channel 10, the usual percussion channel.
  return ValidDrum(drum) ? std::clamp<int>(kit.drums[size_t(drum)].channel, 1, 16) - 1 : 9;
}
int DrumLength(const DrumKit& kit, int drum) {
  return ValidDrum(drum) ? std::clamp<int>(kit.drums[size_t(drum)].length, 1, int(kMaxNoteLength))
                         : 48;
}

// Drum1 and Drum2 ignore `velocity` and start from the drum's own value; the other two step from
// the hit's. Plus turns 116 into 126 and 117 or more into 127; minus turns 12 into 2 and 11 or
// less into 1.
int DrumToolVelocity(const DrumKit& kit, int drum, DrumTool tool, int velocity) {
  switch (tool) {
    case DrumTool::Drum1:
      return DrumVelocity(kit, drum);
    case DrumTool::Drum2:
      // A drum velocity of 1..10 would give 0 or less: a note-on of 0 is a note-off.
      return std::max(DrumVelocity(kit, drum) - 10, 1);
    case DrumTool::DrumPlus:
      return velocity + 10 > 126 ? 127 : velocity + 10;
    case DrumTool::DrumMinus:
      return velocity - 10 < 2 ? 1 : velocity - 10;
  }
  return velocity;
}

bool DrumToolOnHit(Song& song, const DrumKit& kit, int drum, uint32_t offset, DrumTool tool,
                   EventSelection& selection) {
  if (!IsNoteAt(song, offset)) return false;
  int velocity = DrumToolVelocity(kit, drum, tool, song.edit.buffer[offset + 5]);
  if (velocity == song.edit.buffer[offset + 5]) return false;
  Snapshot(song, selection);
  song.edit.buffer[offset + 5] = uint8_t(velocity);
  return true;
}

std::optional<uint32_t> DrumAddHit(Song& song, const DrumKit& kit, int drum, int32_t pointerTime,
                                   DrumTool tool, EventSelection& selection) {
  if (song.selection.openPattern < 0 || !ValidDrum(drum) || !kit.drums[size_t(drum)].inUse)
    return std::nullopt;
  if (tool != DrumTool::Drum1 && tool != DrumTool::Drum2) return std::nullopt;
  if (song.edit.endOffset + kNoteEventSize > kMaxEditablePattern) {
    ShowMessage(msg::kPatternTooLargeToAdd, {}, MessageIcon::Warning);
    return std::nullopt;
  }
  const PatternRecord& p = song.patterns[size_t(song.selection.openPattern)];
  int32_t grid = NoteLengthTicks(DrumGridChoice(kit), song.settings.timebase);
  // Snapping happens in song time and the pattern's start comes off afterwards, so hits follow the
  // song's grid: a snapped 144 in a pattern starting at 100 is stored as 44.
  int32_t time = std::clamp(SnapToGrid(pointerTime, grid) - p.start, 0, OpenPatternLastTick(song));
  std::array<uint8_t, kNoteEventSize> note{};
  SetEventTime(note.data(), uint32_t(time));
  note[3] = uint8_t(0x90 | DrumChannel(kit, drum));
  note[4] = uint8_t(DrumKey(kit, drum));
  note[5] = uint8_t(DrumToolVelocity(kit, drum, tool, 0));
  SetNoteLength(note.data(), uint32_t(DrumLength(kit, drum)));
  Snapshot(song, selection);
  if (!AppendEvent(song, note.data(), kNoteEventSize)) return std::nullopt;
  SortPatternEvents(song, song.selection.openPattern, &selection);
  const uint8_t* events = song.edit.buffer.get();
  // The sort may have moved the new note, so it is looked up by its bytes; among equal notes the
  // first is returned. A size of 0 ends the walk, as the offset would no longer advance.
  for (uint32_t o = 0; o + kNoteEventSize + kEndMarkerSize <= song.edit.endOffset;) {
    uint32_t n = EventSize(events + o, song.edit.endOffset - o);
    if (n == 0 || events[o + 3] == kEndMarker) break;
    if (n == kNoteEventSize && std::equal(note.begin(), note.end(), events + o)) return o;
    o += n;
  }
  return std::nullopt;
}

int HitBrushStep(int drumVelocity, int hitVelocity) {
  int step = 0;
  // With drum velocity 100 and a hit of 85, v runs 100, 90, 80 and the result is 2. A hit at 100
  // or louder gives 0, and one at 20 stops at the cap of 7.
  for (int v = drumVelocity; step < 7 && hitVelocity < v; v -= 10) ++step;
  return step;
}

int DrumRowOf(const DrumKit& kit, int key) {
  if (key < 0 || key >= kDrumKeyCount) return -1;
  int drum = kit.keyMap[size_t(key)].drum;
  return ValidDrum(drum) && kit.drums[size_t(drum)].inUse ? drum : -1;
}

bool DragDrumHits(Song& song, const DrumKit& kit, EventSelection& selection, int32_t leftEdgeTime,
                  int rowOffset) {
  if (song.selection.openPattern < 0) return false;
  std::vector<uint32_t> hits;
  int lowestRow = kDrumCount, highestRow = -1;
  for (uint32_t o : selection) {
    if (!IsNoteAt(song, o)) continue;
    int row = DrumRowOf(kit, song.edit.buffer[o + 4]);
    if (row < 0) continue;  // a note without a drum is left as it is
    hits.push_back(o);
    lowestRow = std::min(lowestRow, row);
    highestRow = std::max(highestRow, row);
  }
  if (hits.empty()) return false;
  // Limits the move for the group as a whole, so the rows keep their distances: with hits in rows
  // 2 and 5 and 10 as the highest used drum, the offset is held to -2..5.
  rowOffset = std::clamp(rowOffset, -lowestRow, HighestUsedDrum(kit) - highestRow);
  const PatternRecord& p = song.patterns[size_t(song.selection.openPattern)];
  int32_t grid = NoteLengthTicks(DrumGridChoice(kit), song.settings.timebase);
  int32_t reference = INT32_MAX;
  for (uint32_t o : hits)
    reference = std::min<int32_t>(reference, int32_t(EventTime(song.edit.buffer.get() + o)));
  int32_t newReference = std::max(SnapToGrid(leftEdgeTime, grid) - p.start, 0);
  int32_t last = OpenPatternLastTick(song);
  struct Placed {
    uint32_t offset, time;
    int key;
  };
  std::vector<Placed> placed;
  bool changes = false;
  for (uint32_t o : hits) {
    const uint8_t* e = song.edit.buffer.get() + o;
    // Each hit shifts by as much as the earliest one: times 96 and 144 with a new reference of 192
    // become 192 and 240. Results past the last tick are set on it.
    int64_t t = std::min<int64_t>(int64_t(EventTime(e)) - reference + newReference, last);
    int row = DrumRowOf(kit, e[4]) + rowOffset;
    // A row whose drum is not in use leaves the hit its old key, though its time still moves.
    int key = kit.drums[size_t(row)].inUse ? DrumKey(kit, row) : e[4];
    changes = changes || t != EventTime(e) || key != e[4];
    placed.push_back({o, uint32_t(t), key});
  }
  if (!changes) return false;
  Snapshot(song, selection);
  for (const Placed& hit : placed) {
    uint8_t* e = song.edit.buffer.get() + hit.offset;
    SetEventTime(e, hit.time);
    e[4] = uint8_t(hit.key);
  }
  SortPatternEvents(song, song.selection.openPattern, &selection);
  return true;
}

}  // namespace tessera::editing
