// The command lines of `ports`, `play`, `render` and `record` as plain records. A
// refusal names what was wrong, for the caller to print with the usage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessera::cli {

inline constexpr int32_t kDefaultPeriodMs = 10;
// The periods the Preferences offer.
inline constexpr int32_t kMinPeriodMs = 1;
inline constexpr int32_t kMaxPeriodMs = 20;
inline constexpr int kDefaultSampleRate = 44100;

enum class ClockChoice { RealTime, Virtual };
// What a master sends on the sync output port: MIDI clock, or time code at
// a frame rate (x 100; 2997 is 30 drop-frame).
enum class SyncOut { None, Clock, TimeCode };
enum class SyncIn { None, Clock, TimeCode };

struct PortsArgs {
  std::vector<std::string> backends;  // empty: TESSERA_MIDI_BACKENDS or the default list
};

struct PlayArgs {
  std::string file;
  std::string port;  // a port letter or a device name; empty: the tracks' own ports
  std::vector<std::string> backends;  // empty: TESSERA_MIDI_BACKENDS or the default list
  int32_t fromBar = 1;
  int32_t toBar = 0;  // the last bar played; 0: to the song's end
  bool loop = false;
  int32_t periodMs = kDefaultPeriodMs;
  std::string capture;  // a TSV file of every message sent (virtual backend only)
  ClockChoice clock = ClockChoice::RealTime;
  std::string soundFont;  // for the synth backend
  bool verbose = false;   // the timer's figures on stderr
  SyncOut syncOut = SyncOut::None;
  int32_t timeCodeRate100 = 0;  // with SyncOut::TimeCode
  SyncIn syncIn = SyncIn::None;
  std::string input;  // the sync input port; empty: the first input
};

struct RenderArgs {
  std::string file;
  std::string wav;
  std::string soundFont;  // empty: the installed default
  int sampleRate = kDefaultSampleRate;
};

struct BarSpan {
  int32_t left = 0;   // first bar, 0: not asked for
  int32_t right = 0;  // last bar, inclusive
};

struct RecordArgs {
  std::string in;   // "-": a new song
  std::string out;  // .sng or .mid
  std::vector<std::string> backends;
  std::string input;  // an input port letter or name; empty: the first input
  int32_t bars = 0;   // 0: until Ctrl+C
  int32_t countIn = 0;
  bool overdub = false;
  BarSpan punch;
  BarSpan cycle;
  int32_t periodMs = kDefaultPeriodMs;
  ClockChoice clock = ClockChoice::RealTime;
  std::string inject;    // "TICK STATUS DATA1 DATA2" lines played in (virtual backend only)
  std::string capture;   // a TSV file of every message sent: the clicks (virtual backend only)
  bool verbose = false;  // when the first tick is due, on stderr
};

template <typename Args>
struct Parsed {
  Args args;
  std::string error;  // empty when the words were accepted
  bool Ok() const { return error.empty(); }
};

// `words` are the arguments after the command's name. Options take their
// value as the next word or after "=" ("--port=B").
Parsed<PortsArgs> ParsePortsArgs(const std::vector<std::string>& words);
Parsed<PlayArgs> ParsePlayArgs(const std::vector<std::string>& words);
Parsed<RenderArgs> ParseRenderArgs(const std::vector<std::string>& words);
Parsed<RecordArgs> ParseRecordArgs(const std::vector<std::string>& words);

// The backend names of a comma-separated list; an error names the first
// unknown one.
Parsed<std::vector<std::string>> ParseBackendList(const std::string& list);

}  // namespace tessera::cli
