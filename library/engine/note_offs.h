// The pending note-off table: every note the player sends takes the first
// free of 192 slots with its channel, key, port and remaining ticks, and is
// ended when its ticks run out, at stop, at a relocate, or before the ports
// are reopened.
#pragma once

#include <array>
#include <cstdint>

namespace tessera::engine {

struct Engine;

inline constexpr int kNoteOffSlots = 192;
inline constexpr uint8_t kFreeSlot = 0xFF;

struct NoteOffSlot {
  uint8_t status = kFreeSlot;  // 0x90 | channel
  uint8_t note = 0;
  int16_t port = 0;
  uint16_t remaining = 0;  // ticks
};

struct NoteOffTable {
  std::array<NoteOffSlot, kNoteOffSlots> slots{};
  int16_t highest = -1;  // the highest used slot, -1 when empty
};

// Enters a note in the first free slot; false (no entry) when all are used.
// A length of 0 counts as 1 tick.
bool AddNoteOff(NoteOffTable& table, uint8_t channel, uint8_t note, int16_t port, uint32_t length);
int CountPendingNotes(const NoteOffTable& table);
void ClearNoteOffs(NoteOffTable& table);

// Counts every used slot down by one tick and sends the note-offs that
// come due (the note with velocity 0).
void CountDownNoteOffs(Engine& engine);
// Sends every pending note-off now and clears the cycle-jump flag.
void ReleaseAllPendingNotes(Engine& engine);

}  // namespace tessera::engine
