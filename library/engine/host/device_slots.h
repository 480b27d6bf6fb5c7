// The fixed slots in which the device backends keep their open ports,
// named by handles 1..N.
#pragma once

#include <cstddef>

namespace tessera::host {

// The open slot a handle names; nullptr for a handle out of range or a slot
// that is not open (its `active` flag clear).
template <typename Slot, size_t N>
Slot* OpenSlot(Slot (&slots)[N], int handle) {
  if (handle < 1 || size_t(handle) > N) return nullptr;
  Slot& slot = slots[size_t(handle - 1)];
  return slot.active.load() ? &slot : nullptr;
}

// Starts or stops the delivery of an open input slot's messages.
template <typename Slot, size_t N>
void SetStarted(Slot (&slots)[N], int handle, bool started) {
  if (Slot* slot = OpenSlot(slots, handle)) slot->started.store(started);
}

}  // namespace tessera::host
