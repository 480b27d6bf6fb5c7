/*
 * Builds the engine the tests run on a virtual clock and MIDI backend, and replaces the global
 * operator new and delete so that allocations can be counted. The MIDI host owns the backend,
 * while the rig keeps a plain pointer for capturing and injecting messages. Tick and Locate hold
 * the song's lock around their engine calls.
 */
#include "engine_fixture.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/ports.h"
#include "engine/scheduler.h"
#include "engine/track_player.h"
#include "model/memory.h"
#include "model/patterns.h"
#include "model/tracks.h"

namespace {

// Both are per thread, so allocations made by a timer or another test thread do not enter the
// count.
thread_local bool tCounting = false;
thread_local uint64_t tNewCalls = 0;

void* CountedAlloc(std::size_t n) {
  if (tCounting) ++tNewCalls;
  // malloc(0) may return null, which the throwing forms of new would take for a failure.
  return std::malloc(n ? n : 1);
}

// Out of line, so the compiler does not pair a visible free() with new.
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace tessera::test {

host::VirtualMidiConfig TwoOutputsOneInput() {
  host::VirtualMidiConfig config;
  config.outputs = {{"Synth A"}, {"Synth B"}};
  config.inputs = {{"Keys"}};
  return config;
}

EngineRig::EngineRig(host::VirtualMidiConfig config, bool openPorts) {
  auto made = host::MakeVirtualBackend(std::move(config), &clock);
  // Taken before the move below, which leaves `made` empty.
  backend = made.get();
  midi.AddBackend(std::move(made));
  song = MakeSong();
  engine = std::make_unique<engine::Engine>(*song, midi, clock);
  // InputRig passes false, so that it can install its MIDI input before the ports open.
  if (openPorts) engine::StartPorts(engine->ports, *song);
}

EngineRig::~EngineRig() {
  // The timer has to stop before the engine it ticks is destroyed.
  engine::StopTimer(*engine);
  engine.reset();
}

std::vector<CapturedMessage> EngineRig::NoteOns() const {
  std::vector<CapturedMessage> out;
  for (const auto& m : Sent())
    if (!m.isLong && (m.Status() & 0xF0) == 0x90 && m.Data2() > 0) out.push_back(m);
  return out;
}

std::vector<CapturedMessage> EngineRig::NoteOffs() const {
  std::vector<CapturedMessage> out;
  for (const auto& m : Sent())
    if (!m.isLong && (m.Status() & 0xF0) == 0x90 && m.Data2() == 0) out.push_back(m);
  return out;
}

std::vector<CapturedMessage> EngineRig::OfType(uint8_t type) const {
  std::vector<CapturedMessage> out;
  for (const auto& m : Sent()) {
    if (m.isLong) continue;
    // From 0xF0 up the low nibble is part of the message type; below that it is the channel, so
    // 0x93 counts as 0x90.
    bool match = type >= 0xF0 ? m.Status() == type : (m.Status() & 0xF0) == type;
    if (match) out.push_back(m);
  }
  return out;
}

void EngineRig::Tick(int n) {
  InterruptsOff off(*song);
  for (int i = 0; i < n; ++i) engine::ProcessOneTick(*engine);
}

void EngineRig::Locate(int32_t position) {
  InterruptsOff off(*song);
  engine::TakeTrackCopies(*engine);
  engine::SetSongPosition(*engine, position);
  engine::Relocate(*engine);
  engine->active = engine::ActiveState::Playing;
}

// Remembering the total and the previous state lets counts be nested.
AllocationCount::AllocationCount() : start_(tNewCalls), wasCounting_(tCounting) {
  tCounting = true;
}
AllocationCount::~AllocationCount() { tCounting = wasCounting_; }
uint64_t AllocationCount::Count() const { return tNewCalls - start_; }

}  // namespace tessera::test
