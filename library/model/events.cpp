#include "model/events.h"

namespace tessera {

// Scans to the first 0xF7 after the status; 0 when there is none.
uint32_t SysexEventSize(const uint8_t* e, uint32_t remaining) {
  for (uint32_t i = 4; i < remaining; ++i)
    if (e[i] == kSysexEnd) return i + 1;
  return 0;
}

void WriteEndMarker(uint8_t* e, uint32_t time) {
  SetEventTime(e, time);
  e[3] = kEndMarker;
}

// Counts the end marker too: after an 8-byte note and a 5-byte program change, the marker starts
// at 13.
uint32_t PatternDataSize(const uint8_t* events, uint32_t limit) {
  uint32_t offset = 0;
  while (offset < limit) {
    uint32_t size = EventSize(events + offset, limit - offset);
    if (size == 0) return 0;
    if (events[offset + 3] == kEndMarker) return offset + size;
    offset += size;
  }
  return 0;
}

}  // namespace tessera
