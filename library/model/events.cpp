#include "model/events.h"

namespace tessera {

uint32_t EventSize(const uint8_t* e, uint32_t remaining) {
  if (remaining < 4) return 0;
  uint8_t status = e[3];
  uint32_t size;
  if (status == kEndMarker) {
    size = kEndMarkerSize;
  } else if (status >= kSysex) {
    // The end marker test comes first: 0xFC is not a system exclusive start.
    size = 0;
    for (uint32_t i = 4; i < remaining; ++i) {
      if (e[i] == kSysexEnd) {
        size = i + 1;
        break;
      }
    }
    return size;
  } else if (status < 0xA0) {
    size = kNoteEventSize;
  } else if (status >= 0xC0 && status <= 0xDF) {
    size = 5;
  } else {
    size = 6;
  }
  return size <= remaining ? size : 0;
}

void WriteEndMarker(uint8_t* e, uint32_t time) {
  SetEventTime(e, time);
  e[3] = kEndMarker;
}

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
