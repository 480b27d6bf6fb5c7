// `record`: the record button of the transport from the command line. The
// input port feeds the engine's recorder; the takes are merged on this
// thread after each update, and the song is saved when recording stops.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "capture_session.h"
#include "commands.h"
#include "engine/metronome.h"
#include "engine/midi_input.h"
#include "engine/recording.h"
#include "engine/transport_view.h"
#include "files/file_io.h"
#include "files/midi_export.h"
#include "files/song_file.h"
#include "interrupt.h"
#include "load.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/play_change.h"
#include "model/tracks.h"
#include "play_plan.h"
#include "play_session.h"
#include "position_line.h"
#include "record_plan.h"

namespace tessera::cli {
namespace {

constexpr auto kRealTimePoll = std::chrono::milliseconds(5);

std::unique_ptr<Song> StartingSong(const std::string& in, int& exitCode) {
  exitCode = kExitDone;
  if (in == "-") return MakeSong();
  LoadedFile loaded = LoadSongFromFile(in);
  exitCode = loaded.exitCode;
  return std::move(loaded.song);
}

bool ReadInject(const std::string& path, std::vector<InjectedMessage>& out) {
  std::ifstream file(path);
  if (!file) {
    Complain("cannot read " + path);
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  Parsed<std::vector<InjectedMessage>> parsed = ParseInjectLines(text.str());
  if (!parsed.Ok()) {
    Complain(path + ": " + parsed.error);
    return false;
  }
  out = std::move(parsed.args);
  return true;
}

// The song's record track when it is in use, else the first track in use;
// a song without tracks (a MIDI file of tempo alone) gets track 1, so that
// the take is not merged into a row the song does not show.
void ChooseRecordTrack(Song& song) {
  int16_t track = song.selection.recordTrack;
  if (track < 0 || track >= kTrackCount || !song.tracks[size_t(track)].inUse) {
    track = -1;
    for (int16_t k = 0; k < kTrackCount && track < 0; ++k)
      if (song.tracks[size_t(k)].inUse) track = k;
    if (track < 0) {
      track = 0;
      InitTrackRecord(song, track, 1, 1);
    }
  }
  SetRecordTrack(song, track);
}

bool HoldSeam(void* context, engine::Engine& e) {
  return HoldAtRecordLimit(*static_cast<RecordLimit*>(context),
                           e.active == engine::ActiveState::Recording, e.pos.firstTick);
}

// The hold before the limit's tick lasts while the limit does.
struct HoldInstalled {
  HoldInstalled(engine::Engine& e, RecordLimit& limit) : engine(e) {
    InterruptsOff off(*e.song);
    e.hooks.holdContext = &limit;
    e.hooks.holdTick = &HoldSeam;
  }
  ~HoldInstalled() {
    InterruptsOff off(*engine.song);
    engine.hooks.holdTick = nullptr;
    engine.hooks.holdContext = nullptr;
  }
  engine::Engine& engine;
};

int SaveRecorded(Song& song, const std::string& out) {
  std::string ext = UpperExtension(out);
  bool saved = ext == "SNG" ? SaveSongFile(song, out, {}) : SaveMidiFile(song, out, 1);
  if (saved) return kExitDone;
  return AllocFailed() ? kExitOutOfMemory : kExitInputOutput;
}

}  // namespace

int RunRecord(const RecordArgs& args) {
  int exitCode = kExitDone;
  std::unique_ptr<Song> owned = StartingSong(args.in, exitCode);
  if (exitCode != kExitDone) return exitCode;
  Song& song = *owned;
  ChooseRecordTrack(song);

  std::vector<InjectedMessage> inject;
  if (!args.inject.empty() && !ReadInject(args.inject, inject)) return kExitInputOutput;

  RigOptions options;
  options.clock = args.clock;
  options.backends = args.backends.empty() ? host::ChooseMidiBackends({}) : args.backends;
  options.periodMs = args.periodMs;
  PlayRig rig(song, options);
  rig.EnumeratePorts();
  engine::Engine& e = rig.engine();

  int16_t input = 0;
  if (!args.input.empty()) {
    PortChoice choice = FindInputPort(e.ports, args.input);
    if (choice.port < 0) {
      Complain(choice.error);
      PrintPortTables(stderr, e.ports, rig.midi());
      return kExitBadArguments;
    }
    input = choice.port;
  } else if (e.ports.inputs[0].name[0] == 0) {
    Complain("there is no input port to record from");
    PrintPortTables(stderr, e.ports, rig.midi());
    return kExitNoDevice;
  }

  engine::MidiInput& midiInput = rig.InstallInput();
  // Recording needs no output: without one, only the click and the thru are silent.
  rig.OpenPorts(-1, input);
  if (e.ports.inputs[size_t(input)].handle == 0) {
    Complain("cannot open " + engine::PortName(e.ports.inputs[size_t(input)]));
    return kExitNoDevice;
  }

  engine::Metronome metronome;
  metronome.settings.countInBars = int16_t(args.countIn);
  // A count-in is heard only with the metronome on; it clicks on through the take.
  if (args.countIn > 0) e.options.metronome = true;
  CaptureSession capture(rig, args.capture);
  if (!capture.Open()) return kExitInputOutput;
  engine::Transport transport(e, metronome);
  // The input refers to the transport: its callbacks end before the transport does.
  struct PortsClosedFirst {
    engine::PortTables& ports;
    ~PortsClosedFirst() { engine::CloseAllPorts(ports); }
  } portsClosedFirst{e.ports};
  engine::LinkTransport(midiInput, transport);
  e.options.overdub = args.overdub;
  BarSpan span = args.cycle.left > 0 ? args.cycle : args.punch;
  PlayRange locators = PlanRange(song, std::max(span.left, 1), std::max(span.right, 1), false);
  if (span.left > 0) {
    engine::SetLeftLocator(transport, locators.start);
    engine::SetRightLocator(transport, locators.stop);
  }
  if (args.cycle.left > 0) engine::ToggleCycle(transport);
  if (args.punch.left > 0) engine::TogglePunch(transport);
  // Punch plays up to the left locator and records from there; cycle
  // recording starts at the left locator; otherwise at the song's start.
  engine::Locate(transport, args.cycle.left > 0 ? locators.start : 0);
  int32_t start = engine::ReadPosition(e).songPosition;

  RecordLimit recordLimit;
  if (args.bars > 0) recordLimit.limitTicks = PlanRange(song, 1, args.bars, false).stop;
  HoldInstalled holdInstalled(e, recordLimit);

  std::printf("Recording into %s from %s through %s%s\n", args.out.c_str(),
              args.in == "-" ? "a new song" : args.in.c_str(),
              engine::PortName(e.ports.inputs[size_t(input)]).c_str(),
              args.overdub ? ", overdub" : "");
  std::fflush(stdout);
  if (args.punch.left > 0) {
    // As Play: nothing starts at the song's end, so an empty song has no punch in.
    if (!engine::Play(transport)) {
      Complain("--punch plays the song up to the punch in, and this song has nothing to play");
      return kExitRefused;
    }
  } else {
    engine::RecordStart(transport);
  }
  if (!engine::TransportEngaged(transport)) {
    Complain("the sequencer timer cannot be started");
    return kExitInputOutput;
  }

  if (args.verbose) {
    // Where the take's time line lies on the engine clock, for a player that
    // follows it: input is placed by when it was played against what was
    // heard, which is the output's latency after the tick was due.
    int handle = engine::PortHandle(e.ports, song.selection.recordPort);
    std::fprintf(stderr, "first tick %d due at %lld us on the engine clock, heard %lld us later\n",
                 int(start), (long long)e.firstTickMicros,
                 (long long)e.ports.host->OutputLatencyMicros(handle));
  }
  int64_t limit = recordLimit.limitTicks;
  // A player hears each tick the record port's latency after it is due.
  int64_t heardLatency = e.ports.host ? e.ports.host->OutputLatencyMicros(
                                            engine::PortHandle(e.ports, song.selection.recordPort))
                                      : 0;
  InterruptFlag interrupt;
  PositionLine line(stdout, isatty(STDOUT_FILENO) != 0);
  size_t next = 0;
  int64_t recorded = 0;
  int32_t last = start;
  bool punchedIn = false;
  RecordStop reason = RecordStop::None;
  engine::TransportShown shown;
  while (reason == RecordStop::None) {
    if (host::VirtualClock* clock = rig.virtualClock()) {
      clock->RunFor(1);
    } else {
      std::this_thread::sleep_for(kRealTimePoll);
    }
    engine::PositionSnapshot p = engine::ReadPosition(e);
    bool recording = transport.run.load() == engine::RunState::Record &&
                     e.active == engine::ActiveState::Recording;
    if (recording) {
      recorded += TicksRecorded(last, p.songPosition, e.options.cycle, song.settings.leftLocator,
                                song.settings.rightLocator);
      punchedIn = true;
    }
    last = p.songPosition;
    capture.Drain();
    int64_t due = p.songPosition;
    int32_t position = 0;
    int64_t positionMicros = -1;
    int64_t msPerTick = 0;
    if (next < inject.size()) {
      InterruptsOff off(song);
      due = InjectPosition(e.pos.songPosition, engine::CountInRunning(metronome),
                           metronome.countIn.remainingTicks);
      position = e.pos.songPosition;
      positionMicros = e.positionMicros;
      msPerTick = e.timing.msPerTick;
    }
    while (rig.virtualBackend() && next < inject.size() && inject[next].tick <= due) {
      const InjectedMessage& m = inject[next++];
      int64_t played =
          InjectedPlayedMicros(m.tick, position, positionMicros, msPerTick, heardLatency);
      rig.virtualBackend()->InjectShort(e.ports.inputs[size_t(input)].device, m.packed, played);
    }
    engine::TransportUpdate u = engine::TransportUiUpdate(transport, shown);
    bool punchedOut = args.punch.left > 0 && punchedIn && !recording;
    bool held = recordLimit.held.load(std::memory_order_acquire);
    reason =
        CheckRecordStop(recorded, limit, held, punchedOut, u.stopped, interrupt.flag()->load());
    line.Show(p.bar, p.beat, p.tick, SongTimeMicros(song, p.songPosition), 0);
  }
  // Held before the limit's tick, the take ends at that tick, where it
  // would have gone on; a cycle pass still ends at the right locator.
  engine::StopOptions stop{false, false, false};
  if (recordLimit.held.load() && !e.options.cycle)
    stop.takeEnd = engine::ReadPosition(e).songPosition + 1;
  if (engine::TransportEngaged(transport)) engine::Stop(transport, stop);
  engine::MergeFinishedTakes(midiInput.recorder, e);
  if (!capture.Finish()) return kExitInputOutput;
  engine::PositionSnapshot p = engine::ReadPosition(e);
  line.Finish(p.bar, p.beat, p.tick, SongTimeMicros(song, p.songPosition));
  std::printf("Stopped at %s (%s)\n",
              PositionText(p.bar, p.beat, p.tick, SongTimeMicros(song, p.songPosition)).c_str(),
              RecordStopText(reason));
  std::fflush(stdout);
  return SaveRecorded(song, args.out);
}

}  // namespace tessera::cli
