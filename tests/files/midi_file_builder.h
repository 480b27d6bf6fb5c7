// Builders of Standard MIDI File images for the import's tests: track
// events, chunks and headers written byte by byte (lengths may be set wrong
// on purpose), and the song as text to compare what an import made.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/midi_import.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/memory.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "support/test_support.h"

namespace tessera {

using Bytes = std::vector<uint8_t>;

inline Bytes VarLen(uint32_t value) {
  Bytes out{uint8_t(value & 0x7F)};
  while (value >>= 7) out.insert(out.begin(), uint8_t(0x80 | (value & 0x7F)));
  return out;
}

inline void Append(Bytes& to, const Bytes& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// Assembles the events of one track chunk.
struct Track {
  Bytes bytes;

  Track& Raw(const Bytes& b) {
    Append(bytes, b);
    return *this;
  }
  Track& Msg(uint32_t delta, const Bytes& message) { return Raw(VarLen(delta)).Raw(message); }
  Track& On(uint32_t delta, int channel, int key, int velocity = 100) {
    return Msg(delta, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)});
  }
  Track& Off(uint32_t delta, int channel, int key) {
    return Msg(delta, {uint8_t(0x80 | channel), uint8_t(key), 0});
  }
  Track& Note(uint32_t delta, int channel, int key, uint32_t length) {
    return On(delta, channel, key).Off(length, channel, key);
  }
  Track& Program(uint32_t delta, int channel, int program) {
    return Msg(delta, {uint8_t(0xC0 | channel), uint8_t(program)});
  }
  Track& Control(uint32_t delta, int channel, int number, int value) {
    return Msg(delta, {uint8_t(0xB0 | channel), uint8_t(number), uint8_t(value)});
  }
  Track& Meta(uint32_t delta, uint8_t type, const Bytes& data) {
    Msg(delta, {0xFF, type});
    return Raw(VarLen(uint32_t(data.size()))).Raw(data);
  }
  Track& Text(uint32_t delta, uint8_t type, const std::string& text) {
    return Meta(delta, type, Bytes(text.begin(), text.end()));
  }
  Track& Name(const std::string& text) { return Text(0, 0x03, text); }
  Track& Tempo(uint32_t delta, uint32_t micros) {
    return Meta(delta, 0x51, {uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)});
  }
  Track& Sysex(uint32_t delta, uint8_t status, const Bytes& data) {
    return Packet(delta, status, uint32_t(data.size()), data);
  }
  // A system exclusive packet whose length field says `declared`, right or not.
  Track& Packet(uint32_t delta, uint8_t status, uint32_t declared, const Bytes& data) {
    Msg(delta, {status});
    return Raw(VarLen(declared)).Raw(data);
  }
  Track& End(uint32_t delta = 0) { return Meta(delta, 0x2F, {}); }
};

inline Bytes Chunk(const char* tag, const Bytes& body, int64_t length = -1) {
  uint32_t n = length < 0 ? uint32_t(body.size()) : uint32_t(length);
  Bytes out(tag, tag + 4);
  Append(out, {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
  Append(out, body);
  return out;
}

inline Bytes Header(int format, int tracks, int division, uint32_t length = 6,
                    const Bytes& extra = {}) {
  Bytes body = {uint8_t(format >> 8), uint8_t(format),        uint8_t(tracks >> 8),
                uint8_t(tracks),      uint8_t(division >> 8), uint8_t(division)};
  Append(body, extra);
  return Chunk("MThd", body, length);
}

inline Bytes MidiFile(int format, int division, const std::vector<Track>& tracks) {
  Bytes out = Header(format, int(tracks.size()), division);
  for (const Track& t : tracks) Append(out, Chunk("MTrk", t.bytes));
  return out;
}

// A pattern's events as text: "time status data.. /length" in hex, no end marker.
inline std::vector<std::string> EventTexts(const Song& song, int16_t pattern) {
  std::vector<std::string> out;
  const uint8_t* e = PatternEvents(song, pattern);
  uint32_t limit = PatternEventsSize(song, pattern);
  for (uint32_t at = 0; at < limit;) {
    uint32_t size = EventSize(e + at, limit - at);
    if (size == 0 || e[at + 3] == kEndMarker) break;
    char buf[16];
    std::string text = std::to_string(EventTime(e + at));
    uint32_t dataEnd = IsNote(e[at + 3]) ? 6 : size;
    for (uint32_t i = 3; i < dataEnd; ++i) {
      std::snprintf(buf, sizeof buf, " %02x", e[at + i]);
      text += buf;
    }
    if (IsNote(e[at + 3])) text += " /" + std::to_string(NoteLength(e + at));
    out.push_back(text);
    at += size;
  }
  return out;
}

// Everything an import may change, as text, to show that nothing changed.
inline std::string Snapshot(const Song& song) {
  std::string s;
  for (const auto& t : song.tracks) {
    s += NameText(t.name) + "|" + std::to_string(t.inUse) + "," + std::to_string(t.channel) + "," +
         std::to_string(t.program) + "," + std::to_string(t.record) + ":";
    for (int16_t p : t.patterns) s += std::to_string(p) + ",";
    s += "\n";
  }
  for (int16_t i = 0; i < kPatternCount; ++i) {
    const PatternRecord& p = song.patterns[i];
    if (p.memHandle == -1) continue;
    s += std::to_string(i) + ":" + std::to_string(p.start) + "-" + std::to_string(p.end) + "," +
         std::to_string(p.track) + "," + std::to_string(p.dataSize) + ":";
    for (const auto& e : EventTexts(song, i)) s += e + ";";
    s += "\n";
  }
  for (const ConductorList* list :
       {&song.conductor.tempo, &song.conductor.timeSig, &song.conductor.keySig}) {
    for (int i = 0; i < ConductorCount(*list); ++i)
      s += std::to_string(list->times[i]) + "=" + std::to_string(list->values[i]) + ",";
    s += "\n";
  }
  s += std::to_string(song.settings.timebase) + "," + std::to_string(song.settings.tempo) + "," +
       std::to_string(song.settings.timeSig) + "," + std::to_string(song.settings.gmReset) + "," +
       std::to_string(song.selection.recordTrack) + "," + std::to_string(song.format0Pattern) +
       "," + std::to_string(LiveBlockCount()) + "," + std::to_string(AllocatedBytes());
  return s;
}

inline std::vector<std::pair<int32_t, int16_t>> Entries(const ConductorList& list) {
  std::vector<std::pair<int32_t, int16_t>> out;
  for (int i = 0; i < ConductorCount(list); ++i) out.emplace_back(list.times[i], list.values[i]);
  return out;
}

class MidiImportTest : public ::testing::Test {
 protected:
  MidiImportReport Open(const Bytes& image) { return ImportMidiFile(*song, image, true); }
  MidiImportReport Merge(const Bytes& image) { return ImportMidiFile(*song, image, false); }
  // The events of the first pattern on a track.
  std::vector<std::string> Events(int16_t row) {
    int16_t p = song->tracks[row].patterns[0];
    return p < 0 ? std::vector<std::string>{} : EventTexts(*song, p);
  }
  const TrackRecord& TrackAt(int16_t row) { return song->tracks[row]; }
  // A song that already holds two imported tracks, to show what stays.
  void LoadSomething() {
    ASSERT_EQ(Open(MidiFile(1, 192,
                            {Track().Name("One").Note(0, 0, 60, 96).End(),
                             Track().Name("Two").Note(10, 1, 62, 48).End()}))
                  .result,
              ImportResult::Done);
    messages.reports.clear();
  }

  std::unique_ptr<Song> song = MakeSong();
  test::MessageRecorder messages;
};

inline Track NoteTrack(int channel = 0) { return Track().Note(0, channel, 60, 96).End(); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) Append(out, p);
  return out;
}

inline const Bytes kGm = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
inline const Bytes kGs = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

}  // namespace tessera
