// The in-process loopback backend: a configurable set of fake output and
// input devices. Every message sent is captured with its send time on the
// given clock and its ideal time, into storage reserved up front, so that
// tests and the command-line tool can check exactly what played and when.
// Input is injected through the callback an open input registered.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/host/midi.h"
#include "engine/host/timer.h"

namespace tessera::host {

struct VirtualOutputDevice {
  std::string name;
  int openError = kMidiOk;  // a device that cannot be opened answers this code
  bool cachesPatches = false;
};

struct VirtualInputDevice {
  std::string name;
  int openError = kMidiOk;
};

struct VirtualMidiConfig {
  std::vector<VirtualOutputDevice> outputs{{"Virtual Out"}};
  std::vector<VirtualInputDevice> inputs{{"Virtual In"}};
  bool isMapper = false;               // output device 0 then plays the mapper
  uint32_t captureMessages = 1 << 16;  // messages kept; later ones are counted as lost
  uint32_t captureSysexBytes = 1 << 18;
  int64_t outputLatencyMicros = 0;  // what the backend reports, as one that places messages
  // Reports the timer period on top, as the backends that place messages do.
  bool latencyFollowsTimerPeriod = false;
};

struct CapturedMessage {
  int device = -1;      // output device index
  uint32_t packed = 0;  // short messages
  bool isLong = false;
  uint32_t longOffset = 0;  // long messages: where the bytes lie in the capture
  uint32_t longSize = 0;
  int64_t sendMicros = 0;  // on the clock, when the send call was made
  int64_t idealMicros = -1;
  int32_t tick = -1;  // from the tick source when one is set

  uint8_t Status() const { return uint8_t(packed); }
  uint8_t Data1() const { return uint8_t(packed >> 8); }
  uint8_t Data2() const { return uint8_t(packed >> 16); }
};

class VirtualMidiBackend : public MidiBackend {
 public:
  static constexpr int kMaxOpen = 32;

  VirtualMidiBackend(VirtualMidiConfig config, TimerService* clock);
  ~VirtualMidiBackend() override;

  const char* Name() const override { return "virtual"; }
  bool IsMapper() const override { return config_.isMapper; }
  void SetTimerPeriod(uint32_t ms) override { timerPeriodMs_.store(ms); }
  uint32_t TimerPeriodMs() const { return timerPeriodMs_.load(); }
  int64_t OutputLatencyMicros() const override {
    const int64_t period = config_.latencyFollowsTimerPeriod ? int64_t(TimerPeriodMs()) * 1000 : 0;
    return config_.outputLatencyMicros + period;
  }

  int OutputCount() override;
  OutputDeviceCaps OutputCaps(int device) override;
  int OpenOutput(int device, int* handle) override;
  void CloseOutput(int handle) override;
  void SendShort(int handle, uint32_t packed, int64_t idealMicros) override;
  void SendLong(int handle, const uint8_t* data, uint32_t size, int64_t idealMicros) override;
  int CachePatches(int handle, int bank, uint16_t* words, CacheMode mode) override;
  int CacheDrumPatches(int handle, int patch, uint16_t* words, CacheMode mode) override;

  int InputCount() override;
  InputDeviceCaps InputCaps(int device) override;
  int OpenInput(int device, MidiInputCallback callback, void* context, int* handle) override;
  void StartInput(int handle) override;
  void ResetInput(int handle) override;
  void CloseInput(int handle) override;

  void SetClock(TimerService* clock) { clock_.store(clock); }
  // Stamps every captured message with the tick the source gives (the song
  // position). It is called inside the send, on the sender's thread, so it
  // must be real-time safe. Set it before anything sends.
  using TickSource = int32_t (*)(void* context);
  void SetTickSource(TickSource source, void* context) {
    tickContext_ = context;
    tickSource_ = source;
  }

  // Delivers a message to an open, started input device through its
  // callback, stamped with `timeMicros` (-1: the clock's time now); false
  // when the device is not listening.
  bool InjectShort(int device, uint32_t packed, int64_t timeMicros = -1);
  bool InjectSysex(int device, const uint8_t* data, uint32_t size, int64_t timeMicros = -1);

  // The capture, in the order the sends were made. Read it while nothing sends.
  size_t CaptureCount() const;
  const CapturedMessage& Captured(size_t index) const;
  std::vector<CapturedMessage> Capture() const;
  std::vector<uint8_t> LongBytes(const CapturedMessage& message) const;
  uint64_t LostMessages() const { return lost_.load(); }
  void ClearCapture();

  bool OutputOpen(int device) const;
  bool InputOpen(int device) const;
  bool InputStarted(int device) const;
  int OpenCalls() const { return openCalls_; }
  // The patches (bank 0) and drum keys a caching device holds, and how many
  // best-fit requests it received.
  const std::array<uint16_t, 128>& CachedPatches(int device) const;
  const std::array<uint16_t, 128>& CachedDrumKeys(int device) const;
  int CacheRequests(int device) const;

 private:
  struct OpenOutputSlot {
    std::atomic<int> device{-1};
  };
  struct OpenInputSlot {
    int device = -1;
    MidiInputCallback callback = nullptr;
    void* context = nullptr;
    std::atomic<bool> started{false};
  };
  struct Cache {
    std::array<uint16_t, 128> patches{};
    std::array<uint16_t, 128> keys{};
    int requests = 0;
  };
  int OutputDeviceOf(int handle) const;
  int InputSlotOf(int device) const;
  CapturedMessage* Reserve();
  void Commit(CapturedMessage* slot);

  VirtualMidiConfig config_;
  std::atomic<TimerService*> clock_;
  std::atomic<uint32_t> timerPeriodMs_{0};  // none given yet
  TickSource tickSource_ = nullptr;
  void* tickContext_ = nullptr;
  std::array<OpenOutputSlot, kMaxOpen> outputs_;
  std::array<OpenInputSlot, kMaxOpen> inputs_;
  std::vector<Cache> caches_;
  std::unique_ptr<CapturedMessage[]> capture_;
  std::unique_ptr<std::atomic<bool>[]> committed_;
  std::unique_ptr<uint8_t[]> longBytes_;
  std::atomic<uint32_t> reserved_{0};
  std::atomic<uint32_t> longUsed_{0};
  std::atomic<uint64_t> lost_{0};
  int openCalls_ = 0;
};

std::unique_ptr<VirtualMidiBackend> MakeVirtualBackend(VirtualMidiConfig config = {},
                                                       TimerService* clock = nullptr);

}  // namespace tessera::host
