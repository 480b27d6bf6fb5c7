// `edit`: load a file, run edit operations on a scope in order, write the
// result. A refused operation (its message on stderr) leaves OUT unwritten.
#include <string>

#include "commands.h"
#include "edit_options.h"
#include "editing/extract_merge.h"
#include "files/file_io.h"
#include "files/midi_export.h"
#include "files/song_file.h"
#include "load.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/patterns.h"

namespace tessera::cli {
namespace {

// Sets the song's selection to the scope; false, with a complaint, when the
// scope names what the song does not have.
bool SelectScope(Song& song, const EditArgs& args) {
  // Both forms of selection are reset first, so that only the requested scope is left: a track
  // scope sets currentTrack, the other two fill selectedPatterns.
  ClearPatternSelection(song);
  song.selection.currentTrack = -1;
  switch (args.scope) {
    case EditScopeChoice::Track:
      if (!song.tracks[size_t(args.track)].inUse) {
        Complain("track row " + std::to_string(args.track) + " is not in use");
        return false;
      }
      song.selection.currentTrack = int16_t(args.track);
      return true;
    case EditScopeChoice::Patterns:
      for (int p : args.patterns) {
        // A memHandle of -1 marks a pattern slot that is not in use. One such index refuses the
        // whole command, even if earlier patterns were already selected.
        if (song.patterns[size_t(p)].memHandle == -1) {
          Complain("pattern " + std::to_string(p) + " is not in use");
          return false;
        }
        // An index may be repeated on the command line, as in 3,3; the test keeps it from being
        // selected twice.
        if (!ListContains(song.selection.selectedPatterns, int16_t(p)))
          SelectPattern(song, int16_t(p));
      }
      return true;
    case EditScopeChoice::AllTracks:
      for (int16_t t = 0; t < kTrackCount; ++t) {
        if (!song.tracks[size_t(t)].inUse) continue;
        for (int16_t p : song.tracks[size_t(t)].patterns) {
          if (p < 0) break;
          if (!ListContains(song.selection.selectedPatterns, p)) SelectPattern(song, p);
        }
      }
      return true;
  }
  return false;
}

}  // namespace

int RunEdit(const EditArgs& args, CollectingSink&) {
  // The output type is settled from the name before loading, so an unsupported one costs no work
  // and no edits.
  std::string ext = UpperExtension(args.out);
  if (ext != "MID" && ext != "MIDI" && ext != "SNG") {
    Complain("unsupported output type: " + args.out + " (write .mid or .sng)");
    return kExitBadArguments;
  }
  LoadedFile loaded = LoadSongFromFile(args.in);
  if (loaded.exitCode != kExitDone) return loaded.exitCode;
  Song& song = *loaded.song;
  if (!SelectScope(song, args)) return kExitBadArguments;
  for (const EditStep& step : args.operations) {
    if (std::holds_alternative<ExtractStep>(step)) {
      std::vector<int16_t> made;
      // Extraction reports the patterns it made through the vector, and zero means there is
      // nothing to go on with. The selection is then replaced by the new patterns, so the next
      // step works on them and not on the source.
      if (editing::ExtractPattern(song, &made) == 0) return kExitRefused;
      ClearPatternSelection(song);
      for (int16_t p : made) SelectPattern(song, p);
    } else if (std::holds_alternative<MergeStep>(step)) {
      if (editing::MergePatterns(song) < 0) return kExitRefused;
    } else {
      // The two marker steps are handled above, so the variant can only hold EditParams here and
      // std::get cannot throw.
      editing::EditOutcome outcome =
          editing::EditOperation(song, std::get<editing::EditParams>(step));
      if (outcome.status == editing::EditStatus::NoScope) {
        ShowMessage(msg::kSelectPatternOrTrack, {}, MessageIcon::Warning);
        return kExitRefused;
      }
      if (outcome.status == editing::EditStatus::Refused) return kExitRefused;
    }
    // Checked after every step, so that a song left incomplete by a failed allocation is neither
    // edited further nor saved.
    if (AllocFailed()) return kExitOutOfMemory;
  }
  bool saved = ext == "SNG" ? SaveSongFile(song, args.out, {}) : SaveMidiFile(song, args.out, 1);
  if (saved) return kExitDone;
  // A failed save counts as an input/output error unless an allocation failed on the way.
  return AllocFailed() ? kExitOutOfMemory : kExitInputOutput;
}

}  // namespace tessera::cli
