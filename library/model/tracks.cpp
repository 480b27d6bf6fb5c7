/*
 * Keeps the track records and each track's pattern list, an array whose used entries come first
 * and whose free places hold -1. Lookups stop at the first -1, so removal and insertion shift
 * entries instead of leaving gaps. InsertPatternByTime picks the place by start time and has
 * OpenTrackSlot make room there. The current and record tracks are stored both as an index in the
 * selection and as a flag in the records, and their setters update both.
 */
#include "model/tracks.h"

#include <string>

#include "model/settings_table.h"
#include "model/song.h"

namespace tessera {

void InitTrackRecord(Song& song, int16_t track, int16_t channel, int16_t inUse) {
  TrackRecord& t = song.tracks[track];
  ResetTrackSettings(t);
  t.channel = channel;
  t.inUse = inUse;
  t.port = song.prefs.defaultPort;
  SetName(t.name, "Track " + std::to_string(track + 1));
  t.patterns.fill(-1);
  t.rowLeft = 0;
  t.rowHeight = song.prefs.rowHeight;
  t.current = 0;
  t.reservedByte = 0;
}

void InitAllTracks(Song& song) {
  int16_t channel = 1;
  for (int16_t i = 0; i < kTrackCount; ++i) {
    InitTrackRecord(song, i, channel, i < 16 ? 1 : 0);
    // Channels run 1 to 16, then 0, then from 1 again: index 15 gets 16, index 16 gets 0 and index
    // 17 gets 1.
    channel = channel == 16 ? 0 : channel + 1;
  }
  song.selection.currentTrack = -1;
  song.selection.recordTrack = -1;
  SetCurrentTrack(song, 0);
  SetRecordTrack(song, 0);
}

int CountUsedTracks(const Song& song) {
  int n = 0;
  for (const auto& t : song.tracks) n += t.inUse != 0;
  return n;
}

int16_t HighestUsedTrack(const Song& song) {
  for (int16_t i = kTrackCount - 1; i >= 0; --i)
    if (song.tracks[i].inUse) return i;
  return 0;
}

int FirstFreeTrackSlot(const Song& song, int16_t track) {
  const auto& list = song.tracks[track].patterns;
  for (int i = 0; i < kTrackEntries; ++i)
    if (list[i] == -1) return i;
  return -1;
}

int FindTrackSlot(const Song& song, int16_t track, int16_t pattern) {
  const auto& list = song.tracks[track].patterns;
  for (int i = 0; i < kTrackEntries && list[i] != -1; ++i)
    if (list[i] == pattern) return i;
  return -1;
}

void RemoveTrackEntry(Song& song, int16_t track, int slot) {
  auto& list = song.tracks[track].patterns;
  if (slot < 0 || slot >= kTrackEntries) return;
  for (int i = slot; i < kTrackEntries - 1; ++i) list[i] = list[i + 1];
  list[kTrackEntries - 1] = -1;
}

bool OpenTrackSlot(Song& song, int16_t track, int slot) {
  auto& list = song.tracks[track].patterns;
  if (slot < 0 || slot >= kTrackEntries || list[kTrackEntries - 1] != -1) return false;
  // Works from the top down so that an entry is copied before it is overwritten.
  for (int i = kTrackEntries - 1; i > slot; --i) list[i] = list[i - 1];
  // Until the caller fills this place, its -1 hides the later entries from FindTrackSlot.
  list[slot] = -1;
  return true;
}

bool InsertPatternByTime(Song& song, int16_t track, int16_t pattern) {
  auto& list = song.tracks[track].patterns;
  int32_t start = song.patterns[pattern].start;
  int slot = 0;
  // The <= puts a pattern behind those with the same start: with starts 0, 96, 96, 192, a new 96
  // goes to slot 3.
  while (slot < kTrackEntries && list[slot] != -1 && song.patterns[list[slot]].start <= start)
    ++slot;
  if (slot == kTrackEntries || !OpenTrackSlot(song, track, slot)) return false;
  list[slot] = pattern;
  return true;
}

void CopyTrackRecord(Song& song, int16_t from, int16_t to, bool reinitFrom) {
  TrackRecord& src = song.tracks[from];
  TrackRecord& dst = song.tracks[to];
  dst.name = src.name;
  for (int row = 0; row < kTrackSettingCount; ++row) TrackSetting(dst, row) = TrackSetting(src, row);
  dst.patterns = src.patterns;
  src.current = 0;
  if (reinitFrom) InitTrackRecord(song, from, 0, 0);
}

void SetCurrentTrack(Song& song, int16_t track) {
  for (auto& t : song.tracks) t.current = 0;
  song.selection.currentTrack = track;
  if (track >= 0) song.tracks[track].current = 1;
}

void SetRecordTrack(Song& song, int16_t track) {
  for (auto& t : song.tracks) t.record = 0;
  SelectionState& sel = song.selection;
  sel.recordTrack = track;
  if (track >= 0) {
    TrackRecord& t = song.tracks[track];
    t.record = 1;
    // The record channel counts from 0, with 255 for none: channel 1 gives 0, 16 gives 15 and 0
    // gives 255.
    sel.recordChannel = t.channel > 0 ? uint8_t(t.channel - 1) : 255;
    sel.recordPort = t.port;
  } else {
    sel.recordChannel = 255;
  }
}

}  // namespace tessera
