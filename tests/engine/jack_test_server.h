// A private JACK server on the dummy driver for the tests of the JACK paths,
// and a small JACK client that records what reaches it and plays planned
// MIDI into the graph. Tests skip when jackd is missing or does not start.
#pragma once

#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

extern char** environ;

namespace tessera::test {

inline void QuietJack() {
  jack_set_error_function([](const char*) {});
  jack_set_info_function([](const char*) {});
}

// Waits up to `seconds` for `done()`.
template <typename Done>
bool WaitFor(Done done, double seconds = 3.0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Points JACK clients of this process at a server name, restoring the old
// value when it goes.
class JackServerName {
 public:
  explicit JackServerName(const std::string& name) {
    if (const char* old = std::getenv("JACK_DEFAULT_SERVER")) previous_ = old;
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
  }
  ~JackServerName() {
    if (previous_) {
      setenv("JACK_DEFAULT_SERVER", previous_->c_str(), 1);
    } else {
      unsetenv("JACK_DEFAULT_SERVER");
    }
  }

 private:
  std::optional<std::string> previous_;
};

class PrivateJackServer {
 public:
  static constexpr int kRate = 48000;

  explicit PrivateJackServer(int periodFrames = 256)
      : name_("tessera-test-" + std::to_string(getpid())), serverName_(name_) {
    QuietJack();
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    const std::string jackd = FindJackd();
    if (jackd.empty() || !TakeTurn()) return;
    // A server may still give up at once when another test's server is just
    // going away; that one is started again.
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
      if (!Spawn(jackd, periodFrames)) return;
      running_ = WaitFor(
          [this] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
              pid_ = -1;  // jackd gave up
              return true;
            }
            jack_client_t* probe = jack_client_open("tessera-wait", JackNoStartServer, nullptr);
            if (probe == nullptr) return false;
            jack_client_close(probe);
            return true;
          },
          5.0);
      running_ = running_ && pid_ > 0;
    }
  }

  ~PrivateJackServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      if (!WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 5.0)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    if (turnFd_ >= 0) close(turnFd_);  // lets the next test's server start
  }

  bool Running() const { return running_; }
  const std::string& Name() const { return name_; }

 private:
  // JACK servers that run at once share one registry, and libjack can fail
  // to reach a server, or even hang in jack_client_open, while another one
  // starts or stops. The tests' servers therefore take turns across the
  // test processes that ctest runs in parallel.
  bool TakeTurn() {
    turnFd_ = open("/tmp/tessera-jack-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (turnFd_ < 0) return false;
    if (WaitFor([this] { return flock(turnFd_, LOCK_EX | LOCK_NB) == 0; }, 120.0)) return true;
    close(turnFd_);
    turnFd_ = -1;
    return false;
  }

  static std::string FindJackd() {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= dirs.size()) {
      const size_t to = std::min(dirs.find(':', from), dirs.size());
      const std::string candidate = dirs.substr(from, to - from) + "/jackd";
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      from = to + 1;
    }
    return {};
  }

  // The server dies with the test process, even one that crashes, so no
  // server outlives its test.
  bool Spawn(const std::string& jackd, int periodFrames) {
    const std::string period = std::to_string(periodFrames);
    const std::string rate = std::to_string(kRate);
    const char* argv[] = {jackd.c_str(), "-n",         name_.c_str(), "-d",           "dummy",
                          "-r",          rate.c_str(), "-p",          period.c_str(), nullptr};
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);
      const int devNull = open("/dev/null", O_WRONLY);
      dup2(devNull, 1);
      dup2(devNull, 2);
      execve(argv[0], const_cast<char**>(argv), environ);
      _exit(127);
    }
    return true;
  }

  std::string name_;
  JackServerName serverName_;
  pid_t pid_ = -1;
  int turnFd_ = -1;
  bool running_ = false;
};

// A JACK client with a MIDI input that records every event's absolute
// frame, a MIDI output that plays a plan of events once, and an audio input
// that records a stretch of samples.
class ProbeClient {
 public:
  static constexpr const char* kName = "tessera-probe";
  struct Received {
    jack_nframes_t frame = 0;   // absolute
    jack_nframes_t offset = 0;  // within its cycle
    uint8_t bytes[32] = {};
    uint32_t size = 0;
  };
  struct Planned {
    uint8_t bytes[3] = {};
    uint32_t size = 0;
    jack_nframes_t offset = 0;  // within the cycle that plays the plan
  };
  static constexpr int kMaxReceived = 256;
  static constexpr int kMaxPlanned = 16;
  static constexpr int kAudioFrames = 48000;

  ProbeClient() {
    QuietJack();
    client_ = jack_client_open(kName, JackNoStartServer, nullptr);
    if (client_ == nullptr) return;
    midiIn_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    midiOut_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    audioIn_ = jack_port_register(client_, "audio", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &ProbeClient::Thunk, this);
    jack_activate(client_);
  }
  ~ProbeClient() {
    if (client_ == nullptr) return;
    jack_deactivate(client_);
    jack_client_close(client_);
  }
  bool Ok() const { return client_ != nullptr && midiIn_ && midiOut_ && audioIn_; }
  jack_client_t* Client() const { return client_; }

  // JACK's clock minus the engine clock (CLOCK_MONOTONIC), read now.
  int64_t JackAhead() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t engine = int64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
    return int64_t(jack_get_time()) - engine;
  }

  int ReceivedCount() const { return receivedCount_.load(); }
  // Only while nothing is on its way to the probe.
  void ClearReceived() { receivedCount_.store(0); }
  const Received& ReceivedAt(int i) const { return received_[i]; }

  // Plays `count` planned events in the next cycle; their absolute frames
  // are in PlayedFrame() once Played().
  void Play(const Planned* plan, int count) {
    std::copy(plan, plan + count, plan_.begin());
    planCount_ = count;
    played_.store(false);
    armed_.store(true);
  }
  bool Played() const { return played_.load(); }
  jack_nframes_t PlayedFrame(int i) const { return playedFrames_[i]; }

  // Records kAudioFrames samples from the next cycle on.
  void RecordAudio() {
    audioCount_.store(0);
    audioArmed_.store(true);
  }
  bool AudioDone() const { return audioCount_.load() >= kAudioFrames; }
  jack_nframes_t AudioStartFrame() const { return audioStart_.load(); }
  const float* Audio() const { return audio_.data(); }

 private:
  static int Thunk(jack_nframes_t frames, void* self) {
    static_cast<ProbeClient*>(self)->Process(frames);
    return 0;
  }
  void Process(jack_nframes_t frames) {
    const jack_nframes_t start = jack_last_frame_time(client_);
    void* in = jack_port_get_buffer(midiIn_, frames);
    const uint32_t count = jack_midi_get_event_count(in);
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event{};
      const int n = receivedCount_.load();
      if (jack_midi_event_get(&event, in, i) != 0 || n >= kMaxReceived) continue;
      Received& r = received_[n];
      r.frame = start + event.time;
      r.offset = event.time;
      r.size = uint32_t(std::min<size_t>(event.size, sizeof r.bytes));
      std::memcpy(r.bytes, event.buffer, r.size);
      receivedCount_.store(n + 1);
    }
    void* out = jack_port_get_buffer(midiOut_, frames);
    jack_midi_clear_buffer(out);
    if (armed_.load()) {
      for (int i = 0; i < planCount_; ++i) {
        jack_midi_event_write(out, plan_[i].offset, plan_[i].bytes, plan_[i].size);
        playedFrames_[i] = start + plan_[i].offset;
      }
      armed_.store(false);
      played_.store(true);
    }
    if (audioArmed_.load()) {
      const float* samples = static_cast<const float*>(jack_port_get_buffer(audioIn_, frames));
      int n = audioCount_.load();
      if (n == 0) audioStart_.store(start);
      for (jack_nframes_t i = 0; i < frames && n < kAudioFrames; ++i) audio_[n++] = samples[i];
      audioCount_.store(n);
      if (n >= kAudioFrames) audioArmed_.store(false);
    }
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* midiIn_ = nullptr;
  jack_port_t* midiOut_ = nullptr;
  jack_port_t* audioIn_ = nullptr;
  std::array<Received, kMaxReceived> received_{};
  std::atomic<int> receivedCount_{0};
  std::array<Planned, kMaxPlanned> plan_{};
  int planCount_ = 0;
  std::array<jack_nframes_t, kMaxPlanned> playedFrames_{};
  std::atomic<bool> armed_{false};
  std::atomic<bool> played_{false};
  std::array<float, kAudioFrames> audio_{};
  std::atomic<int> audioCount_{0};
  std::atomic<bool> audioArmed_{false};
  std::atomic<jack_nframes_t> audioStart_{0};  // read while the recording runs
};

}  // namespace tessera::test
