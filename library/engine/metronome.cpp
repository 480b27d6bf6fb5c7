/*
 * Sounds the beat clicks over MIDI and the speaker, and runs the count-in. While a count-in is
 * active, CountInTick counts ticks, places the beats with a DiffusedDivider and publishes its
 * progress through atomics, which UpdateCountInDisplay polls and turns into window changes.
 * StartCountIn sets all of this up; the last tick or EndCountIn stops it. CountInTick and
 * ClickIfOnBeat both sound through Click, so the record-only setting applies to both.
 */
#include "engine/metronome.h"

#include <algorithm>

#include "engine/host/midi.h"
#include "engine/host/sound.h"
#include "engine/play_state.h"
#include "model/midi_names.h"

namespace tessera::engine {
namespace {

std::atomic<SpeakerClickFn> gSpeakerClick{&host::PlayTone};

uint8_t ClampedByte(int value, int low, int high) { return uint8_t(std::clamp(value, low, high)); }

}  // namespace

void SetSpeakerClick(SpeakerClickFn fn) {
  // Null restores the default tone, so the pointer stays callable.
  gSpeakerClick.store(fn ? fn : &host::PlayTone, std::memory_order_release);
}

void PlaySpeakerClick(uint32_t frequencyHz, uint32_t durationMs) {
  if (SpeakerClickFn fn = gSpeakerClick.load(std::memory_order_acquire))
    fn(frequencyHz, durationMs);
}

bool OpenSpeaker() {
  bool open = host::OpenSound();
  // The ready tone is requested whether or not opening succeeded; the result returned is that of
  // opening alone.
  ReadySpeaker();
  return open;
}

void ReadySpeaker() { PlaySpeakerClick(kSpeakerReadyHz, 1); }

void CloseSpeaker() { host::CloseSound(); }

void DiffusedDivider::Reset(int32_t totalTicks, int32_t partCount, int32_t first) {
  total = std::max(totalTicks, 1);
  parts = std::max(partCount, 1);
  // The zero-based part whose length Next gives first. Clamping lets StartCountIn pass beatInBar -
  // 1 unchecked.
  index = std::clamp(first, 0, parts - 1);
}

int32_t DiffusedDivider::Next() {
  // Subtracting rounded-down boundaries spreads the remainder without drift: 10 ticks in 4 parts
  // have boundaries 0, 2, 5, 7, 10 and lengths 2, 3, 2, 3. With fewer ticks than parts, the
  // minimum of 1 makes the sum exceed the total.
  int64_t begin = int64_t(index) * total / parts;
  int64_t end = int64_t(index + 1) * total / parts;
  index = index + 1 < parts ? index + 1 : 0;
  return int32_t(std::max<int64_t>(end - begin, 1));
}

void Click(Metronome& metronome, Engine& engine, ClickKind kind, bool recordEngaged) {
  const MetronomeSettings& s = metronome.settings;
  if (s.recordOnly && !recordEngaged) return;
  bool bar = kind == ClickKind::Bar;
  int handle = engine.ports.metronome.handle;
  if (s.midi && handle != 0) {
    uint8_t status = uint8_t(0x90 | (s.channel & 0x0F));
    uint8_t pitch = bar ? s.barPitch : s.beatPitch;
    uint8_t velocity = bar ? s.barVelocity : s.beatVelocity;
    SendToHandle(engine.ports, handle, host::PackShort(status, pitch, velocity),
                 engine.tickIdealMicros);
    // Velocity 0 ends the note, at the same ideal time as its start.
    SendToHandle(engine.ports, handle, host::PackShort(status, pitch, 0), engine.tickIdealMicros);
  }
  if (s.speaker) PlaySpeakerClick(bar ? kBarClickHz : kBeatClickHz, kClickMs);
}

void ClickIfOnBeat(Metronome& metronome, Engine& engine, bool recordEngaged) {
  if (!engine.options.metronome || engine.pos.tickInBeat != 0) return;
  Click(metronome, engine, engine.pos.beatInBar == 1 ? ClickKind::Bar : ClickKind::Beat,
        recordEngaged);
}

bool StartCountIn(Metronome& metronome, Engine& engine) {
  int32_t bars = std::clamp<int32_t>(metronome.settings.countInBars, 0, kMaxCountInBars);
  if (bars == 0) return false;
  const PositionState& pos = engine.pos;
  CountInState& c = metronome.countIn;
  int32_t beatsPerBar = std::max(pos.beatsPerBar, 1);
  c.remainingTicks = bars * std::max(pos.ticksPerBar, 1);
  c.beats.Reset(pos.ticksPerBar, beatsPerBar, pos.beatInBar - 1);
  c.beatLength = c.beats.Next();
  // Counting begins at the current place within the beat, so the count-in also ends there.
  c.tickCounter = std::clamp(pos.tickInBeat, 0, c.beatLength - 1);
  int32_t beats = bars * beatsPerBar;
  // The bar click falls where this reaches 0. Two bars of four from beat 1 give 8 - 1 = 7, so the
  // eighth boundary is accented; from beat 3 it is 5, and the sixth boundary, where a bar starts,
  // is accented.
  c.accentCounter = beats - pos.beatInBar;
  c.beatsRemaining.store(beats);
  // Read before active is set, so a beat that falls right afterwards is not taken as already
  // shown. Until active is set, CountInTick returns at once and leaves the counters alone.
  uint32_t updates = c.displayUpdates.load();
  c.active.store(true);
  metronome.windowShown = true;
  metronome.windowBeats = beats;
  metronome.displaySeen = updates;
  return true;
}

bool CountInTick(Metronome& metronome, Engine& engine, bool recordEngaged) {
  CountInState& c = metronome.countIn;
  if (!c.active.load(std::memory_order_relaxed)) return false;
  bool last = --c.remainingTicks <= 0;
  if (++c.tickCounter >= c.beatLength) {
    c.tickCounter = 0;
    if (engine.options.metronome)
      Click(metronome, engine, c.accentCounter == 0 ? ClickKind::Bar : ClickKind::Beat,
            recordEngaged);
    c.beatsRemaining.fetch_sub(1, std::memory_order_relaxed);
    --c.accentCounter;
    // Pairs with the acquire in UpdateCountInDisplay: a reader that sees the new count also sees
    // the lowered beatsRemaining.
    c.displayUpdates.fetch_add(1, std::memory_order_release);
    c.beatLength = c.beats.Next();
  }
  // The tick that ends the count-in is still its own; the song starts next tick.
  if (last) c.active.store(false, std::memory_order_release);
  return true;
}

bool CountInRunning(const Metronome& metronome) {
  return metronome.countIn.active.load(std::memory_order_acquire);
}

void EndCountIn(Metronome& metronome) { metronome.countIn.active.store(false); }

CountInDisplay UpdateCountInDisplay(Metronome& metronome) {
  CountInDisplay d;
  if (!metronome.windowShown) return d;
  bool running = CountInRunning(metronome);  // first: a finished count-in's last beat is seen
  uint32_t updates = metronome.countIn.displayUpdates.load(std::memory_order_acquire);
  if (updates != metronome.displaySeen) {
    metronome.displaySeen = updates;
    metronome.windowBeats = std::max(metronome.countIn.beatsRemaining.load(), 0);
    d.repaint = true;
  }
  // A count-in ended by Stop takes its window with it.
  if (metronome.windowBeats <= 0 || !running) {
    // The closing is reported once, as the next call finds windowShown false and returns the
    // defaults.
    metronome.windowShown = false;
    d.closed = true;
    d.repaint = false;
  }
  d.shown = metronome.windowShown;
  d.beats = metronome.windowBeats;
  return d;
}

MetronomeDialog MetronomeDialogOf(const Metronome& metronome, const Engine& engine) {
  const MetronomeSettings& s = metronome.settings;
  MetronomeDialog d;
  d.speaker = s.speaker;
  d.midi = s.midi;
  d.recordOnly = s.recordOnly;
  d.port = engine.ports.metronome.port;
  d.channel = s.channel + 1;
  d.barPitch = PitchName(s.barPitch);
  d.beatPitch = PitchName(s.beatPitch);
  d.barVelocity = s.barVelocity;
  d.beatVelocity = s.beatVelocity;
  d.countInBars = s.countInBars;
  return d;
}

void ApplyMetronomeDialog(Metronome& metronome, Engine& engine, MetronomeDialog& dialog) {
  MetronomeSettings s;
  s.speaker = dialog.speaker;
  s.midi = dialog.midi;
  s.recordOnly = dialog.recordOnly;
  // The dialog shows channels 1 to 16; the settings keep 0 to 15, ready to merge into a status
  // byte.
  s.channel = uint8_t(ClampedByte(dialog.channel, 1, 16) - 1);
  s.barPitch = uint8_t(ParsePitchName(dialog.barPitch));
  s.beatPitch = uint8_t(ParsePitchName(dialog.beatPitch));
  s.barVelocity = ClampedByte(dialog.barVelocity, 1, 127);
  s.beatVelocity = ClampedByte(dialog.beatVelocity, 1, 127);
  s.countInBars = int16_t(std::clamp(dialog.countInBars, 0, kMaxCountInBars));
  // Clamped values go back to the dialog so that it shows what was stored: a velocity of 200
  // returns as 127.
  dialog.channel = s.channel + 1;
  dialog.barVelocity = s.barVelocity;
  dialog.beatVelocity = s.beatVelocity;
  dialog.countInBars = s.countInBars;
  // The finished settings are swapped in with interrupts off, so that a tick does not click from a
  // half-written copy.
  InterruptsOff off(*engine.song);
  metronome.settings = s;
  int16_t port = dialog.port;
  // A disabled or out-of-range port leaves the previous port and handle in place, and the dialog
  // gets that port back.
  if (port >= 0 && port < kPorts && engine.ports.outputs[size_t(port)].enabled) {
    engine.ports.metronome.port = port;
    engine.ports.metronome.handle = PortHandle(engine.ports, port);
  }
  dialog.port = engine.ports.metronome.port;
}

}  // namespace tessera::engine
