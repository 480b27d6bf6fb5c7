// Runs the definitions reader on arbitrary bytes; what it loads must already
// be within the dialogs' limits, survive a save and a load unchanged, and
// apply to a song without harm.
#include <cstdint>
#include <cstdlib>

#include "files/definitions_file.h"
#include "fuzz_prologue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessera;
  fuzz::DiscardMessages();
  Definitions d;
  if (!ParseDefinitionsImage(std::span<const uint8_t>(data, size), d, "FUZZ.DEF")) return 0;
  Definitions limited = d;
  LimitDefinitions(limited);
  if (!(limited == d)) std::abort();
  Definitions back;
  if (!ParseDefinitionsImage(BuildDefinitionsImage(d), back, "FUZZ.DEF") || !(back == d))
    std::abort();
  static std::unique_ptr<Song> song = MakeSong();
  ApplyDefinitionsToSong(*song, d);
  if (song->time.bar <= 0 || song->time.beat <= 0) std::abort();
  std::vector<std::string> outputs = {"A: One", "B: Two", "C: One"};
  std::vector<std::string> inputs = {"A: In"};
  PortSelection ports = MatchDefinitionPorts(d, outputs, inputs);
  for (int16_t port : {ports.metronomePort, ports.mixerPort, ports.syncOutputPort})
    if (port < 0 || port >= 3) std::abort();
  if (ports.syncInputPort != 0) std::abort();
  return 0;
}
