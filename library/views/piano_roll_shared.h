// What the piano roll's files share: the panel's fixed measurements and the
// open pattern's record and events. Private to views/piano_roll_*.cpp.
#pragma once

#include <QColor>
#include <cstdint>

#include "editing/lane_strokes.h"
#include "frame/shell_state.h"
#include "model/events.h"
#include "model/pattern_memory.h"
#include "model/song.h"

namespace tessera::piano_roll {

inline constexpr int kKeyboardWidth = 42;
inline constexpr int kInfoHeight = 21;
inline constexpr int kRulerHeight = 16;
inline constexpr int kHeaderHeight = 20;
inline constexpr int kDataInset = 4;  // the notes start a little right of the keyboard
inline constexpr int kKeyVelocity = 96;

inline bool HasOpen() { return TheSong().selection.openPattern >= 0; }
inline const PatternRecord& OpenRecord() {
  return TheSong().patterns[size_t(TheSong().selection.openPattern)];
}
inline uint8_t* EventAt(uint32_t offset) { return TheSong().edit.buffer.get() + offset; }
// Whether a selected offset still names a note (an Undo elsewhere may have
// shortened the pattern since it was selected).
inline bool NoteAt(uint32_t offset) {
  return HasOpen() && offset + kNoteEventSize + kEndMarkerSize <= TheSong().edit.endOffset &&
         IsNote(EventStatus(EventAt(offset)));
}
inline int TrackPort() {
  const Song& song = TheSong();
  int16_t track = OpenRecord().track;
  return track >= 0 && track < kTrackCount ? song.tracks[size_t(track)].port : 0;
}
// The channel the keyboard and the auditions use: the pattern's, else its
// track's, else channel 1 (0-based).
int KeyChannel();

// Pan (controller 10) and pitch bend grow from the lane's middle line.
inline bool CentredLane(const editing::LaneDisplay& display) {
  return display.kind == editing::LaneKind::PitchBend ||
         (display.kind == editing::LaneKind::Controller && display.controller == 10);
}

}  // namespace tessera::piano_roll
