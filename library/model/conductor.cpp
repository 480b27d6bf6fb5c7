/*
 * Keeps tempo, time signatures and keys as three separate lists and converts them to and from one
 * packed sequence. Splitting sends each entry to a list by its tag bits, and packing merges the
 * lists back by time. List lengths aren't stored: they are found by scanning for the end marker,
 * so code that edits a list must keep that marker in place. The song-level edits of the lists run
 * between BeginConductorChange and EndConductorChange.
 */
#include "model/conductor.h"

#include <algorithm>
#include <utility>

#include "model/play_change.h"
#include "model/song.h"

namespace tessera {
namespace {

// Index 0 is C, 1 to 7 add one sharp each, and 8 to 14 add one flat each, starting with F.
constexpr const char* kKeyNames[kKeyCount] = {"C", "G",  "D",  "A",  "E",  "B",  "F#", "C#",
                                              "F", "Bb", "Eb", "Ab", "Db", "Gb", "Cb"};

// Every slot gets the end marker, not just the first, so no old time is left behind; the vectors
// keep their size.
void ClearList(ConductorList& list) {
  std::fill(list.times.begin(), list.times.end(), kConductorEnd);
  std::fill(list.values.begin(), list.values.end(), int16_t(0));
  std::fill(list.selected.begin(), list.selected.end(), uint8_t(0));
  std::fill(list.selectedIndices.begin(), list.selectedIndices.end(), int16_t(-1));
}

// Appends before the end marker; false when only the end marker's place is left.
bool AppendEntry(ConductorList& list, int& count, int32_t time, int16_t value) {
  // With a capacity of 200 the last entry goes in at index 199 - 1 = 198, which leaves index 199
  // for the marker.
  if (count >= list.capacity - 1) return false;
  list.times[count] = time;
  list.values[count] = value;
  list.selected[count] = 0;
  ++count;
  list.times[count] = kConductorEnd;
  return true;
}

void SetSingleEntry(ConductorList& list, int16_t value) {
  ClearList(list);
  int count = 0;
  AppendEntry(list, count, 0, value);
}

uint32_t ReadBig32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void WriteBig32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

}  // namespace

// The numerator follows from the index within each group: 3 gives 4/4, 20 gives 6/8 and 36 gives
// 7/16.
TimeSignature TimeSigTable(int index) {
  if (index == 0) return {2, 2};
  if (index >= 1 && index <= 14) return {index + 1, 4};
  if (index >= 15 && index <= 29) return {index - 14, 8};
  if (index >= 30 && index <= 44) return {index - 29, 16};
  return {4, 4};
}

std::string TimeSigText(int index) {
  TimeSignature ts = TimeSigTable(index);
  return std::to_string(ts.numerator) + "/" + std::to_string(ts.denominator);
}

const char* KeyName(int index) { return index >= 0 && index < kKeyCount ? kKeyNames[index] : ""; }

void RebuildBarLengths(Song& song) {
  MusicalTime& time = song.time;
  int32_t timebase = song.settings.timebase;
  for (int k = 0; k < kTimeSigCount; ++k) {
    TimeSignature ts = TimeSigTable(k);
    // Multiplying before dividing keeps short signatures from losing ticks early. At a timebase of
    // 192, 4/4 gives 192 * 4 * 4 / 4 = 768 and 6/8 gives 192 * 6 * 4 / 8 = 576.
    time.barLength[k] = timebase * ts.numerator * 4 / ts.denominator;
  }
  TimeSignature ts = TimeSigTable(song.settings.timeSig);
  time.numerator = ts.numerator;
  time.denominator = ts.denominator;
  // Reads the table filled by the loop above, so the loop has to run first. For 6/8 at 192 the bar
  // is 576, the beat 96 and its twelfth 8.
  time.bar = BarLengthOf(song, song.settings.timeSig);
  time.beat = time.bar / ts.numerator;
  time.beatTwelfth = time.beat / 12;
}

int32_t BarLengthOf(const Song& song, int timeSig) {
  // Falls back to the same 4/4 as TimeSigTable, so the numerator and the bar length agree for a
  // bad index too.
  if (timeSig < 0 || timeSig >= kTimeSigCount) timeSig = kDefaultTimeSig;
  return song.time.barLength[timeSig];
}

void ResetConductor(Song& song) {
  BeginConductorChange(song);
  ConductorMap& map = song.conductor;
  SetSingleEntry(map.tempo, 120);
  SetSingleEntry(map.timeSig, kDefaultTimeSig);
  SetSingleEntry(map.keySig, 0);
  map.conductorOn = map.conductorWindowOpen;
  EndConductorChange(song);
  song.settings.tempo = 120;
  // The same tempo in hundredths, to be kept in step with the line above.
  song.settings.tempo100 = 12000;
  song.settings.timeSig = kDefaultTimeSig;
  song.settings.keySig = 0;
  // Has to follow the timeSig assignment, because the bar and beat are derived from it.
  RebuildBarLengths(song);
}

int ConductorCount(const ConductorList& list) {
  int n = 0;
  while (n < list.capacity && list.times[n] != kConductorEnd) ++n;
  return n;
}

void SplitConductorEntries(Song& song, const uint8_t* packed, int count) {
  ConductorMap& map = song.conductor;
  BeginConductorChange(song);
  ClearList(map.tempo);
  ClearList(map.timeSig);
  ClearList(map.keySig);
  int tempoCount = 0, timeSigCount = 0, keySigCount = 0;
  // A null `packed` skips the loop, and the three lists then get the song's own values below.
  // Entries are appended in the order they arrive; nothing is sorted here.
  for (int i = 0; packed && i < count; ++i) {
    const uint8_t* entry = packed + size_t(i) * kPackedEntrySize;
    // A time at or past the end marker could not be told from it.
    int32_t time = int32_t(ReadBig32(entry));
    if (time < 0 || time >= kConductorEnd) continue;
    uint16_t word = uint16_t((entry[4] << 8) | entry[5]);
    // The time-signature bit is tested first, so the key bit counts only when it is clear: 0x8003
    // is time signature 3, 0x4002 is key 2 and 0x0078 is tempo 120.
    if (word & kPackedTimeSigBit) {
      AppendEntry(map.timeSig, timeSigCount, time, int16_t(word & 0x7FFF));
    } else if (word & kPackedKeySigBit) {
      AppendEntry(map.keySig, keySigCount, time, int16_t(word & 0x3FFF));
    } else {
      AppendEntry(map.tempo, tempoCount, time, int16_t(word));
    }
  }
  // An empty list gets one entry at time 0, so each list has a value from the start of the song.
  if (tempoCount == 0) AppendEntry(map.tempo, tempoCount, 0, song.settings.tempo);
  if (timeSigCount == 0) AppendEntry(map.timeSig, timeSigCount, 0, song.settings.timeSig);
  if (keySigCount == 0) AppendEntry(map.keySig, keySigCount, 0, song.settings.keySig);
  EndConductorChange(song);
}

int PackedConductorCount(const Song& song) {
  const ConductorMap& map = song.conductor;
  return ConductorCount(map.tempo) + ConductorCount(map.timeSig) + ConductorCount(map.keySig);
}

int PackConductorEntries(const Song& song, uint8_t* out, int maxEntries) {
  const ConductorMap& map = song.conductor;
  // In tie order: a later list wins only with a strictly smaller time.
  const ConductorList* lists[3] = {&map.tempo, &map.timeSig, &map.keySig};
  const uint16_t tags[3] = {0, kPackedTimeSigBit, kPackedKeySigBit};
  // The masks clear the tag positions before the tag is added. A tempo keeps 14 bits, at most
  // 16383, since a higher bit would make it read back as a signature or key.
  const uint16_t masks[3] = {0x3FFF, 0x7FFF, 0x3FFF};
  int counts[3], next[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) counts[k] = ConductorCount(*lists[k]);
  int written = 0;
  // A three-way merge: each pass takes the earliest unread head among the lists. A null `out`
  // writes nothing and returns 0.
  while (out && written < maxEntries) {
    int pick = -1;
    for (int k = 0; k < 3; ++k) {
      if (next[k] >= counts[k]) continue;
      if (pick < 0 || lists[k]->times[next[k]] < lists[pick]->times[next[pick]]) pick = k;
    }
    if (pick < 0) break;
    const ConductorList& list = *lists[pick];
    uint8_t* entry = out + size_t(written) * kPackedEntrySize;
    WriteBig32(entry, uint32_t(list.times[next[pick]]));
    uint16_t word = uint16_t((uint16_t(list.values[next[pick]]) & masks[pick]) | tags[pick]);
    entry[4] = uint8_t(word >> 8);
    entry[5] = uint8_t(word);
    ++next[pick];
    ++written;
  }
  return written;
}

void SortConductorList(Song& song, ConductorListId id) {
  ConductorList& list = song.conductor.List(id);
  BeginConductorChange(song);
  int count = ConductorCount(list);
  // Swapping only strictly smaller times keeps equal times in their order.
  int i = 0;
  // After a swap the index steps back, so a small time sinks until it meets one that isn't larger:
  // 0, 480, 240 swaps once to 0, 240, 480. The bound keeps the end marker out of the sort.
  while (i + 1 < count) {
    if (list.times[i + 1] < list.times[i]) {
      std::swap(list.times[i], list.times[i + 1]);
      std::swap(list.values[i], list.values[i + 1]);
      std::swap(list.selected[i], list.selected[i + 1]);
      if (i > 0) --i;
    } else {
      ++i;
    }
  }
  // The swaps moved the selection flags, so the index list no longer matches them.
  RebuildSelectedIndices(list);
  EndConductorChange(song);
}

void RebuildSelectedIndices(ConductorList& list) {
  int count = ConductorCount(list);
  size_t out = 0;
  for (int i = 0; i < count; ++i)
    if (list.selected[i]) list.selectedIndices[out++] = int16_t(i);
  // Flags 1, 0, 1 give 0, 2, then -1 to the end. The vector has one slot more than the capacity,
  // so a -1 remains even when all entries are selected.
  std::fill(list.selectedIndices.begin() + out, list.selectedIndices.end(), int16_t(-1));
}

}  // namespace tessera
