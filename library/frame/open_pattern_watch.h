// The event editors show one open pattern side by side. When one of them
// changes the pattern's events or the shared selection it says so here, and
// every other editor rebuilds what it caches (its drawn index, its rows, its
// layout) and repaints, so the piano roll, the drum editor, the event list
// and the score never show different versions of the same events.
#pragma once

#include <functional>

class QObject;

namespace tessera {

// `changed` runs for every edit made elsewhere until `owner` is destroyed.
void WatchOpenPattern(QObject* owner, std::function<void()> changed);
// Tells every watcher but `origin` (nullptr: all of them). A watcher that
// edits in its callback does not start a second round. The menu's greying
// (Undo, Redo, the clipboard) is brought up to date afterwards.
void OpenPatternEdited(const QObject* origin);

}  // namespace tessera
