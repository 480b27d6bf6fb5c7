/*
 * Applies clicks in the track list to the song's tracks: stepping a setting, muting, soloing,
 * choosing record tracks and moving a row. Each edit first checks that the row is used, then puts
 * its writes between a Begin and End change call, because the player reads the same records. The
 * selection holds its own record track and channel, which must follow the tracks whenever those
 * change. A row move takes an undo snapshot; the other edits raise modifiedCount instead.
 */
#include "editing/track_list_cells.h"

#include <algorithm>

#include "model/play_change.h"
#include "model/settings_table.h"
#include "model/tracks.h"
#include "model/undo.h"

namespace tessera::editing {
namespace {

bool Used(const Song& song, int track) {
  return track >= 0 && track < kTrackCount && song.tracks[size_t(track)].inUse;
}

bool IsValueRow(int row) {
  switch (row) {
    case kStepProgram:
    case kStepBank:
    case kStepChannel:
    case kStepVolume:
    case kStepPan:
    case kStepReverb:
    case kStepChorus:
    case kStepVelocity:
    case kStepTranspose:
    case kStepTimeAdjust:
      return true;
    default:
      return false;
  }
}

int LastUsedTrack(const Song& song) {
  for (int row = kTrackCount - 1; row >= 0; --row)
    if (song.tracks[size_t(row)].inUse) return row;
  return -1;
}

void CopyMutes(const Song& song, std::array<int16_t, kTrackCount>& into) {
  for (size_t i = 0; i < into.size(); ++i) into[i] = song.tracks[i].mute;
}

void SetMutes(Song& song, const std::array<int16_t, kTrackCount>& from) {
  for (size_t i = 0; i < from.size(); ++i) song.tracks[i].mute = from[i];
}

void MuteAllBut(Song& song, int16_t track) {
  for (size_t i = 0; i < song.tracks.size(); ++i) song.tracks[i].mute = int16_t(i) == track ? 0 : 1;
}

}  // namespace

// The right button steps up and the left one down.
int CellStep(bool rightButton, bool shift, bool otherButtonDown) {
  int size = shift || otherButtonDown ? 10 : 1;
  return rightButton ? size : -size;
}

bool StepTrackSetting(Song& song, int16_t track, int settingRow, int delta) {
  if (!Used(song, track) || !IsValueRow(settingRow) || delta == 0) return false;
  const SettingRow& row = kTrackSettings[settingRow];
  TrackRecord& t = song.tracks[size_t(track)];
  int16_t old = TrackSetting(t, settingRow);
  // The sum is made as int and clamped before narrowing. With limits 0 and 127, 120 plus 10 gives
  // 127, and the same step again changes nothing and returns false.
  int16_t value = int16_t(std::clamp(int(old) + delta, int(row.minimum), int(row.maximum)));
  if (value == old) return false;
  // The player reads the track's words as it sends.
  BeginTrackChange(song, track);
  TrackSetting(t, settingRow) = value;
  // The setting counts channels from 1, recordChannel from 0: 1 becomes 0, 16 becomes 15, and 0
  // becomes 255 for no channel.
  if (settingRow == kStepChannel && song.selection.recordTrack == track)
    song.selection.recordChannel = value > 0 ? uint8_t(value - 1) : 255;
  EndTrackChange(song);
  ++song.selection.modifiedCount;
  return true;
}

void StepRepeat::Start(int64_t now) {
  running_ = true;
  next_ = now + kFirstDelayMs;
}

int StepRepeat::StepsDue(int64_t now) {
  if (!running_ || now < next_) return 0;
  // Catches up after a late call. If kRepeatMs were 100, with next_ at 500 and now at 750, three
  // steps are due and next_ becomes 800, so the rhythm doesn't drift. The cap limits the returned
  // count only; steps above it are dropped.
  int64_t steps = (now - next_) / kRepeatMs + 1;
  next_ += steps * kRepeatMs;
  return int(std::min<int64_t>(steps, 1000));
}

bool ToggleTrackMute(Song& song, int16_t track) {
  if (!Used(song, track)) return false;
  BeginTrackChange(song, track);
  TrackRecord& t = song.tracks[size_t(track)];
  t.mute = t.mute ? 0 : 1;
  EndTrackChange(song);
  ++song.selection.modifiedCount;
  return true;
}

// memory.before holds the mutes from before soloing, memory.during those in force when solo was
// last switched off. Solo track 3, unmute 4, then end the solo: the old mutes return. Soloing 3
// again brings back the state with 4 audible, while soloing another track mutes all the rest.
bool ToggleTrackSolo(Song& song, SoloMemory& memory, int16_t track) {
  if (!Used(song, track)) return false;
  bool otherSoloed = false;
  for (size_t i = 0; i < song.tracks.size(); ++i)
    if (int16_t(i) != track && song.tracks[i].solo) otherSoloed = true;
  TrackRecord& t = song.tracks[size_t(track)];
  BeginBatchChange(song);
  if (t.solo) {
    t.solo = 0;
    CopyMutes(song, memory.during);
    SetMutes(song, memory.before);
    memory.lastSwitchedOff = track;
  } else {
    for (TrackRecord& other : song.tracks) other.solo = 0;
    t.solo = 1;
    // When solo passes straight from one track to another, the current mutes are the solo's own,
    // so saving them would lose the ones to restore later.
    if (!otherSoloed) {
      CopyMutes(song, memory.before);
      if (memory.lastSwitchedOff == track)
        SetMutes(song, memory.during);
      else
        MuteAllBut(song, track);
    } else {
      MuteAllBut(song, track);
    }
  }
  EndBatchChange(song);
  ++song.selection.modifiedCount;
  return true;
}

RecordClick ClickRecordCell(Song& song, int16_t track, bool multitrack, bool recording,
                            bool punch) {
  RecordClick click;
  if (!Used(song, track)) return click;
  SelectionState& sel = song.selection;
  TrackRecord& t = song.tracks[size_t(track)];
  BeginBatchChange(song);
  // Without a record track, even a multitrack click takes the last branch and sets one.
  if (multitrack && sel.recordTrack >= 0) {
    t.record = t.record ? 0 : 1;
    if (!t.record) {
      click.notesOff.emplace_back(t.port, t.channel);
      // The record track is the first one still recording.
      if (sel.recordTrack == track) {
        // The clicked row's flag is already 0, so the search can't find it again. With no row
        // left, recordTrack becomes -1.
        int16_t next = -1;
        for (int16_t i = 0; i < kTrackCount && next < 0; ++i)
          if (song.tracks[size_t(i)].record) next = i;
        sel.recordTrack = next;
        if (next >= 0) {
          const TrackRecord& n = song.tracks[size_t(next)];
          sel.recordChannel = n.channel > 0 ? uint8_t(n.channel - 1) : 255;
          sel.recordPort = n.port;
        } else {
          sel.recordChannel = 255;
        }
      }
    }
    click.changed = true;
  } else if (sel.recordTrack == track) {
    if (!recording) {
      click.notesOff.emplace_back(t.port, t.channel);
      SetRecordTrack(song, -1);
      click.changed = true;
    }
  } else {
    // Collected before SetRecordTrack, while the flags still show which tracks were recording.
    for (int16_t i = 0; i < kTrackCount; ++i) {
      const TrackRecord& other = song.tracks[size_t(i)];
      if (i != track && other.record) click.notesOff.emplace_back(other.port, other.channel);
    }
    SetRecordTrack(song, track);
    click.changed = true;
  }
  EndBatchChange(song);
  if (click.changed) ++sel.modifiedCount;
  click.punchOff = punch && sel.recordTrack < 0;
  return click;
}

int16_t TrackDropRow(const Song& song, int row) {
  return int16_t(std::clamp(row, 0, std::max(LastUsedTrack(song), 0)));
}

bool MoveTrackRow(Song& song, int16_t from, int to) {
  if (!Used(song, from)) return false;
  const int16_t dest = TrackDropRow(song, to);
  if (dest == from) return false;
  song.undo.TakeSongUndo(song, UndoScope::CurrentTrack);
  // Maps an old row to its new one. Moving row 2 to 5 turns 3, 4, 5 into 2, 3, 4; moving 5 to 2
  // turns 2, 3, 4 into 3, 4, 5. Negative values mean no track and stay.
  auto moved = [&](int16_t old) -> int16_t {
    if (old < 0) return old;
    if (old == from) return dest;
    if (from < dest && old > from && old <= dest) return int16_t(old - 1);
    if (dest < from && old >= dest && old < from) return int16_t(old + 1);
    return old;
  };
  BeginBatchChange(song);
  // Copied out first, because the shift overwrites this row at once.
  TrackRecord held = song.tracks[size_t(from)];
  if (from < dest)
    for (int16_t r = from; r < dest; ++r) song.tracks[size_t(r)] = song.tracks[size_t(r + 1)];
  else
    for (int16_t r = from; r > dest; --r) song.tracks[size_t(r)] = song.tracks[size_t(r - 1)];
  song.tracks[size_t(dest)] = held;
  // Patterns store their row too, so those in every shifted track are renumbered; rows outside the
  // range did not move.
  for (int16_t r = std::min<int16_t>(from, dest); r <= std::max<int16_t>(from, dest); ++r)
    for (int16_t p : song.tracks[size_t(r)].patterns) {
      if (p < 0 || p >= kPatternCount) break;
      song.patterns[size_t(p)].track = r;
    }
  SelectionState& sel = song.selection;
  sel.currentTrack = moved(sel.currentTrack);
  sel.recordTrack = moved(sel.recordTrack);
  EndBatchChange(song);
  return true;
}

}  // namespace tessera::editing
