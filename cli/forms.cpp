/*
 * Turns song data and collected messages into text and JSON, and finishes the output of a command.
 * Event data is reached in two ways: CountEvents steps through the stored bytes itself, while
 * PatternEventsJson goes through event views and converts each with EventJson. JSON output ends in
 * PrintJson and printf output in FinishText; both flush before they test the stream and return the
 * command's exit code.
 */
#include "forms.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>

#include "commands.h"
#include "model/events.h"
#include "model/pattern_memory.h"

namespace tessera::cli {

std::string TextOf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring call uses up its argument list, so the writing call needs a copy made
  // beforehand.
  va_list again;
  va_copy(again, args);
  int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(size_t(size > 0 ? size : 0), '\0');
  // The length leaves out the terminating zero, so one more byte is allowed; it lands on the
  // terminator the string already has. A formatting error gives an empty string.
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

std::string Printable(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

std::string Utf8FromLatin1(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += char(c);
    } else {
      // A code from 0x80 to 0xFF takes two bytes: 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 |
      // 0x29).
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Walks the events in place: a list of views of a large pattern would cost
// more than the counting.
EventCounts CountEvents(const Song& song, int16_t pattern) {
  EventCounts c;
  const uint8_t* events = PatternEvents(song, pattern);
  uint32_t limit = PatternEventsSize(song, pattern);
  for (uint32_t at = 0; events && at < limit;) {
    uint32_t size = EventSize(events + at, limit - at);
    // The size is tested first: zero would keep the loop from advancing, and the status byte is
    // read only once an event is known to be there.
    if (size == 0 || events[at + 3] == kEndMarker) break;
    uint8_t status = events[at + 3];
    // Drops the MIDI channel from the status, so 0xB3 counts as a controller just like 0xB0.
    uint8_t kind = status & 0xF0;
    if (IsNote(status))
      ++c.notes;
    else if (kind == 0xB0)
      ++c.controllers;
    else if (kind == 0xC0)
      ++c.programs;
    else if (status == kSysex)
      ++c.sysex;
    else
      ++c.other;
    at += size;
  }
  return c;
}

Json EventJson(const EventView& e) {
  Json event;
  event["t"] = EventTime(e.bytes);
  uint8_t status = e.bytes[3];
  event["status"] = status;
  Json data = Json::array();
  if (IsNote(status)) {
    data.push_back(e.bytes[4]);
    data.push_back(e.bytes[5]);
    event["data"] = data;
    event["length"] = NoteLength(e.bytes);
  } else {
    // The data starts after the status in byte 3, so an event of 6 bytes lists two values. For a
    // note only bytes 4 and 5 are listed, and its length goes into a field of its own.
    for (uint32_t i = 4; i < e.size; ++i) data.push_back(e.bytes[i]);
    event["data"] = data;
  }
  return event;
}

Json PatternEventsJson(const Song& song, int16_t pattern) {
  Json events = Json::array();
  for (const EventView& e : PatternEventViews(song, pattern)) events.push_back(EventJson(e));
  return events;
}

Json MessagesJson(const CollectingSink& messages) {
  Json list = Json::array();
  for (const auto& m : messages.messages) list.push_back({{"id", m.id}, {"text", m.text}});
  return list;
}

int PrintJson(const Json& root) {
  // With the replace handler, invalid UTF-8 becomes a replacement character; the default handler
  // would throw.
  std::cout << root.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  std::cout.flush();
  if (!std::cout) {
    Complain("cannot write the output");
    return kExitInputOutput;
  }
  return kExitDone;
}

int FinishText() {
  std::fflush(stdout);
  if (std::ferror(stdout)) {
    Complain("cannot write the output");
    return kExitInputOutput;
  }
  return kExitDone;
}

}  // namespace tessera::cli
