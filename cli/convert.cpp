// `convert`: load one file and write it in the format its new name asks for.
#include <string>

#include "commands.h"
#include "files/file_io.h"
#include "files/midi_export.h"
#include "files/song_file.h"
#include "model/memory.h"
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
  bool saved = ext == "SNG" ? SaveSongFile(*loaded.song, out, {}) : SaveMidiFile(*loaded.song, out, 1);
  if (saved) return kExitDone;
  return AllocFailed() ? kExitOutOfMemory : kExitInputOutput;
}

}  // namespace tessera::cli
