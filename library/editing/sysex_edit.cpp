/*
 * Turns a system exclusive message into comma-separated hexadecimal text and back, and puts an
 * edited message into the open pattern. Parsing yields either the complete bytes or a refusal with
 * a message id and, for a bad number, the text range to select. Replacement works directly in the
 * edit buffer, where all checks precede the undo snapshot and the first write.
 */
#include "editing/sysex_edit.h"

#include <cstdio>
#include <cstring>

#include "model/events.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/play_change.h"
#include "model/song.h"

namespace tessera::editing {
namespace {

constexpr int kMessageMustBeginWithF0 = 32;
constexpr int kMessageMustEndWithF7 = 33;
constexpr int kMessageBadNumber = 34;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

SysexParse Refuse(int message, size_t offset = 0, size_t length = 0) {
  SysexParse r;
  r.message = message;
  r.errorOffset = offset;
  r.errorLength = length;
  return r;
}

}  // namespace

std::string FormatSysexText(const uint8_t* bytes, uint32_t length) {
  std::string text;
  // Two digits and a comma for each byte, one character more than the text needs.
  text.reserve(size_t(length) * 3);
  for (uint32_t i = 0; i < length; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    if (i > 0) text += ',';
    text += hex;
  }
  return text;
}

SysexParse ParseSysexText(std::string_view text) {
  std::vector<uint8_t> bytes;
  std::vector<size_t> starts;  // where each number begins, to select a bad byte
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    int value = 0;
    int digits = 0;
    // Stops after two digits, so the value cannot exceed 255: "F0" gives 15 * 16 + 0 = 240.
    while (i < text.size() && digits < 2 && HexDigit(text[i]) >= 0) {
      value = value * 16 + HexDigit(text[i]);
      ++digits;
      ++i;
    }
    // No digit here, a third digit, or anything but a comma after the number.
    if (digits == 0 || (i < text.size() && text[i] != ',')) return Refuse(kMessageBadNumber, i, 1);
    bytes.push_back(uint8_t(value));
    starts.push_back(start);
    if (i < text.size()) {
      ++i;                                                               // the comma
      if (i == text.size()) return Refuse(kMessageBadNumber, i - 1, 1);  // nothing after it
    }
  }
  // Empty text has skipped the loop and is refused here as well.
  if (bytes.empty() || bytes.front() != kSysex) return Refuse(kMessageMustBeginWithF0);
  if (bytes.size() < 2 || bytes.back() != kSysexEnd) return Refuse(kMessageMustEndWithF7);
  for (size_t b = 1; b + 1 < bytes.size(); ++b)
    if (bytes[b] >= 0x80) {
      // The number ends just before the comma that precedes the next start. In "F0,90,F7" the
      // starts are 0, 3 and 6, so the bad 90 is selected at offset 3 with length 6 - 1 - 3 = 2.
      size_t length = (b + 1 < starts.size() ? starts[b + 1] - 1 : text.size()) - starts[b];
      return Refuse(kMessageBadNumber, starts[b], length);
    }
  SysexParse r;
  r.ok = true;
  r.bytes = std::move(bytes);
  return r;
}

bool ReplaceSysexEvent(Song& song, uint8_t* event, const std::vector<uint8_t>& bytes,
                       const std::vector<uint32_t>* selectedOffsets) {
  int16_t open = song.selection.openPattern;
  EditState& edit = song.edit;
  uint8_t* buffer = edit.buffer.get();
  if (open < 0 || !event || event < buffer || event >= buffer + edit.endOffset) return false;
  if (bytes.size() < 2 || bytes.front() != kSysex || bytes.back() != kSysexEnd) return false;
  uint32_t offset = uint32_t(event - buffer);
  uint32_t oldSize = EventSize(event, edit.endOffset - offset);
  if (oldSize == 0 || EventStatus(event) != kSysex) return false;
  // Three bytes precede the message in an event, so F0,43,10,F7 makes an event of 7 bytes.
  uint32_t newSize = 3 + uint32_t(bytes.size());
  uint64_t newEnd = uint64_t(edit.endOffset) - oldSize + newSize;
  if (newEnd > kMaxEditablePattern) {
    ShowMessage(msg::kTooLargeToEdit, {}, MessageIcon::Warning);
    return false;
  }
  if (oldSize == newSize && std::memcmp(event + 3, bytes.data(), bytes.size()) == 0) return true;
  song.undo.TakeEventUndo(song, selectedOffsets);
  uint32_t time = EventTime(event);
  BeginPatternChange(song, open);
  // The rest of the pattern, end marker included, moves to its new place.
  std::memmove(event + newSize, event + oldSize, edit.endOffset - offset - oldSize);
  SetEventTime(event, time);
  // Must follow the move of the tail: a longer message written first would overwrite the events
  // behind it.
  std::memcpy(event + 3, bytes.data(), bytes.size());
  edit.endOffset = uint32_t(newEnd);
  EndTrackChange(song);
  return true;
}

}  // namespace tessera::editing
