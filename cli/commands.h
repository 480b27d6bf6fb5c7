// The commands of tessera-cli and the exit codes they return.
#pragma once

#include <string>

namespace tessera::cli {

class CollectingSink;

inline constexpr int kExitDone = 0;
inline constexpr int kExitBadArguments = 2;
inline constexpr int kExitRefused = 3;
inline constexpr int kExitOutOfMemory = 4;
inline constexpr int kExitInputOutput = 5;

int RunInfo(const std::string& path, CollectingSink& messages);
int RunDump(const std::string& path, CollectingSink& messages);
int RunConvert(const std::string& in, const std::string& out, CollectingSink& messages);

}  // namespace tessera::cli
