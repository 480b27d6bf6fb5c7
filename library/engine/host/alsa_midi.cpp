/*
 * Connects the engine to ALSA sequencer ports through RtMidi. Outgoing messages are pushed into a
 * ring per open output and a semaphore is posted; one sender thread wakes, drains the rings and
 * makes the RtMidi calls, so the sending side never waits for them. Incoming messages arrive on
 * RtMidi's own thread, get a time stamp and go straight to the callback given at opening, but only
 * between StartInput and ResetInput. Device numbers index the lists made by the latest refresh,
 * while handles are slot numbers plus one, so 0 means no handle.
 */
#include "engine/host/alsa_midi.h"

#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/device_slots.h"
#include "engine/host/message_ring.h"
#include "engine/host/timer.h"

namespace tessera::host {
namespace {

constexpr int kSlots = 16;
constexpr uint32_t kRingBytes = 64 * 1024;
// Takes the place of ALSA's default handler, which prints errors to stderr.
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}
void SilentRtMidi(RtMidiError::Type, const std::string&, void*) {}

// RtMidi writes its errors to std::cerr before it throws; the backend
// reports them once through Problem() instead.
class QuietCerr {
 public:
  // Swaps the buffer of the process-wide std::cerr, so whatever other threads write there in the
  // meantime is swallowed too. Keep its scope short.
  QuietCerr() : previous_(std::cerr.rdbuf(sink_.rdbuf())) {}
  ~QuietCerr() { std::cerr.rdbuf(previous_); }

 private:
  // Must stay declared before previous_, whose initializer already uses this stream's buffer.
  std::ostringstream sink_;
  std::streambuf* previous_;
};

// Shortens only the name shown to callers; opening a device compares the full name.
std::string CapName(const std::string& name) { return name.substr(0, 31); }

// A non-null `out` marks the slot as taken, and the sender thread reads the ring only while
// `active` is set. `name` is the full port name, kept to refuse a second opening of the same port.
struct OutputSlot {
  std::atomic<bool> active{false};
  std::unique_ptr<RtMidiOut> out;
  std::string name;
  MessageRing ring{kRingBytes};
};

class AlsaMidi;

// `active` says that the port is open, `started` that its messages are passed on. RtMidi holds a
// pointer to the slot while the port is open, so slots must not move in memory.
struct InputSlot {
  std::atomic<bool> active{false};
  std::atomic<bool> started{false};
  std::unique_ptr<RtMidiIn> in;
  std::string name;
  MidiInputCallback callback = nullptr;
  void* context = nullptr;
  int handle = 0;
  int64_t lastMicros = -1;  // input thread only
};

class AlsaMidi final : public MidiBackend {
 public:
  // The two probe clients only list ports; each opened port gets a client of its own. If either
  // can't be made, both are dropped, so checking one speaks for both, and no sender thread is
  // started.
  AlsaMidi() {
    snd_lib_error_set_handler(SilentAlsa);
    try {
      QuietCerr quiet;
      probeOut_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kAlsaClientName);
      probeIn_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kAlsaClientName);
    } catch (const std::exception&) {
      probeOut_.reset();
      probeIn_.reset();
      problem_ = "no ALSA sequencer";
      return;
    }
    // With an error callback set, RtMidi reports through it instead of throwing, which is why the
    // open functions also check isPortOpen.
    probeOut_->setErrorCallback(SilentRtMidi);
    probeIn_->setErrorCallback(SilentRtMidi);
    // The semaphore must exist before the thread that waits on it.
    sem_init(&wake_, 0, 0);
    sender_ = std::thread([this] { SenderThread(); });
    RefreshDevices();
  }

  ~AlsaMidi() override {
    // Without a sender thread the constructor gave up early, and the semaphore was never
    // initialised.
    if (!sender_.joinable()) return;
    for (int handle = 1; handle <= kSlots; ++handle) CloseInput(handle);
    // The flag is set before the post; the other way round, the sender could wake, find it unset
    // and go back to waiting, and join would hang.
    quit_.store(true);
    sem_post(&wake_);
    sender_.join();
    sem_destroy(&wake_);
  }

  const char* Name() const override { return "alsa"; }
  std::string Problem() const override { return problem_; }

  // Each count lists the ports afresh, so a device number is good only until the next call of
  // OutputCount or InputCount.
  int OutputCount() override {
    RefreshDevices();
    return int(outputs_.size());
  }
  OutputDeviceCaps OutputCaps(int device) override {
    OutputDeviceCaps caps;
    if (device >= 0 && device < int(outputs_.size())) caps.name = CapName(outputs_[device]);
    return caps;
  }

  int OpenOutput(int device, int* handle) override {
    *handle = 0;
    if (!probeOut_) return kMidiNotReady;
    if (device < 0 || device >= int(outputs_.size())) return kMidiBadDevice;
    const std::string name = outputs_[device];
    // Keeps the sender thread off the slots while one is being filled.
    std::lock_guard<std::mutex> lock(sendMutex_);
    int free = -1;
    for (int i = 0; i < kSlots; ++i) {
      if (outputSlots_[i].out && outputSlots_[i].name == name) return kMidiInUse;
      // Remembers the first free slot but goes on, since a later slot may already hold this port.
      if (free < 0 && !outputSlots_[i].out) free = i;
    }
    if (free < 0) return kMidiNoMemory;
    // Looked up again by name, because ListPorts leaves out some ports: if RtMidi's port 0 is our
    // own and port 1 a synth, the synth is device 0 but must be opened as port 1.
    const int port = FindPort(*probeOut_, name);
    if (port < 0) return kMidiBadDevice;
    OutputSlot& slot = outputSlots_[free];
    try {
      QuietCerr quiet;
      auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kAlsaClientName);
      out->setErrorCallback(SilentRtMidi);
      out->openPort(unsigned(port), "out " + std::to_string(free + 1));
      if (!out->isPortOpen()) return kMidiInUse;
      slot.out = std::move(out);
    } catch (const std::exception&) {
      return kMidiNotReady;
    }
    slot.name = name;
    // Drops what an earlier user of the slot left behind, which would otherwise go to the new
    // device. `active` is set last, when everything else is ready.
    slot.ring.Clear();
    slot.active.store(true);
    *handle = free + 1;
    return kMidiOk;
  }

  void CloseOutput(int handle) override {
    if (handle < 1 || handle > kSlots) return;
    // Waits for a drain in progress, so the sender never has its RtMidiOut destroyed during a
    // send.
    std::lock_guard<std::mutex> lock(sendMutex_);
    OutputSlot& slot = outputSlots_[handle - 1];
    if (!slot.out) return;
    slot.active.store(false);
    slot.out.reset();
    slot.name.clear();
  }

  // Takes no lock. The semaphore is posted only when the ring accepted the message; otherwise the
  // message is dropped. The time is stored as 0, as the sender thread doesn't use it.
  void SendShort(int handle, uint32_t packed, int64_t /*idealMicros*/) override {
    OutputSlot* slot = OutputAt(handle);
    if (slot == nullptr) return;
    if (slot->ring.PushShort(0, packed)) sem_post(&wake_);
  }

  void SendLong(int handle, const uint8_t* data, uint32_t size, int64_t /*idealMicros*/) override {
    OutputSlot* slot = OutputAt(handle);
    if (slot != nullptr && slot->ring.PushLong(0, data, size)) sem_post(&wake_);
  }

  int InputCount() override {
    RefreshDevices();
    return int(inputs_.size());
  }
  InputDeviceCaps InputCaps(int device) override {
    InputDeviceCaps caps;
    if (device >= 0 && device < int(inputs_.size())) caps.name = CapName(inputs_[device]);
    return caps;
  }

  int OpenInput(int device, MidiInputCallback callback, void* context, int* handle) override {
    *handle = 0;
    if (!probeIn_) return kMidiNotReady;
    if (device < 0 || device >= int(inputs_.size()) || callback == nullptr) return kMidiBadDevice;
    const std::string name = inputs_[device];
    int free = -1;
    for (int i = 0; i < kSlots; ++i) {
      if (inputSlots_[i].in && inputSlots_[i].name == name) return kMidiInUse;
      if (free < 0 && !inputSlots_[i].in) free = i;
    }
    if (free < 0) return kMidiNoMemory;
    const int port = FindPort(*probeIn_, name);
    if (port < 0) return kMidiBadDevice;
    InputSlot& slot = inputSlots_[free];
    // Filled in before the port opens, because RtMidi's thread may call InputThunk from then on;
    // with `started` false such early messages are ignored.
    slot.callback = callback;
    slot.context = context;
    slot.handle = free + 1;
    slot.lastMicros = -1;
    slot.started.store(false);
    try {
      QuietCerr quiet;
      auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kAlsaClientName);
      in->setErrorCallback(SilentRtMidi);
      // RtMidi by default ignores system exclusive, timing and active sensing messages; this lets
      // all three through.
      in->ignoreTypes(false, false, false);
      in->setCallback(&AlsaMidi::InputThunk, &slot);
      in->openPort(unsigned(port), "in " + std::to_string(free + 1));
      // Leaving here destroys the local client, and slot.in is still null, so the slot stays free.
      if (!in->isPortOpen()) return kMidiInUse;
      slot.in = std::move(in);
    } catch (const std::exception&) {
      return kMidiNotReady;
    }
    slot.name = name;
    slot.active.store(true);
    *handle = free + 1;
    return kMidiOk;
  }

  void StartInput(int handle) override { SetStarted(inputSlots_, handle, true); }
  void ResetInput(int handle) override { SetStarted(inputSlots_, handle, false); }

  void CloseInput(int handle) override {
    if (handle < 1 || handle > kSlots) return;
    InputSlot& slot = inputSlots_[handle - 1];
    if (!slot.in) return;
    // Forwarding stops first, then the callback is removed, and only then does the client go.
    slot.started.store(false);
    slot.active.store(false);
    slot.in->cancelCallback();
    slot.in.reset();  // closes the port and joins RtMidi's input thread
    slot.name.clear();
  }

 private:
  // Hides the ports of our own clients from the device lists; rfind from position 0 tests the
  // start of the name only.
  static bool IsOurs(const std::string& name) {
    return name.rfind(std::string(kAlsaClientName) + ":", 0) == 0;
  }

  template <typename Port>
  static int FindPort(Port& probe, const std::string& name) {
    const unsigned count = probe.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
      if (probe.getPortName(i) == name) return int(i);
    }
    return -1;
  }

  template <typename Port>
  static std::vector<std::string> ListPorts(Port& probe) {
    std::vector<std::string> names;
    const unsigned count = probe.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
      std::string name = probe.getPortName(i);
      if (!name.empty() && !IsOurs(name)) names.push_back(std::move(name));
    }
    return names;
  }

  void RefreshDevices() {
    if (!probeOut_) return;
    outputs_ = ListPorts(*probeOut_);
    inputs_ = ListPorts(*probeIn_);
  }

  OutputSlot* OutputAt(int handle) { return OpenSlot(outputSlots_, handle); }
  InputSlot* InputAt(int handle) { return OpenSlot(inputSlots_, handle); }

  void SenderThread() {
    while (true) {
      // A signal can interrupt the wait, which is then simply repeated.
      while (sem_wait(&wake_) != 0 && errno == EINTR) {
      }
      if (quit_.load()) return;
      std::lock_guard<std::mutex> lock(sendMutex_);
      for (OutputSlot& slot : outputSlots_) {
        if (!slot.active.load()) continue;
        int64_t micros = 0;
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        // One wake-up empties every ring, so later posts may find nothing to do. Order is kept
        // within a port but not between ports. Pop follows a failed send as well, so a bad message
        // can't hold up those behind it.
        while (slot.ring.Peek(&micros, &data, &size)) {
          try {
            slot.out->sendMessage(data, size);
          } catch (const std::exception&) {
            // A send error loses the message, as the engine expects.
          }
          slot.ring.Pop();
        }
      }
    }
  }

  static void InputThunk(double deltaSeconds, std::vector<unsigned char>* message, void* data) {
    auto& slot = *static_cast<InputSlot*>(data);
    if (message == nullptr || message->empty() || !slot.started.load()) return;
    slot.lastMicros = StampFromDelta(slot.lastMicros, deltaSeconds, MonotonicMicros());
    const MidiInputEvent event =
        InputEventFromBytes(message->data(), message->size(), slot.lastMicros);
    slot.callback(slot.context, slot.handle, event);
  }

  std::string problem_;
  std::unique_ptr<RtMidiOut> probeOut_;
  std::unique_ptr<RtMidiIn> probeIn_;
  std::vector<std::string> outputs_;
  std::vector<std::string> inputs_;
  OutputSlot outputSlots_[kSlots];
  InputSlot inputSlots_[kSlots];
  std::mutex sendMutex_;  // the sender thread and open/close; never the real-time side
  sem_t wake_{};
  std::thread sender_;
  std::atomic<bool> quit_{false};
};

}  // namespace

// Keeps the spacing RtMidi measured instead of the callback's own delay. From 1,000,000 with a
// delta of 0.005 s the stamp is 1,005,000 when now is 1,006,000. When now is 1,030,000 it lags by
// 25,000, more than the limit, so now is used, as it is for a stamp in the future, a first
// message, or a negative or NaN delta.
int64_t StampFromDelta(int64_t previousMicros, double deltaSeconds, int64_t nowMicros) {
  constexpr int64_t kResyncMicros = 20'000;
  if (previousMicros < 0 || !(deltaSeconds >= 0.0)) return nowMicros;
  const int64_t stamp = previousMicros + int64_t(deltaSeconds * 1e6 + 0.5);
  if (stamp > nowMicros || nowMicros - stamp > kResyncMicros) return nowMicros;
  return stamp;
}

// Returns a backend even when there is no sequencer; Problem() then has text, the device counts
// are 0 and opening fails.
std::unique_ptr<MidiBackend> MakeAlsaBackend() { return std::make_unique<AlsaMidi>(); }

}  // namespace tessera::host
