// The commands of tessera-cli and the exit codes they return.
#pragma once

#include <string>

#include "edit_options.h"
#include "play_options.h"

namespace tessera::cli {

class CollectingSink;

inline constexpr int kExitDone = 0;
inline constexpr int kExitBadArguments = 2;
inline constexpr int kExitRefused = 3;
inline constexpr int kExitOutOfMemory = 4;
inline constexpr int kExitInputOutput = 5;
inline constexpr int kExitNoDevice = 6;  // no output port opened, or no SoundFont

int RunInfo(const std::string& path, CollectingSink& messages);
int RunDump(const std::string& path, CollectingSink& messages);
int RunConvert(const std::string& in, const std::string& out, CollectingSink& messages);
int RunPorts(const PortsArgs& args);
int RunPlay(const PlayArgs& args);
int RunRender(const RenderArgs& args);
int RunRecord(const RecordArgs& args);
int RunEdit(const EditArgs& args, CollectingSink& messages);

}  // namespace tessera::cli
