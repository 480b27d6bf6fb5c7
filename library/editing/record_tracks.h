// The record routing as the UI changes it: the tracks' Rec flags, the
// record track and its port. The MIDI input callback reads them (thru goes
// to the record port, a punch-in looks at the Rec flags), so every change
// here is made inside the track change bracket, which holds the engine lock.
#pragma once

#include <cstdint>
#include <vector>

namespace tessera {
struct Song;
}

namespace tessera::editing {

// Stores the port in the track; the record port follows on the record
// track. A track or port out of range changes nothing.
void AssignTrackPort(Song& song, int16_t track, int16_t port);

// A track's settings changed (its dialog's OK): when it is the record
// track, the recorder listens on its channel and port from now on.
void FollowRecordTrack(Song& song, int16_t track);

// Multitrack recording switched off: only the first track with its Rec flag
// keeps it and becomes the record track (none when no track had one).
// Returns the tracks whose flags were cleared, in track order, so that the
// caller can silence and redraw them.
std::vector<int16_t> KeepFirstRecordTrack(Song& song);

}  // namespace tessera::editing
