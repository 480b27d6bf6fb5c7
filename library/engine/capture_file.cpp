/*
 * Turns captured MIDI messages into text lines and writes them to a part file that takes the final
 * name only when complete. After Open, Drain and Write are called in turn: Drain only appends to
 * pending_, and Write moves that text to disk. A write failure is remembered in failed_ until
 * Close, which then discards the part file.
 */
#include "engine/capture_file.h"

#include <unistd.h>

#include <cinttypes>

namespace tessera::engine {

PortLetters LettersOfDevices(const engine::PortTables& ports) {
  PortLetters letters;
  letters.fill('?');
  for (const engine::Port& p : ports.outputs)
    if (p.name[0] != 0 && p.device >= 0 && p.device < int(letters.size()))
      letters[size_t(p.device)] = p.name[0];
  return letters;
}

std::string CaptureHeader() { return "# send_us\tideal_us\ttick\tport\tbytes\n"; }

std::string CaptureLine(int64_t sendMicros, int64_t idealMicros, int32_t tick, char port,
                        const uint8_t* bytes, size_t size) {
  char head[96];
  // Two 64-bit numbers, the tick, the letter and four tabs need at most 56 characters, so head
  // cannot truncate them.
  std::snprintf(head, sizeof head, "%" PRId64 "\t%" PRId64 "\t%d\t%c\t", sendMicros, idealMicros,
                int(tick), port);
  std::string line = head;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < size; ++i) {
    if (i > 0) line += ' ';
    line += kHex[bytes[i] >> 4];
    line += kHex[bytes[i] & 15];
  }
  line += '\n';
  return line;
}

CaptureFile::~CaptureFile() {
  // Reached with an open file only when Close was not called; the unfinished part file is removed.
  if (file_ == nullptr) return;
  std::fclose(file_);
  std::remove(partPath_.c_str());
}

bool CaptureFile::Open(const std::string& path, const PortLetters& letters, int64_t originMicros) {
  path_ = path;
  partPath_ = path + ".part";
  letters_ = letters;
  origin_ = originMicros;
  file_ = std::fopen(partPath_.c_str(), "w");
  if (file_ == nullptr) return false;
  std::string header = CaptureHeader();
  failed_ = std::fputs(header.c_str(), file_) < 0;
  return !failed_;
}

void CaptureFile::Drain(host::VirtualMidiBackend& backend) {
  lost_ +=
      DrainCapture(backend, [&](const host::CapturedMessage& m, const uint8_t* bytes, size_t size) {
        char port =
            m.device >= 0 && m.device < int(letters_.size()) ? letters_[size_t(m.device)] : '?';
        // The -1 mark is kept as it is; subtracting the origin would turn it into an ordinary
        // time.
        int64_t ideal = m.idealMicros < 0 ? -1 : m.idealMicros - origin_;
        pending_ += CaptureLine(m.sendMicros - origin_, ideal, m.tick, port, bytes, size);
        ++written_;
      });
}

void CaptureFile::Write() {
  if (file_ != nullptr && !failed_ && !pending_.empty() &&
      std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size())
    failed_ = true;
  // Emptied after a failure too, so the text does not pile up during play.
  pending_.clear();
}

bool CaptureFile::Close() {
  if (file_ == nullptr) return false;
  Write();
  // The data is synced before the rename, so the final name does not point to unwritten contents.
  bool ok = !failed_ && std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
  // fclose stands first so that it runs even when ok is already false.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok) ok = std::rename(partPath_.c_str(), path_.c_str()) == 0;
  if (!ok) std::remove(partPath_.c_str());
  return ok;
}

}  // namespace tessera::engine
