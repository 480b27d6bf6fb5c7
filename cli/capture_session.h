// The --capture file of `play` and `record`: what the virtual backend was
// sent, taken from the backend as play runs so a long song never fills it.
#pragma once

#include <string>

#include "engine/capture_file.h"
#include "play_session.h"

namespace tessera::cli {

class CaptureSession {
 public:
  // An empty path captures nothing; every call is then a no-op that succeeds.
  CaptureSession(PlayRig& rig, std::string path) : rig_(rig), path_(std::move(path)) {}

  // Opens the file with the ports' letters and the clock's origin; says why
  // when it cannot.
  bool Open();
  // Takes what the backend holds and writes it out.
  void Drain();
  // The last drain and the close; says what was lost and whether the file
  // could be written.
  bool Finish();

 private:
  PlayRig& rig_;
  std::string path_;
  engine::CaptureFile file_;
};

}  // namespace tessera::cli
