// The track window's settings dialogs and what follows their OK: the
// recorder, the player and the instruments take the new settings at once.
#include "editing/info_gestures.h"
#include "frame/shell_state.h"
#include "model/song.h"
#include "views/info_dialogs.h"
#include "views/track_window.h"

namespace tessera {

bool TrackWindowView::OpenTrackSettings(int16_t track, QPoint globalPos) {
  if (track < 0 || track >= kTrackCount) return false;
  // The dialog stores the port (the engine's copy follows) and keeps the
  // record track's channel and port with the recorder.
  if (!RunTrackSettings(track, kTrackInfoName, globalPos)) return false;
  const TrackWindowLinks& links = TrackLinks();
  const TrackRecord& t = TheSong().tracks[size_t(track)];
  if (links.playerTrackRouting && links.transportRunning && links.transportRunning())
    links.playerTrackRouting(track, t.port, t.channel);
  if (links.sendTrackSettings) links.sendTrackSettings(track);
  RefitColumns();
  update();
  return true;
}

bool TrackWindowView::OpenPatternSettings(int16_t pattern, QPoint globalPos) {
  if (!RunPatternSettings(pattern, kPatternInfoName, globalPos)) return false;
  const TrackWindowLinks& links = TrackLinks();
  const bool running = links.transportRunning && links.transportRunning();
  const int32_t position = links.songPosition ? links.songPosition() : 0;
  if (editing::PatternSettingsAfterOk(TheSong(), pattern, running, position) &&
      links.sendPatternSettings)
    links.sendPatternSettings(pattern);
  update();
  return true;
}

}  // namespace tessera
