// `ports`: the port tables the program would make of the devices, with the
// backend of each port and why a backend lists nothing.
#include <cstdio>

#include "commands.h"
#include "engine/host/midi_host.h"
#include "load.h"
#include "play_session.h"

namespace tessera::cli {

int RunPorts(const PortsArgs& args) {
  RigOptions options;
  options.clock = ClockChoice::Virtual;  // listing needs no timer threads
  options.backends = args.backends.empty() ? host::ChooseMidiBackends({}) : args.backends;
  auto song = MakeSong();
  PlayRig rig(*song, options);
  rig.EnumeratePorts();
  PrintPortTables(stdout, rig.engine().ports, rig.midi());
  std::fflush(stdout);
  if (std::ferror(stdout)) {
    Complain("cannot write the output");
    return kExitInputOutput;
  }
  return kExitDone;
}

}  // namespace tessera::cli
