/*
 * Forwards the free functions the windows call to the installed FrameServices object, through one
 * pointer held here. Each call looks the pointer up afresh, so installing or uninstalling takes
 * effect with the next call. With nothing installed, commands do nothing and queries answer
 * nullptr, false, -1 or 0. The engine accessors of engine_link.h are answered from the same
 * pointer.
 */
#include "frame/frame_services.h"

#include "engine/play_state.h"
#include "frame/engine_link.h"

namespace tessera {
namespace {

// Returns a reference to the pointer itself, so InstallFrameServices can assign through it. Being
// local to the function, it is ready even for a caller that runs during another file's static
// initialisation.
FrameServices*& Installed() {
  static FrameServices* services = nullptr;
  return services;
}

}  // namespace

// Takes no ownership: the object must outlive its installation, so install nullptr before
// destroying it.
void InstallFrameServices(FrameServices* services) { Installed() = services; }

QWidget* MainWindow() { return Installed() ? Installed()->MainWindow() : nullptr; }
QWidget* ClientViewport() { return Installed() ? Installed()->ClientViewport() : nullptr; }
void RefreshMenuGreying() {
  if (Installed()) Installed()->RefreshMenuGreying();
}
void SetUserInterfaceUpdate(FrameServices::UserInterfaceUpdate update) {
  if (Installed()) Installed()->SetUserInterfaceUpdate(std::move(update));
}
ChildView* OpenView(int type) { return Installed() ? Installed()->OpenView(type) : nullptr; }
ChildView* OpenPlainWindow(int type) {
  return Installed() ? Installed()->OpenPlainWindow(type) : nullptr;
}
void RepaintAllWindows() {
  if (Installed()) Installed()->RepaintAllWindows();
}
// Without services the answer is the same -1 that stands for no active child.
int16_t ActiveWindowType() { return Installed() ? Installed()->ActiveWindowType() : -1; }
void FocusTrackWindow() {
  if (Installed()) Installed()->FocusTrackWindow();
}
void FocusNextEditor(ChildView* view) {
  if (Installed()) Installed()->FocusNextEditor(view);
}
void ApplyDisplaySize(int percent) {
  if (Installed()) Installed()->ApplyDisplaySize(percent);
}
void ClearUndoAndRedo() {
  if (Installed()) Installed()->ClearUndoAndRedo();
}
bool UndoSnapshotExists() { return Installed() && Installed()->UndoSnapshotExists(); }
void UndoLastEdit() {
  if (Installed()) Installed()->UndoLastEdit();
}

engine::Engine* TheEngine() { return Installed() ? Installed()->Engine() : nullptr; }

// 0 is also the answer without an engine, so it does not prove that the song stands at its start.
int32_t SongPositionNow() {
  engine::Engine* e = TheEngine();
  return e ? engine::ReadPosition(*e).songPosition : 0;
}
engine::Transport* TheTransport() { return Installed() ? Installed()->Transport() : nullptr; }
engine::Metronome* TheMetronome() { return Installed() ? Installed()->Metronome() : nullptr; }
engine::MidiInput* TheMidiInput() { return Installed() ? Installed()->MidiInput() : nullptr; }
engine::MidiSettings* TheMidiSettings() {
  return Installed() ? Installed()->MidiSettings() : nullptr;
}
void RecordRoutingChanged(bool multitrack) {
  if (Installed()) Installed()->RecordRoutingChanged(multitrack);
}
void TrackPortChanged(int16_t track, int16_t port) {
  if (Installed()) Installed()->TrackPortChanged(track, port);
}

}  // namespace tessera
