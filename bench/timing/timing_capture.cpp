// timing_capture: a JACK client with one MIDI input that records the
// absolute frame of every message it receives (the cycle's first frame plus
// the message's offset), for the timing harness. It prints "ready PORT RATE"
// once its port can be connected to, and on SIGTERM or SIGINT writes one
// line per message: frame, the frame's time on the JACK clock in µs, and the
// bytes in hex; the header gives the sample rate and the JACK clock minus
// CLOCK_MONOTONIC, so that the times can be set beside the engine's clock.
//
// Usage: timing_capture OUT.tsv [CLIENT_NAME]
#include <jack/jack.h>
#include <jack/midiport.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/jack_clock.h"

namespace {

using tessera::test::JackAhead;

constexpr size_t kCapacity = 1 << 20;
constexpr size_t kKeptBytes = 8;  // enough for every short message and a sysex's head

struct Received {
  jack_nframes_t frame = 0;
  jack_time_t micros = 0;
  uint32_t size = 0;
  uint8_t bytes[kKeptBytes] = {};
};

struct Capture {
  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  std::unique_ptr<Received[]> received{new Received[kCapacity]};
  std::atomic<size_t> count{0};
  std::atomic<uint64_t> dropped{0};
};

// The process callback only copies into storage reserved before activation.
int Process(jack_nframes_t frames, void* context) {
  auto* c = static_cast<Capture*>(context);
  const jack_nframes_t start = jack_last_frame_time(c->client);
  void* buffer = jack_port_get_buffer(c->port, frames);
  const uint32_t events = jack_midi_get_event_count(buffer);
  for (uint32_t i = 0; i < events; ++i) {
    jack_midi_event_t event{};
    if (jack_midi_event_get(&event, buffer, i) != 0) continue;
    const size_t n = c->count.load(std::memory_order_relaxed);
    if (n >= kCapacity) {
      c->dropped.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    Received& r = c->received[n];
    r.frame = start + event.time;
    r.micros = jack_frames_to_time(c->client, r.frame);
    r.size = uint32_t(event.size);
    std::memcpy(r.bytes, event.buffer, std::min(event.size, kKeptBytes));
    c->count.store(n + 1, std::memory_order_release);
  }
  return 0;
}

bool Write(const Capture& c, const char* path, jack_nframes_t rate, int64_t jackAhead) {
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) return false;
  std::fprintf(out, "# rate %u\n# jack_minus_monotonic_us %" PRId64 "\n# dropped %" PRIu64 "\n",
               unsigned(rate), jackAhead, c.dropped.load());
  const size_t n = c.count.load(std::memory_order_acquire);
  for (size_t i = 0; i < n; ++i) {
    const Received& r = c.received[i];
    std::fprintf(out, "%u\t%" PRIu64 "\t", unsigned(r.frame), uint64_t(r.micros));
    for (uint32_t b = 0; b < std::min<uint32_t>(r.size, kKeptBytes); ++b)
      std::fprintf(out, b == 0 ? "%02X" : " %02X", r.bytes[b]);
    std::fprintf(out, "\n");
  }
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: timing_capture OUT.tsv [CLIENT_NAME]\n");
    return 2;
  }
  const std::string name = argc == 3 ? argv[2] : "tessera-timing";
  // Blocked before JACK makes its threads, so that only sigwait sees them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  Capture capture;
  jack_status_t status{};
  capture.client = jack_client_open(name.c_str(), JackNoStartServer, &status);
  if (capture.client == nullptr) {
    std::fprintf(stderr, "timing_capture: no JACK server\n");
    return 1;
  }
  capture.port =
      jack_port_register(capture.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  if (capture.port == nullptr ||
      jack_set_process_callback(capture.client, &Process, &capture) != 0 ||
      jack_activate(capture.client) != 0) {
    std::fprintf(stderr, "timing_capture: cannot register the MIDI input\n");
    jack_client_close(capture.client);
    return 1;
  }
  const jack_nframes_t rate = jack_get_sample_rate(capture.client);
  std::printf("ready %s %u\n", jack_port_name(capture.port), unsigned(rate));
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stop, &signal);
  const int64_t jackAhead = JackAhead();
  jack_deactivate(capture.client);
  const bool written = Write(capture, argv[1], rate, jackAhead);
  jack_client_close(capture.client);
  if (!written) {
    std::fprintf(stderr, "timing_capture: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("captured %zu messages\n", capture.count.load());
  return 0;
}
