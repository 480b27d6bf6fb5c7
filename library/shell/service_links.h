// The places where start-up, shutdown and the window framework call parts
// of the program that are built separately: the sound and MIDI services of
// the engine, the file loaders and savers, and the undo store. Each is a
// single call site that does nothing until its part is there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessera {

// The window types of the views and their commands, registered at start-up
// with RegisterViewFactory and RegisterCommand; each view adds its call here.
void RegisterViewsAndCommands();

// The speaker sound driver with the metronome's click voice, then the MIDI
// devices; and their closing at shutdown. Nothing until library/engine lands.
void OpenSoundAndMidi();
void CloseSoundAndMidi();

enum class DefaultFileKind { Definitions, WindowLayout, PatchList, DrumKit, Song, MidiFile };
// Loads one file through the file commands (messages follow the quiet
// flag); false when it was not loaded.
bool LoadFileQuietly(DefaultFileKind kind, const std::string& path);
// The patch list slots named by the definitions, each looked up in
// `directories`; a slot that fails is dropped. False when memory ran out.
bool LoadDefaultPatchLists(const std::vector<std::filesystem::path>& directories);
// Saves the definitions or the window layout without a dialog.
bool SaveFileQuietly(DefaultFileKind kind, const std::string& path);

// The undo store: cleared when an event editor opens or closes; the paint
// routine's too-large recovery undoes the last edit when a snapshot exists.
void ClearUndoAndRedo();
bool UndoSnapshotExists();
void UndoLastEdit();

}  // namespace tessera
