// The File menu in the frame: the one file session over the shell's song,
// drum kit, definitions, patch lists and window layout; its hooks into the
// windows (the file dialog, the save-changes box, the busy window, titles
// and repaints); the commands in the command table; and the quiet loads of
// start-up and the saves at exit.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "files/file_session.h"

namespace tessera {

FileSession& TheFileSession();
// Sets the session up for a fresh start (names, type, the patch list
// routing, built-in definitions and layout) and registers New ... Delete.
void RegisterFileCommands();

// The dialog the commands run; an empty runner gives back OPENFILE_DLG.
using FileDialogRunner = std::function<std::optional<FileDialogChoice>(const FileDialogRequest&)>;
void SetFileDialogRunner(FileDialogRunner runner);
// Where the next file dialog starts: the directory the last one ended in.
std::string& DialogDirectory();

// "%s has changed. Do you want to save it?" with Yes, No and Cancel;
// Cancel while quiet, when no box may show.
SaveChangesAnswer AskSaveChangesBox(const std::string& name);

// Start-up and exit: one file of a type by its path, without the dialog;
// messages as the quiet flag says.
bool LoadFileOfTypeQuietly(int16_t type, const std::string& path);
bool SaveFileOfTypeQuietly(int16_t type, const std::string& path);

// A song or MIDI file handed over by a second start, opened as File > Open
// opens the file its dialog chose (with the save-changes question).
bool OpenHandedOverFile(int16_t type, const std::string& path);

// The file names the titles show, from the session's kept paths.
void ShowFileNamesInTitles();

}  // namespace tessera
