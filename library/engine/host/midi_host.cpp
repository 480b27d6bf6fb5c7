#include "engine/host/midi_host.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tessera::host {

// Blanks are dropped inside a name too, and the first of two equal names keeps its place: "ALSA,
// jack,,alsa" gives alsa, then jack.
std::vector<std::string> SplitBackendNames(std::string_view list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string name;
    for (char c : list.substr(start, comma - start))
      if (!std::isspace(static_cast<unsigned char>(c)))
        name += char(std::tolower(static_cast<unsigned char>(c)));
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
    // After the last piece comma equals list.size(), so start ends one past it and the loop stops.
    start = comma + 1;
  }
  return names;
}

std::vector<std::string> ChooseMidiBackends(std::string_view setting) {
  const char* env = std::getenv(kMidiBackendsEnv);
  for (std::string_view list : {std::string_view(env ? env : ""), setting}) {
    auto names = SplitBackendNames(list);
    // A list of nothing but commas and blanks yields no names and counts as empty, so the next
    // source is tried.
    if (!names.empty()) return names;
  }
  return SplitBackendNames(kDefaultMidiBackends);
}

MidiHost::MidiHost() = default;

MidiHost::~MidiHost() {
  // The backends are members and outlive this body, so open devices can still be closed through
  // them; handles that are not open return at once.
  for (int h = 1; h <= kMaxHandles; ++h) {
    CloseInput(h);
    CloseOutput(h);
  }
}

int MidiHost::OpenBackends(const std::vector<std::string>& names, BackendMaker make) {
  int added = 0;
  for (const auto& name : names) {
    auto backend = make ? make(name) : nullptr;
    if (!backend) continue;
    AddBackend(std::move(backend));
    ++added;
  }
  return added;
}

void MidiHost::AddBackend(std::unique_ptr<MidiBackend> backend) {
  if (!backend) return;
  if (!mapper_ && backend->IsMapper()) mapper_ = backend.get();
  backend->SetTimerPeriod(timerPeriodMs_);
  backends_.push_back(std::move(backend));
}

void MidiHost::SetTimerPeriod(uint32_t ms) {
  timerPeriodMs_ = ms;
  for (const auto& b : backends_) b->SetTimerPeriod(ms);
}

MidiBackend* MidiHost::Backend(int index) const {
  return index >= 0 && index < BackendCount() ? backends_[size_t(index)].get() : nullptr;
}

std::vector<std::string> MidiHost::Problems() const {
  std::vector<std::string> out;
  for (const auto& b : backends_) {
    std::string problem = b->Problem();
    if (!problem.empty()) out.push_back(std::string(b->Name()) + ": " + problem);
  }
  return out;
}

// Walks the backends, taking off each one's listed count until the number falls inside one. With a
// one-output mapper followed by a backend of three outputs, device 2 is the second backend's own
// device 2, and -1 is the mapper's device 0.
MidiHost::DeviceRef MidiHost::OutputRef(int device) const {
  if (device == -1) {
    if (mapper_ && mapper_->OutputCount() > 0) return {mapper_, 0};
    return {};
  }
  if (device < 0) return {};
  for (const auto& b : backends_) {
    int first = b.get() == mapper_ ? 1 : 0;  // the mapper's own device is not listed
    // A mapper without outputs would give -1 here and shift the numbers of the backends after it,
    // hence the floor of 0.
    int listed = std::max(0, b->OutputCount() - first);
    if (device < listed) return {b.get(), device + first};
    device -= listed;
  }
  return {};
}

MidiHost::DeviceRef MidiHost::InputRef(int device) const {
  if (device < 0) return {};
  for (const auto& b : backends_) {
    int count = b->InputCount();
    if (device < count) return {b.get(), device};
    device -= count;
  }
  return {};
}

// Must leave out the same device as OutputRef, or the count and the valid numbers would disagree.
int MidiHost::OutputCount() const {
  int n = 0;
  for (const auto& b : backends_) n += std::max(0, b->OutputCount() - (b.get() == mapper_ ? 1 : 0));
  return n;
}

OutputDeviceCaps MidiHost::OutputCaps(int device) {
  DeviceRef ref = OutputRef(device);
  if (!ref.backend) return {};
  return ref.backend->OutputCaps(ref.device);
}

int MidiHost::OpenOutput(int device, int* handle) {
  *handle = 0;
  DeviceRef ref = OutputRef(device);
  if (!ref.backend) return device == -1 ? kMidiNoMapper : kMidiBadDevice;
  for (int i = 0; i < kMaxHandles; ++i) {
    // Handles are handed out round the table so that a closed one is not
    // reused at once.
    int slot = (nextOutput_ + i) % kMaxHandles;
    if (outputSlots_[size_t(slot)].backend) continue;
    int backendHandle = 0;
    int error = ref.backend->OpenOutput(ref.device, &backendHandle);
    if (error != kMidiOk) return error;
    outputSlots_[size_t(slot)] = {ref.backend, backendHandle, device};
    nextOutput_ = (slot + 1) % kMaxHandles;
    *handle = slot + 1;
    return kMidiOk;
  }
  return kMidiNoMemory;
}

const MidiHost::OutputSlot* MidiHost::Output(int handle) const {
  if (handle < 1 || handle > kMaxHandles) return nullptr;
  const OutputSlot& s = outputSlots_[size_t(handle - 1)];
  return s.backend ? &s : nullptr;
}

void MidiHost::CloseOutput(int handle) {
  const OutputSlot* s = Output(handle);
  if (!s) return;
  s->backend->CloseOutput(s->backendHandle);
  outputSlots_[size_t(handle - 1)] = OutputSlot{};
}

void MidiHost::SendShort(int handle, uint32_t packed, int64_t idealMicros) {
  if (const OutputSlot* s = Output(handle))
    s->backend->SendShort(s->backendHandle, packed, idealMicros);
}

void MidiHost::SendLong(int handle, const uint8_t* data, uint32_t size, int64_t idealMicros) {
  if (const OutputSlot* s = Output(handle))
    s->backend->SendLong(s->backendHandle, data, size, idealMicros);
}

int64_t MidiHost::OutputLatencyMicros(int handle) const {
  const OutputSlot* s = Output(handle);
  return s ? s->backend->OutputLatencyMicros() : 0;
}

bool MidiHost::CachesPatches(int handle) {
  const OutputSlot* s = Output(handle);
  // The slot keeps the host's device number for this lookup; -1 leads back to the mapper.
  return s && OutputCaps(s->device).cachesPatches;
}

int MidiHost::CachePatches(int handle, int bank, uint16_t* words, MidiBackend::CacheMode mode) {
  const OutputSlot* s = Output(handle);
  return s ? s->backend->CachePatches(s->backendHandle, bank, words, mode) : kMidiBadDevice;
}

int MidiHost::CacheDrumPatches(int handle, int patch, uint16_t* words,
                               MidiBackend::CacheMode mode) {
  const OutputSlot* s = Output(handle);
  return s ? s->backend->CacheDrumPatches(s->backendHandle, patch, words, mode) : kMidiBadDevice;
}

int MidiHost::InputCount() const {
  int n = 0;
  for (const auto& b : backends_) n += b->InputCount();
  return n;
}

InputDeviceCaps MidiHost::InputCaps(int device) {
  DeviceRef ref = InputRef(device);
  if (!ref.backend) return {};
  return ref.backend->InputCaps(ref.device);
}

// The context is the slot given to the backend at opening, which is how the caller gets the host's
// handle and its own context back.
void MidiHost::InputTrampoline(void* context, int /*backendHandle*/, const MidiInputEvent& event) {
  auto* slot = static_cast<InputSlot*>(context);
  if (slot->callback) slot->callback(slot->context, slot->handle, event);
}

int MidiHost::OpenInput(int device, MidiInputCallback callback, void* context, int* handle) {
  *handle = 0;
  DeviceRef ref = InputRef(device);
  if (!ref.backend) return kMidiBadDevice;
  for (int i = 0; i < kMaxHandles; ++i) {
    int index = (nextInput_ + i) % kMaxHandles;
    InputSlot& slot = inputSlots_[size_t(index)];
    if (slot.backend) continue;
    // The slot is filled before the backend can call back through it.
    slot = {this, ref.backend, 0, index + 1, callback, context};
    // The backend is given the slot's address; inputSlots_ is an array inside a host that cannot
    // be copied, so the address holds until the close.
    int error = ref.backend->OpenInput(ref.device, &InputTrampoline, &slot, &slot.backendHandle);
    if (error != kMidiOk) {
      slot = InputSlot{};
      return error;
    }
    nextInput_ = (index + 1) % kMaxHandles;
    *handle = index + 1;
    return kMidiOk;
  }
  return kMidiNoMemory;
}

MidiHost::InputSlot* MidiHost::Input(int handle) {
  if (handle < 1 || handle > kMaxHandles) return nullptr;
  InputSlot& s = inputSlots_[size_t(handle - 1)];
  return s.backend ? &s : nullptr;
}

void MidiHost::StartInput(int handle) {
  if (InputSlot* s = Input(handle)) s->backend->StartInput(s->backendHandle);
}

void MidiHost::ResetInput(int handle) {
  if (InputSlot* s = Input(handle)) s->backend->ResetInput(s->backendHandle);
}

void MidiHost::CloseInput(int handle) {
  InputSlot* s = Input(handle);
  if (!s) return;
  // Closed before the slot is cleared, because the backend's callbacks still go through it until
  // then.
  s->backend->CloseInput(s->backendHandle);
  *s = InputSlot{};
}

int MidiHost::OpenOutputCount() const {
  int n = 0;
  for (const auto& s : outputSlots_) n += s.backend != nullptr;
  return n;
}

int MidiHost::OpenInputCount() const {
  int n = 0;
  for (const auto& s : inputSlots_) n += s.backend != nullptr;
  return n;
}

}  // namespace tessera::host
