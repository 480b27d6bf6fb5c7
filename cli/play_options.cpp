/*
 * Turns the words after a command's name into a struct of arguments or one error text. Each parser
 * walks the words once with a Words cursor, which the option helpers advance, and stops at the
 * first error. Options may come in any order, so what they mean together is checked only after the
 * walk. Nothing is opened or printed here; the caller tests Ok() and shows the error. After an
 * error the arguments may be half filled and are not to be used.
 */
#include "play_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "engine/host/midi_host.h"
#include "engine/metronome.h"

namespace tessera::cli {
namespace {

// The refusal in ParseBackendList spells out these four names as well, so both have to change
// together.
constexpr std::array<const char*, 4> kBackendNames = {"alsa", "jack", "synth", "virtual"};
constexpr int kMinSampleRate = 8000;
constexpr int kMaxSampleRate = 192000;
// Bars are counted in 32 bits of ticks; no song reaches this many.
constexpr int32_t kMaxBar = 1'000'000;

// Walks the words: positional arguments in order, and options with or
// without a value. Any refusal ends the walk.
class Words {
 public:
  explicit Words(const std::vector<std::string>& words) : words_(words) {}

  bool Next() { return at_ < words_.size(); }
  // The length test makes "--" alone a positional word, and so are "-" and "-x". Reads the current
  // word, so Next() must have returned true.
  bool IsOption() const { return words_[at_].size() > 2 && words_[at_].compare(0, 2, "--") == 0; }
  // The option's name without "--" and any "=value".
  std::string Name() const {
    const std::string& w = words_[at_];
    size_t eq = w.find('=');
    // For "--port=A" the '=' stands at 6, so four characters from position 2 give "port". Without
    // a '=' the rest of the word is the name.
    return w.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  }
  std::string TakePositional() { return words_[at_++]; }
  // "--loop=yes" is refused. The cursor moves on in either case, but only after Name() has read
  // the current word.
  void TakeFlag(std::string& error) {
    if (words_[at_].find('=') != std::string::npos) error = "--" + Name() + " takes no value";
    ++at_;
  }
  // Takes the text after the first '=', or else the whole next word, even one that starts with
  // "--": in "--port --loop" the port is "--loop". On failure error is set and the result is
  // empty, so callers look at error before they judge the value.
  std::string TakeValue(std::string& error) {
    const std::string& w = words_[at_];
    // Copied before the cursor moves, since Name() reads the word the cursor is on.
    std::string name = Name();
    size_t eq = w.find('=');
    ++at_;
    if (eq != std::string::npos) {
      std::string value = w.substr(eq + 1);
      if (value.empty()) error = "--" + name + " needs a value";
      return value;
    }
    if (at_ >= words_.size()) {
      error = "--" + name + " needs a value";
      return {};
    }
    return words_[at_++];
  }

 private:
  // A reference, so the caller's vector must outlive the cursor.
  const std::vector<std::string>& words_;
  size_t at_ = 0;
};

// The whole text must be one number within low and high. "12x" fails because parsing stops before
// the end, an empty text and "+5" because from_chars finds no number, and a value beyond 32 bits
// because it reports an overflow.
std::optional<int32_t> ParseInt(const std::string& text, int32_t low, int32_t high) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < low || value > high) return std::nullopt;
  return value;
}

// field keeps its former value when the option is refused, and error then names the range allowed.
void IntOption(Words& w, int32_t& field, int32_t low, int32_t high, std::string& error) {
  // Read before TakeValue steps past the option, as the error text needs it.
  std::string name = w.Name();
  std::string text = w.TakeValue(error);
  if (!error.empty()) return;
  std::optional<int32_t> value = ParseInt(text, low, high);
  if (!value) {
    error = "--" + name + " takes a whole number from " + std::to_string(low) + " to " +
            std::to_string(high) + ", not " + text;
    return;
  }
  field = *value;
}

void BackendOption(Words& w, std::vector<std::string>& field, std::string& error) {
  std::string list = w.TakeValue(error);
  if (!error.empty()) return;
  Parsed<std::vector<std::string>> names = ParseBackendList(list);
  if (!names.Ok()) error = names.error;
  // Replaces the list, so of two --backend options the later one counts. It is also assigned when
  // a name was refused, which is harmless as the walk then ends.
  field = names.args;
}

// Two bar numbers, as two words or "L,R"; the right one not before the left.
void SpanOption(Words& w, BarSpan& span, std::string& error) {
  std::string name = w.Name();
  std::string first = w.TakeValue(error);
  if (!error.empty()) return;
  std::string second;
  // "5,8" is split at the comma, while "5 8" takes the following word. If that word is an option
  // or there is none, second stays empty, and ParseInt refuses it below.
  size_t comma = first.find(',');
  if (comma != std::string::npos) {
    second = first.substr(comma + 1);
    // Shortened only after second has been cut from it.
    first.resize(comma);
  } else if (w.Next() && !w.IsOption()) {
    second = w.TakePositional();
  }
  std::optional<int32_t> left = ParseInt(first, 1, kMaxBar);
  std::optional<int32_t> right = ParseInt(second, 1, kMaxBar);
  if (!left || !right) {
    error = "--" + name + " takes two bar numbers L R from 1 to " + std::to_string(kMaxBar);
  } else if (*right < *left) {
    error = "--" + name + " ends at bar " + second + ", before bar " + first;
  } else {
    // Both numbers are at least 1 here, so a left of 0 can stand for an option that was not given.
    span = {*left, *right};
  }
}

std::string Unknown(Words& w) { return "unknown option --" + w.Name(); }

// An empty list, which means that no --backend was given, does not qualify: the host would then
// choose, and real devices could be among its choices.
bool OnlyVirtual(const std::vector<std::string>& backends) {
  return backends.size() == 1 && backends[0] == "virtual";
}

}  // namespace

Parsed<std::vector<std::string>> ParseBackendList(const std::string& list) {
  Parsed<std::vector<std::string>> out;
  // The names are checked after the split, and the first unknown one ends the check, so the error
  // names just that one.
  out.args = host::SplitBackendNames(list);
  if (out.args.empty()) out.error = "--backend needs at least one name";
  for (const std::string& name : out.args) {
    if (std::find(kBackendNames.begin(), kBackendNames.end(), name) != kBackendNames.end())
      continue;
    out.error = "unknown backend " + name + " (alsa, jack, synth or virtual)";
    break;
  }
  return out;
}

Parsed<PortsArgs> ParsePortsArgs(const std::vector<std::string>& words) {
  Parsed<PortsArgs> out;
  Words w(words);
  while (w.Next() && out.Ok()) {
    if (!w.IsOption()) {
      out.error = "ports takes no file: " + w.TakePositional();
    } else if (w.Name() == "backend") {
      BackendOption(w, out.args.backends, out.error);
    } else {
      out.error = Unknown(w);
    }
  }
  return out;
}

Parsed<PlayArgs> ParsePlayArgs(const std::vector<std::string>& words) {
  Parsed<PlayArgs> out;
  PlayArgs& a = out.args;
  std::string& error = out.error;
  bool haveFile = false;
  Words w(words);
  // Each pass must either move the cursor or set error, or the loop would not end. A second file
  // name and an unknown option do only the latter.
  while (w.Next() && error.empty()) {
    if (!w.IsOption()) {
      if (haveFile) {
        error = "play takes one file name";
      } else {
        a.file = w.TakePositional();
        haveFile = true;
      }
      continue;
    }
    std::string name = w.Name();
    if (name == "port") {
      a.port = w.TakeValue(error);
    } else if (name == "backend") {
      BackendOption(w, a.backends, error);
    } else if (name == "from") {
      IntOption(w, a.fromBar, 1, kMaxBar, error);
    } else if (name == "to") {
      IntOption(w, a.toBar, 1, kMaxBar, error);
    } else if (name == "loop") {
      w.TakeFlag(error);
      a.loop = true;
    } else if (name == "verbose") {
      w.TakeFlag(error);
      a.verbose = true;
    } else if (name == "period") {
      IntOption(w, a.periodMs, kMinPeriodMs, kMaxPeriodMs, error);
    } else if (name == "capture") {
      a.capture = w.TakeValue(error);
    } else if (name == "clock") {
      // If the value is missing, clock is empty and error already says so; the test of error below
      // keeps that text from being replaced.
      std::string clock = w.TakeValue(error);
      if (clock == "virtual") {
        a.clock = ClockChoice::Virtual;
      } else if (clock == "real") {
        a.clock = ClockChoice::RealTime;
      } else if (error.empty()) {
        error = "--clock takes real or virtual, not " + clock;
      }
    } else if (name == "soundfont") {
      a.soundFont = w.TakeValue(error);
    } else if (name == "sync-out") {
      std::string kind = w.TakeValue(error);
      // Frame rates in hundredths per second, as in timeCodeRate100. The 0 marks the MIDI clock,
      // which has no frame rate, and selects SyncOut::Clock below.
      const std::array<std::pair<const char*, int32_t>, 5> kinds = {
          {{"clock", 0}, {"mtc24", 2400}, {"mtc25", 2500}, {"mtc29df", 2997}, {"mtc30", 3000}}};
      auto found =
          std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return kind == k.first; });
      if (found == kinds.end()) {
        if (error.empty())
          error = "--sync-out takes clock, mtc24, mtc25, mtc29df or mtc30, not " + kind;
      } else {
        a.syncOut = found->second == 0 ? SyncOut::Clock : SyncOut::TimeCode;
        a.timeCodeRate100 = found->second;
      }
    } else if (name == "sync-in") {
      std::string kind = w.TakeValue(error);
      if (kind == "clock") {
        a.syncIn = SyncIn::Clock;
      } else if (kind == "mtc") {
        a.syncIn = SyncIn::TimeCode;
      } else if (error.empty()) {
        error = "--sync-in takes clock or mtc, not " + kind;
      }
    } else if (name == "input") {
      a.input = w.TakeValue(error);
    } else {
      error = Unknown(w);
    }
  }
  if (!error.empty()) return out;
  // The first rule that fails gives the error. A toBar of 0 means that --to was not given, so
  // --from 5 alone passes, as does --from 5 --to 5, while --from 5 --to 4 is refused.
  if (!haveFile) {
    error = "play takes one file name";
  } else if (a.toBar != 0 && a.toBar < a.fromBar) {
    error = "--to " + std::to_string(a.toBar) + " lies before --from " + std::to_string(a.fromBar);
  } else if (!a.capture.empty() && !OnlyVirtual(a.backends)) {
    error = "--capture needs --backend virtual";
  } else if (a.clock == ClockChoice::Virtual && !OnlyVirtual(a.backends)) {
    // Real devices play in real time; only the loopback can follow simulated time.
    error = "--clock virtual needs --backend virtual";
  } else if (!a.input.empty() && a.syncIn == SyncIn::None) {
    error = "--input names the sync input port of --sync-in";
  } else if (a.syncIn != SyncIn::None && a.clock == ClockChoice::Virtual) {
    // Nothing from outside reaches the simulated time line.
    error = "--sync-in needs --clock real";
  } else if (a.syncIn != SyncIn::None && a.loop) {
    error = "--loop plays on the internal clock; a slave follows its master";
  }
  return out;
}

Parsed<RenderArgs> ParseRenderArgs(const std::vector<std::string>& words) {
  Parsed<RenderArgs> out;
  RenderArgs& a = out.args;
  std::string& error = out.error;
  // Gathers every positional word and counts them after the walk, so one name and three names meet
  // the same refusal.
  std::vector<std::string> files;
  Words w(words);
  while (w.Next() && error.empty()) {
    if (!w.IsOption()) {
      files.push_back(w.TakePositional());
      continue;
    }
    std::string name = w.Name();
    if (name == "soundfont") {
      a.soundFont = w.TakeValue(error);
    } else if (name == "rate") {
      IntOption(w, a.sampleRate, kMinSampleRate, kMaxSampleRate, error);
    } else {
      error = Unknown(w);
    }
  }
  if (!error.empty()) return out;
  if (files.size() != 2) {
    error = "render takes a song or MIDI file and a .wav file name";
    return out;
  }
  a.file = files[0];
  a.wav = files[1];
  // For a name of fewer than four characters size() - 4 would wrap round to a huge position and
  // substr would throw, so the extension is left empty and refused.
  std::string ext = a.wav.size() >= 4 ? a.wav.substr(a.wav.size() - 4) : std::string();
  // tolower is undefined for negative values, hence the unsigned char. With this "OUT.WAV" is
  // accepted, while a.wav keeps its spelling.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (ext != ".wav") error = "render writes a .wav file, not " + a.wav;
  return out;
}

}  // namespace tessera::cli

namespace tessera::cli {

Parsed<RecordArgs> ParseRecordArgs(const std::vector<std::string>& words) {
  Parsed<RecordArgs> out;
  RecordArgs& a = out.args;
  std::string& error = out.error;
  std::vector<std::string> files;
  Words w(words);
  while (w.Next() && error.empty()) {
    // "-" alone is the new song, not an option.
    if (!w.IsOption()) {
      // The order counts: the first word is the song to start from and the second is the output.
      files.push_back(w.TakePositional());
      continue;
    }
    std::string name = w.Name();
    if (name == "backend") {
      BackendOption(w, a.backends, error);
    } else if (name == "input") {
      a.input = w.TakeValue(error);
    } else if (name == "bars") {
      // The lowest number accepted is 1, so 0 is free to mean no --bars, which the last check of
      // this parser relies on.
      IntOption(w, a.bars, 1, kMaxBar, error);
    } else if (name == "count-in") {
      // The engine counts in up to four bars.
      IntOption(w, a.countIn, 0, engine::kMaxCountInBars, error);
    } else if (name == "overdub") {
      w.TakeFlag(error);
      a.overdub = true;
    } else if (name == "punch") {
      SpanOption(w, a.punch, error);
    } else if (name == "cycle") {
      SpanOption(w, a.cycle, error);
    } else if (name == "period") {
      IntOption(w, a.periodMs, kMinPeriodMs, kMaxPeriodMs, error);
    } else if (name == "clock") {
      std::string clock = w.TakeValue(error);
      if (clock == "virtual") {
        a.clock = ClockChoice::Virtual;
      } else if (clock == "real") {
        a.clock = ClockChoice::RealTime;
      } else if (error.empty()) {
        error = "--clock takes real or virtual, not " + clock;
      }
    } else if (name == "inject") {
      a.inject = w.TakeValue(error);
    } else if (name == "capture") {
      a.capture = w.TakeValue(error);
    } else if (name == "verbose") {
      w.TakeFlag(error);
      a.verbose = true;
    } else {
      error = Unknown(w);
    }
  }
  if (!error.empty()) return out;
  if (files.size() != 2) {
    error = "record takes a song to start from (or -) and an output file name";
    return out;
  }
  // A "-" is stored as it stands; it is for the command to take it as a new song.
  a.in = files[0];
  a.out = files[1];
  // Without a dot rfind gives npos, which min turns into the length, so the extension is empty and
  // refused. For "take.MID" the dot is at 4, and ".MID" becomes ".mid".
  std::string ext = a.out.substr(std::min(a.out.rfind('.'), a.out.size()));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  // Only the first rule broken is reported. "--punch 5 8 --cycle 5 8" passes, "--punch 5 8 --cycle
  // 5 9" does not, and either option alone is free to name its own bars.
  if (ext != ".sng" && ext != ".mid" && ext != ".midi") {
    error = "record writes a .sng or .mid file, not " + a.out;
  } else if (a.punch.left > 0 && a.cycle.left > 0 &&
             (a.punch.left != a.cycle.left || a.punch.right != a.cycle.right)) {
    // Punch and cycle both work between the one pair of locators.
    error = "--punch and --cycle share the locators: give them the same bars";
  } else if (!a.inject.empty() && !OnlyVirtual(a.backends)) {
    error = "--inject needs --backend virtual";
  } else if (!a.capture.empty() && !OnlyVirtual(a.backends)) {
    error = "--capture needs --backend virtual";
  } else if (a.clock == ClockChoice::Virtual && !OnlyVirtual(a.backends)) {
    error = "--clock virtual needs --backend virtual";
  } else if (a.clock == ClockChoice::Virtual && a.bars == 0) {
    // Nothing interrupts simulated time; it would record for ever.
    error = "--clock virtual needs --bars";
  }
  return out;
}

}  // namespace tessera::cli
