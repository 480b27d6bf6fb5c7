#include "frame/open_pattern_watch.h"

#include <QObject>
#include <QPointer>
#include <utility>
#include <vector>

#include "frame/frame_services.h"

namespace tessera {
namespace {

struct Watcher {
  QPointer<QObject> owner;
  std::function<void()> changed;
};

std::vector<Watcher>& Watchers() {
  static std::vector<Watcher> watchers;
  return watchers;
}

bool telling = false;

}  // namespace

void WatchOpenPattern(QObject* owner, std::function<void()> changed) {
  auto& watchers = Watchers();
  std::erase_if(watchers, [](const Watcher& w) { return w.owner.isNull(); });
  watchers.push_back({owner, std::move(changed)});
}

void OpenPatternEdited(const QObject* origin) {
  if (telling) return;
  telling = true;
  // A callback may open or close an editor: walk a copy.
  std::vector<Watcher> watchers = Watchers();
  for (const Watcher& w : watchers)
    if (!w.owner.isNull() && w.owner.data() != origin) w.changed();
  telling = false;
  // An edit makes Undo possible (and may end Redo): the menu and its keys follow.
  RefreshMenuGreying();
}

}  // namespace tessera
