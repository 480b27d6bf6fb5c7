// tessera-cli: inspect, convert, play and render song and MIDI files on the
// core library, with no window system.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "load.h"
#ifdef TESSERA_SCORE_COMMAND
#include "score/score_command.h"
#endif

namespace {

// Printed to stdout when help is asked for and to stderr after a refusal. The exit codes are
// spelled out as plain text, so a change to the kExit constants has to be repeated here.
constexpr const char* kUsage =
    "usage: tessera-cli info FILE          a readable summary of the file\n"
    "       tessera-cli dump FILE          the loaded file as JSON\n"
    "       tessera-cli convert IN OUT     load IN and write OUT (.mid or .sng)\n"
    "       tessera-cli score IN OUT.pdf [--pattern N] [--pages A-B]\n"
    "                                      a pattern's score as a PDF (default: the\n"
    "                                      record track's first pattern)\n"
    "       tessera-cli ports [--backend LIST]\n"
    "                                      the output and input ports and their backends\n"
    "       tessera-cli play FILE [--port NAME|LETTER] [--backend alsa|jack|synth|virtual]\n"
    "                        [--from BAR] [--to BAR] [--loop] [--period MS]\n"
    "                        [--capture OUT.tsv] [--clock real|virtual] [--soundfont F] "
    "[--verbose]\n"
    "                        [--sync-out clock|mtc24|mtc25|mtc29df|mtc30]\n"
    "                        [--sync-in clock|mtc [--input PORT]]\n"
    "                                      play in real time; Ctrl+C stops\n"
    "       tessera-cli render FILE OUT.wav [--soundfont F] [--rate 44100]\n"
    "                                      the built-in synthesizer's sound, faster than real "
    "time\n"
    "       tessera-cli record IN OUT [--backend jack|virtual] [--input PORT] [--bars N]\n"
    "                        [--count-in N] [--overdub] [--punch L R] [--cycle L R]\n"
    "                        [--capture OUT.tsv]\n"
    "                                      --count-in: N bars (up to 4) of clicks first; the\n"
    "                                      metronome then clicks on through the take\n"
    "                                      record from an input port into IN (- for a new song)\n"
    "                                      and save OUT (.sng or .mid); Ctrl+C stops\n"
    "       tessera-cli edit IN OUT [--track ROW | --patterns I,J,... | --all] OPERATION...\n"
    "                                      run edit operations in order and save OUT (.sng or\n"
    "                                      .mid); see README for the operations\n"
    "FILE, IN: .mid, .midi, .rmi or .sng (any case); info and dump also read .pat, .drm, .pls,\n"
    "          .def and .wnd. LIST: backend names separated by commas.\n"
    "exit codes: 0 done, 2 bad arguments, 3 file or operation refused, 4 out of memory,\n"
    "            5 input/output error, 6 no output port or no SoundFont\n";

// Prints the reason before the usage and returns the exit code, so that Dispatch can refuse in a
// single return expression.
int BadArguments(const std::string& why) {
  tessera::cli::Complain(why);
  std::fputs(kUsage, stderr);
  return tessera::cli::kExitBadArguments;
}

// Picks the command by the first word and returns its exit code unchanged. Commands with a fixed
// number of file names are checked here by count; the others hand their words to a parser, and its
// error text, when there is one, goes to BadArguments in place of a run.
int Dispatch(const std::vector<std::string>& args, tessera::cli::CollectingSink& sink) {
  using namespace tessera::cli;
  // Has to come before args[0] is read, since the list is empty when the tool is started without
  // words.
  if (args.empty()) return BadArguments("no command");
  const std::string& command = args[0];
  // Further words after a help request are ignored, and the result is success.
  if (command == "-h" || command == "--help" || command == "help") {
    std::fputs(kUsage, stdout);
    return kExitDone;
  }
  if (command == "info" || command == "dump") {
    // The count includes the command itself, so 2 means exactly one file name.
    if (args.size() != 2) return BadArguments(command + " takes one file name");
    return command == "info" ? RunInfo(args[1], sink) : RunDump(args[1], sink);
  }
  if (command == "convert") {
    if (args.size() != 3) return BadArguments("convert takes an input and an output file name");
    return RunConvert(args[1], args[2], sink);
  }
  // The parsers expect the words without the command: "play a.mid --loop" leaves "a.mid" and
  // "--loop".
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "ports") {
    Parsed<PortsArgs> parsed = ParsePortsArgs(rest);
    return parsed.Ok() ? RunPorts(parsed.args) : BadArguments(parsed.error);
  }
  if (command == "play") {
    Parsed<PlayArgs> parsed = ParsePlayArgs(rest);
    return parsed.Ok() ? RunPlay(parsed.args) : BadArguments(parsed.error);
  }
  if (command == "record") {
    Parsed<RecordArgs> parsed = ParseRecordArgs(rest);
    return parsed.Ok() ? RunRecord(parsed.args) : BadArguments(parsed.error);
  }
  if (command == "edit") {
    Parsed<EditArgs> parsed = ParseEditArgs(rest);
    return parsed.Ok() ? RunEdit(parsed.args, sink) : BadArguments(parsed.error);
  }
  if (command == "render") {
    Parsed<RenderArgs> parsed = ParseRenderArgs(rest);
    return parsed.Ok() ? RunRender(parsed.args) : BadArguments(parsed.error);
  }
#ifdef TESSERA_SCORE_COMMAND
  if (command == "score") {
    // This parser fills a record passed by reference and returns the error text, where the others
    // return both in a Parsed; an empty text means accepted here too.
    ScoreArgs score;
    std::string error = ParseScoreArgs(rest, score);
    return error.empty() ? RunScore(score, sink) : BadArguments(error);
  }
#endif
  // Command names are compared exactly, so "Play" ends up here as well.
  return BadArguments("unknown command: " + command);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The core is given a pointer to this local object, so it must stay alive until the pointer is
  // taken back below.
  tessera::cli::CollectingSink sink;
  tessera::SetMessageSink(&sink);
  int code;
  // std::bad_alloc derives from std::exception, so its handler has to stay first; in the other
  // order, running out of memory would be reported as an input/output error.
  try {
    code = Dispatch(args, sink);
  } catch (const std::bad_alloc&) {
    tessera::cli::Complain("out of memory");
    code = tessera::cli::kExitOutOfMemory;
  } catch (const std::exception& e) {
    // Standard exceptions other than std::bad_alloc share one exit code. A thrown object that does
    // not derive from std::exception is not caught here and ends the program.
    tessera::cli::Complain(std::string("failed: ") + e.what());
    code = tessera::cli::kExitInputOutput;
  }
  // Both handlers fall through to here, so the pointer is cleared after a failure too, before the
  // sink is destroyed.
  tessera::SetMessageSink(nullptr);
  return code;
}
