// Writing files so that a reader never sees half of one: each file is
// written under a fresh temporary name beside its place, flushed, given its
// mode and renamed over the old one (a link there is replaced, not followed).
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>

namespace tessera::setup {

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode);
bool CopyFileAtomically(const QString& source, const QString& target, mode_t mode);
// Removes the file at exactly this path; a link is removed itself, never
// what it points to. True when nothing is left there.
bool RemoveExactFile(const QString& path);
// Creates the folder and its parents, or reuses them; a link in its place
// is refused.
bool MakeFolder(const QString& path);

}  // namespace tessera::setup
