#include "shell/instance_link.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <deque>

#include "files/file_session.h"
#include "frame/shell_state.h"
#include "shell/file_commands.h"
#include "shell/main_frame.h"
#include "shell/startup_files.h"

namespace tessera {
namespace {

// A path is at most a few thousand bytes; anything longer is not a request.
constexpr qint64 kMaxRequest = 64 * 1024;
constexpr int kRetryMs = 200;

QString RuntimeDirectory() {
  QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

struct HandOvers {
  QLocalServer* server = nullptr;
  QTimer* retry = nullptr;
  std::deque<QString> pending;  // absolute paths; empty: only come forward
};
HandOvers& State() {
  static HandOvers state;
  return state;
}

void BringFrameForward() {
  MainFrame* frame = Frame();
  if (!frame || frame->Destroyed()) return;
  if (frame->isMinimized()) frame->showNormal();
  frame->raise();
  frame->activateWindow();
}

// Opened only from the plain message loop: not during start-up, under a
// dialog or while a menu is open, where a load would pull the song away
// from beneath what is running.
void ServePending() {
  HandOvers& state = State();
  if (state.pending.empty()) return;
  if (!Shell().messageLoopRunning || QApplication::activeModalWidget() ||
      QApplication::activePopupWidget()) {
    state.retry->start(kRetryMs);
    return;
  }
  QString path = state.pending.front();
  state.pending.pop_front();
  BringFrameForward();
  CommandLineKind kind = ClassifyCommandLineFile(path.toStdString());
  if (kind != CommandLineKind::None)
    OpenHandedOverFile(kind == CommandLineKind::Song ? kSongType : kMidiType, path.toStdString());
  if (MainFrame* frame = Frame(); frame && !frame->Destroyed()) frame->RefreshMenuGreying();
  if (!state.pending.empty()) state.retry->start(0);
}

void ReadRequest(QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > kMaxRequest) socket->abort();
    return;
  }
  QString line = QString::fromUtf8(socket->readLine(kMaxRequest)).chopped(1);
  socket->write("ok\n");
  socket->flush();
  socket->disconnectFromServer();
  // Only absolute paths: the running program's current folder is not the
  // second start's.
  if (!line.isEmpty() && !QDir::isAbsolutePath(line)) return;
  State().pending.push_back(line);
  // Coming forward does not wait for the loop; the open may.
  BringFrameForward();
  ServePending();
}

}  // namespace

QString InstanceLockPath() { return RuntimeDirectory() + QStringLiteral("/tessera-pro.lock"); }
QString InstanceSocketPath() { return RuntimeDirectory() + QStringLiteral("/tessera-pro.socket"); }

bool HandOverToRunningInstance(const QString& socketPath, const QString& absolutePath,
                               int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(int(deadline.remainingTime()))) return false;
  socket.write(absolutePath.toUtf8() + '\n');
  if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
  while (!socket.canReadLine())
    if (!socket.waitForReadyRead(int(deadline.remainingTime()))) return false;
  return socket.readLine().startsWith("ok");
}

bool ListenForHandOvers(const QString& socketPath) {
  HandOvers& state = State();
  if (state.server) return true;
  // The caller holds the instance lock, so a socket left there belongs to a
  // program that died; it is removed before listening.
  QLocalServer::removeServer(socketPath);
  state.server = new QLocalServer;
  state.server->setSocketOptions(QLocalServer::UserAccessOption);
  state.retry = new QTimer;
  state.retry->setSingleShot(true);
  QObject::connect(state.retry, &QTimer::timeout, ServePending);
  QObject::connect(state.server, &QLocalServer::newConnection, [] {
    while (QLocalSocket* socket = State().server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] { ReadRequest(socket); });
      // A client that says nothing is dropped.
      QTimer::singleShot(2000, socket, [socket] { socket->abort(); });
    }
  });
  if (state.server->listen(socketPath)) return true;
  StopListeningForHandOvers();
  return false;
}

void StopListeningForHandOvers() {
  HandOvers& state = State();
  if (state.server) state.server->close();
  delete state.server;
  delete state.retry;
  state.server = nullptr;
  state.retry = nullptr;
  state.pending.clear();
}

}  // namespace tessera
