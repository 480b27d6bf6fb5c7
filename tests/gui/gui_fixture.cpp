#include "gui/gui_fixture.h"

#include <QApplication>

#include "shell/dll_entry.h"

namespace tessera::test {

void ShellTest::SetUp() {
  ASSERT_TRUE(config_.isValid());
  qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
  StartupOptions options;
  options.greeting = false;
  ASSERT_EQ(StartApplication(options), StartupResult::Ready);
  ASSERT_NE(Frame(), nullptr);
  QApplication::processEvents();
}

void ShellTest::TearDown() {
  ReleaseApplication();
  QApplication::processEvents();
}

}  // namespace tessera::test
