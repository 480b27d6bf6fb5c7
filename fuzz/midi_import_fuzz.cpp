// Opens arbitrary bytes as a MIDI file, then merges them into the result (a
// second timebase and the free-row paths), and checks what was made: every
// pattern walks to its end marker in time order, the tables and conductor
// lists are consistent, and no memory block outlives the song.
#include <cstdint>
#include <cstdlib>

#include "files/midi_import.h"
#include "fuzz_prologue.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/memory.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"

namespace {

using tessera::fuzz::Require;

using namespace tessera;

void CheckPattern(const Song& song, int16_t index) {
  const PatternRecord& p = song.patterns[index];
  const uint8_t* events = PatternEvents(song, index);
  uint32_t size = PatternEventsSize(song, index);
  Require(events != nullptr && p.dataSize >= int32_t(kEndMarkerSize));
  // One walk: every event whole, in time order, and the first end marker
  // ending exactly at the pattern's size.
  uint32_t last = 0;
  for (uint32_t at = 0;;) {
    const uint8_t* e = events + at;
    uint32_t step = EventSize(e, size - at);
    Require(step != 0);
    if (e[3] == kEndMarker) {
      Require(at + step == uint32_t(p.dataSize));
      break;
    }
    Require(EventTime(e) >= last);
    last = EventTime(e);
    Require(e[3] >= 0x90 && e[3] != 0xFF);
    if (IsNote(e[3])) Require(e[4] < 0x80 && e[5] > 0 && e[5] < 0x80);
    at += step;
  }
  Require(p.start >= 0 && p.end >= p.start);
}

void CheckSong(const Song& song) {
  for (int16_t t = 0; t < kTrackCount; ++t)
    for (int16_t p : song.tracks[t].patterns) {
      if (p < 0) break;
      Require(p < kPatternCount && song.patterns[p].memHandle > 0 && song.patterns[p].track == t);
      CheckPattern(song, p);
    }
  for (const ConductorList* list :
       {&song.conductor.tempo, &song.conductor.timeSig, &song.conductor.keySig}) {
    int count = ConductorCount(*list);
    Require(count >= 1 && count < list->capacity);
    for (int i = 1; i < count; ++i) Require(list->times[i] >= list->times[i - 1]);
  }
  // Each count once: counting walks the list.
  const ConductorList& tempo = song.conductor.tempo;
  for (int i = 0, n = ConductorCount(tempo); i < n; ++i)
    Require(tempo.values[i] >= 8 && tempo.values[i] <= 250);
  const ConductorList& timeSig = song.conductor.timeSig;
  for (int i = 0, n = ConductorCount(timeSig); i < n; ++i)
    Require(timeSig.values[i] >= 0 && timeSig.values[i] < kTimeSigCount);
  const ConductorList& keySig = song.conductor.keySig;
  for (int i = 0, n = ConductorCount(keySig); i < n; ++i)
    Require(keySig.values[i] >= 0 && keySig.values[i] < kKeyCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DiscardMessages();
  int blocksBefore = LiveBlockCount();
  {
    auto song = MakeSong();
    MidiImportReport opened = ImportMidiFile(*song, data, size, true);
    Require(opened.code >= 0 && opened.code <= 4);
    CheckSong(*song);
    song->settings.timebase = 720;  // so that merging scales the file's times up
    ImportMidiFile(*song, data, size, false);
    CheckSong(*song);
  }
  Require(LiveBlockCount() == blocksBefore);
  return 0;
}
