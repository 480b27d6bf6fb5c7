// The cells of the track window's track list as plain data: stepping a
// track's value with the mouse (and its repeat timing while the button is
// held), the Mute, Solo and Rec toggles, and moving a track to another row
// by dragging its name. The window maps pixels and columns onto these and
// redraws; the engine links (All Notes Off, the record routing) are called
// by the window with what these return.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/song.h"

namespace tessera::editing {

// The rows of the track settings table that the value cells step.
inline constexpr int kStepProgram = 0;
inline constexpr int kStepBank = 1;
inline constexpr int kStepChannel = 2;
inline constexpr int kStepVolume = 4;
inline constexpr int kStepPan = 5;
inline constexpr int kStepReverb = 6;
inline constexpr int kStepChorus = 7;
inline constexpr int kStepVelocity = 8;
inline constexpr int kStepTranspose = 9;
inline constexpr int kStepTimeAdjust = 10;

// The step of one press: the right button adds, the left takes away; Shift,
// or the other button held as well, makes it ten.
int CellStep(bool rightButton, bool shift, bool otherButtonDown);

// Adds `delta` to the track's setting, kept within the row's limits. False
// when the track is not in use, the row is no value cell, or the value was
// at its limit already.
bool StepTrackSetting(Song& song, int16_t track, int settingRow, int delta);

// The repeat of a held value cell: the press steps at once, the next step
// follows 350 ms later and then one every 50 ms until the release. Times
// are milliseconds of any steady clock, so tests can run it on their own.
class StepRepeat {
 public:
  static constexpr int64_t kFirstDelayMs = 350;
  static constexpr int64_t kRepeatMs = 50;

  void Start(int64_t now);
  void Stop() { running_ = false; }
  bool Running() const { return running_; }
  // The steps that fell due up to `now` since the last call (0 while not running).
  int StepsDue(int64_t now);
  // When the next step falls due.
  int64_t NextDue() const { return next_; }

 private:
  bool running_ = false;
  int64_t next_ = 0;
};

// Mute: toggles the track's flag; false for a track not in use.
bool ToggleTrackMute(Song& song, int16_t track);

// The two saved sets of mute flags of the Solo cells: the mutes from before
// the first solo, those while a solo ran when it was switched off, and the
// track whose solo was switched off last.
struct SoloMemory {
  std::array<int16_t, kTrackCount> before{};
  std::array<int16_t, kTrackCount> during{};
  int16_t lastSwitchedOff = -1;
};

// Solo: toggles the track's solo; only one track is soloed, and the mutes
// follow: the first solo keeps the mutes as they were and mutes every other
// track (or brings back the mutes of the last solo when it is the same
// track again); moving the solo to another track mutes the others; switching
// it off brings back the mutes from before. False for a track not in use.
bool ToggleTrackSolo(Song& song, SoloMemory& memory, int16_t track);

// What a Rec cell's click changed: the tracks that stopped recording need an
// All Notes Off on their port and channel, and punch recording goes off
// when no record track remains.
struct RecordClick {
  bool changed = false;
  std::vector<std::pair<int16_t, int16_t>> notesOff;  // port, channel 1..16
  bool punchOff = false;
};
// A click on the track's Rec cell. With multitrack recording (and a record
// track) it toggles the track's flag; otherwise the track becomes the one
// record track, or, when it was that track, none is (nothing happens on the
// record track while recording runs).
RecordClick ClickRecordCell(Song& song, int16_t track, bool multitrack, bool recording, bool punch);

// The destination row of a name drag: never beyond the last used track, never above row 0.
int16_t TrackDropRow(const Song& song, int row);
// The name drag's release: the track moves to `to` (limited as above) and
// the tracks between shift by one row, after the undo snapshot of the
// current track. False when the row stays.
bool MoveTrackRow(Song& song, int16_t from, int to);

}  // namespace tessera::editing
