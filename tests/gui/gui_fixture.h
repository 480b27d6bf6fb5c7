// A started program without its message loop: the frame, the track window
// and the editors bar as start-up leaves them, with the defaults read from
// an empty configuration directory. Released again after each test.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "shell/main_frame.h"

class QWidget;

namespace tessera::test {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  MainFrame& frame() { return *Frame(); }
  // Shows the frame as the active window, as a desktop gives it at start-up:
  // keys then reach the menus and the focused child.
  void ShowActiveFrame();

  QTemporaryDir config_;
};

// Runs `answer` on the next modal window once its own loop runs, so that a
// test can look at a message box and press one of its buttons.
void OnNextModal(std::function<void(QWidget*)> answer);
// Stops the watches that saw no modal window, so none outlives its test.
void CancelModalWatches();
// Delivers what is queued (deferred deletes included) without waiting.
void ProcessQueuedEvents();

}  // namespace tessera::test
