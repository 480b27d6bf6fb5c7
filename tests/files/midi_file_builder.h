// The import tests' shared pieces: the byte builders of tests/support (whose
// lengths may be set wrong on purpose), and the song as text to compare what
// an import made.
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
#include "support/midi_file_bytes.h"
#include "support/test_support.h"

namespace tessera {

using Bytes = test::Bytes;
using test::Append;
using test::Chunk;
using test::Header;
using test::MidiFile;
using test::Track;
using test::VarLen;

// A pattern's events as text: "time status data.. /length" in hex, no end marker.
inline std::vector<std::string> EventTexts(const Song& song, int16_t pattern) {
  // Walks the packed events from the front. Three time bytes come first, then the status byte at
  // offset 3 and the data, so a note at tick 0 with key 60, velocity 100 and length 48 reads "0 90
  // 3c 64 /48": time and length in decimal, the bytes in hex.
  std::vector<std::string> out;
  const uint8_t* e = PatternEvents(song, pattern);
  uint32_t limit = PatternEventsSize(song, pattern);
  for (uint32_t at = 0; at < limit;) {
    uint32_t size = EventSize(e + at, limit - at);
    // A size of 0 gives no step forward, so without this stop the loop would not end.
    if (size == 0 || e[at + 3] == kEndMarker) break;
    char buf[16];
    std::string text = std::to_string(EventTime(e + at));
    // A note's length starts at byte 6, after key and velocity, and is added below as a decimal
    // number instead of raw bytes.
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
  // Tracks, used patterns and conductor lists each end their own line, so a value that moves from
  // one to another changes the text too.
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
  // The block count and byte total make a block left behind by an import show, even when no track
  // or pattern refers to it.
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
  // Open and Merge differ only in the last argument and act on the same song, so a second call
  // meets what the first one left.
  MidiImportReport Open(const Bytes& image) { return ImportMidiFile(*song, image, true); }
  MidiImportReport Merge(const Bytes& image) { return ImportMidiFile(*song, image, false); }
  // The events of the first pattern on a track.
  std::vector<std::string> Events(int16_t row) {
    // A negative slot means the track has no pattern, and must not be used as an index.
    int16_t p = song->tracks[row].patterns[0];
    return p < 0 ? std::vector<std::string>{} : EventTexts(*song, p);
  }
  const TrackRecord& TrackAt(int16_t row) { return song->tracks[row]; }
  // A song that already holds two imported tracks, to show what stays.
  void LoadSomething() {
    // A failed ASSERT leaves only this helper; the calling test carries on.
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

// Channels count from 0 here but from 1 in a track record: NoteTrack(1) gives status 91 and
// channel 2.
inline Track NoteTrack(int channel = 0) { return Track().Note(0, channel, 60, 96).End(); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) Append(out, p);
  return out;
}

// The bytes that follow a 0xF0 status, with the 0xF7 end byte included; the status is passed
// apart, as in Sysex(0, 0xF0, kGs).
inline const Bytes kGm = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
inline const Bytes kGs = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

}  // namespace tessera
