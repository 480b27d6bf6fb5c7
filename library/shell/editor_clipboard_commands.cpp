#include "shell/editor_clipboard_commands.h"

#include "frame/frame_services.h"
#include "frame/window_descriptor.h"
#include "shell/commands.h"
#include "shell/edit_commands.h"
#include "views/conductor_window.h"
#include "views/event_list_window.h"

namespace tessera {
namespace {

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

void ReloadOpenEventList() {
  if (EventListPanel* list = EventList()) list->Reload();
}

void RegisterEditorClipboardCommands() {
  RegisterEventList();
  RegisterConductor();
}

}  // namespace tessera
