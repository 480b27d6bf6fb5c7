/*
 * Starts and releases the application around each test and supplies the helpers that answer modal
 * windows. A watch is a zero-interval timer, which keeps firing inside a modal window's nested
 * loop while the test itself is blocked there. Watches are listed in gWatches so that TearDown can
 * remove those still waiting.
 */
#include "gui/gui_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <vector>

#include "editing/editor_toggles.h"
#include "shell/dll_entry.h"

namespace tessera::test {
namespace {

// QPointer turns null once a finished watch has deleted itself, so CancelModalWatches can delete
// every entry without a double delete.
std::vector<QPointer<QTimer>> gWatches;

}  // namespace

void ShellTest::SetUp() {
  ASSERT_TRUE(config_.isValid());
  // The environment has to be in place before StartApplication below.
  qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
  qunsetenv("TESSERA_DATA_DIR");
  // The in-process loopback: no synthesizer to load, no device to wait for.
  qputenv("TESSERA_MIDI_BACKENDS", "virtual");
  // The editors' toggle states live for a run: each test is a new run.
  editing::ResetEditorToggles();
  StartupOptions options;
  options.greeting = false;
  ASSERT_EQ(StartApplication(options), StartupResult::Ready);
  ASSERT_NE(Frame(), nullptr);
  ProcessQueuedEvents();
}

void ShellTest::ShowActiveFrame() {
  frame().show();
  frame().activateWindow();
  QApplication::setActiveWindow(&frame());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
}

void ShellTest::TearDown() {
  CancelModalWatches();
  ReleaseApplication();
  ProcessQueuedEvents();
}

void OnNextModal(std::function<void(QWidget*)> answer) {
  auto* poll = new QTimer;
  // Caps the wait at 5000 polls. The count lives behind a shared pointer because the lambda is not
  // mutable.
  auto tries = std::make_shared<int>(5000);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, answer = std::move(answer)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal && --*tries > 0) return;
    // Stopped before answering, since the answer may run events and the timer would fire into it
    // again.
    poll->stop();
    poll->deleteLater();
    if (modal) answer(modal);
  });
  poll->start(0);
  gWatches.push_back(poll);
}

void CancelModalWatches() {
  for (QPointer<QTimer>& watch : gWatches) delete watch.data();
  gWatches.clear();
}

void ProcessQueuedEvents() {
  for (int round = 0; round < 3; ++round) {
    // processEvents does not deliver deferred deletes by itself, so they are sent explicitly. The
    // rounds repeat because handlers may queue more.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
}

}  // namespace tessera::test
