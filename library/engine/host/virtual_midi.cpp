/*
 * Plays the part of MIDI devices in memory: what is sent to an output is recorded with its times,
 * and input is injected by the caller. A send reserves a slot in a fixed array, fills it and
 * commits it, and readers see the unbroken run of committed slots from the start. Injected input
 * goes straight to the callback on the injecting thread, provided that the device is open and
 * started. Handles are slot indexes plus one, which leaves 0 to mean none.
 */
#include "engine/host/virtual_midi.h"

#include <cstring>

namespace tessera::host {

// The capture arrays get their full size here, so a send only takes a part of them and never grows
// them. Sizes are read from config_ because the parameter has already been moved from.
VirtualMidiBackend::VirtualMidiBackend(VirtualMidiConfig config, TimerService* clock)
    : config_(std::move(config)),
      clock_(clock),
      caches_(config_.outputs.size()),
      capture_(new CapturedMessage[config_.captureMessages]),
      committed_(new std::atomic<bool>[config_.captureMessages]),
      longBytes_(new uint8_t[config_.captureSysexBytes]) {
  for (uint32_t i = 0; i < config_.captureMessages; ++i) committed_[i].store(false);
}

VirtualMidiBackend::~VirtualMidiBackend() = default;

int VirtualMidiBackend::OutputCount() { return int(config_.outputs.size()); }

OutputDeviceCaps VirtualMidiBackend::OutputCaps(int device) {
  if (device < 0 || device >= OutputCount()) return {};
  const auto& d = config_.outputs[size_t(device)];
  return {d.name.substr(0, 31), d.cachesPatches};
}

int VirtualMidiBackend::OpenOutput(int device, int* handle) {
  *handle = 0;
  // Failed attempts count too. A configured openError is reported before the check for a device
  // already in use.
  ++openCalls_;
  if (device < 0 || device >= OutputCount()) return kMidiBadDevice;
  int error = config_.outputs[size_t(device)].openError;
  if (error != kMidiOk) return error;
  if (OutputOpen(device)) return kMidiInUse;
  for (int i = 0; i < kMaxOpen; ++i) {
    if (outputs_[size_t(i)].device.load() >= 0) continue;
    outputs_[size_t(i)].device.store(device);
    *handle = i + 1;
    return kMidiOk;
  }
  return kMidiNoMemory;
}

void VirtualMidiBackend::CloseOutput(int handle) {
  if (handle >= 1 && handle <= kMaxOpen) outputs_[size_t(handle - 1)].device.store(-1);
}

// Gives -1 for a handle out of range and for a closed one alike, so the callers need a single
// test.
int VirtualMidiBackend::OutputDeviceOf(int handle) const {
  if (handle < 1 || handle > kMaxOpen) return -1;
  return outputs_[size_t(handle - 1)].device.load();
}

bool VirtualMidiBackend::OutputOpen(int device) const {
  for (const auto& s : outputs_)
    if (s.device.load() == device) return true;
  return false;
}

// The atomic add gives each sender its own index. With room for 4 messages, a fifth caller gets
// index 4, puts the counter back, and is counted in lost_.
CapturedMessage* VirtualMidiBackend::Reserve() {
  uint32_t index = reserved_.fetch_add(1);
  if (index >= config_.captureMessages) {
    reserved_.fetch_sub(1);
    lost_.fetch_add(1);
    return nullptr;
  }
  return &capture_[index];
}

// The release store pairs with the acquire load in CaptureCount: a reader that sees the flag also
// sees the filled message. It must therefore come after the last write to the slot.
void VirtualMidiBackend::Commit(CapturedMessage* slot) {
  committed_[size_t(slot - capture_.get())].store(true, std::memory_order_release);
}

void VirtualMidiBackend::SendShort(int handle, uint32_t packed, int64_t idealMicros) {
  int device = OutputDeviceOf(handle);
  if (device < 0) return;  // not open: lost without report
  CapturedMessage* m = Reserve();
  if (!m) return;
  // Loaded once, so that the null test and the call use the same pointer. Without a clock the send
  // time is 0.
  TimerService* clock = clock_.load();
  *m = CapturedMessage{};
  m->device = device;
  m->packed = packed;
  m->sendMicros = clock ? clock->NowMicros() : 0;
  m->idealMicros = idealMicros;
  if (tickSource_) m->tick = tickSource_(tickContext_);
  Commit(m);
}

void VirtualMidiBackend::SendLong(int handle, const uint8_t* data, uint32_t size,
                                  int64_t idealMicros) {
  int device = OutputDeviceOf(handle);
  if (device < 0 || !data || size == 0) return;
  uint32_t offset = longUsed_.fetch_add(size);
  // The sum is made in 64 bits so that it cannot wrap and slip under the limit. With 100 bytes of
  // room, offset 90 and size 20 make 110, and the message is dropped.
  if (uint64_t(offset) + size > config_.captureSysexBytes) {
    lost_.fetch_add(1);
    return;
  }
  CapturedMessage* m = Reserve();
  if (!m) return;
  // The bytes are copied before the commit, so the caller may reuse its buffer once this returns.
  std::memcpy(longBytes_.get() + offset, data, size);
  TimerService* clock = clock_.load();
  *m = CapturedMessage{};
  m->device = device;
  m->isLong = true;
  m->longOffset = offset;
  m->longSize = size;
  m->sendMicros = clock ? clock->NowMicros() : 0;
  m->idealMicros = idealMicros;
  if (tickSource_) m->tick = tickSource_(tickContext_);
  Commit(m);
}

// Query copies the stored table out; any other mode stores the caller's table and counts a
// request. Either way `words` must hold 128 entries. The table belongs to the device, not the
// handle, so it outlives a close and reopen.
int VirtualMidiBackend::CachePatches(int handle, int bank, uint16_t* words, CacheMode mode) {
  int device = OutputDeviceOf(handle);
  if (device < 0) return kMidiBadDevice;
  if (!config_.outputs[size_t(device)].cachesPatches || bank != 0) return kMidiNotSupported;
  Cache& c = caches_[size_t(device)];
  if (mode == CacheMode::Query) {
    std::memcpy(words, c.patches.data(), sizeof(c.patches));
  } else {
    std::memcpy(c.patches.data(), words, sizeof(c.patches));
    ++c.requests;
  }
  return kMidiOk;
}

int VirtualMidiBackend::CacheDrumPatches(int handle, int patch, uint16_t* words, CacheMode mode) {
  int device = OutputDeviceOf(handle);
  if (device < 0) return kMidiBadDevice;
  if (!config_.outputs[size_t(device)].cachesPatches || patch != 0) return kMidiNotSupported;
  Cache& c = caches_[size_t(device)];
  if (mode == CacheMode::Query) {
    std::memcpy(words, c.keys.data(), sizeof(c.keys));
  } else {
    std::memcpy(c.keys.data(), words, sizeof(c.keys));
    // Shares its counter with CachePatches, so CacheRequests gives the sum of both kinds.
    ++c.requests;
  }
  return kMidiOk;
}

// The reference is to the live table and shows later changes; a device out of range throws from
// at().
const std::array<uint16_t, 128>& VirtualMidiBackend::CachedPatches(int device) const {
  return caches_.at(size_t(device)).patches;
}
const std::array<uint16_t, 128>& VirtualMidiBackend::CachedDrumKeys(int device) const {
  return caches_.at(size_t(device)).keys;
}
int VirtualMidiBackend::CacheRequests(int device) const {
  return caches_.at(size_t(device)).requests;
}

int VirtualMidiBackend::InputCount() { return int(config_.inputs.size()); }

InputDeviceCaps VirtualMidiBackend::InputCaps(int device) {
  if (device < 0 || device >= InputCount()) return {};
  return {config_.inputs[size_t(device)].name.substr(0, 31)};
}

int VirtualMidiBackend::OpenInput(int device, MidiInputCallback callback, void* context,
                                  int* handle) {
  *handle = 0;
  ++openCalls_;
  if (device < 0 || device >= InputCount()) return kMidiBadDevice;
  int error = config_.inputs[size_t(device)].openError;
  if (error != kMidiOk) return error;
  if (InputOpen(device)) return kMidiInUse;
  for (int i = 0; i < kMaxOpen; ++i) {
    OpenInputSlot& s = inputs_[size_t(i)];
    if (s.device >= 0) continue;
    s.device = device;
    s.callback = callback;
    s.context = context;
    // A newly opened input is stopped, and injected events are refused until StartInput.
    s.started.store(false);
    *handle = i + 1;
    return kMidiOk;
  }
  return kMidiNoMemory;
}

void VirtualMidiBackend::StartInput(int handle) {
  if (handle >= 1 && handle <= kMaxOpen && inputs_[size_t(handle - 1)].device >= 0)
    inputs_[size_t(handle - 1)].started.store(true);
}

// Only stops the input: the device and callback stay in the slot, so StartInput can resume it.
void VirtualMidiBackend::ResetInput(int handle) {
  if (handle >= 1 && handle <= kMaxOpen) inputs_[size_t(handle - 1)].started.store(false);
}

void VirtualMidiBackend::CloseInput(int handle) {
  if (handle < 1 || handle > kMaxOpen) return;
  OpenInputSlot& s = inputs_[size_t(handle - 1)];
  s.started.store(false);
  s.device = -1;
  s.callback = nullptr;
  s.context = nullptr;
}

// Free slots hold -1, so without the test on `device` a search for -1 would find one of them.
int VirtualMidiBackend::InputSlotOf(int device) const {
  for (int i = 0; i < kMaxOpen; ++i)
    if (inputs_[size_t(i)].device == device && device >= 0) return i;
  return -1;
}

bool VirtualMidiBackend::InputOpen(int device) const { return InputSlotOf(device) >= 0; }

bool VirtualMidiBackend::InputStarted(int device) const {
  int slot = InputSlotOf(device);
  return slot >= 0 && inputs_[size_t(slot)].started.load();
}

bool VirtualMidiBackend::InjectShort(int device, uint32_t packed, int64_t timeMicros) {
  int slot = InputSlotOf(device);
  if (slot < 0) return false;
  const OpenInputSlot& s = inputs_[size_t(slot)];
  if (!s.started.load() || !s.callback) return false;
  MidiInputEvent event;
  event.kind = MidiInputEvent::Kind::Short;
  event.packed = packed;
  TimerService* clock = clock_.load();
  // A negative time asks for the clock's present time; 0 is a real time stamp and is kept.
  event.timeMicros = timeMicros >= 0 ? timeMicros : clock ? clock->NowMicros() : 0;
  s.callback(s.context, slot + 1, event);
  return true;
}

bool VirtualMidiBackend::InjectSysex(int device, const uint8_t* data, uint32_t size,
                                     int64_t timeMicros) {
  int slot = InputSlotOf(device);
  if (slot < 0 || !data || size == 0) return false;
  const OpenInputSlot& s = inputs_[size_t(slot)];
  if (!s.started.load() || !s.callback) return false;
  MidiInputEvent event;
  event.kind = MidiInputEvent::Kind::Sysex;
  // The event points at the caller's bytes without copying them, so they must stay valid until the
  // callback returns.
  event.data = data;
  event.size = size;
  TimerService* clock = clock_.load();
  event.timeMicros = timeMicros >= 0 ? timeMicros : clock ? clock->NowMicros() : 0;
  s.callback(s.context, slot + 1, event);
  return true;
}

// Counting stops at the first slot not yet committed: with 0, 1 and 3 committed and 2 still being
// filled, the result is 2. The limit is needed because Reserve can briefly push the counter past
// the array's end.
size_t VirtualMidiBackend::CaptureCount() const {
  uint32_t n = reserved_.load();
  if (n > config_.captureMessages) n = config_.captureMessages;
  uint32_t i = 0;
  while (i < n && committed_[i].load(std::memory_order_acquire)) ++i;
  return i;
}

// The index is not checked; those below CaptureCount() are filled in.
const CapturedMessage& VirtualMidiBackend::Captured(size_t index) const { return capture_[index]; }

std::vector<CapturedMessage> VirtualMidiBackend::Capture() const {
  size_t n = CaptureCount();
  return std::vector<CapturedMessage>(capture_.get(), capture_.get() + n);
}

// Reads the shared byte buffer through the message's offset, so even a copy from Capture() needs
// its bytes fetched before ClearCapture lets new sends overwrite them.
std::vector<uint8_t> VirtualMidiBackend::LongBytes(const CapturedMessage& m) const {
  if (!m.isLong) return {};
  return std::vector<uint8_t>(longBytes_.get() + m.longOffset,
                              longBytes_.get() + m.longOffset + m.longSize);
}

void VirtualMidiBackend::ClearCapture() {
  uint32_t n = reserved_.load();
  if (n > config_.captureMessages) n = config_.captureMessages;
  // Flags left set would make CaptureCount accept a slot that had been reserved again but not yet
  // filled. The old contents stay until a send overwrites them.
  for (uint32_t i = 0; i < n; ++i) committed_[i].store(false);
  reserved_.store(0);
  longUsed_.store(0);
  lost_.store(0);
}

std::unique_ptr<VirtualMidiBackend> MakeVirtualBackend(VirtualMidiConfig config,
                                                       TimerService* clock) {
  return std::make_unique<VirtualMidiBackend>(std::move(config), clock);
}

}  // namespace tessera::host
