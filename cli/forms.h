// Pieces that `info` and `dump` share across the file kinds: text made for
// a terminal, the event counts of a pattern, and the JSON forms of events,
// names and collected messages.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "load.h"

namespace tessera::cli {

using Json = nlohmann::ordered_json;

// printf into a string.
std::string TextOf(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* OnOff(bool on);

// A stored name for a terminal: control characters become '?', so that a
// damaged file cannot move the cursor or change colours.
std::string Printable(const std::string& text);

// Stored names are 8-bit text; JSON wants UTF-8.
std::string Utf8FromLatin1(const std::string& text);

struct EventCounts {
  int notes = 0, controllers = 0, programs = 0, sysex = 0, other = 0;
  int Total() const { return notes + controllers + programs + sysex + other; }
};
EventCounts CountEvents(const Song& song, int16_t pattern);

// {"t", "status", "data", and "length" for a note}.
Json EventJson(const EventView& event);
Json PatternEventsJson(const Song& song, int16_t pattern);
// [{"id", "text"}] of what the core reported while loading.
Json MessagesJson(const CollectingSink& messages);

// Writes the JSON as one line; message texts carry file names, which need
// not be valid UTF-8. kExitInputOutput when stdout fails.
int PrintJson(const Json& root);
// Flushes stdout; kExitInputOutput when it fails.
int FinishText();

}  // namespace tessera::cli
