// Command numbers of the main menu, the table that routes each command by
// number and by the active window, and the frame's decisions that need no
// window: greying, help contexts, the quit rules and the memory check text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "frame/transport_states.h"

namespace tessera {

inline constexpr int kCmdNew = 1;
inline constexpr int kCmdOpen = 2;
inline constexpr int kCmdSaveSong = 3;
inline constexpr int kCmdSave = 4;
inline constexpr int kCmdSaveAs = 5;
inline constexpr int kCmdMergeSong = 6;
inline constexpr int kCmdMergeMidi = 7;
inline constexpr int kCmdDeleteFile = 8;
inline constexpr int kCmdQuit = 9;
inline constexpr int kCmdUndo = 10;
inline constexpr int kCmdRedo = 11;
inline constexpr int kCmdCopy = 12;
inline constexpr int kCmdCut = 13;
inline constexpr int kCmdPaste = 14;
inline constexpr int kCmdClear = 15;
inline constexpr int kCmdSelectAll = 16;
inline constexpr int kCmdDescribeClipboard = 17;
inline constexpr int kCmdTranspose = 20;
inline constexpr int kCmdQuantize = 23;
inline constexpr int kCmdThinOut = 27;
inline constexpr int kCmdDeleteIdentical = 30;
inline constexpr int kCmdReverseNotes = 31;
inline constexpr int kCmdExtractPattern = 32;
inline constexpr int kCmdMergePatterns = 33;
inline constexpr int kCmdSynchronization = 40;
inline constexpr int kCmdMidiSettings = 42;
inline constexpr int kCmdPreferences = 43;
inline constexpr int kCmdMetronome = 44;
inline constexpr int kCmdDevices = 45;
inline constexpr int kCmdPatchLists = 46;
inline constexpr int kCmdCascade = 50;
inline constexpr int kCmdTile = 51;
inline constexpr int kCmdArrangeIcons = 52;
inline constexpr int kCmdCloseAll = 53;
inline constexpr int kCmdConfigureFastMenu = 54;
inline constexpr int kCmdHelpContents = 60;
inline constexpr int kCmdHelpMenus = 61;
inline constexpr int kCmdHelpWindows = 62;
inline constexpr int kCmdHelpKeyboard = 63;
inline constexpr int kCmdHelpOnHelp = 64;
inline constexpr int kCmdAbout = 65;
inline constexpr int kCmdMemoryCheck = 66;
inline constexpr int kFirstWindowListCommand = 100;

struct CommandContext {
  int16_t activeWindow = -1;  // window type of the active editor window, -1 for none
  TransportStates transport;
  bool patternOpen = false;  // a pattern is open in an event editor
};

bool IsEventEditorType(int16_t windowType);  // piano roll, event list, drum editor, score
// The track window is active and no pattern is open in an event editor.
bool TrackWindowFree(const CommandContext& context);

using CommandHandler = std::function<void(const CommandContext&)>;
using CommandPredicate = std::function<bool(const CommandContext&)>;

// The action of a command whatever window is active; an empty predicate
// means always enabled. A later registration replaces an earlier one.
void RegisterCommand(int command, CommandHandler handler, CommandPredicate enabled = {});
// The action of a command while a window of `windowType` is active; it takes
// precedence over the action for every window.
void RegisterWindowCommand(int command, int16_t windowType, CommandHandler handler,
                           CommandPredicate enabled = {});
void ClearCommandRegistry();

// New, Open..., Merge Song..., Merge MIDI File... and Quit while the transport runs.
bool GreyedWhileTransportRuns(int command);
// A command without an action (a feature that is not there) stays greyed.
bool CommandEnabled(int command, const CommandContext& context);
// Runs the action chosen for the active window; false when it is greyed or has none.
bool RunCommand(int command, const CommandContext& context);

// The help context of a command number, or -1.
int HelpContextOf(int command);

// Quit asks its question only while the transport is stopped.
bool QuitAllowed(const TransportStates& transport);
// The frame's close request (Alt+F4, system menu) acts as Quit when stopped.
bool CloseRequestActsAsQuit(const TransportStates& transport);

// "%7u K free" for the free memory in whole kilobytes.
std::string FormatMemoryCheck(uint64_t freeBytes);
// The memory the system can give without swapping, in bytes.
uint64_t FreeMemoryBytes();

}  // namespace tessera
