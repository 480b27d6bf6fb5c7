/*
 * Picks the played channel messages that the mixer displays and hands them to the user-interface
 * thread through a ring without a lock between the two sides. OfferToMixer unpacks and matches a
 * message and PushMixerEntry stores it; PopMixerEntry takes entries out in the same order. Each
 * side writes only its own index.
 */
#include "engine/mixer_feed.h"

namespace tessera::engine {

MixerFeed::MixerFeed() {
  // Volume, mute and solo follow controller 7; pan, reverb and chorus theirs.
  controls = {{{0xB0, 7}, {0xB0, 7}, {0xB0, 7}, {0xB0, 10}, {0xB0, 91}, {0xB0, 93}}};
}

bool PushMixerEntry(MixerFeed& feed, const MixerEntry& entry) {
  uint32_t head = feed.head.load(std::memory_order_relaxed);
  uint32_t next = (head + 1) % kMixerRingSlots;
  // One slot stays unused so that full differs from empty: with head 511 and tail 0, next is 0 and
  // the new entry is dropped.
  if (next == feed.tail.load(std::memory_order_acquire)) {
    feed.dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  feed.ring[head] = entry;
  // Released after the entry is written, so a reader that sees the new head also sees the entry.
  feed.head.store(next, std::memory_order_release);
  return true;
}

bool PopMixerEntry(MixerFeed& feed, MixerEntry& entry) {
  uint32_t tail = feed.tail.load(std::memory_order_relaxed);
  if (tail == feed.head.load(std::memory_order_acquire)) return false;
  entry = feed.ring[tail];
  feed.tail.store((tail + 1) % kMixerRingSlots, std::memory_order_release);
  return true;
}

void OfferToMixer(MixerFeed& feed, uint32_t packed) {
  if (!feed.songDataToMixer) return;
  uint8_t status = uint8_t(packed);
  if (status < 0x80 || status >= 0xF0) return;
  uint8_t type = status & 0xF0;
  uint8_t data1 = uint8_t(packed >> 8) & 0x7F;
  uint8_t data2 = uint8_t(packed >> 16) & 0x7F;
  for (int i = 0; i < kMixerControls; ++i) {
    const MixerControlMatch& c = feed.controls[size_t(i)];
    if (c.statusType == kNoStatus || c.statusType != type) continue;
    bool any = c.data1 == kAnyController;
    if (!any && c.data1 != data1) continue;
    // The first match ends the search: by default controller 7 is entered once, as control 0.
    PushMixerEntry(feed, {uint8_t(status & 0x0F), any ? data1 : data2, uint8_t(i)});
    return;
  }
}

}  // namespace tessera::engine
