// Whole-file reads and atomic saves. Every reader works on a complete image
// in memory; every writer builds its image first and then replaces the
// target in one rename, so a failed save never destroys the old file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessera {

// CreateError: the file could not be made (or could not replace the old
// one); WriteError: it was made but its bytes could not all be written.
enum class FileResult { Ok, NotFound, ReadError, CreateError, WriteError, TooLarge };

// What a file command's load came to, for callers that tell the cases apart
// (the command-line tool's exit codes).
enum class LoadOutcome { Done, Refused, OutOfMemory, InputOutput };

inline constexpr uint64_t kMaxFileImage = 256u << 20;  // no file of ours comes near this

FileResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& image,
                         uint64_t limit = kMaxFileImage);

// Writes `image` to a temporary file beside `path`, flushes it to the disk,
// and renames it over `path`. On failure the old file is untouched and the
// temporary file is removed.
FileResult SaveFileAtomically(const std::string& path, const std::vector<uint8_t>& image);

// The one report of a failed save, for every format: "Cannot create file %s"
// when the file could not be made or put in the old one's place, "Cannot
// Write file %s to disk" when its bytes could not be written.
void ReportSaveFailure(FileResult result, const std::string& path);

// True when a file could be created at `path`: its directory exists and
// may be written.
bool DirectoryWritable(const std::string& path);

// The file commands' read: the whole file, reporting "Unable to allocate
// memory for %s" when it is too large and "Cannot open file %s" when it cannot
// be read or is too short to be one of our files (under 14 bytes). `outcome`
// (when given) tells the failures apart: OutOfMemory, InputOutput (not
// read), Refused (too short).
bool ReadFileForCommand(const std::string& path, std::vector<uint8_t>& image,
                        LoadOutcome* outcome = nullptr);

// "name.ext" of a path and its extension in upper case ("MID"), for the
// case-insensitive type checks of the file commands.
std::string FileNameOf(const std::string& path);
std::string UpperExtension(const std::string& path);

}  // namespace tessera
