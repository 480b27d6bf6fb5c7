// MIDI input: the one callback that every input port calls. In order it
// counts the message, hands system messages from the sync input port to
// synchronisation, applies the filters, records, echoes channel messages
// (MIDI thru), feeds the editors' MIDI edit and step entry queues, the
// keyboard display and the mixer, and echoes system messages. System
// exclusive is assembled per port. A message that finds the engine lock
// busy waits in its port's small ring and is handled, in order, by the next
// callback, tick or user-interface update that holds the lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/host/midi.h"
#include "engine/midi_settings.h"
#include "engine/play_state.h"
#include "engine/recording.h"
#include "engine/sync.h"

namespace tessera::engine {

inline constexpr uint32_t kSysexInputSize = 16384;
inline constexpr int kKeyboardRingSlots = 65;  // holds 64 entries
inline constexpr int kStepQueueSlots = 65;
inline constexpr int kMidiEditSlots = 65;
inline constexpr int kDeferredSlots = 65;
inline constexpr uint8_t kStepRest = 0xFF;
inline constexpr int32_t kSysexHoldOff = 40;

// One producer at a time (the writers hold the engine lock, or own the
// ring's port) and one reader.
template <typename T, int Slots>
struct InputRing {
  std::array<T, Slots> slots{};
  std::atomic<uint32_t> head{0};
  std::atomic<uint32_t> tail{0};
  std::atomic<uint32_t> dropped{0};

  bool Push(const T& value) {
    uint32_t h = head.load(std::memory_order_relaxed);
    uint32_t next = (h + 1) % Slots;
    if (next == tail.load(std::memory_order_acquire)) {
      dropped.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    slots[h] = value;
    head.store(next, std::memory_order_release);
    return true;
  }
  bool Pop(T& value) {
    uint32_t t = tail.load(std::memory_order_relaxed);
    if (t == head.load(std::memory_order_acquire)) return false;
    value = slots[t];
    tail.store((t + 1) % Slots, std::memory_order_release);
    return true;
  }
  bool Empty() const {
    return tail.load(std::memory_order_acquire) == head.load(std::memory_order_acquire);
  }
};

// The MIDI Settings' filters and thru switches, as the callback reads them.
struct InputOptions {
  std::array<bool, kMessageFilterCount> messageFilters{false, false, false, false,
                                                       false, false, true};
  std::array<bool, 16> channelFilters{};
  bool thruChannel = true;
  bool thruRealTime = false;
};

struct KeyboardEntry {
  uint8_t note = 0;
  uint8_t velocity = 0;  // 0: released
};

struct StepInput {
  uint8_t status = kStepRest;  // 0x90 | channel, or a rest
  uint8_t note = 0;
  uint8_t velocity = 0;  // 0: released
};

struct DeferredMessage {
  int handle = 0;
  uint32_t packed = 0;
  int64_t timeMicros = 0;
};

// One port's system exclusive assembly. Only the port's callback writes
// while nothing is pending; a completed message that found the lock busy
// is pending until a holder of the lock takes it.
struct SysexInput {
  std::unique_ptr<uint8_t[]> bytes{new uint8_t[kSysexInputSize]()};
  uint32_t size = 0;
  bool inMessage = false;
  bool tooLong = false;
  std::atomic<bool> attached{false};
  std::atomic<bool> pending{false};
  uint32_t pendingSize = 0;
  int64_t startMicros = -1;  // the time stamp of the chunk that began the message
  int64_t pendingMicros = -1;
  std::atomic<uint32_t> dropped{0};
};

struct MidiInput {
  explicit MidiInput(Engine& engine);
  ~MidiInput();  // no longer served when the engine lock is released
  MidiInput(const MidiInput&) = delete;
  MidiInput& operator=(const MidiInput&) = delete;

  Engine* engine;
  Recorder recorder;
  Sync sync;
  InputOptions options;

  // Editor modes, set by the editors.
  std::atomic<bool> midiEdit{false};  // MIDI edit on and exactly one event selected
  std::atomic<bool> stepRecord{false};

  InputRing<KeyboardEntry, kKeyboardRingSlots> keyboard;
  InputRing<StepInput, kStepQueueSlots> steps;
  InputRing<uint32_t, kMidiEditSlots> midiEdits;
  std::array<InputRing<DeferredMessage, kDeferredSlots>, kPorts> deferred;
  std::array<SysexInput, kPorts> sysex;

  std::atomic<uint32_t> inputCount{0};  // every message but MIDI clock
  std::atomic<uint32_t> droppedInput{0};
  bool installed = false;
};

// Makes this the input callback of the ports and fills the scheduler's
// recording and synchronisation seams (quarter frames, time code chase,
// held notes) with this as their context, and the mixer's record hook.
// Input that waited for the lock is served whenever its holder lets it go.
void InstallMidiInput(MidiInput& input);
// Connects the transport's recording and synchronisation links to this
// input's recorder and sync, and makes the transport's sync switch, source,
// override, run state and punch switch the ones in force.
void LinkTransport(MidiInput& input, Transport& transport);

void MidiInputCallback(void* context, int inputHandle, const host::MidiInputEvent& event);

// Play and record start attach the ports' system exclusive buffers; stop
// detaches them. Nothing is received into a detached buffer.
void AttachSysexBuffers(MidiInput& input);
void DetachSysexBuffers(MidiInput& input);

// Handles the messages that waited for the lock. The caller holds it.
void DrainDeferredInput(MidiInput& input);
// The same from the user-interface thread, taking the lock.
void ServiceMidiInput(MidiInput& input);

// A drum played from the computer keyboard: recorded while recording, else
// offered to the MIDI edit or step entry path like a key on a MIDI keyboard.
void DrumKeyInput(MidiInput& input, uint8_t status, uint8_t note, uint8_t velocity,
                  uint32_t length);

}  // namespace tessera::engine
