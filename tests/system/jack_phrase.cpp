// jack_phrase: the system tests' own JACK client.
//
//   jack_phrase play NAME PHRASE.txt
//     One MIDI output port, NAME:out. Prints "ready NAME:out", then reads
//     "START_US US_PER_TICK" on stdin (START_US on CLOCK_MONOTONIC) and
//     plays the phrase's "TICK STATUS DATA1 DATA2" lines at
//     START_US + TICK x US_PER_TICK, to the frame; prints "done" and exits.
//
//   jack_phrase bridge NAME LOG.tsv
//     Ports NAME:in, NAME:out and NAME:probe. System messages on in go out
//     on out in the same cycle at the same frame; every message on in and
//     on probe is logged. On SIGTERM or SIGINT it writes LOG.tsv: port
//     (in or probe), absolute frame, bytes in hex, after a "# rate" line.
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

constexpr size_t kCapacity = 1 << 18;

struct Timed {
  jack_nframes_t frame = 0;
  uint8_t port = 0;  // bridge: 0 in, 1 probe
  uint8_t size = 0;
  uint8_t bytes[3] = {};
};

struct Client {
  jack_client_t* client = nullptr;
  jack_port_t* in = nullptr;
  jack_port_t* out = nullptr;
  jack_port_t* probe = nullptr;
  // play: the phrase with its frames, written before `armed` is set.
  std::unique_ptr<Timed[]> phrase{new Timed[kCapacity]};
  size_t phraseSize = 0;
  std::atomic<bool> armed{false};
  std::atomic<size_t> played{0};
  // bridge: the log, reserved before activation.
  std::unique_ptr<Timed[]> log{new Timed[kCapacity]};
  std::atomic<size_t> logged{0};
};

void Log(Client& c, uint8_t port, jack_nframes_t frame, const jack_midi_event_t& e) {
  const size_t n = c.logged.load(std::memory_order_relaxed);
  if (n >= kCapacity) return;
  Timed& t = c.log[n];
  t.frame = frame;
  t.port = port;
  t.size = uint8_t(std::min<size_t>(e.size, 3));
  std::memcpy(t.bytes, e.buffer, t.size);
  c.logged.store(n + 1, std::memory_order_release);
}

int PlayProcess(jack_nframes_t frames, void* context) {
  auto* c = static_cast<Client*>(context);
  void* out = jack_port_get_buffer(c->out, frames);
  jack_midi_clear_buffer(out);
  if (!c->armed.load(std::memory_order_acquire)) return 0;
  const jack_nframes_t start = jack_last_frame_time(c->client);
  size_t k = c->played.load(std::memory_order_relaxed);
  while (k < c->phraseSize && c->phrase[k].frame < start + frames) {
    const Timed& t = c->phrase[k];
    // One that is already late goes at the cycle's first frame.
    jack_nframes_t offset = t.frame > start ? t.frame - start : 0;
    jack_midi_event_write(out, offset, t.bytes, t.size);
    ++k;
  }
  c->played.store(k, std::memory_order_release);
  return 0;
}

int BridgeProcess(jack_nframes_t frames, void* context) {
  auto* c = static_cast<Client*>(context);
  const jack_nframes_t start = jack_last_frame_time(c->client);
  void* in = jack_port_get_buffer(c->in, frames);
  void* out = jack_port_get_buffer(c->out, frames);
  void* probe = jack_port_get_buffer(c->probe, frames);
  jack_midi_clear_buffer(out);
  for (uint32_t i = 0, n = jack_midi_get_event_count(in); i < n; ++i) {
    jack_midi_event_t e{};
    if (jack_midi_event_get(&e, in, i) != 0 || e.size == 0) continue;
    Log(*c, 0, start + e.time, e);
    if (e.buffer[0] >= 0xF0) jack_midi_event_write(out, e.time, e.buffer, e.size);
  }
  for (uint32_t i = 0, n = jack_midi_get_event_count(probe); i < n; ++i) {
    jack_midi_event_t e{};
    if (jack_midi_event_get(&e, probe, i) == 0 && e.size > 0) Log(*c, 1, start + e.time, e);
  }
  return 0;
}

bool ReadPhrase(const char* path, std::vector<std::pair<int64_t, Timed>>& rows) {
  std::FILE* in = std::fopen(path, "r");
  if (in == nullptr) return false;
  char line[256];
  while (std::fgets(line, sizeof line, in) != nullptr) {
    long long tick = 0;
    unsigned status = 0, a = 0, b = 0;
    if (line[0] == '#' || std::sscanf(line, "%lld %u %u %u", &tick, &status, &a, &b) != 4) continue;
    Timed t;
    t.size = 3;
    t.bytes[0] = uint8_t(status);
    t.bytes[1] = uint8_t(a);
    t.bytes[2] = uint8_t(b);
    rows.emplace_back(tick, t);
  }
  std::fclose(in);
  return true;
}

int Play(Client& c, const char* phrasePath) {
  std::vector<std::pair<int64_t, Timed>> rows;
  if (!ReadPhrase(phrasePath, rows) || rows.size() > kCapacity) {
    std::fprintf(stderr, "jack_phrase: cannot read %s\n", phrasePath);
    return 1;
  }
  std::printf("ready %s\n", jack_port_name(c.out));
  std::fflush(stdout);
  long long startUs = 0;
  double usPerTick = 0;
  if (std::scanf("%lld %lf", &startUs, &usPerTick) != 2) {
    std::fprintf(stderr, "jack_phrase: no start line\n");
    return 1;
  }
  const int64_t ahead = JackAhead();
  for (size_t i = 0; i < rows.size(); ++i) {
    Timed t = rows[i].second;
    const double us = double(startUs) + double(rows[i].first) * usPerTick + double(ahead);
    t.frame = jack_time_to_frames(c.client, jack_time_t(us));
    c.phrase[i] = t;
  }
  c.phraseSize = rows.size();
  c.armed.store(true, std::memory_order_release);
  while (c.played.load(std::memory_order_acquire) < c.phraseSize) {
    timespec wait{0, 5'000'000};
    nanosleep(&wait, nullptr);
  }
  timespec settle{0, 200'000'000};  // the last cycle's events leave the buffer
  nanosleep(&settle, nullptr);
  std::printf("done\n");
  return 0;
}

int Bridge(Client& c, const char* logPath) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  std::printf("ready %s %s %s\n", jack_port_name(c.in), jack_port_name(c.out),
              jack_port_name(c.probe));
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  jack_deactivate(c.client);
  std::FILE* out = std::fopen(logPath, "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "# rate %u\n", unsigned(jack_get_sample_rate(c.client)));
  const size_t n = c.logged.load(std::memory_order_acquire);
  for (size_t i = 0; i < n; ++i) {
    const Timed& t = c.log[i];
    std::fprintf(out, "%s\t%u\t", t.port == 0 ? "in" : "probe", unsigned(t.frame));
    for (uint8_t b = 0; b < t.size; ++b) std::fprintf(out, b == 0 ? "%02X" : " %02X", t.bytes[b]);
    std::fprintf(out, "\n");
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "play") != 0 && std::strcmp(argv[1], "bridge") != 0)) {
    std::fprintf(stderr, "usage: jack_phrase play NAME PHRASE.txt | bridge NAME LOG.tsv\n");
    return 2;
  }
  const bool bridge = std::strcmp(argv[1], "bridge") == 0;
  // Blocked before JACK makes its threads, so that only sigwait sees them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  if (bridge) pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  Client c;
  jack_status_t status{};
  c.client = jack_client_open(argv[2], JackNoStartServer, &status);
  if (c.client == nullptr) {
    std::fprintf(stderr, "jack_phrase: no JACK server (status 0x%x)\n", unsigned(status));
    return 3;
  }
  c.out = jack_port_register(c.client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (bridge) {
    c.in = jack_port_register(c.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    c.probe = jack_port_register(c.client, "probe", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  }
  if (c.out == nullptr || (bridge && (c.in == nullptr || c.probe == nullptr))) return 3;
  jack_set_process_callback(c.client, bridge ? &BridgeProcess : &PlayProcess, &c);
  if (jack_activate(c.client) != 0) return 3;
  int code = bridge ? Bridge(c, argv[3]) : Play(c, argv[3]);
  jack_client_close(c.client);
  return code;
}
