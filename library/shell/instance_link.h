// One running program per user, and the files handed to it: the lock that
// a second start finds held, and beside it a local socket over which that
// start gives the running program the absolute path of the file it was
// asked to open (or an empty line: only come forward). The running program
// brings its window to the front and opens the file as File > Open does.
#pragma once

#include <QString>

namespace tessera {

// In $XDG_RUNTIME_DIR (else the temporary folder): "tessera-pro.lock" and
// "tessera-pro.socket".
QString InstanceLockPath();
QString InstanceSocketPath();

// The second start's side: true when the running program took the request
// within `timeoutMs`. `absolutePath` may be empty.
bool HandOverToRunningInstance(const QString& socketPath, const QString& absolutePath,
                               int timeoutMs);

// The running program's side. Requests wait until the message loop runs
// and no dialog is open, then come forward and open their file.
bool ListenForHandOvers(const QString& socketPath);
void StopListeningForHandOvers();

}  // namespace tessera
