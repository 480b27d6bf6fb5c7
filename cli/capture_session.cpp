/*
 * Carries a capture from opening to close: Drain moves messages from the virtual backend to the
 * file during play, and Finish drains once more before closing. Interrupts are off only for the
 * move; the write to disk comes after, so it does not hold up the timer thread.
 */
#include "capture_session.h"

#include "engine/ports.h"
#include "load.h"
#include "model/play_change.h"

namespace tessera::cli {

bool CaptureSession::Open() {
  if (path_.empty()) return true;
  if (file_.Open(path_, engine::LettersOfDevices(rig_.engine().ports), rig_.timers().NowMicros()))
    return true;
  Complain("cannot write " + path_);
  return false;
}

void CaptureSession::Drain() {
  if (path_.empty() || !rig_.virtualBackend()) return;
  {
    // The backend's capture ring is filled from the timer thread.
    InterruptsOff off(rig_.song());
    file_.Drain(*rig_.virtualBackend());
  }
  file_.Write();
}

bool CaptureSession::Finish() {
  if (path_.empty()) return true;
  Drain();
  if (file_.Lost() > 0)
    Complain("the capture had no room for " + std::to_string(file_.Lost()) + " messages");
  if (file_.Close()) return true;
  Complain("cannot write " + path_);
  return false;
}

}  // namespace tessera::cli
