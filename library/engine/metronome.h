// The metronome: a click on every beat as a short MIDI note on the
// metronome port, as a tone on the speaker, or both, and the count-in that
// clicks one to four bars before recording while the song stands still,
// with the beat count its "Count In" window shows. Clicks and count-in
// ticks run at interrupt time; the settings and the window on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace tessera::engine {

struct Engine;

enum class ClickKind : uint8_t { Beat = 0, Bar = 1 };

inline constexpr uint32_t kBarClickHz = 1024;
inline constexpr uint32_t kBeatClickHz = 512;
inline constexpr uint32_t kClickMs = 20;
// An inaudible tone played once at start-up so that the first click is on time.
inline constexpr uint32_t kSpeakerReadyHz = 61440;
inline constexpr int kMaxCountInBars = 4;

// Speaker clicks go to the sound service's tone, which is silent while the
// sound is closed; another tone function (called at interrupt time, never
// blocking) can take its place, nullptr giving the sound service back.
using SpeakerClickFn = void (*)(uint32_t frequencyHz, uint32_t durationMs);
void SetSpeakerClick(SpeakerClickFn fn);
void PlaySpeakerClick(uint32_t frequencyHz, uint32_t durationMs);
// Start-up: opens the sound and readies it with the inaudible tone; false
// when there is no audio output (the speaker clicks are then not heard).
bool OpenSpeaker();
void ReadySpeaker();
// Exit.
void CloseSpeaker();

struct MetronomeSettings {
  bool speaker = false;
  bool midi = true;
  bool recordOnly = true;  // clicks only while record is engaged
  uint8_t channel = 9;     // 0..15, shown 1..16
  uint8_t barPitch = 37;   // "C# 1"
  uint8_t beatPitch = 37;
  uint8_t barVelocity = 100;
  uint8_t beatVelocity = 70;
  int16_t countInBars = 1;  // 0: no count-in
};

// The Metronome dialog's fields as the user left them.
struct MetronomeDialog {
  bool speaker = false;
  bool midi = true;
  bool recordOnly = true;
  int16_t port = 0;
  int channel = 10;  // as shown
  std::string barPitch = "C# 1";
  std::string beatPitch = "C# 1";
  int barVelocity = 100;
  int beatVelocity = 70;
  int countInBars = 1;
};

// Whole step lengths that split `total` ticks into `parts` and add up to it
// exactly, the remainder spread over the steps, so that beats counted in
// ticks never drift from the bar lines whatever the timebase.
struct DiffusedDivider {
  int32_t total = 1;
  int32_t parts = 1;
  int32_t index = 0;  // the next step, 0..parts-1
  void Reset(int32_t total, int32_t parts, int32_t first = 0);
  int32_t Next();
};

// The real-time side of the count-in; written under the engine lock, read
// by the UI through the atomics.
struct CountInState {
  std::atomic<bool> active{false};
  int32_t remainingTicks = 0;
  int32_t tickCounter = 0;  // ticks into the current beat
  int32_t beatLength = 0;
  DiffusedDivider beats;
  int32_t accentCounter = 0;  // 0: the click falls on a bar line
  std::atomic<int32_t> beatsRemaining{0};
  std::atomic<uint32_t> displayUpdates{0};  // one per count-in beat
};

// What the Count In window shows; the window exists while `shown`.
struct CountInDisplay {
  bool shown = false;
  int32_t beats = 0;
  bool repaint = false;  // the count changed since the last update
  bool closed = false;   // the window went away in this update
};

struct Metronome {
  MetronomeSettings settings;
  CountInState countIn;
  bool windowShown = false;
  int32_t windowBeats = 0;
  uint32_t displaySeen = 0;
};

// One click (interrupt time or under the engine lock). Skipped when record
// only is on and record is not engaged.
void Click(Metronome& metronome, Engine& engine, ClickKind kind, bool recordEngaged);
// At play or record start: one click when the position is on a beat, the
// accented one on beat 1. The caller holds the engine lock.
void ClickIfOnBeat(Metronome& metronome, Engine& engine, bool recordEngaged);

// Starts the count-in at the song position (the caller holds the engine
// lock and has relocated): bars x one bar of the signature there, the first
// beat shortened when the position lies inside a beat. False when the
// count-in bars are 0.
bool StartCountIn(Metronome& metronome, Engine& engine);
// The count-in's share of a tick: true while it takes the tick.
bool CountInTick(Metronome& metronome, Engine& engine, bool recordEngaged);
bool CountInRunning(const Metronome& metronome);
// Ends a count-in that is still running (stop during it) and closes the window.
void EndCountIn(Metronome& metronome);
// The user-interface update's count-in step.
CountInDisplay UpdateCountInDisplay(Metronome& metronome);

// The dialog's fields from the settings and the metronome port role.
MetronomeDialog MetronomeDialogOf(const Metronome& metronome, const Engine& engine);
// The dialog's OK: channel clamped to 1..16, velocities to 1..127, count-in
// bars to 0..4, pitches read as note names (the fields are rewritten in
// their canonical form); the port becomes the metronome port when it is an
// enabled output port.
void ApplyMetronomeDialog(Metronome& metronome, Engine& engine, MetronomeDialog& dialog);

}  // namespace tessera::engine
