// `dump`: the whole loaded song as JSON. Other tools read this schema; keep
// its names and shapes stable.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "load.h"
#include "model/conductor.h"
#include "model/events.h"

namespace tessera::cli {
namespace {

using Json = nlohmann::ordered_json;

// Names are 8-bit text; JSON wants UTF-8.
std::string Utf8FromLatin1(const std::string& text) {
  // Codes below 0x80 are the same in both encodings and the rest become two bytes: 0xE9 gives 0xC3
  // 0xA9.
  std::string out;
  // Read as unsigned because a plain char may be negative, and would then pass the test for codes
  // below 0x80.
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A note gives its two data bytes and a separate "length". Any other event has no "length" and
// lists each byte after the status, so a six-byte controller gives two numbers.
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
    for (uint32_t i = 4; i < e.size; ++i) data.push_back(e.bytes[i]);
    event["data"] = data;
  }
  return event;
}

Json ConductorJson(const ConductorList& list) {
  Json entries = Json::array();
  int count = ConductorCount(list);
  // An entry is a [time, value] pair, not an object with names.
  for (int i = 0; i < count; ++i) entries.push_back(Json::array({list.times[i], list.values[i]}));
  return entries;
}

Json PatternJson(const Song& song, int16_t index) {
  const PatternRecord& p = song.patterns[index];
  Json pattern;
  // Written out because "parent" refers to patterns by this number, not by their place in the
  // array.
  pattern["index"] = index;
  pattern["parent"] = p.parent;
  pattern["name"] = Utf8FromLatin1(NameText(p.name));
  pattern["start"] = p.start;
  pattern["end"] = p.end;
  Json events = Json::array();
  for (const EventView& e : PatternEventViews(song, index)) events.push_back(EventJson(e));
  pattern["events"] = std::move(events);
  return pattern;
}

Json TrackJson(const Song& song, int16_t row) {
  const TrackRecord& t = song.tracks[row];
  Json track;
  // Tracks not in use are left out of the dump, so the row can differ from the track's place in
  // the array.
  track["row"] = row;
  track["name"] = Utf8FromLatin1(NameText(t.name));
  track["channel"] = t.channel;
  track["port"] = t.port;
  track["program"] = t.program;
  track["bank"] = t.bank;
  track["volume"] = t.volume;
  track["pan"] = t.pan;
  track["reverb"] = t.reverb;
  track["chorus"] = t.chorus;
  track["velocity"] = t.velocity;
  track["transpose"] = t.transpose;
  track["timeAdjust"] = t.timeAdjust;
  track["mute"] = t.mute;
  Json patterns = Json::array();
  for (int16_t p : t.patterns) {
    // A negative entry ends the list. An index beyond the pattern table is passed over and the
    // scan goes on.
    if (p < 0) break;
    if (p < kPatternCount) patterns.push_back(PatternJson(song, p));
  }
  track["patterns"] = std::move(patterns);
  return track;
}

}  // namespace

int RunDump(const std::string& path, CollectingSink& messages) {
  LoadedFile loaded = LoadSongFromFile(path);
  // A failed load returns before anything is written, so standard output never holds half a
  // document.
  if (loaded.exitCode != kExitDone) return loaded.exitCode;
  const Song& song = *loaded.song;
  // The ordered JSON type keeps keys as they are added, so the order of these statements is the
  // order in the output.
  Json root;
  root["timebase"] = song.settings.timebase;
  root["tempo"] = song.settings.tempo;
  root["timeSig"] = song.settings.timeSig;
  root["conductorOn"] = song.conductor.conductorOn;
  // Nested pairs that begin with a string become an object, here with the keys "tempo", "timeSig"
  // and "key".
  root["conductor"] = {{"tempo", ConductorJson(song.conductor.tempo)},
                       {"timeSig", ConductorJson(song.conductor.timeSig)},
                       {"key", ConductorJson(song.conductor.keySig)}};
  Json tracks = Json::array();
  for (int16_t row : UsedTracks(song)) tracks.push_back(TrackJson(song, row));
  root["tracks"] = std::move(tracks);
  Json list = Json::array();
  // Read after the load, so that messages collected during it are included.
  for (const auto& m : messages.messages)
    list.push_back({{"id", m.id}, {"text", m.text}});
  root["messages"] = std::move(list);
  // Message texts carry file names, which need not be valid UTF-8.
  std::cout << root.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  // Flushed before the test because a failed write, such as to a full disk, may show only when the
  // buffer is emptied. Without it the command could report success.
  std::cout.flush();
  if (!std::cout) {
    Complain("cannot write the output");
    return kExitInputOutput;
  }
  return kExitDone;
}

}  // namespace tessera::cli
