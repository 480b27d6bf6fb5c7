/*
 * Binds the editing commands to handlers that change the one shared song and then bring the
 * windows up to date. Undo and Redo take their kind of step from the window they are registered
 * for, and the track window's clipboard handlers work on whole patterns. The dialog, direct and
 * quick edits all meet in RunEditOperation, which measures the scope, runs the edit driver and
 * refreshes the screen. Registration also resets the remembered settings and empties the
 * clipboard, so calling it again would lose both.
 */
#include "shell/edit_commands.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <memory>
#include <string>
#include <vector>

#include "editing/extract_merge.h"
#include "editing/track_selection.h"
#include "engine/play_state.h"
#include "frame/busy_window.h"
#include "frame/editor_selection.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "frame/window_descriptor.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/string_table.h"
#include "shell/commands.h"
#include "shell/editor_clipboard_commands.h"
#include "views/conductor_window.h"
#include "views/edit_dialogs.h"
#include "views/edit_settings.h"
#include "views/track_window.h"

namespace tessera {
namespace {

using namespace editing;

// Above this many bytes of events in scope the busy window shows.
constexpr int64_t kBusyScopeBytes = 1 << 20;

// The handlers keep `name` as a bare pointer and pass it on as the title of the edit, so it has to
// outlive them; a string literal does.
struct DialogCommand {
  int command;
  EditDialogKind kind;
  const char* name;  // the caption of its messages
};

// RegisterOptionsAndProcedures makes one handler from each row, so a command number must not be
// repeated here or registered again elsewhere for another purpose.
constexpr DialogCommand kDialogCommands[] = {
    {20, EditDialogKind::Transpose, "Transpose"},
    {21, EditDialogKind::Velocity, "Change Velocity"},
    {22, EditDialogKind::Lengths, "Change Lengths"},
    {23, EditDialogKind::Quantize, "Quantize"},
    {24, EditDialogKind::Move, "Move Events"},
    {25, EditDialogKind::Timing, "Change Timing"},
    {26, EditDialogKind::Delete, "Delete Events"},
    {27, EditDialogKind::ThinOut, "Thin Out Continuous Events"},
};

// Qt stacks override cursors, so each set needs exactly one restore. Tying the pair to a scope
// restores the cursor on every way out, and copying is deleted because a copy would restore twice.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The events the driver will walk, roughly: each root parent of the scope once.
int64_t ScopeBytes(const Song& song) {
  const SelectionState& sel = song.selection;
  // An open pattern is the whole scope, so the end offset of the edit data serves as the size and
  // no pattern is looked up.
  if (sel.openPattern >= 0) return song.edit.endOffset;
  // Marked by root, not by pattern: two selected patterns that share a root of 600,000 bytes count
  // 600,000, which stays under the limit of 1,048,576, where counting both would give 1,200,000
  // and bring up the busy window.
  std::vector<uint8_t> seen(kPatternCount, 0);
  int64_t bytes = 0;
  auto add = [&](int16_t pattern) {
    // The range test comes first because it guards the array access behind it; an index outside
    // the table or a slot not in use adds nothing.
    if (pattern < 0 || pattern >= kPatternCount || !song.patterns[size_t(pattern)].inUse) return;
    int16_t root = RootParent(song, pattern);
    if (root < 0 || seen[size_t(root)]) return;
    seen[size_t(root)] = 1;
    bytes += song.patterns[size_t(root)].dataSize;
  };
  // Selected patterns take precedence over the current track. The list ends at its first negative
  // entry, so -1 in front means that nothing is selected. With no valid current track either, the
  // result is 0 and no busy window shows.
  if (sel.selectedPatterns[0] != -1) {
    for (int16_t p : sel.selectedPatterns) {
      if (p < 0) break;
      add(p);
    }
  } else if (sel.currentTrack >= 0 && sel.currentTrack < kTrackCount) {
    for (int16_t p : song.tracks[size_t(sel.currentTrack)].patterns) add(p);
  }
  return bytes;
}

// Song steps are offered only while no pattern is open and event steps only while one is, so this
// test and EventLevelUndoEnabled never both pass for the same context.
bool SongLevelUndoEnabled(const CommandContext& c, bool redo) {
  if (c.patternOpen) return false;
  const UndoStore& undo = TheSong().undo;
  return redo ? undo.RedoExists(UndoKind::Song) : undo.UndoExists(UndoKind::Song);
}

bool EventLevelUndoEnabled(const CommandContext& c, bool redo) {
  if (!c.patternOpen) return false;
  const UndoStore& undo = TheSong().undo;
  return redo ? undo.RedoExists(UndoKind::Event) : undo.UndoExists(UndoKind::Event);
}

// Takes no context, because the conductor's steps do not depend on whether a pattern is open.
bool ConductorUndoEnabled(bool redo) {
  const UndoStore& undo = TheSong().undo;
  return redo ? undo.RedoExists(UndoKind::Conductor) : undo.UndoExists(UndoKind::Conductor);
}

// Runs one step of the given kind on the song. `offsets` is handed to the store to be filled and
// is read back only for event steps, where it becomes the editors' selection.
void UndoOrRedo(UndoKind kind, bool redo) {
  Song& song = TheSong();
  std::vector<uint32_t> offsets;
  UndoResult result =
      redo ? song.undo.Redo(song, kind, &offsets) : song.undo.Undo(song, kind, &offsets);
  // Running out of memory is the one failure the user is told about; any other result but Restored
  // ends quietly below, with nothing redrawn.
  if (result == UndoResult::OutOfMemory) {
    ShowMessage(msg::kRunningShortOfMemory, {}, MessageIcon::Warning);
    return;
  }
  if (result != UndoResult::Restored) return;
  if (kind == UndoKind::Event) {
    // The selection is stored before the editors rebuild, so that they do not show the old offsets
    // against the restored events.
    StoreEventSelection(song, TheEventIndex(), offsets);
    RefreshOpenPatternEditors();
  }
  if (kind == UndoKind::Conductor)
    if (auto* window = qobject_cast<ConductorWindow*>(OpenView(kConductorWindow)))
      window->Panel()->Changed(ConductorListId::Tempo);
  RepaintAllWindows();
}

// Registers both directions for each window kind. The lambdas capture `redo` by value because they
// run long after the loop variable is gone.
void RegisterUndoRedo() {
  for (bool redo : {false, true}) {
    const int command = redo ? kCmdRedo : kCmdUndo;
    RegisterWindowCommand(
        command, kTrackWindow, [redo](const CommandContext&) { UndoOrRedo(UndoKind::Song, redo); },
        [redo](const CommandContext& c) { return SongLevelUndoEnabled(c, redo); });
    for (int16_t editor : {kPianoRollWindow, kEventWindow, kDrumWindow, kScoreWindow})
      RegisterWindowCommand(
          command, editor, [redo](const CommandContext&) { UndoOrRedo(UndoKind::Event, redo); },
          [redo](const CommandContext& c) { return EventLevelUndoEnabled(c, redo); });
    RegisterWindowCommand(
        command, kConductorWindow,
        [redo](const CommandContext&) { UndoOrRedo(UndoKind::Conductor, redo); },
        [redo](const CommandContext&) { return ConductorUndoEnabled(redo); });
  }
}

// The box is modal: exec returns only when it is closed, so it can live on the stack.
void ShowClipboardContents() {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Clipboard Contents"),
                  QString::fromStdString(DescribeClipboard(TheClipboard())), QMessageBox::Ok,
                  MainWindow());
  box.exec();
}

// Patterns from the track window; while a pattern is open these do nothing.
void RegisterPatternClipboard() {
  auto free = [](const CommandContext& c) { return !c.patternOpen; };
  // Shared by the handlers that alter patterns. They call it only when the operation reports a
  // change, so a cut or paste that did nothing causes no redraw.
  auto changed = [] {
    if (TrackWindowView* window = TrackWindow()) window->RefitColumns();
    RepaintAllWindows();
  };
  // Copying changes only the clipboard, so neither refit nor repaint follows.
  RegisterWindowCommand(
      kCmdCopy, kTrackWindow,
      [](const CommandContext&) { CopyPatterns(TheSong(), TheClipboard()); }, free);
  RegisterWindowCommand(
      kCmdCut, kTrackWindow,
      [changed](const CommandContext&) {
        if (CutPatterns(TheSong(), TheClipboard())) changed();
      },
      free);
  RegisterWindowCommand(
      kCmdPaste, kTrackWindow,
      [changed](const CommandContext&) {
        if (PastePatterns(TheSong(), TheClipboard(), SongPositionNow())) changed();
      },
      free);
  RegisterWindowCommand(
      kCmdClear, kTrackWindow,
      [changed](const CommandContext&) {
        if (ClearPatterns(TheSong())) changed();
      },
      free);
  RegisterWindowCommand(
      kCmdSelectAll, kTrackWindow,
      [](const CommandContext&) {
        SelectAllPatterns(TheSong());
        RepaintAllWindows();
      },
      free);
  RegisterCommand(kCmdDescribeClipboard, [](const CommandContext&) { ShowClipboardContents(); });
}

// Tests for a target before making the dialog, so the user is not asked for settings that could
// not be applied. The dialog hands its parameters to RunEditOperation through the callback, and it
// is destroyed when this returns.
void RunDialogCommand(const DialogCommand& command) {
  if (!CheckPatternOrTrack(command.name)) return;
  const char* title = command.name;
  std::unique_ptr<QDialog> dialog(MakeEditDialog(
      command.kind, [title](const EditParams& params) { RunEditOperation(params, title); },
      MainWindow()));
  if (dialog) dialog->exec();
}

void RegisterOptionsAndProcedures() {
  for (const DialogCommand& command : kDialogCommands)
    RegisterCommand(command.command,
                    [command](const CommandContext&) { RunDialogCommand(command); });
  RegisterCommand(kCmdDeleteIdentical, [](const CommandContext&) {
    if (CheckPatternOrTrack("Delete Identical Events"))
      RunEditOperation(EditParams{DeleteIdenticalEdit{}}, "Delete Identical Events");
  });
  RegisterCommand(kCmdReverseNotes, [](const CommandContext&) {
    if (CheckPatternOrTrack("Reverse Notes"))
      RunEditOperation(EditParams{ReverseEdit{}}, "Reverse Notes");
  });
  // The settings are fetched when the command runs, not when it is registered, so the latest
  // remembered ones apply.
  RegisterCommand(kCmdQuickQuantize, [](const CommandContext&) {
    RunEditOperation(EditParams{RememberedQuantize()}, "Quantize");
  });
  RegisterCommand(kCmdExtractPattern, [](const CommandContext&) {
    Song& song = TheSong();
    // Without a current pattern the call is made only for its message, and it comes before the
    // busy window opens so that the two are not on screen together.
    if (song.selection.currentPattern < 0) {
      ExtractPattern(song);  // says why
      return;
    }
    OpenBusyWindow(TableText(msg::kExtractingPatternText));
    int made = ExtractPattern(song);
    // Closed before the result is tested, so the busy window goes away on the failing path too.
    CloseBusyWindow();
    if (made <= 0) return;
    if (TrackWindowView* window = TrackWindow()) window->RefitColumns(true);
    RepaintAllWindows();
  });
  RegisterCommand(kCmdMergePatterns, [](const CommandContext&) {
    Song& song = TheSong();
    // The first entry decides: -1 there means an empty selection, and the call then serves only
    // for its message, outside the busy window.
    if (song.selection.selectedPatterns[0] == -1) {
      MergePatterns(song);  // says why
      return;
    }
    OpenBusyWindow(TableText(msg::kMergingPatternsText));
    int16_t merged = MergePatterns(song);
    CloseBusyWindow();
    if (merged < 0) return;
    if (TrackWindowView* window = TrackWindow()) window->RefitColumns(true);
    RepaintAllWindows();
  });
}

}  // namespace

// Made on the first call and kept until the program exits, so the reference stays valid for every
// handler. Emptying it changes this same object.
editing::Clipboard& TheClipboard() {
  static editing::Clipboard clipboard;
  return clipboard;
}

// Either choice is enough, a pattern or a track; -1 marks the absence of each.
bool CheckPatternOrTrack(const char* caption) {
  const SelectionState& sel = TheSong().selection;
  if (sel.currentPattern != -1 || sel.currentTrack != -1) return true;
  ShowMessage(msg::kSelectPatternOrTrack, caption, MessageIcon::Warning);
  return false;
}

// The common path of the edits from dialogs, direct commands and the quick quantize. The windows
// and the menu greying are refreshed whatever the outcome, so callers need not do it themselves.
editing::EditOutcome RunEditOperation(const editing::EditParams& params, const char* title) {
  Song& song = TheSong();
  WaitCursor hourglass;
  // Measured once and remembered, because the edit may change the size of the scope: asking again
  // afterwards could leave the busy window open or close one never opened.
  const bool busy = ScopeBytes(song) > kBusyScopeBytes;
  if (busy) OpenBusyWindow(title);
  EditOutcome outcome;
  // With a pattern open, the selection goes to the driver by pointer and is stored again
  // afterwards, since an edit can move events and make the old offsets wrong. Without one, the
  // driver works from the song alone.
  if (song.selection.openPattern >= 0) {
    EventSelection selection = SelectedEventOffsets(song, TheEventIndex());
    outcome = EditOperation(song, params, &selection);
    StoreEventSelection(song, TheEventIndex(), selection);
  } else {
    outcome = EditOperation(song, params);
  }
  if (busy) CloseBusyWindow();
  RefreshOpenPatternEditors();
  RepaintAllWindows();
  RefreshMenuGreying();
  return outcome;
}

void RegisterEditCommands() {
  RememberedEditSettings() = EditDialogSettings();
  TheClipboard().Empty();
  RegisterUndoRedo();
  RegisterPatternClipboard();
  RegisterEditorClipboardCommands();
  RegisterOptionsAndProcedures();
}

}  // namespace tessera
