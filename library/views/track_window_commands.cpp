// The track window header's command list: the track and pattern commands of
// the editing layer, each one undo step, then the window redrawn and the
// menu greying brought up to date (Undo may have become available).
#include <QApplication>

#include "editing/track_commands.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "views/pattern_dimensions_dialog.h"
#include "views/track_window.h"

namespace tessera {

bool RunTrackHeaderCommand(TrackWindowView& window, int number) {
  Song& song = TheSong();
  switch (number) {
    case kCmdAddTrack:
      editing::AddTrack(song);
      break;
    case kCmdCopyTrack:
      editing::CopyTrack(song);
      break;
    case kCmdDeleteTrack:
      editing::DeleteTrack(song);
      break;
    case kCmdDeleteAllTracks:
      editing::DeleteAllTracks(song);
      break;
    case kCmdInsertBetweenLocators:
    case kCmdDeleteBetweenLocators: {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      if (number == kCmdInsertBetweenLocators)
        editing::InsertBetweenLocators(song);
      else
        editing::DeleteBetweenLocators(song);
      QApplication::restoreOverrideCursor();
      break;
    }
    case kCmdPatternDimensions:
      RunPatternDimensionsDialog();
      break;
    default:
      return false;
  }
  window.RefitColumns(true);
  RepaintAllWindows();
  RefreshMenuGreying();
  return true;
}

}  // namespace tessera
