// Song data offered to the mixer display: channel messages that match one
// of the mixer's six control definitions go into a ring of 511 entries that
// the user-interface thread empties. Producers hold the engine lock, so the
// ring has one writer at a time and one reader.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace tessera::engine {

inline constexpr int kMixerRingSlots = 512;  // holds 511 entries
inline constexpr int kMixerControls = 6;
inline constexpr uint8_t kNoStatus = 0xFF;
inline constexpr uint8_t kAnyController = 0xFF;

struct MixerControlMatch {
  uint8_t statusType = kNoStatus;  // 0xB0, 0xE0 ... or none
  uint8_t data1 = kAnyController;  // the controller number, or any
};

struct MixerEntry {
  uint8_t channel = 0;
  uint8_t value = 0;
  uint8_t control = 0;
};

struct MixerFeed {
  MixerFeed();
  std::array<MixerControlMatch, kMixerControls> controls;
  std::array<MixerEntry, kMixerRingSlots> ring{};
  std::atomic<uint32_t> head{0};  // written by the producer
  std::atomic<uint32_t> tail{0};  // written by the reader
  std::atomic<uint32_t> dropped{0};
  bool songDataToMixer = true;
  // The mixer's own options for what it does with MIDI input and its moves.
  bool midiInputToMixer = false;  // input matching a control moves the mixer
  bool recordMixerMoves = true;   // the mixer's moves are recorded like input
};

// Offers a packed channel message; nothing while song data to the mixer is off.
void OfferToMixer(MixerFeed& feed, uint32_t packed);
// Puts one entry in the ring; false when the ring is full.
bool PushMixerEntry(MixerFeed& feed, const MixerEntry& entry);
// The reader's side: takes the oldest entry; false when empty.
bool PopMixerEntry(MixerFeed& feed, MixerEntry& entry);

}  // namespace tessera::engine
