// The places where start-up, shutdown and the window framework call parts
// of the program that are built separately: the views' registrations, the
// sound and MIDI services of the engine, the file loaders and savers, and
// the undo store; and the frame services the views reach them by
// (frame/frame_services.h). A call site whose part is not there yet does
// nothing.
#pragma once

#include <string>

namespace tessera {

// The window types of the views and their commands, registered at start-up
// with RegisterViewFactory and RegisterCommand; each view adds its call here.
void RegisterViewsAndCommands();

// The speaker's sound output, then the engine with its MIDI devices
// (engine_link.h); and their closing at shutdown.
void OpenSoundAndMidi();
void CloseSoundAndMidi();

enum class DefaultFileKind { Definitions, WindowLayout, PatchList, DrumKit, Song, MidiFile };
// Loads one file through its loader in library/files, as the file commands
// do without their dialog (messages follow the quiet flag); false when it
// was not loaded. Songs and MIDI files are opened as the song.
bool LoadFileQuietly(DefaultFileKind kind, const std::string& path);
// Loads every patch list slot by its file name from the configuration and
// data directories; a slot that fails is dropped.
void LoadDefaultPatchLists();
// Saves the definitions or the window layout without a dialog.
bool SaveFileQuietly(DefaultFileKind kind, const std::string& path);

}  // namespace tessera
