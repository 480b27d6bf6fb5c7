// Track table operations: initialisation, counts, the time-ordered pattern
// lists of each track, and moving track records between rows.
#pragma once

#include <cstdint>

namespace tessera {

struct Song;

void InitTrackRecord(Song& song, int16_t track, int16_t channel, int16_t inUse);
void InitAllTracks(Song& song);
int CountUsedTracks(const Song& song);
int16_t HighestUsedTrack(const Song& song);  // 0 when none is used

// The first free place (-1 entry) of a track's list, or -1 when all 250 are taken.
int FirstFreeTrackSlot(const Song& song, int16_t track);
// The place of `pattern` in a track's list, or -1.
int FindTrackSlot(const Song& song, int16_t track, int16_t pattern);
void RemoveTrackEntry(Song& song, int16_t track, int slot);
// Opens place `slot` by moving the later entries up one place. Refuses (returns
// false, changes nothing) when the list is full, so no entry is ever lost.
bool OpenTrackSlot(Song& song, int16_t track, int slot);
// Inserts `pattern` before the first entry that starts later, or at the first
// free place; false when the list is full.
bool InsertPatternByTime(Song& song, int16_t track, int16_t pattern);

void CopyTrackRecord(Song& song, int16_t from, int16_t to, bool reinitFrom);

// Makes `track` the current track (or none with -1) / the record track.
void SetCurrentTrack(Song& song, int16_t track);
void SetRecordTrack(Song& song, int16_t track);

}  // namespace tessera
