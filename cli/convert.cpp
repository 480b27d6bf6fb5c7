// `convert`: load one file and write it in the format its new name asks for.
#include <string>

#include "commands.h"
#include "files/file_io.h"
#include "load.h"

namespace tessera::cli {

int RunConvert(const std::string& in, const std::string& out, CollectingSink&) {
  std::string ext = UpperExtension(out);
  if (ext != "MID" && ext != "MIDI" && ext != "SNG") {
    Complain("unsupported output type: " + out + " (write .mid or .sng)");
    return kExitBadArguments;
  }
  LoadedFile loaded = LoadSongFromFile(in);
  if (loaded.exitCode != kExitDone) return loaded.exitCode;
  if (ext == "SNG") {
    // The one call site of the song file writer, which the core does not have yet.
    Complain("writing song files is not available yet: " + out);
    return kExitBadArguments;
  }
  // The one call site of the MIDI file writer, which the core does not have yet.
  Complain("writing MIDI files is not available yet: " + out);
  return kExitBadArguments;
}

}  // namespace tessera::cli
