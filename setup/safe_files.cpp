/*
 * Writes, copies and removes files and creates folders with POSIX calls. Both writing functions
 * hand a fill callback to WriteThroughTemporary, which opens a temporary file, lets the callback
 * fill it and renames it into place only when each step succeeded. Results are plain booleans.
 */
#include "safe_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace tessera::setup {
namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// A write may take fewer bytes than asked, so the loop moves on by what was taken. A signal leads
// to a retry; a result of zero counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const char* data, qint64 size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size_t(size));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// Opens a temporary file beside `target` that did not exist before.
int OpenTemporary(const QString& target, QByteArray& temporary, mode_t mode) {
  QFileInfo info(target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    // The name sits in the target's own folder because rename cannot cross file systems. For
    // song.mid it looks like .song.mid.0012ab34.part, with eight hex digits.
    temporary = Native(
        info.path() + QStringLiteral("/.") + info.fileName() +
        QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
    // O_EXCL makes the open fail if the name exists, and only that error leads to another attempt.
    // Both 0755 and 0644 masked with 0600 give 0600, so just the owner has access until the final
    // mode is set.
    int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode & 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

template <typename Fill>
bool WriteThroughTemporary(const QString& path, mode_t mode, Fill fill) {
  QByteArray temporary;
  int fd = OpenTemporary(path, temporary, mode);
  if (fd < 0) return false;
  // fchmod sets the exact mode, unaffected by the umask that applies at open.
  bool ok = fill(fd) && ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
  // The close stands first so that the descriptor is released even when an earlier step failed.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.constData(), Native(path).constData()) == 0;
  if (!ok) ::unlink(temporary.constData());
  return ok;
}

}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode) {
  return WriteThroughTemporary(
      path, mode, [&](int fd) { return WriteAll(fd, bytes.constData(), bytes.size()); });
}

bool CopyFileAtomically(const QString& source, const QString& target, mode_t mode) {
  int in = ::open(Native(source).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat status {};
  // Checks the opened descriptor, not the path, so the answer concerns the very file being read.
  // Folders and devices are refused.
  if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(in);
    return false;
  }
  bool ok = WriteThroughTemporary(target, mode, [&](int out) {
    char buffer[65536];
    for (;;) {
      ssize_t got = ::read(in, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) return true;
      if (!WriteAll(out, buffer, got)) return false;
    }
  });
  ::close(in);
  return ok;
}

bool RemoveExactFile(const QString& path) {
  // A file that was already absent counts as removed.
  return ::unlink(Native(path).constData()) == 0 || errno == ENOENT;
}

namespace {
// Recurses to the nearest existing folder and creates downwards from there: with only /a present,
// /a/b/c makes /a/b first.
bool MakeFolderAndParents(const QString& clean) {
  QFileInfo info(clean);
  if (info.isDir()) return true;
  if (info.exists() || info.isSymLink()) return false;
  QString parent = info.path();
  if (parent != clean && !MakeFolderAndParents(parent)) return false;
  // EEXIST is accepted when another process made the folder in between.
  return ::mkdir(Native(clean).constData(), 0755) == 0 ||
         (errno == EEXIST && QFileInfo(clean).isDir());
}
}  // namespace

bool MakeFolder(const QString& path) {
  // Cleaning drops a trailing slash, so the link test sees the last component itself.
  QString clean = QDir::cleanPath(path);
  // A folder of ours reached through a link could be anywhere; the parents
  // above it may be links (a moved /opt), the folder itself may not.
  if (QFileInfo(clean).isSymLink()) return false;
  return MakeFolderAndParents(clean);
}

}  // namespace tessera::setup
