/*
 * Reads whole files into memory, replaces files through a temporary one, and reports failures to
 * the user. ReadWholeFile and SaveFileAtomically just return a FileResult; the messages come from
 * ReadFileForCommand, which wraps the read, and from ReportSaveFailure, which takes the result of
 * a save.
 */
#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>

#include "model/message_ids.h"
#include "model/messages.h"

namespace tessera {

FileResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& image, uint64_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileResult::NotFound : FileResult::ReadError;
  struct stat st {};
  // Size and type are taken from the open descriptor, so they belong to the very file being read.
  // A directory can be opened for reading and is refused here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return FileResult::ReadError;
  }
  if (uint64_t(st.st_size) > limit) {
    ::close(fd);
    return FileResult::TooLarge;
  }
  image.resize(size_t(st.st_size));
  size_t done = 0;
  while (done < image.size()) {
    ssize_t n = ::read(fd, image.data() + done, image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file got shorter after fstat. That counts as an error, so the caller does not
    // get an image padded with zeros.
    if (n <= 0) {
      ::close(fd);
      image.clear();
      return FileResult::ReadError;
    }
    done += size_t(n);
  }
  ::close(fd);
  return FileResult::Ok;
}

FileResult SaveFileAtomically(const std::string& path, const std::vector<uint8_t>& image) {
  const uint8_t* data = image.data();
  const size_t size = image.size();
  namespace fs = std::filesystem;
  fs::path target(path);
  fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // The temporary file must be in the target's directory, because rename does not work across file
  // systems. mkstemp writes the real name over the X's, and the later rename and unlink use it.
  std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return FileResult::CreateError;
  bool ok = true;
  size_t done = 0;
  while (ok && done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += size_t(n);
  }
  // Keep the permissions of the file being replaced; new files get the usual 0666 & umask.
  struct stat st {};
  if (ok) {
    if (::stat(path.c_str(), &st) == 0) {
      ::fchmod(fd, st.st_mode & 07777);
    } else {
      // mkstemp makes the file 0600, and umask can be read just by setting it. With a mask of 022
      // a new file gets 0644.
      mode_t mask = ::umask(0);
      ::umask(mask);
      ::fchmod(fd, 0666 & ~mask);
    }
  }
  // The bytes must be on the disk before the rename, or a crash could leave the name pointing at
  // an incomplete file.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  FileResult result = ok ? FileResult::Ok : FileResult::WriteError;
  if (ok && ::rename(pattern.c_str(), path.c_str()) != 0) result = FileResult::CreateError;
  if (result != FileResult::Ok) ::unlink(pattern.c_str());
  return result;
}

void ReportSaveFailure(FileResult result, const std::string& path) {
  // A result other than WriteError gets the create message, so this is meant for failures alone.
  int id = result == FileResult::WriteError ? msg::kCannotWriteFile : msg::kCannotCreateFile;
  ShowMessage(id, {}, MessageIcon::Warning, {FileNameOf(path)});
}

bool DirectoryWritable(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path target(path);
  fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  // Adding an entry to a directory needs search permission as well as write permission.
  return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

bool ReadFileForCommand(const std::string& path, std::vector<uint8_t>& image,
                        LoadOutcome* outcome) {
  constexpr size_t kSmallestFile = 14;  // anything shorter cannot be one of our files
  LoadOutcome ignored;
  LoadOutcome& out = outcome ? *outcome : ignored;
  FileResult result = ReadWholeFile(path, image);
  if (result == FileResult::TooLarge) {
    ShowMessage(msg::kUnableToAllocate, {}, MessageIcon::Warning, {FileNameOf(path)});
    out = LoadOutcome::OutOfMemory;
    return false;
  }
  if (result != FileResult::Ok || image.size() < kSmallestFile) {
    ShowMessage(msg::kCannotOpenFile, {}, MessageIcon::Warning, {FileNameOf(path)});
    // A good read that is too short is Refused: 13 bytes fail, 14 pass.
    out = result == FileResult::Ok ? LoadOutcome::Refused : LoadOutcome::InputOutput;
    return false;
  }
  out = LoadOutcome::Done;
  return true;
}

std::string FileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::string UpperExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace tessera
