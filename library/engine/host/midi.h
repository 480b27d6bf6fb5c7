// The host MIDI services: one interface in front of several backends (ALSA
// sequencer, JACK, the built-in synthesizer, an in-process virtual loopback).
// Each backend lists its devices; the MidiHost joins the active backends into
// one device numbering for the engine, with the synthesizer as the mapper.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessera::host {

// The sequencer timer's period until Preferences choose another.
inline constexpr uint32_t kDefaultTimerPeriodMs = 10;

// Error codes of the open calls, as the engine reports them.
enum MidiError : int {
  kMidiOk = 0,
  kMidiBadDevice = 2,
  kMidiInUse = 4,
  kMidiNoMemory = 7,
  kMidiNotSupported = 8,
  kMidiNotReady = 64,  // server or sound card missing
  kMidiNoMapper = 66,
};

// Packs a short message: status in the low byte, then data 1 and data 2.
inline uint32_t PackShort(uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0) {
  return uint32_t(status) | (uint32_t(data1) << 8) | (uint32_t(data2) << 16);
}

struct OutputDeviceCaps {
  std::string name;  // at most 31 characters
  bool cachesPatches = false;
};
struct InputDeviceCaps {
  std::string name;
};

// A message from an input device. Sysex arrives as complete or partial
// chunks of bytes; `data` is valid only during the callback.
struct MidiInputEvent {
  enum class Kind { Short, Sysex } kind = Kind::Short;
  uint32_t packed = 0;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  int64_t timeMicros = 0;  // on the engine clock (see timer.h)
};

using MidiInputCallback = void (*)(void* context, int inputHandle, const MidiInputEvent& event);

// Send calls may come from the real-time side: they never block or allocate
// (long messages are copied into a preallocated queue). `idealMicros` is the
// exact time on the engine clock at which the message is due (-1: now);
// backends that can place a message precisely (JACK, the synthesizer) use it.
class MidiBackend {
 public:
  virtual ~MidiBackend() = default;
  virtual const char* Name() const = 0;  // "alsa", "jack", "synth", "virtual"
  // Why the backend lists no devices ("no ALSA sequencer"), or empty.
  virtual std::string Problem() const { return {}; }

  virtual int OutputCount() = 0;
  virtual OutputDeviceCaps OutputCaps(int device) = 0;
  virtual int OpenOutput(int device, int* handle) = 0;  // a MidiError
  virtual void CloseOutput(int handle) = 0;
  virtual void SendShort(int handle, uint32_t packed, int64_t idealMicros) = 0;
  virtual void SendLong(int handle, const uint8_t* data, uint32_t size, int64_t idealMicros) = 0;

  virtual int InputCount() = 0;
  virtual InputDeviceCaps InputCaps(int device) = 0;
  virtual int OpenInput(int device, MidiInputCallback callback, void* context, int* handle) = 0;
  virtual void StartInput(int handle) = 0;
  virtual void ResetInput(int handle) = 0;
  virtual void CloseInput(int handle) = 0;

  // The built-in synthesizer answers true: it plays the part of the mapper.
  virtual bool IsMapper() const { return false; }

  // Patch caching, for devices whose caps say cachesPatches. `words` holds
  // 128 words of channel bits (bit c = channel c): the patches of `bank`, or
  // the keys of drum patch `patch`. Query fills it with what is cached;
  // BestFit asks the device to cache it. Returns a MidiError.
  enum class CacheMode { Query, BestFit };
  virtual int CachePatches(int /*handle*/, int /*bank*/, uint16_t* /*words*/, CacheMode) {
    return kMidiNotSupported;
  }
  virtual int CacheDrumPatches(int /*handle*/, int /*patch*/, uint16_t* /*words*/, CacheMode) {
    return kMidiNotSupported;
  }

  // The sequencer timer's period. Backends that place messages at their
  // ideal time delay every message by it (plus their own period), so that a
  // message sent up to one timer period late is still in time.
  virtual void SetTimerPeriod(uint32_t /*ms*/) {}
  // How long after its ideal time a message is heard: that delay for
  // backends that place messages, else 0. A player hears the song this much
  // late, so recording takes it off the times of what was played.
  virtual int64_t OutputLatencyMicros() const { return 0; }
};

// Makes the named backend ("alsa", "jack", "synth", "virtual"); nullptr for
// an unknown name. Backends whose server or hardware is missing still
// construct and list no devices, with Problem() saying why.
std::unique_ptr<MidiBackend> MakeMidiBackend(const std::string& name);

}  // namespace tessera::host
