/*
 * Keeps the selection's record track, channel and port in step with the track records. The changes
 * are made between BeginTrackChange and EndTrackChange, so a track and the record routing derived
 * from it change together.
 */
#include "editing/record_tracks.h"

#include "model/play_change.h"
#include "model/song.h"
#include "model/tracks.h"

namespace tessera::editing {

void AssignTrackPort(Song& song, int16_t track, int16_t port) {
  if (track < 0 || track >= kTrackCount || port < 0 || port >= kPortCount) return;
  BeginTrackChange(song, track);
  song.tracks[size_t(track)].port = port;
  if (song.selection.recordTrack == track) song.selection.recordPort = port;
  EndTrackChange(song);
}

void FollowRecordTrack(Song& song, int16_t track) {
  if (track < 0 || track >= kTrackCount || song.selection.recordTrack != track) return;
  const TrackRecord& t = song.tracks[size_t(track)];
  BeginTrackChange(song, track);
  // Track channels count from 1 and the recorder's from 0, so 10 becomes 9; a track channel of 0
  // or less is stored as 255.
  song.selection.recordChannel = t.channel > 0 ? uint8_t(t.channel - 1) : 255;
  song.selection.recordPort = t.port;
  EndTrackChange(song);
}

// With flags on tracks 2, 5 and 9, track 2 is kept and {5, 9} is returned. The list is collected
// before SetRecordTrack changes the flags.
std::vector<int16_t> KeepFirstRecordTrack(Song& song) {
  int16_t keep = -1;
  std::vector<int16_t> cleared;
  for (int16_t track = 0; track < kTrackCount; ++track) {
    if (!song.tracks[size_t(track)].record) continue;
    if (keep < 0)
      keep = track;
    else
      cleared.push_back(track);
  }
  BeginTrackChange(song, keep);
  SetRecordTrack(song, keep);
  EndTrackChange(song);
  return cleared;
}

}  // namespace tessera::editing
