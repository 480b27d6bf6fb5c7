// The File menu in the frame: the one file session over the shell's song,
// drum kit, definitions, patch lists and window layout; its hooks into the
// windows (the file dialog, the save-changes box, the busy window, titles
// and repaints); the commands in the command table; the quiet loads of
// start-up and the saves at exit; and the window layout between the open
// windows and the layout file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/file_commands.h"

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

// Start-up and exit: one file of a type by its path, messages as the quiet
// flag says; and the patch list slots named by the definitions.
bool LoadFileOfTypeQuietly(int16_t type, const std::string& path);
bool SaveFileOfTypeQuietly(int16_t type, const std::string& path);
bool LoadPatchListsFrom(const std::vector<std::filesystem::path>& directories);

// The places, states and scroll positions of the windows into the layout,
// and back: stored places, the windows marked open that open by the layout
// (mixer, notepad, conductor), title bars, minimised and maximised states.
void GatherWindowLayout(WindowLayout& layout);
void ApplyWindowLayout(const WindowLayout& layout);

// The file names the titles show, from the session's kept paths.
void ShowFileNamesInTitles();

}  // namespace tessera
