/*
 * Connects the clipboard commands to the window kind that has the focus. The event list and the
 * conductor window do the work in their own panels, while the piano roll, drum editor and score
 * share one set of handlers over the shared event selection. All of them use the clipboard from
 * TheClipboard, and the event editors' commands are enabled only while a pattern is open. Windows
 * are looked up when a command runs, so registration does not need them to exist.
 */
#include "shell/editor_clipboard_commands.h"

#include <functional>

#include "editing/clipboard.h"
#include "frame/editor_selection.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/open_pattern_watch.h"
#include "frame/shell_state.h"
#include "frame/window_descriptor.h"
#include "model/song.h"
#include "shell/commands.h"
#include "shell/edit_commands.h"
#include "score/score_window.h"
#include "views/conductor_window.h"
#include "views/drum_window.h"
#include "views/event_list_window.h"
#include "views/piano_roll_window.h"

namespace tessera {
namespace {

// Looked up afresh at each command, since the window can close in between. qobject_cast passes a
// null pointer through, so a closed window gives nullptr and the callers do nothing.
EventListPanel* EventList() {
  auto* window = qobject_cast<EventListWindow*>(OpenView(kEventWindow));
  return window ? window->Panel() : nullptr;
}

ConductorPanel* Conductor() {
  auto* window = qobject_cast<ConductorWindow*>(OpenView(kConductorWindow));
  return window ? window->Panel() : nullptr;
}

// The list edits the open pattern; without one there is nothing to act on.
bool EventListEnabled(const CommandContext& c) { return c.patternOpen; }

// These handlers only forward to the panel and do no refreshing of their own, unlike those of
// RegisterGraphicEditor.
void RegisterEventList() {
  RegisterWindowCommand(
      kCmdCopy, kEventWindow,
      [](const CommandContext&) {
        if (EventListPanel* list = EventList()) list->Copy(TheClipboard());
      },
      EventListEnabled);
  RegisterWindowCommand(
      kCmdCut, kEventWindow,
      [](const CommandContext&) {
        if (EventListPanel* list = EventList()) list->Cut(TheClipboard());
      },
      EventListEnabled);
  RegisterWindowCommand(
      kCmdPaste, kEventWindow,
      [](const CommandContext&) {
        if (EventListPanel* list = EventList()) list->Paste(TheClipboard());
      },
      EventListEnabled);
  // The list's Clear is its Delete: with one event selected the one before
  // it becomes the current event.
  RegisterWindowCommand(
      kCmdClear, kEventWindow,
      [](const CommandContext&) {
        // Delete is reached only with a selection; with an empty one, Clear leaves the list alone.
        if (EventListPanel* list = EventList(); list && !list->Selection().empty()) list->Delete();
      },
      EventListEnabled);
  RegisterWindowCommand(
      kCmdSelectAll, kEventWindow,
      [](const CommandContext&) {
        if (EventListPanel* list = EventList()) list->SelectAll();
      },
      EventListEnabled);
}

// Every editor shows the changed pattern and the shared selection again.
void EventsChanged() {
  OpenPatternEdited(nullptr);
  RepaintAllWindows();
  RefreshMenuGreying();
}

// The piano roll, the drum editor and the score work on the editors' shared
// selection directly; Select All takes what the active editor shows.
void RegisterGraphicEditor(int16_t type, std::function<void()> selectAll) {
  // Copying leaves the pattern as it was, so no editor is rebuilt and only the menu greying is
  // brought up to date.
  RegisterWindowCommand(
      kCmdCopy, type,
      [](const CommandContext&) {
        editing::CopyEvents(TheSong(), OpenPatternSelection(), TheClipboard());
        RefreshMenuGreying();
      },
      EventListEnabled);
  RegisterWindowCommand(
      kCmdCut, type,
      [](const CommandContext&) {
        // The editors are rebuilt only when the cut reports a change. The same holds for Paste and
        // Clear below.
        if (editing::CutEvents(TheSong(), OpenPatternSelection(), TheClipboard())) EventsChanged();
      },
      EventListEnabled);
  RegisterWindowCommand(
      kCmdPaste, type,
      [](const CommandContext&) {
        // Pastes at the current song position. The selection is passed by address, so the paste
        // can replace it, and EventsChanged then shows the result in every open editor.
        if (editing::PasteEvents(TheSong(), TheClipboard(), SongPositionNow(),
                                 &OpenPatternSelection()))
          EventsChanged();
      },
      EventListEnabled);
  RegisterWindowCommand(
      kCmdClear, type,
      [](const CommandContext&) {
        if (editing::ClearEvents(TheSong(), OpenPatternSelection())) EventsChanged();
      },
      EventListEnabled);
  // `selectAll` is captured by value because the parameter ends with this registration call.
  // EventsChanged follows although no event changed, since the other editors show the same
  // selection.
  RegisterWindowCommand(
      kCmdSelectAll, type,
      [selectAll](const CommandContext&) {
        selectAll();
        EventsChanged();
      },
      EventListEnabled);
}

// Registered without an enabling test, so these commands do not depend on an open pattern; a
// closed window makes each one do nothing.
void RegisterConductor() {
  RegisterWindowCommand(kCmdCopy, kConductorWindow, [](const CommandContext&) {
    if (ConductorPanel* panel = Conductor()) panel->Copy(TheClipboard());
  });
  RegisterWindowCommand(kCmdCut, kConductorWindow, [](const CommandContext&) {
    if (ConductorPanel* panel = Conductor()) panel->Cut(TheClipboard());
  });
  RegisterWindowCommand(kCmdPaste, kConductorWindow, [](const CommandContext&) {
    if (ConductorPanel* panel = Conductor()) panel->Paste(TheClipboard());
  });
  RegisterWindowCommand(kCmdClear, kConductorWindow, [](const CommandContext&) {
    if (ConductorPanel* panel = Conductor()) panel->Clear();
  });
  RegisterWindowCommand(kCmdSelectAll, kConductorWindow, [](const CommandContext&) {
    if (ConductorPanel* panel = Conductor()) panel->SelectAll();
  });
}

}  // namespace

// Rebuilds only the editors' own data. Repainting and menu greying, which EventsChanged adds, are
// left to the caller.
void RefreshOpenPatternEditors() { OpenPatternEdited(nullptr); }

// The three graphic editors differ only in how Select All reaches them: the piano roll and the
// drum editor through their panel, the score on the window itself.
void RegisterEditorClipboardCommands() {
  RegisterEventList();
  RegisterGraphicEditor(kPianoRollWindow, [] {
    if (auto* window = qobject_cast<PianoRollWindow*>(OpenView(kPianoRollWindow)))
      window->Panel()->SelectAll();
  });
  RegisterGraphicEditor(kDrumWindow, [] {
    if (auto* window = qobject_cast<DrumWindow*>(OpenView(kDrumWindow)))
      window->Panel()->SelectAll();
  });
  RegisterGraphicEditor(kScoreWindow, [] {
    if (auto* window = qobject_cast<ScoreView*>(OpenView(kScoreWindow))) window->SelectAll();
  });
  RegisterConductor();
}

}  // namespace tessera
