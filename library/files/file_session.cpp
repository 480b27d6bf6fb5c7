/*
 * Carries out the new, open, save, merge and delete commands on one FileSession. LoadFile and
 * SaveFile settle the type and path, through the chooseFile hook when a dialog is needed.
 * LoadFileOfType and SaveFileOfType then hand the path to the format's own reader or writer,
 * update the kept names and run the hooks. songOpen and midiOpen decide whether a load replaces
 * the song or merges into it. Commands that would replace a changed song first go through
 * AskToSaveChanges, which itself calls SaveFile.
 */
#include "files/file_session.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "files/definitions_file.h"
#include "files/drumkit_file.h"
#include "files/file_io.h"
#include "files/midi_export.h"
#include "files/midi_import.h"
#include "files/patchlist_file.h"
#include "files/pattern_file.h"
#include "model/definitions.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/play_change.h"
#include "model/string_table.h"

namespace tessera {
namespace fs = std::filesystem;
namespace {

// Normal form without a trailing separator (the root keeps its own).

// The entry of `directory` named `name` without regard to case; the exact
// spelling first, then the first in name order.

template <typename Hook, typename... Args>
void Call(const Hook& hook, Args&&... args) {
  // An unset hook is skipped and a returned value is dropped, so hooks whose answer matters are
  // tested and called directly.
  if (hook) hook(std::forward<Args>(args)...);
}

PortNameList PortNames(const FileSession& session) {
  return session.hooks.portNames ? session.hooks.portNames() : PortNameList{};
}

bool ChangesPatterns(int16_t type) {
  return type == kSongType || type == kPatternType || type == kMidiType;
}

// The pattern a .PAT save writes: the current pattern when it is selected
// and in use, else the first selected one; -1 without a selection.
int16_t PatternToSave(const Song& song) {
  const SelectionState& sel = song.selection;
  if (sel.selectedPatterns[0] < 0) return -1;
  int16_t current = sel.currentPattern;
  if (current >= 0 && current < kPatternCount && song.patterns[size_t(current)].inUse &&
      song.patterns[size_t(current)].selected)
    return current;
  return sel.selectedPatterns[0];
}

bool RefuseWithoutPattern(const Song& song) {
  if (PatternToSave(song) >= 0) return false;
  ShowMessage(msg::kSelectPattern, StringText(msg::kSavePatternCaption), MessageIcon::Warning);
  return true;
}

bool SamePath(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  // equivalent sees through links but needs files that exist. When it gives no match, the
  // normalized absolute texts are compared.
  if (fs::equivalent(a, b, error)) return true;
  return NormalPath(fs::absolute(a, error)) == NormalPath(fs::absolute(b, error));
}

bool ImportMidi(FileSession& session, const std::string& path) {
  std::vector<std::string> name{DisplayName(path)};
  std::vector<uint8_t> image;
  if (!ReadFileForCommand(path, image)) return false;
  Song& song = *session.song;
  MidiImportReport report = ImportMidiFile(song, image, session.midiOpen);
  if (report.result == ImportResult::NotEnoughTracks)
    ShowMessage(msg::kNotEnoughTracksToLoad, {}, MessageIcon::Warning, name);
  else if (report.result == ImportResult::NotEnoughPatterns)
    ShowMessage(msg::kNotEnoughPatternsToLoad, {}, MessageIcon::Warning, name);
  if (report.result != ImportResult::Done) return false;
  // A replacing import sets new names: "/m/tune.mid" also gives the song name "/m/tune.SNG" for a
  // later song save, and the song starts out unchanged. A merge keeps the names and counts as a
  // change.
  if (session.midiOpen) {
    session.names.midi = path;
    session.names.song = SongNameForMidiFile(path);
    session.names.notepad = session.names.song;
    song.selection.modifiedCount = 0;
  } else {
    ++song.selection.modifiedCount;
  }
  return true;
}

// A default's bare name is saved in the configuration directory, never
// wherever the process happens to run.
std::string PlaceOfBareName(const FileSession& session, int16_t type, const std::string& name) {
  if (name.empty() || fs::path(name).is_absolute()) return name;
  bool programFile = type == kDrumKitType || type == kPatchListType || type == kDefinitionsType ||
                     type == kLayoutType;
  // An empty result makes SaveFileOfType return false, so a relative song, pattern or MIDI name is
  // not written. "GM.DRM" with the configuration directory "/c" gives "/c/GM.DRM".
  if (!programFile || session.configDirectory.empty()) return {};
  return (fs::path(session.configDirectory) / name).string();
}

}  // namespace

std::string SaveChangesName(const CurrentNames& names) {
  // The MIDI name comes first because AskToSaveChanges makes the same choice, so the question
  // names the file it goes on to save.
  if (!names.midi.empty()) return DisplayName(names.midi);
  if (!names.song.empty()) return DisplayName(names.song);
  return StringText(msg::kUntitledName);
}

bool SongChanged(const Song& song) { return song.selection.modifiedCount != 0; }

bool LoadFileOfType(FileSession& session, int16_t type, const std::string& path) {
  if (!IsFileType(type) || path.empty()) return false;
  Song& song = *session.song;
  FileCommandHooks& hooks = session.hooks;
  // The open pattern is written back first: a load must not replace the
  // patterns under an editor's working copy.
  if (ChangesPatterns(type) && hooks.closeEditors && !hooks.closeEditors()) return false;
  // From here to closeBusy there is no return, so the busy display and the wait cursor are taken
  // down after a failed load too.
  Call(hooks.openBusy, FormatMessage(msg::kReadingFile, {DisplayName(path)}));
  if (ChangesPatterns(type)) Call(hooks.waitCursor, true);
  bool loaded = false;
  switch (type) {
    case kSongType:
      // The third argument is true for a merge. A merged song leaves the names alone, while a
      // replacing one clears the MIDI name, so a later save question is about the song file.
      loaded = LoadSongFile(song, path, !session.songOpen, PortNames(session));
      if (loaded && session.songOpen) {
        session.names.song = path;
        session.names.midi.clear();
        session.names.notepad = path;
      }
      break;
    case kPatternType:
      loaded = LoadPatternFile(path, song) >= 0;
      if (loaded) session.names.pattern = path;
      break;
    case kDrumKitType:
      loaded = LoadDrumKitFile(path, *session.drumKit);
      if (loaded) session.names.drumKit = path;
      break;
    case kPatchListType:
      loaded = LoadPatchListFile(path, *session.patchLists, session.patchListSlot, true);
      if (loaded) session.names.patchList = path;
      break;
    case kMidiType:
      loaded = ImportMidi(session, path);
      break;
    case kDefinitionsType:
      loaded = LoadDefinitionsFile(path, song, *session.definitions, *session.patchLists,
                                   {session.configDirectory, session.dataDirectory});
      if (loaded) session.names.definitions = path;
      break;
    case kLayoutType:
      loaded = LoadLayoutFile(path, *session.layout);
      if (loaded) session.names.layout = path;
      break;
  }
  if (ChangesPatterns(type)) Call(hooks.waitCursor, false);
  // A failed load keeps the names and runs none of these hooks. namesChanged and loaded come last,
  // when undo and the song position have been dealt with.
  if (loaded) {
    // Undo snapshots name patterns of the song that was there before.
    if (ChangesPatterns(type)) Call(hooks.clearUndo);
    if (ChangesPatterns(type) || type == kDefinitionsType) Call(hooks.resetSongPosition);
    Call(hooks.namesChanged);
    Call(hooks.loaded, type);
  }
  Call(hooks.closeBusy);
  return loaded;
}

bool SaveFileOfType(FileSession& session, int16_t type, const std::string& path) {
  if (!IsFileType(type) || path.empty()) return false;
  Song& song = *session.song;
  if (type == kPatternType && RefuseWithoutPattern(song)) return false;
  FileCommandHooks& hooks = session.hooks;
  Call(hooks.openBusy, FormatMessage(msg::kWritingFile, {DisplayName(path)}));
  bool saved = false;
  switch (type) {
    case kSongType:
      saved = SaveSongFile(song, path, PortNames(session));
      if (saved) session.names.song = session.names.notepad = path;
      break;
    case kPatternType:
      saved = SavePatternFile(path, song, PatternToSave(song));
      break;
    case kDrumKitType:
      saved = SaveDrumKitFile(path, *session.drumKit);
      break;
    case kPatchListType:
      saved = SavePatchListFile(path, *session.patchLists, session.patchListSlot);
      break;
    case kMidiType: {
      // A MIDI file is saved as a Standard MIDI File, never into a RIFF one's name.
      std::string target = UpperExtension(path) == "RMI" ? WithTypeExtension(path, "MID") : path;
      // The names take target, not path: saving as "tune.rmi" writes and remembers "tune.MID".
      saved = SaveMidiFile(song, target, session.midiFormat);
      if (saved) session.names.midi = session.names.notepad = target;
      break;
    }
    case kDefinitionsType:
      Call(hooks.gatherDefinitions, *session.definitions);
      saved = SaveDefinitionsFile(path, song, *session.definitions, *session.patchLists);
      break;
    case kLayoutType:
      Call(hooks.gatherLayout, *session.layout);
      saved = SaveLayoutFile(path, *session.layout);
      break;
  }
  if (saved) {
    // Song and MIDI have set their names in their own cases; storing path here would bring back
    // the ".rmi" name.
    if (type != kSongType && type != kMidiType) NameOfType(session.names, type) = path;
    Call(hooks.namesChanged);
  }
  Call(hooks.closeBusy);
  return saved;
}

bool LoadFile(FileSession& session, bool withDialog) {
  int16_t type = session.currentType;
  // Without a dialog the kept name is loaded again, and LoadFileOfType refuses an empty one.
  // Unsaved changes are not asked about on this path.
  if (!withDialog) return LoadFileOfType(session, type, NameOfType(session.names, type));
  // A lowered flag outweighs the current type. With both flags true, the type picks between the
  // patch list dialog and the general one.
  DialogMode mode = !session.songOpen        ? DialogMode::MergeSong
                    : !session.midiOpen      ? DialogMode::MergeMidi
                    : type == kPatchListType ? DialogMode::PatchList
                                             : DialogMode::Open;
  if (!session.hooks.chooseFile) return false;
  FileDialogRequest request{mode, type, EnabledTypes(mode), TypeInfo(type).wildcard};
  std::optional<FileDialogChoice> choice = session.hooks.chooseFile(request);
  if (!choice || !TypeEnabled(request.enabled, choice->type)) return false;
  // A merge adds to the song, so just a replacing load asks about unsaved changes.
  bool replacesSong = (choice->type == kSongType && session.songOpen) ||
                      (choice->type == kMidiType && session.midiOpen);
  if (replacesSong && SongChanged(*session.song) && !AskToSaveChanges(session)) return false;
  // This is set after the question, so a cancelled load leaves the shared type as it was.
  session.currentType = choice->type;
  return LoadFileOfType(session, choice->type, choice->path);
}

bool SaveFile(FileSession& session, bool withDialog, SaveKind kind) {
  int16_t type = session.currentType;
  if (type == kPatternType && RefuseWithoutPattern(*session.song)) return false;
  std::string current = NameOfType(session.names, type);
  bool kept = !current.empty() && fs::path(current).is_absolute();
  if (!withDialog)
    return SaveFileOfType(session, type, kept ? current : PlaceOfBareName(session, type, current));
  // CurrentName needs no dialog once there is a full path. The other kinds go on to ask: Preset
  // offers the current name, if there is one, and SaveAs the type's wildcard.
  if (kind == SaveKind::CurrentName && kept) return SaveFileOfType(session, type, current);

  DialogMode mode = type == kPatchListType ? DialogMode::SavePatchList : DialogMode::Save;
  bool asSaveAs = kind == SaveKind::SaveAs || current.empty();
  if (!session.hooks.chooseFile) return false;
  FileDialogRequest request{mode, type, EnabledTypes(mode),
                            asSaveAs ? TypeInfo(type).wildcard : current};
  std::optional<FileDialogChoice> choice = session.hooks.chooseFile(request);
  if (!choice || !TypeEnabled(request.enabled, choice->type)) return false;
  type = session.currentType = choice->type;
  // The dialog may have switched to patterns, which the check at the top did not cover. The type
  // is stored by now, so it stays chosen even if the save is refused.
  if (type == kPatternType && RefuseWithoutPattern(*session.song)) return false;
  // Save... onto its own file asks nothing; onto any other existing file it
  // asks as Save As... does, so no file is replaced unasked.
  if (choice->exists && (asSaveAs || !SamePath(choice->path, NameOfType(session.names, type))) &&
      !AskYesNo(msg::kReplaceExisting, {}, {DisplayName(choice->path)}))
    return false;
  return SaveFileOfType(session, type, choice->path);
}

bool AskToSaveChanges(FileSession& session) {
  // Yes does not end the loop by itself: the change count is tested again after the save, so a
  // cancelled save dialog brings the question back. No returns true with the changes still
  // counted, and the caller may then replace the song.
  while (SongChanged(*session.song)) {
    // Without a way to ask, the changes are kept: nothing goes on.
    if (!session.hooks.askSaveChanges) return false;
    switch (session.hooks.askSaveChanges(SaveChangesName(session.names))) {
      case SaveChangesAnswer::Cancel:
        return false;
      case SaveChangesAnswer::No:
        return true;
      case SaveChangesAnswer::Yes:
        break;
    }
    // The save is a side trip: the shared type stays what the command chose.
    int16_t type = session.currentType;
    // With a MIDI name the dialog opens on that name. Otherwise a song with a full path is written
    // at once, and one without gets the dialog.
    if (!session.names.midi.empty()) {
      session.currentType = kMidiType;
      SaveFile(session, true, SaveKind::Preset);
    } else {
      session.currentType = kSongType;
      SaveFile(session, true, SaveKind::CurrentName);
    }
    session.currentType = type;
  }
  return true;
}

void LoadSessionPatchLists(FileSession& session) {
  LoadPatchListSlots(*session.patchLists, {session.configDirectory, session.dataDirectory});
}

bool NewSongCommand(FileSession& session) {
  Song& song = *session.song;
  // The checks that can refuse come before anything is cleared; past them the command runs to its
  // end.
  if (SequencerPlaying(song) || !AskToSaveChanges(session)) return false;
  if (session.hooks.closeEditors && !session.hooks.closeEditors()) return false;
  Call(session.hooks.closeNotepad);
  Call(session.hooks.clearUndo);
  BeginBatchChange(song);
  NewSong(song);
  EndBatchChange(song);
  // With no names left, SaveChangesName gives the untitled text and the next song save asks for a
  // name.
  session.names.song.clear();
  session.names.midi.clear();
  session.names.notepad.clear();
  Call(session.hooks.resetSongPosition);
  Call(session.hooks.namesChanged);
  Call(session.hooks.loaded, int16_t(kSongType));
  return true;
}

bool OpenCommand(FileSession& session) {
  if (SequencerPlaying(*session.song)) return false;
  // The patch list type would make LoadFile pick its PatchList mode, which offers no songs.
  if (session.currentType == kPatchListType) session.currentType = kSongType;
  return LoadFile(session, true);
}

bool OpenNamedFile(FileSession& session, int16_t type, const std::string& path) {
  if (type != kSongType && type != kMidiType) return false;
  // Both flags must be up: this command replaces the song, so it is refused while a merge is under
  // way.
  if (SequencerPlaying(*session.song) || !session.songOpen || !session.midiOpen) return false;
  if (SongChanged(*session.song) && !AskToSaveChanges(session)) return false;
  session.currentType = type;
  return LoadFileOfType(session, type, path);
}

bool SaveSongCommand(FileSession& session) {
  session.currentType = kSongType;
  return SaveFile(session, true, SaveKind::CurrentName);
}

bool SaveCommand(FileSession& session, SaveKind kind) {
  if (session.currentType == kPatchListType) session.currentType = kSongType;
  return SaveFile(session, true, kind);
}

bool MergeCommand(FileSession& session, int16_t type) {
  if (SequencerPlaying(*session.song) || (type != kSongType && type != kMidiType)) return false;
  session.currentType = type;
  bool& flag = type == kSongType ? session.songOpen : session.midiOpen;
  // The lowered flag does the work: for kSongType, LoadFile sees songOpen false, picks MergeSong
  // mode, skips the save question and has LoadSongFile merge. It must go up again whatever the
  // result, or the next Open would merge and OpenNamedFile would refuse.
  flag = false;
  bool merged = LoadFile(session, true);
  flag = true;
  return merged;
}

bool DeleteFileCommand(FileSession& session) {
  if (!session.hooks.chooseFile) return false;
  int16_t type = session.currentType;
  FileDialogRequest request{DialogMode::Delete, type, EnabledTypes(DialogMode::Delete),
                            TypeInfo(type).wildcard};
  std::optional<FileDialogChoice> choice = session.hooks.chooseFile(request);
  if (!choice) return false;
  session.currentType = choice->type;
  std::vector<std::string> name{DisplayName(choice->path)};
  if (!AskOkCancel(msg::kConfirmDelete, StringText(msg::kDeleteFileCaption), name)) return false;
  std::error_code error;
  // fs::remove would also take an empty directory, so directories are ruled out first. It returns
  // false without an error for a file that is already gone, which counts as a failure here.
  bool removed = !IsDirectory(choice->path) && fs::remove(choice->path, error) && !error;
  if (!removed) {
    ShowMessage(msg::kCannotDeleteFile, {}, MessageIcon::Warning, name);
    return false;
  }
  Call(session.hooks.openBusy, FormatMessage(msg::kDeletingFile, name));
  Call(session.hooks.closeBusy);
  return true;
}

}  // namespace tessera
