// A started program without its message loop: the frame, the track window
// and the editors bar as start-up leaves them, with the defaults read from
// an empty configuration directory. Released again after each test.
#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "shell/main_frame.h"

namespace tessera::test {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  MainFrame& frame() { return *Frame(); }

  QTemporaryDir config_;
};

}  // namespace tessera::test
