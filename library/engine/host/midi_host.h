// Joins the active MIDI backends into one numbering of output and input
// devices for the engine. The mapper (the backend that answers IsMapper, its
// first output) is opened as device -1 and is not listed among the devices.
// Handles given out here are the host's own, translated to the backend's.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/midi.h"

namespace tessera::host {

inline constexpr const char* kDefaultMidiBackends = "synth,alsa,jack";
inline constexpr const char* kMidiBackendsEnv = "TESSERA_MIDI_BACKENDS";

// The backend names to use: TESSERA_MIDI_BACKENDS when set and not empty,
// else the setting when not empty, else the default list. Names are split
// at commas, trimmed of blanks and lower-cased; repeats are dropped.
std::vector<std::string> ChooseMidiBackends(std::string_view setting);
std::vector<std::string> SplitBackendNames(std::string_view list);

using BackendMaker = std::unique_ptr<MidiBackend> (*)(const std::string& name);

class MidiHost {
 public:
  static constexpr int kMaxHandles = 64;

  MidiHost();
  ~MidiHost();  // closes everything still open
  MidiHost(const MidiHost&) = delete;
  MidiHost& operator=(const MidiHost&) = delete;

  // Makes each named backend in order; names the maker does not know are
  // skipped. Returns the number of backends added.
  int OpenBackends(const std::vector<std::string>& names, BackendMaker make);
  void AddBackend(std::unique_ptr<MidiBackend> backend);
  int BackendCount() const { return int(backends_.size()); }
  MidiBackend* Backend(int index) const;
  // "name: problem" for each backend that lists no devices and says why.
  std::vector<std::string> Problems() const;

  // The sequencer timer's period, for every backend (those added later too):
  // the ones that place messages delay each by it.
  void SetTimerPeriod(uint32_t ms);
  uint32_t TimerPeriodMs() const { return timerPeriodMs_; }

  bool HasMapper() const { return mapper_ != nullptr; }

  int OutputCount() const;
  OutputDeviceCaps OutputCaps(int device);  // -1: the mapper
  int OpenOutput(int device, int* handle);  // a MidiError; kMidiNoMapper for -1 without one
  void CloseOutput(int handle);
  // Real-time safe: a handle that is not open is ignored.
  void SendShort(int handle, uint32_t packed, int64_t idealMicros = -1);
  void SendLong(int handle, const uint8_t* data, uint32_t size, int64_t idealMicros = -1);
  // The backend's output latency behind an open output handle; 0 when closed.
  int64_t OutputLatencyMicros(int handle) const;
  // The caps of the device behind an open output handle.
  bool CachesPatches(int handle);
  int CachePatches(int handle, int bank, uint16_t* words, MidiBackend::CacheMode mode);
  int CacheDrumPatches(int handle, int patch, uint16_t* words, MidiBackend::CacheMode mode);

  // The backend that lists an output device (-1: the mapper) or an input
  // device; nullptr when there is no such device.
  MidiBackend* OutputBackend(int device) const { return OutputRef(device).backend; }
  MidiBackend* InputBackend(int device) const { return InputRef(device).backend; }

  int InputCount() const;
  InputDeviceCaps InputCaps(int device);
  int OpenInput(int device, MidiInputCallback callback, void* context, int* handle);
  void StartInput(int handle);
  void ResetInput(int handle);
  void CloseInput(int handle);

  int OpenOutputCount() const;
  int OpenInputCount() const;

 private:
  struct DeviceRef {
    MidiBackend* backend = nullptr;
    int device = -1;
  };
  struct OutputSlot {
    MidiBackend* backend = nullptr;
    int backendHandle = 0;
    int device = -1;  // the host's numbering
  };
  struct InputSlot {
    MidiHost* host = nullptr;
    MidiBackend* backend = nullptr;
    int backendHandle = 0;
    int handle = 0;  // the host's handle, passed to the callback
    MidiInputCallback callback = nullptr;
    void* context = nullptr;
  };
  static void InputTrampoline(void* context, int backendHandle, const MidiInputEvent& event);
  DeviceRef OutputRef(int device) const;
  DeviceRef InputRef(int device) const;
  const OutputSlot* Output(int handle) const;
  InputSlot* Input(int handle);

  std::vector<std::unique_ptr<MidiBackend>> backends_;
  MidiBackend* mapper_ = nullptr;
  uint32_t timerPeriodMs_ = kDefaultTimerPeriodMs;
  std::array<OutputSlot, kMaxHandles> outputSlots_{};
  std::array<InputSlot, kMaxHandles> inputSlots_{};
  int nextOutput_ = 0;
  int nextInput_ = 0;
};

}  // namespace tessera::host
