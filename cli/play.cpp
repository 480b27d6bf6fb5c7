// `play`: the song in real time (or on the virtual clock) through the
// engine's scheduler, with a position line, stopping at the song's end as
// the transport does, or at the last bar asked for, or at Ctrl+C.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "capture_session.h"
#include "commands.h"
#include "engine/instrument_settings.h"
#include "engine/midi_input.h"
#include "engine/time_code.h"
#include "interrupt.h"
#include "load.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "play_session.h"
#include "position_line.h"

namespace tessera::cli {
namespace {

// After the stop, the backends still hold what they place one timer period
// and one of their own periods ahead; the synthesizer's notes ring out.
constexpr int kDeliveryWaitMs = 300;
constexpr int kSynthRingOutMs = 1500;

// The steady clock does not jump when the system time is set. Its zero point is arbitrary, so only
// differences between two readings mean anything.
int64_t WallMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// toBar 0 stands for no --to: fromBar 5 then gives "from bar 5 to the end", while toBar 8 gives
// "bars 5 to 8".
std::string BarsText(const PlayArgs& args) {
  std::string from = std::to_string(args.fromBar);
  std::string text = args.toBar > 0 ? "bars " + from + " to " + std::to_string(args.toBar)
                                    : "from bar " + from + " to the end";
  return args.loop ? text + ", looping" : text;
}

// Names the ports that are both used by the song and open. A handle of 0 means not open, so the
// text is useful only after OpenPorts.
std::string PortsText(PlayRig& rig) {
  const engine::PortTables& ports = rig.engine().ports;
  std::array<bool, 16> used = engine::UsedPorts(rig.engine());
  std::string text;
  for (int k = 0; k < engine::kPorts; ++k) {
    const engine::Port& p = ports.outputs[size_t(k)];
    if (!used[size_t(k)] || p.handle == 0) continue;
    host::MidiBackend* backend = rig.midi().OutputBackend(p.device);
    if (!text.empty()) text += ", ";
    text += engine::PortName(p) + " (" + (backend ? backend->Name() : "?") + ")";
  }
  return text.empty() ? "no port" : text;
}

// Sleeps for the longest wait among the rig's backends, not their sum. With a period of 10 ms,
// alsa alone gives 310 ms, and alsa with synth gives 1510 ms. The virtual backend adds nothing, so
// on its own the wait is 0.
void WaitForDelivery(PlayRig& rig) {
  if (rig.virtualClock()) return;
  int waitMs = 0;
  for (int i = 0; i < rig.midi().BackendCount(); ++i) {
    std::string name = rig.midi().Backend(i)->Name();
    if (name == "virtual") continue;
    waitMs =
        std::max(waitMs, rig.periodMs() + (name == "synth" ? kSynthRingOutMs : kDeliveryWaitMs));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
}

}  // namespace

int RunPlay(const PlayArgs& args) {
  LoadedFile loaded = LoadSongFromFile(args.file);
  if (loaded.exitCode != kExitDone) return loaded.exitCode;
  Song& song = *loaded.song;

  RigOptions options;
  options.clock = args.clock;
  // Without --backend the host makes the choice.
  options.backends = args.backends.empty() ? host::ChooseMidiBackends({}) : args.backends;
  options.soundFont = args.soundFont;
  options.periodMs = args.periodMs;
  // The rig works on the song that loaded owns. Declared later, it is destroyed first, so the song
  // outlives it.
  PlayRig rig(song, options);
  rig.EnumeratePorts();

  // Stays -1 unless the play follows a master; the later steps use this to skip the sync input.
  int16_t input = -1;
  if (args.syncIn != SyncIn::None) {
    // Without --input the first input port, number 0, is taken.
    PortChoice choice{0, {}};
    if (!args.input.empty()) choice = FindInputPort(rig.engine().ports, args.input);
    // Two failures share this branch: a name that matches no port is a bad argument, while an
    // empty first entry in the table means there is no input port at all and exits as a missing
    // device.
    if (choice.port < 0 || rig.engine().ports.inputs[0].name[0] == 0) {
      Complain(choice.port < 0 ? choice.error : "there is no input port to follow a master on");
      PrintPortTables(stderr, rig.engine().ports, rig.midi());
      return choice.port < 0 ? kExitBadArguments : kExitNoDevice;
    }
    input = choice.port;
  }

  // Stays -1 when no --port was given, which also decides the wording if the ports cannot be
  // opened.
  int16_t chosen = -1;
  if (!args.port.empty()) {
    PortChoice choice = FindOutputPort(rig.engine().ports, args.port);
    if (choice.port < 0) {
      Complain(choice.error);
      PrintPortTables(stderr, rig.engine().ports, rig.midi());
      return kExitBadArguments;
    }
    chosen = choice.port;
  }
  // The input's seams send the quarter frames and receive the master.
  engine::MidiInput* midiInput = nullptr;
  // midiInput stays null when neither case applies. Following a master makes this condition true,
  // so the slave pointer taken from midiInput further down is valid whenever it is needed.
  if (args.syncIn != SyncIn::None || args.syncOut == SyncOut::TimeCode) {
    midiInput = &rig.InstallInput();
    midiInput->sync.source = args.syncIn == SyncIn::TimeCode ? engine::SyncSource::TimeCode
                                                             : engine::SyncSource::MidiClock;
  }
  if (args.syncOut == SyncOut::TimeCode) {
    // Changes the song in memory only; play does not save it. For mtc29df frameRate100 is 2997,
    // and frameRate gets what FramesPerSecond derives from it.
    song.settings.frameRate100 = int16_t(args.timeCodeRate100);
    song.settings.frameRate = int16_t(engine::FramesPerSecond(args.timeCodeRate100));
  }
  if (args.syncOut != SyncOut::None) {
    engine::EngineOptions& o = rig.engine().options;
    o.clockOutput = args.syncOut == SyncOut::Clock;
    o.timeCodeOutput = args.syncOut == SyncOut::TimeCode;
    // The sync output moves to the chosen port only if --port was given; otherwise its setting
    // stays as it was.
    if (chosen >= 0) rig.engine().ports.syncOutput.port = chosen;
  }
  // Set before OpenPorts runs; the handle it leads to is checked further down.
  if (input >= 0) rig.engine().ports.syncInput.port = input;
  if (!rig.OpenPorts(chosen, input)) {
    if (chosen < 0) {
      ShowMessage(msg::kNoOutputPorts, {}, MessageIcon::Warning);
    } else {
      Complain("cannot open " + engine::PortName(rig.engine().ports.outputs[size_t(chosen)]));
    }
    PrintPortTables(stderr, rig.engine().ports, rig.midi());
    return kExitNoDevice;
  }

  CaptureSession capture(rig, args.capture);
  // Opened before playback begins, so a capture that cannot be written ends the run before
  // anything is played.
  if (!capture.Open()) return kExitInputOutput;

  PlayRange range = PlanRange(song, args.fromBar, args.toBar, args.loop);
  // From here until the return, Ctrl+C no longer ends the process but sets the flag, so a long
  // wait added below would delay the stop.
  InterruptFlag interrupt;
  // OpenPorts can succeed although the sync input did not open, and then there would be no master
  // to follow. The handle of 0 shows it.
  if (input >= 0 && rig.engine().ports.syncInput.handle == 0) {
    Complain("cannot open " + engine::PortName(rig.engine().ports.inputs[size_t(input)]));
    return kExitNoDevice;
  }
  // Null means that the play runs on the internal clock.
  engine::Sync* slave = args.syncIn != SyncIn::None ? &midiInput->sync : nullptr;
  Playback playback(rig, range, interrupt.flag(), slave);
  std::printf("Playing %s, %s, through %s; period %d ms%s\n", args.file.c_str(),
              BarsText(args).c_str(), PortsText(rig).c_str(), int(args.periodMs),
              args.clock == ClockChoice::Virtual ? ", virtual clock" : "");
  // Output to a pipe is buffered, so without the flush a reader would not see this line until
  // later.
  std::fflush(stdout);
  switch (playback.Begin()) {
    case Playback::Start::Started:
      break;
    case Playback::Start::NothingToPlay:
      std::printf("Nothing to play: the start lies at or past the song's end\n");
      // An empty range is no failure: the exit code is 0 unless the capture cannot be finished.
      return capture.Finish() ? kExitDone : kExitInputOutput;
    case Playback::Start::OutOfMemory:
      return kExitOutOfMemory;
    case Playback::Start::NoTimer:
      Complain("the sequencer timer cannot be started");
      return kExitInputOutput;
  }

  engine::Engine& e = rig.engine();
  if (args.verbose) {
    // Where the play's time line lies on the engine clock and how much later
    // its messages are heard, for timing measurements.
    int handle = engine::PortHandle(e.ports, song.tracks[0].port);
    std::fprintf(stderr, "first tick %d due at %lld us on the engine clock, heard %lld us later\n",
                 int(range.start), (long long)e.firstTickMicros,
                 (long long)e.ports.host->OutputLatencyMicros(handle));
  }
  PositionLine line(stdout, isatty(STDOUT_FILENO) != 0);
  auto show = [&] {
    const engine::PositionSnapshot& p = playback.position();
    line.Show(p.bar, p.beat, p.tick, SongTimeMicros(song, p.songPosition), WallMicros());
  };
  if (slave) {
    std::printf("Waiting for the master's %s on %s\n",
                args.syncIn == SyncIn::Clock ? "Start" : "time code",
                engine::PortName(rig.engine().ports.inputs[size_t(input)]).c_str());
    std::fflush(stdout);
  }
  // Shown once before the first step, so the start position appears even if Step ends the play at
  // once.
  show();
  while (playback.Step()) {
    // Emptied after each successful step; what comes in after the last one is left to the Drain
    // below.
    capture.Drain();
    show();
  }
  // Must come before the last Drain and before the rig is destroyed, or the final messages would
  // be missing from the capture or cut off in the backends.
  WaitForDelivery(rig);
  capture.Drain();
  const engine::PositionSnapshot& p = playback.position();
  int64_t songMicros = SongTimeMicros(song, p.songPosition);
  line.Finish(p.bar, p.beat, p.tick, songMicros);
  std::printf("Stopped at %s (%s)\n", PositionText(p.bar, p.beat, p.tick, songMicros).c_str(),
              StopReasonText(playback.reason()));
  std::fflush(stdout);
  if (args.verbose) {
    std::fprintf(
        stderr, "timer: %lld periods, %u skipped while the engine lock was busy, %llu caught up\n",
        (long long)e.periodsRun, e.missedCallbacks.load(), (unsigned long long)e.catchUpPasses);
  }

  // The reason for the stop does not change the exit code, so Ctrl+C also gives 0; only a capture
  // that fails to finish gives 5.
  return capture.Finish() ? kExitDone : kExitInputOutput;
}

}  // namespace tessera::cli
