// Runs the definitions reader on arbitrary bytes; what it loads must already
// be within the dialogs' limits, survive a save and a load unchanged, and
// apply to a song without harm.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/engine_definitions.h"
#include "engine/ports.h"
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
  // What it stores must match the engine's ports only to ports that exist.
  static engine::PortTables tables;
  static const bool named = [] {
    for (const char* name : {"A: One", "B: Two", "C: One"})
      std::snprintf(tables.outputs[size_t(name[0] - 'A')].name.data(), engine::kPortName, "%s",
                    name);
    std::snprintf(tables.inputs[0].name.data(), engine::kPortName, "A: In");
    return true;
  }();
  (void)named;
  engine::DefinitionPortMatch ports = engine::MatchDefinitionPorts(d, tables);
  for (int16_t port : {ports.metronomePort, ports.mixerPort, ports.syncOutputPort})
    if (port < 0 || port >= 3) std::abort();
  if (ports.syncInputPort != 0) std::abort();
  for (size_t port = 3; port < ports.outputEnabled.size(); ++port)
    if (ports.outputEnabled[port]) std::abort();
  for (size_t port = 1; port < ports.inputEnabled.size(); ++port)
    if (ports.inputEnabled[port]) std::abort();
  return 0;
}
