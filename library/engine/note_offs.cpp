/*
 * Holds sounding notes in a fixed table until their note-offs are sent. AddNoteOff fills a slot,
 * CountDownNoteOffs runs once a tick and ends the notes that come due, and ReleaseAllPendingNotes
 * ends the rest at once. No used slot lies above the table's highest index, so both sending loops
 * stop there.
 */
#include "engine/note_offs.h"

#include "engine/host/midi.h"
#include "engine/play_state.h"

namespace tessera::engine {
namespace {

void LowerHighest(NoteOffTable& table) {
  while (table.highest >= 0 && table.slots[size_t(table.highest)].status == kFreeSlot)
    --table.highest;
}

}  // namespace

bool AddNoteOff(NoteOffTable& table, uint8_t channel, uint8_t note, int16_t port, uint32_t length) {
  for (int i = 0; i < kNoteOffSlots; ++i) {
    NoteOffSlot& slot = table.slots[size_t(i)];
    if (slot.status != kFreeSlot) continue;
    slot.status = uint8_t(0x90 | (channel & 0x0F));
    slot.note = note & 0x7F;
    slot.port = port;
    // The counter has 16 bits, so 70000 becomes 65535. A stored 0 would wrap round at the first
    // countdown instead of ending the note.
    slot.remaining = uint16_t(length == 0 ? 1 : length > 0xFFFF ? 0xFFFF : length);
    if (i > table.highest) table.highest = int16_t(i);
    return true;
  }
  return false;
}

int CountPendingNotes(const NoteOffTable& table) {
  int n = 0;
  for (const NoteOffSlot& s : table.slots) n += s.status != kFreeSlot;
  return n;
}

// Frees the slots without sending anything; ReleaseAllPendingNotes is the one that silences the
// notes.
void ClearNoteOffs(NoteOffTable& table) {
  for (NoteOffSlot& s : table.slots) s = NoteOffSlot{};
  table.highest = -1;
}

void CountDownNoteOffs(Engine& engine) {
  NoteOffTable& table = engine.noteOffs;
  bool freedHighest = false;
  for (int i = 0; i <= table.highest; ++i) {
    NoteOffSlot& slot = table.slots[size_t(i)];
    if (slot.status == kFreeSlot) continue;
    if (--slot.remaining > 0) continue;
    SendToPort(engine.ports, slot.port, host::PackShort(slot.status, slot.note, 0),
               engine.tickIdealMicros);
    slot.status = kFreeSlot;
    freedHighest = freedHighest || i == table.highest;
  }
  // Lowered after the loop, past gaps too: with slots 0 and 2 used, freeing 2 brings the highest
  // index to 0.
  if (freedHighest) LowerHighest(table);
}

void ReleaseAllPendingNotes(Engine& engine) {
  NoteOffTable& table = engine.noteOffs;
  for (int i = 0; i <= table.highest; ++i) {
    NoteOffSlot& slot = table.slots[size_t(i)];
    if (slot.status == kFreeSlot) continue;
    SendToPort(engine.ports, slot.port, host::PackShort(slot.status, slot.note, 0));
    slot.status = kFreeSlot;
  }
  table.highest = -1;
  engine.cycleJump = false;
}

}  // namespace tessera::engine
