/*
 * Exchanges timed MIDI with other JACK clients, one port of ours for each device opened. Callers
 * open slots and push stamped messages into an output slot's ring; JACK's process callback drains
 * the rings into port buffers and hands arriving events straight to the input callbacks. The two
 * sides meet in atomics: a slot's active flag is set last on opening and cleared first on closing,
 * and inProcess_ tells a closing caller when the port may go. Once the server shuts down, nothing
 * can be opened again through the same object.
 */
#include "engine/host/jack_midi.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/device_slots.h"
#include "engine/host/jack_server.h"
#include "engine/host/message_ring.h"
#include "engine/host/timer.h"

namespace tessera::host {
namespace {

// Per direction, so handles run from 1 to 16.
constexpr int kSlots = 16;
// A message may take at most half the ring less its 16-byte header, here 32752 bytes; a longer one
// is dropped on push.
constexpr uint32_t kRingBytes = 64 * 1024;
// An ideal time further ahead than this is taken as bogus and sent now, so
// that one wrong time cannot hold the queue back; one further behind is
// simply late, and kept from wrapping the frame counter.
constexpr int64_t kFarMicros = 1'000'000;

void SilentJack(const char*) {}

// A non-null port marks the slot as taken; active says whether the process callback may touch it.
// OpenOutput and CloseOutput rely on the difference, since a slot being closed is inactive but not
// yet free.
struct OutputSlot {
  std::atomic<bool> active{false};
  jack_port_t* port = nullptr;
  std::string target;
  MessageRing ring{kRingBytes};
};

// Taken and active as in OutputSlot. With started clear the port stays connected, but its events
// are discarded.
struct InputSlot {
  std::atomic<bool> active{false};
  std::atomic<bool> started{false};
  jack_port_t* port = nullptr;
  std::string source;
  MidiInputCallback callback = nullptr;
  void* context = nullptr;
};

// Shortens only the name shown; ports are connected by the full name kept in the device list.
std::string CapName(const std::string& name) { return name.substr(0, 31); }

class JackMidi final : public MidiBackend {
 public:
  JackMidi() {
    // Set before the client is opened, so that a failed open prints nothing either.
    jack_set_error_function(SilentJack);
    jack_set_info_function(SilentJack);
    jack_status_t status{};
    if (!JackServerSocketExists()) {
      problem_ = "no JACK server running";
      return;
    }
    client_ = jack_client_open(kJackClientName, JackNoStartServer, &status);
    if (client_ == nullptr) {
      problem_ = "no JACK server running";
      return;
    }
    // Callbacks have to be in place before jack_activate, because JACK does not accept them on an
    // active client.
    jack_set_process_callback(client_, &JackMidi::ProcessThunk, this);
    jack_set_buffer_size_callback(client_, &JackMidi::BufferSizeThunk, this);
    jack_on_shutdown(client_, &JackMidi::ShutdownThunk, this);
    sampleRate_ = jack_get_sample_rate(client_);
    bufferFrames_ = jack_get_buffer_size(client_);
    // The first cycle may run as soon as the client is active, so the latency must be known by
    // then.
    UpdateLatency();
    if (jack_activate(client_) != 0) {
      jack_client_close(client_);
      // A null client makes Ready() false and the destructor do nothing.
      client_ = nullptr;
      problem_ = "the JACK server refused our client";
      return;
    }
    RefreshDevices();
  }

  ~JackMidi() override {
    if (client_ == nullptr) return;
    if (!serverGone_.load()) jack_deactivate(client_);
    jack_client_close(client_);
  }

  const char* Name() const override { return "jack"; }
  std::string Problem() const override {
    if (!problem_.empty()) return problem_;
    return serverGone_.load() ? "the JACK server has stopped" : std::string();
  }

  void SetTimerPeriod(uint32_t ms) override {
    timerPeriodMs_.store(ms);
    UpdateLatency();
  }

  // For example, 304 frames at 48000 Hz give 6333 microseconds.
  int64_t OutputLatencyMicros() const override {
    const uint32_t rate = sampleRate_.load();
    return rate == 0 ? 0 : int64_t(latencyFrames_.load()) * 1'000'000 / rate;
  }

  // Counting lists the ports afresh, and device indices refer to that list until the next count.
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
    if (!Ready()) return kMidiNotReady;
    if (device < 0 || device >= int(outputs_.size())) return kMidiBadDevice;
    const std::string& target = outputs_[device];
    int free = -1;
    for (int i = 0; i < kSlots; ++i) {
      // Tests port rather than active, so a slot still being closed is neither reused nor
      // overlooked.
      if (outputSlots_[i].port != nullptr && outputSlots_[i].target == target) return kMidiInUse;
      if (free < 0 && outputSlots_[i].port == nullptr) free = i;
    }
    if (free < 0) return kMidiNoMemory;
    OutputSlot& slot = outputSlots_[free];
    const std::string portName = "out_" + std::to_string(free + 1);
    jack_port_t* port =
        jack_port_register(client_, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (port == nullptr) return kMidiNoMemory;
    if (jack_connect(client_, jack_port_name(port), target.c_str()) != 0) {
      jack_port_unregister(client_, port);
      return kMidiBadDevice;  // the port went away since it was listed
    }
    // Clear needs a ring without a running consumer, which holds only until active is set.
    slot.ring.Clear();
    slot.port = port;
    slot.target = target;
    // Last, so that a cycle that sees the flag also sees the port.
    slot.active.store(true);
    *handle = free + 1;
    return kMidiOk;
  }

  void CloseOutput(int handle) override {
    OutputSlot* slot = OutputAt(handle);
    if (slot == nullptr) return;
    // The order matters: flag off, running cycle finished, port unregistered, and only then port
    // set to null, which frees the slot for reuse.
    slot->active.store(false);
    WaitForProcessIdle();
    if (!serverGone_.load()) jack_port_unregister(client_, slot->port);
    slot->port = nullptr;
    slot->target.clear();
  }

  void SendShort(int handle, uint32_t packed, int64_t idealMicros) override {
    OutputSlot* slot = OutputAt(handle);
    if (slot == nullptr) return;
    slot->ring.PushShort(Stamp(idealMicros), packed);
  }

  void SendLong(int handle, const uint8_t* data, uint32_t size, int64_t idealMicros) override {
    OutputSlot* slot = OutputAt(handle);
    if (slot != nullptr) slot->ring.PushLong(Stamp(idealMicros), data, size);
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
    if (!Ready()) return kMidiNotReady;
    if (device < 0 || device >= int(inputs_.size()) || callback == nullptr) return kMidiBadDevice;
    const std::string& source = inputs_[device];
    int free = -1;
    for (int i = 0; i < kSlots; ++i) {
      if (inputSlots_[i].port != nullptr && inputSlots_[i].source == source) return kMidiInUse;
      if (free < 0 && inputSlots_[i].port == nullptr) free = i;
    }
    if (free < 0) return kMidiNoMemory;
    InputSlot& slot = inputSlots_[free];
    const std::string portName = "in_" + std::to_string(free + 1);
    jack_port_t* port =
        jack_port_register(client_, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (port == nullptr) return kMidiNoMemory;
    if (jack_connect(client_, source.c_str(), jack_port_name(port)) != 0) {
      jack_port_unregister(client_, port);
      return kMidiBadDevice;
    }
    slot.port = port;
    slot.source = source;
    slot.callback = callback;
    slot.context = context;
    // Events arriving before StartInput are thrown away, not saved up.
    slot.started.store(false);
    slot.active.store(true);
    *handle = free + 1;
    return kMidiOk;
  }

  void StartInput(int handle) override { SetStarted(inputSlots_, handle, true); }
  void ResetInput(int handle) override { SetStarted(inputSlots_, handle, false); }

  void CloseInput(int handle) override {
    InputSlot* slot = InputAt(handle);
    if (slot == nullptr) return;
    slot->started.store(false);
    slot->active.store(false);
    WaitForProcessIdle();
    if (!serverGone_.load()) jack_port_unregister(client_, slot->port);
    slot->port = nullptr;
    slot->source.clear();
  }

 private:
  bool Ready() const { return client_ != nullptr && !serverGone_.load(); }

  OutputSlot* OutputAt(int handle) { return OpenSlot(outputSlots_, handle); }
  InputSlot* InputAt(int handle) { return OpenSlot(inputSlots_, handle); }

  // With now at 5,000,000, an ideal time of -1 or 6,500,000 becomes 5,000,000, and 3,000,000
  // becomes 4,000,000.
  static int64_t Stamp(int64_t idealMicros) {
    const int64_t now = MonotonicMicros();
    if (idealMicros < 0 || idealMicros > now + kFarMicros) return now;
    return std::max(idealMicros, now - kFarMicros);
  }

  // A 10 ms timer at 48000 Hz with 256-frame periods gives 480 + 256 = 736 frames. Must be called
  // after a change to any of the three inputs.
  void UpdateLatency() {
    const uint64_t timerFrames = uint64_t(timerPeriodMs_.load()) * sampleRate_.load() / 1000;
    latencyFrames_.store(jack_nframes_t(timerFrames + bufferFrames_.load()));
  }

  std::vector<std::string> ListPorts(unsigned long flags) {
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    if (ports == nullptr) return names;
    for (const char** name = ports; *name != nullptr; ++name) {
      jack_port_t* port = jack_port_by_name(client_, *name);
      // Our own ports would otherwise appear as devices and could be connected back to us.
      if (port != nullptr && jack_port_is_mine(client_, port)) continue;
      names.emplace_back(*name);
    }
    jack_free(ports);
    return names;
  }

  void RefreshDevices() {
    if (!Ready()) {
      outputs_.clear();
      inputs_.clear();
      return;
    }
    // Directions swap: what we send to is another client's input.
    outputs_ = ListPorts(JackPortIsInput);
    inputs_ = ListPorts(JackPortIsOutput);
  }

  // A slot that was switched off is safe to take apart once no process
  // cycle is running: any later cycle reads the switched-off flag.
  void WaitForProcessIdle() {
    // Gives up after 20000 sleeps, at least 2 s, or once the server is gone. Calling this from an
    // input callback would use up the whole wait, as the cycle cannot end before the callback
    // returns.
    for (int i = 0; i < 20000 && inProcess_.load() && !serverGone_.load(); ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

  static int ProcessThunk(jack_nframes_t frames, void* self) {
    static_cast<JackMidi*>(self)->Process(frames);
    return 0;
  }
  static int BufferSizeThunk(jack_nframes_t frames, void* self) {
    auto* backend = static_cast<JackMidi*>(self);
    backend->bufferFrames_.store(frames);
    backend->UpdateLatency();
    return 0;
  }
  static void ShutdownThunk(void* self) { static_cast<JackMidi*>(self)->serverGone_.store(true); }

  void Process(jack_nframes_t frames) {
    // Set before any active flag is read: either this cycle sees a slot switched off, or the
    // closing thread sees the cycle running and waits.
    inProcess_.store(true);
    const jack_nframes_t cycleStart = jack_last_frame_time(client_);
    // JACK's clock is not CLOCK_MONOTONIC on every system (jackd2 reads
    // CLOCK_MONOTONIC_RAW), so the two are compared afresh every cycle.
    const int64_t jackAhead = int64_t(jack_get_time()) - MonotonicMicros();
    for (int i = 0; i < kSlots; ++i) {
      if (inputSlots_[i].active.load()) ReadInput(i, frames, cycleStart, jackAhead);
    }
    for (OutputSlot& slot : outputSlots_) {
      if (slot.active.load()) WriteOutput(slot, frames, cycleStart, jackAhead);
    }
    inProcess_.store(false);
  }

  void ReadInput(int index, jack_nframes_t frames, jack_nframes_t cycleStart, int64_t jackAhead) {
    InputSlot& slot = inputSlots_[index];
    void* buffer = jack_port_get_buffer(slot.port, frames);
    if (!slot.started.load()) return;
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t n = 0; n < count; ++n) {
      jack_midi_event_t in{};
      if (jack_midi_event_get(&in, buffer, n) != 0 || in.size == 0) continue;
      // Subtracting jackAhead turns JACK time into engine time; WriteOutput adds it for the
      // reverse.
      const int64_t micros =
          int64_t(jack_frames_to_time(client_, cycleStart + in.time)) - jackAhead;
      // A Sysex event points into JACK's port buffer, so the callback must copy bytes it needs
      // after this cycle.
      const MidiInputEvent event = InputEventFromBytes(in.buffer, in.size, micros);
      slot.callback(slot.context, index + 1, event);
    }
  }

  // With cycleStart 10000, 256 frames and latency 304, a message for frame 9800 is due at offset
  // 104 and written now. One for frame 9990 is due at 294, stays queued, and goes out at offset 38
  // of the next cycle.
  void WriteOutput(OutputSlot& slot, jack_nframes_t frames, jack_nframes_t cycleStart,
                   int64_t jackAhead) {
    void* buffer = jack_port_get_buffer(slot.port, frames);
    // Needed every cycle, even with nothing to send, or old contents could be sent again.
    jack_midi_clear_buffer(buffer);
    const jack_nframes_t latency = latencyFrames_.load();
    jack_nframes_t lastOffset = 0;
    int written = 0;
    int64_t micros = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    while (slot.ring.Peek(&micros, &data, &size)) {
      const int64_t jackMicros = std::max<int64_t>(micros + jackAhead, 0);
      const jack_nframes_t frame = jack_time_to_frames(client_, jack_time_t(jackMicros)) + latency;
      // Frame 0x10 less cycleStart 0xFFFFFFF0 gives 32, as it should.
      const int32_t due = int32_t(frame - cycleStart);  // wraps with the frame counter
      // The ring is first in, first out, so everything behind this message waits too.
      if (due >= int32_t(frames)) break;
      // JACK refuses events out of time order. Late messages go to offset 0, and one due at 90
      // after one at 104 also goes to 104.
      const jack_nframes_t offset = std::max<jack_nframes_t>(due < 0 ? 0 : due, lastOffset);
      if (jack_midi_event_write(buffer, offset, data, size) != 0) {
        // Too big for an empty buffer: it can never be sent. Otherwise the
        // cycle's buffer is full and the message waits for the next cycle.
        if (written == 0) slot.ring.Pop();
        break;
      }
      ++written;
      lastOffset = offset;
      // Only after the write, since data points into the ring.
      slot.ring.Pop();
    }
  }

  jack_client_t* client_ = nullptr;
  std::string problem_;
  // Set by JACK's shutdown callback and never cleared.
  std::atomic<bool> serverGone_{false};
  std::atomic<bool> inProcess_{false};
  std::atomic<uint32_t> timerPeriodMs_{kDefaultTimerPeriodMs};
  std::atomic<uint32_t> sampleRate_{48000};
  std::atomic<uint32_t> bufferFrames_{256};
  std::atomic<jack_nframes_t> latencyFrames_{0};
  // Not locked, and replaced on every count, so counting, reading caps and opening must not
  // overlap between threads.
  std::vector<std::string> outputs_;
  std::vector<std::string> inputs_;
  OutputSlot outputSlots_[kSlots];
  InputSlot inputSlots_[kSlots];
};

}  // namespace

std::unique_ptr<MidiBackend> MakeJackBackend() { return std::make_unique<JackMidi>(); }

}  // namespace tessera::host
