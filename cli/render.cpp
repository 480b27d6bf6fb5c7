// `render`: the song played by the same scheduler on the virtual clock, its
// messages handed as they come to the built-in synthesizer's offline render,
// and written as a WAV file, as fast as the machine allows.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>

#include "engine/capture_file.h"
#include "commands.h"
#include "engine/host/synth_midi.h"
#include "engine/transport.h"
#include "interrupt.h"
#include "load.h"
#include "play_session.h"
#include "position_line.h"

namespace tessera::cli {
namespace {

// Limits terminal repaints to ten a second; log output is paced by tenths of the song instead.
constexpr int64_t kProgressIntervalMicros = 100'000;
// Audio rendered after the last message; RunRender adds the same value to the length it reports.
constexpr int64_t kTailMicros = 2'000'000;

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Messages in the order the scheduler sent them, each at its ideal time
// (the chase and the stop, sent at once, at their send time); a time never
// goes back, so the synthesizer applies them in the order played.
class RenderFeed {
 public:
  RenderFeed(PlayRig& rig, Playback& playback)
      : rig_(rig),
        playback_(playback),
        songMicros_(SongTimeMicros(rig.song(), engine::SongEnd(rig.song()))),
        tty_(isatty(STDERR_FILENO) != 0) {}

  // Moves what the virtual backend has captured into the queue and adds up the messages lost over
  // all drains.
  void Drain() {
    lost_ += engine::DrainCapture(*rig_.virtualBackend(),
                          [&](const host::CapturedMessage& m, const uint8_t* bytes, size_t size) {
                            // A negative ideal time marks a message that has none, so its send
                            // time stands in.
                            int64_t at = m.idealMicros >= 0 ? m.idealMicros : m.sendMicros;
                            // Times of 500 and then 480 are queued as 500 and 500.
                            last_ = std::max(last_, at);
                            queue_.push_back({last_, std::vector<uint8_t>(bytes, bytes + size)});
                          });
  }

  // The synthesizer's demand drives playback: the scheduler is stepped until a message turns up,
  // so the queue holds little more than one step's output. Returning false ends the message
  // stream.
  bool Pull(host::RenderMessage& next) {
    while (queue_.empty()) {
      if (finished_) return false;
      // The step that ends playback is still drained, and the queue is tested before finished_, so
      // its last messages are delivered before Pull returns false.
      finished_ = !playback_.Step();
      Drain();
      Progress(false);
    }
    next = std::move(queue_.front());
    queue_.pop_front();
    return true;
  }

  void Progress(bool done) {
    double now = WallSeconds();
    // The position is capped at the song's length, so the percentage cannot pass 100.
    int64_t at = done ? songMicros_
                      : std::min(SongTimeMicros(rig_.song(), playback_.position().songPosition),
                                 songMicros_);
    // A song of no length counts as complete, which also avoids dividing by zero.
    int percent = songMicros_ > 0 ? int(at * 100 / songMicros_) : 100;
    if (tty_) {
      if (!done && (now - lastShown_) * 1e6 < kProgressIntervalMicros) return;
      std::fprintf(stderr, "\rrendering %s of %s (%d%%)\033[K%s", SongTimeText(at).c_str(),
                   SongTimeText(songMicros_).c_str(), percent, done ? "\n" : "");
    } else {
      // A log gets a line at every tenth.
      if (percent / 10 == lastTenth_) return;
      lastTenth_ = percent / 10;
      std::fprintf(stderr, "rendering %s of %s (%d%%)\n", SongTimeText(at).c_str(),
                   SongTimeText(songMicros_).c_str(), percent);
    }
    lastShown_ = now;
  }

  int64_t LastMicros() const { return last_; }
  uint64_t Lost() const { return lost_; }

 private:
  // Both are borrowed, so the rig and the playback must outlive the feed.
  PlayRig& rig_;
  Playback& playback_;
  int64_t songMicros_;
  bool tty_;
  std::deque<host::RenderMessage> queue_;
  bool finished_ = false;
  int64_t last_ = 0;
  uint64_t lost_ = 0;
  double lastShown_ = 0;
  // Starts below any real tenth, so a log gets its first line even at 0%.
  int lastTenth_ = -1;
};

}  // namespace

int RunRender(const RenderArgs& args) {
  std::error_code ignored;
  // A named file that is missing is reported as a bad argument, before the general search for a
  // SoundFont can report a missing device.
  if (!args.soundFont.empty() && !std::filesystem::is_regular_file(args.soundFont, ignored)) {
    Complain("SoundFont not found: " + args.soundFont);
    return kExitBadArguments;
  }
  if (host::FindSoundFont(args.soundFont).empty()) {
    Complain("no SoundFont found (install a General MIDI SoundFont or set TESSERA_SOUNDFONT)");
    return kExitNoDevice;
  }
  LoadedFile loaded = LoadSongFromFile(args.file);
  if (loaded.exitCode != kExitDone) return loaded.exitCode;
  Song& song = *loaded.song;

  RigOptions options;
  options.clock = ClockChoice::Virtual;
  options.backends = {"virtual"};
  PlayRig rig(song, options);
  rig.EnumeratePorts();
  if (!rig.OpenPorts(0)) {
    Complain("the render port cannot be opened");
    return kExitNoDevice;
  }
  PlayRange range = PlanRange(song, 1, 0, false);
  InterruptFlag interrupt;
  Playback playback(rig, range, interrupt.flag());
  switch (playback.Begin()) {
    case Playback::Start::Started:
      break;
    case Playback::Start::NothingToPlay:
      Complain("nothing to render: the song holds no pattern");
      return kExitRefused;
    case Playback::Start::OutOfMemory:
      return kExitOutOfMemory;
    case Playback::Start::NoTimer:
      Complain("the sequencer timer cannot be started");
      return kExitInputOutput;
  }

  RenderFeed feed(rig, playback);
  // Queues what Begin has already sent before the synthesizer asks for its first message.
  feed.Drain();
  host::OfflineRenderOptions render;
  render.soundFont = args.soundFont;
  render.sampleRate = args.sampleRate;
  render.tailMicros = kTailMicros;
  std::string error;
  double started = WallSeconds();
  bool ok = host::RenderToWav([&](host::RenderMessage& next) { return feed.Pull(next); }, render,
                              args.wav, &error);
  // The floor keeps the speed division below from dividing by zero.
  double took = std::max(WallSeconds() - started, 1e-6);
  if (!ok) {
    Complain(error);
    return kExitInputOutput;
  }
  feed.Progress(true);
  if (feed.Lost() > 0)
    Complain("the render had no room for " + std::to_string(feed.Lost()) + " messages");
  // A last message at 10,000,000 microseconds gives 12 s of audio; rendered in 0.5 s, that prints
  // as 24.0x real time.
  double seconds = double(feed.LastMicros() + kTailMicros) / 1e6;
  std::printf("Rendered %s: %.3f s of audio at %d Hz in %.3f s (%.1fx real time)%s\n",
              args.wav.c_str(), seconds, args.sampleRate, took, seconds / took,
              playback.reason() == StopReason::Interrupted ? ", interrupted" : "");
  std::fflush(stdout);
  // An interrupted render also ends here: the line above notes it, but the exit code is that of a
  // finished one.
  return kExitDone;
}

}  // namespace tessera::cli
