// What the child-window framework and the views ask of the main frame and
// the program above them: the parent of their dialogs, the MDI client's
// windows, the menu greying, the user-interface update, the undo store and
// the open engine. The shell implements it and installs it when the library
// loads; without it (a lone view in a test) every call answers "nothing".
#pragma once

#include <cstdint>
#include <functional>

class QWidget;

namespace tessera::engine {
struct Engine;
struct Metronome;
struct MidiInput;
struct MidiSettings;
struct Transport;
}  // namespace tessera::engine

namespace tessera {

class ChildView;

class FrameServices {
 public:
  virtual ~FrameServices() = default;

  // The main frame (the parent of the views' dialogs); nullptr before it is made.
  virtual QWidget* MainWindow() = 0;
  // The MDI client's viewport, the parent of the plain child windows.
  virtual QWidget* ClientViewport() = 0;
  virtual void RefreshMenuGreying() = 0;
  // The transport fills the user-interface update; `positionMessage` tells
  // the real-time side's position message from the 30 ms timer.
  using UserInterfaceUpdate = std::function<void(bool positionMessage)>;
  virtual void SetUserInterfaceUpdate(UserInterfaceUpdate update) = 0;

  // The open MDI child of a type, or nullptr.
  virtual ChildView* OpenView(int type) = 0;
  // A plain child of the MDI client made by its registered view at its
  // descriptor's place; nullptr without a view.
  virtual ChildView* OpenPlainWindow(int type) = 0;
  virtual void RepaintAllWindows() = 0;
  // The type of the active MDI child, -1 for none.
  virtual int16_t ActiveWindowType() = 0;
  virtual void FocusTrackWindow() = 0;
  // Ctrl+F6: focuses the editor after `view` and moves `view` to the bottom.
  virtual void FocusNextEditor(ChildView* view) = 0;
  // Draws every window at a new display size (frame/display_size.h).
  virtual void ApplyDisplaySize(int percent) = 0;

  // The undo store: cleared when an event editor opens or closes; the paint
  // routine's too-large recovery undoes the last edit when a snapshot exists.
  virtual void ClearUndoAndRedo() = 0;
  virtual bool UndoSnapshotExists() = 0;
  virtual void UndoLastEdit() = 0;

  // The engine and its parts; nullptr while it is not open.
  virtual engine::Engine* Engine() = 0;
  virtual engine::Transport* Transport() = 0;
  virtual engine::Metronome* Metronome() = 0;
  virtual engine::MidiInput* MidiInput() = 0;
  virtual engine::MidiSettings* MidiSettings() = 0;
  // Multitrack recording switched, or the tracks that record changed.
  virtual void RecordRoutingChanged(bool multitrack) = 0;
  // A track's output port changed while the song plays: the engine's track follows.
  virtual void TrackPortChanged(int16_t track, int16_t port) = 0;
};

// nullptr uninstalls.
void InstallFrameServices(FrameServices* services);

// The calls of the framework and the views, each through the installed services.
QWidget* MainWindow();
QWidget* ClientViewport();
void RefreshMenuGreying();
void SetUserInterfaceUpdate(FrameServices::UserInterfaceUpdate update);
ChildView* OpenView(int type);
ChildView* OpenPlainWindow(int type);
void RepaintAllWindows();
int16_t ActiveWindowType();
void FocusTrackWindow();
void FocusNextEditor(ChildView* view);
void ApplyDisplaySize(int percent);
void ClearUndoAndRedo();
bool UndoSnapshotExists();
void UndoLastEdit();

}  // namespace tessera
