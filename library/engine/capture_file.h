// What the virtual backend received during `play` or `render`: moved out of
// the backend's fixed capture as play goes on, so that a song of any length
// fits, and written by `play --capture` as one tab-separated line per
// message: send time and ideal time in µs from the play's origin (ideal -1:
// sent at once, not by the scheduler's ticks), the song position when it was
// sent, the port letter, and the message's bytes in hex.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/host/message_ring.h"
#include "engine/host/virtual_midi.h"
#include "engine/ports.h"

namespace tessera::engine {

// The port letter of each device of the virtual backend ('?' for none),
// when it is the only backend so that the host's numbering is its own.
using PortLetters = std::array<char, host::VirtualMidiBackend::kMaxOpen>;
PortLetters LettersOfDevices(const PortTables& ports);

std::string CaptureHeader();
std::string CaptureLine(int64_t sendMicros, int64_t idealMicros, int32_t tick, char port,
                        const uint8_t* bytes, size_t size);

// Hands each captured message with its bytes to `visit(message, bytes,
// size)` in the order sent, then empties the capture; returns how many
// messages the capture had no room for. Call it while nothing sends: under
// the engine lock, or on the thread that runs the virtual clock.
template <typename Visit>
uint64_t DrainCapture(host::VirtualMidiBackend& backend, Visit visit) {
  size_t count = backend.CaptureCount();
  for (size_t i = 0; i < count; ++i) {
    const host::CapturedMessage& m = backend.Captured(i);
    if (m.isLong) {
      std::vector<uint8_t> bytes = backend.LongBytes(m);
      visit(m, bytes.data(), bytes.size());
    } else {
      uint8_t bytes[3];
      uint32_t size = host::UnpackShort(m.packed, bytes);
      if (size != 0) visit(m, bytes, size_t(size));
    }
  }
  uint64_t lost = backend.LostMessages();
  backend.ClearCapture();
  return lost;
}

// The capture file, written beside its name and renamed over it when closed.
class CaptureFile {
 public:
  CaptureFile() = default;
  ~CaptureFile();
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  bool Open(const std::string& path, const PortLetters& letters, int64_t originMicros);
  // Takes the backend's capture as text, quickly enough to do under the
  // engine lock; Write puts it in the file afterwards.
  void Drain(host::VirtualMidiBackend& backend);
  void Write();
  // False when a write failed; the old file at the name is then kept.
  bool Close();
  uint64_t Written() const { return written_; }
  uint64_t Lost() const { return lost_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string partPath_;
  PortLetters letters_{};
  int64_t origin_ = 0;
  uint64_t written_ = 0;
  uint64_t lost_ = 0;
  bool failed_ = false;
  std::string pending_;
};

}  // namespace tessera::engine
