// System tests of the real program: one instance per user, and a clean
// start and end without any default files.
#include <gtest/gtest.h>
#include <utime.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Runs up to two copies of the program against the same private folders, so they compete for one
// lock file.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    ASSERT_TRUE(config_.isValid());
  }
  // A failed check leaves a test early, so whatever still runs is killed here.
  void TearDown() override {
    for (QProcess* p : {&first_, &second_})
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
  }

  // Own runtime and configuration folders keep the test away from the user's lock and default
  // files. The offscreen platform needs no display.
  void Start(QProcess& process) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    env.insert("XDG_CONFIG_HOME", config_.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TESSERA_MIDI_BACKENDS", "virtual");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(TESSERA2_PATH), {});
    // Started only means the process exists; WaitUntilReady tells when it can be signalled.
    ASSERT_TRUE(process.waitForStarted(5000));
  }

  // Ready once the program catches SIGTERM: from then on a signal ends it
  // as Quit does.
  static bool CatchesTerm(qint64 pid) {
    // SigCgt is a hexadecimal mask of the signals with a handler, where signal n is bit n - 1.
    // SIGTERM is 15 on Linux, so bit 14 (0x4000) is tested.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("SigCgt:"))
        return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
  }
  void WaitUntilReady(QProcess& process) {
    // Looks every 20 ms, at most 500 times, so about ten seconds. An early end of the program
    // fails at once instead of using up the wait.
    for (int i = 0; i < 500 && !CatchesTerm(process.processId()); ++i) {
      ASSERT_EQ(process.state(), QProcess::Running) << "the program ended before it was ready";
      QThread::msleep(20);
    }
    ASSERT_TRUE(CatchesTerm(process.processId()));
    ASSERT_TRUE(QFile::exists(LockPath()));
  }
  void ExpectCleanEnd(QProcess& process) {
    // Sends SIGTERM. A program without a handler would die from it and be reported as crashed, not
    // as a normal exit.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
  }
  void ExpectSecondEndsAtOnce() {
    Start(second_);
    ASSERT_TRUE(second_.waitForFinished(1000)) << "the second start did not end within a second";
    EXPECT_EQ(second_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second_.exitCode(), 0);
    EXPECT_EQ(first_.state(), QProcess::Running);
  }
  QString LockPath() const { return runtime_.filePath("tessera-pro.lock"); }

  QTemporaryDir runtime_, config_;
  QProcess first_, second_;
};

TEST_F(LauncherTest, ASecondStartEndsAtOnceWhileTheFirstRuns) {
  Start(first_);
  WaitUntilReady(first_);
  ExpectSecondEndsAtOnce();
  ExpectCleanEnd(first_);
  EXPECT_FALSE(QFile::exists(LockPath()));
}

TEST_F(LauncherTest, ALockHeldForAnHourStillBelongsToTheRunningProgram) {
  Start(first_);
  WaitUntilReady(first_);
  // Sets the lock file's times back 3600 seconds; its age alone must not make it count as
  // abandoned.
  utimbuf anHourAgo{time(nullptr) - 3600, time(nullptr) - 3600};
  ASSERT_EQ(utime(LockPath().toLocal8Bit().constData(), &anHourAgo), 0);
  ExpectSecondEndsAtOnce();
  ExpectCleanEnd(first_);
}

TEST_F(LauncherTest, TheLockOfAKilledProgramDoesNotKeepTheNextOneOut) {
  Start(first_);
  WaitUntilReady(first_);
  // A killed program cannot tidy up, so its lock file stays behind, as checked below. The next
  // start has to take it over.
  first_.kill();
  ASSERT_TRUE(first_.waitForFinished(5000));
  ASSERT_TRUE(QFile::exists(LockPath()));
  Start(second_);
  WaitUntilReady(second_);
  ExpectCleanEnd(second_);
}

TEST_F(LauncherTest, StartsAndQuitsCleanlyWithoutDefaultFilesAndWritesThem) {
  QString definitions = config_.filePath("tessera-pro/DEFAULT.DEF");
  QString layout = config_.filePath("tessera-pro/DEFAULT.WND");
  // Makes sure that the files measured at the end were written by this run.
  ASSERT_FALSE(QFileInfo::exists(definitions));
  ASSERT_FALSE(QFileInfo::exists(layout));
  Start(first_);
  WaitUntilReady(first_);
  ExpectCleanEnd(first_);
  EXPECT_EQ(QFileInfo(definitions).size(), 1895);
  EXPECT_EQ(QFileInfo(layout).size(), 800);
}

}  // namespace
