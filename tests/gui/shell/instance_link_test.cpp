// Files handed over by a second start: the running program opens them as
// File > Open does, asks first when the song is changed, and takes only
// absolute paths. The requests come through a real local socket.
#include "shell/instance_link.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "frame/child_view.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/patterns.h"
#include "shell/window_manager.h"

namespace tessera {
namespace {

const QString kExamples = QStringLiteral(TESSERA_TEST_DATA "/../../examples");

class InstanceLinkTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    socket_ = config_.filePath(QStringLiteral("hand-over.socket"));
    ASSERT_TRUE(ListenForHandOvers(socket_));
    // Requests wait for the message loop; the test's own loop stands in for it.
    Shell().messageLoopRunning = true;
  }
  void TearDown() override {
    Shell().messageLoopRunning = false;
    StopListeningForHandOvers();
    test::CancelModalWatches();
    ShellTest::TearDown();
  }
  // Sends one request and runs the events until the program answered it.
  bool Send(const QString& line) {
    QLocalSocket client;
    client.connectToServer(socket_);
    if (!client.waitForConnected(1000)) return false;
    client.write(line.toUtf8() + '\n');
    client.flush();
    for (int i = 0; i < 400 && !client.canReadLine(); ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      client.waitForReadyRead(1);
    }
    bool answered = client.canReadLine() && client.readLine().startsWith("ok");
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return answered;
  }
  std::string TrackTitle() { return OpenView(kTrackWindow)->windowTitle().toStdString(); }

  QString socket_;
};

TEST_F(InstanceLinkTest, AHandedOverSongOpensAndTheTitleShowsIt) {
  ASSERT_TRUE(Send(kExamples + QStringLiteral("/CAT1.SNG")));
  EXPECT_EQ(CountUsedPatterns(TheSong()), 2);
  EXPECT_EQ(TrackTitle(), "Track - CAT1.SNG");
  ASSERT_TRUE(Send(kExamples + QStringLiteral("/MELODIA.MID")));
  EXPECT_EQ(TrackTitle(), "Track - MELODIA.SNG");
}

TEST_F(InstanceLinkTest, AChangedSongIsAskedAboutFirst) {
  struct Case {
    QMessageBox::StandardButton press;
    bool opens;
  } cases[] = {{QMessageBox::Cancel, false}, {QMessageBox::No, true}};
  for (const Case& c : cases) {
    TheSong().selection.modifiedCount = 1;
    std::string before = TrackTitle();
    bool asked = false;
    test::OnNextModal([&asked, press = c.press](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box) return;
      asked = true;
      box->button(press)->click();
    });
    ASSERT_TRUE(Send(kExamples + QStringLiteral("/RONDO.SNG")));
    EXPECT_TRUE(asked);
    EXPECT_EQ(TrackTitle(), c.opens ? "Track - RONDO.SNG" : before);
  }
}

TEST_F(InstanceLinkTest, ARelativePathOrAnotherKindOpensNothing) {
  std::string before = TrackTitle();
  for (const QString& line :
       {QStringLiteral("CAT1.SNG"), kExamples + QStringLiteral("/GM.DRM"), QString()}) {
    EXPECT_TRUE(Send(line)) << qPrintable(line);
    EXPECT_EQ(CountUsedPatterns(TheSong()), 0) << qPrintable(line);
    EXPECT_EQ(TrackTitle(), before);
  }
}

}  // namespace
}  // namespace tessera
