// The library's entry: the whole life of the program, from the fixed
// memory and the resources through the defaults, the greeting and the
// command-line file to the message loop, and the shutdown that writes the
// defaults back and releases everything.
#pragma once

#include <string>

// Runs the program and returns its exit code.
extern "C" int DLL_ENTRY(int argc, char** argv);

namespace tessera {

struct StartupOptions {
  bool showFrame = true;
  bool greeting = true;        // the About box, once its dialog is there
  bool handleSignals = false;  // SIGTERM, SIGINT and SIGHUP end the program as Quit's Yes does
};

enum class StartupResult {
  Ready,           // the interactive phase may begin
  NoWindow,        // memory or resources failed before the frame: end at once
  DefaultsFailed,  // memory ran out while loading the defaults: release and end
};

// Start-up up to the message loop (without the greeting and the command line).
StartupResult StartApplication(const StartupOptions& options);
void ShowGreeting();
// Loads a .sng or .mid/.midi file named on the command line, quietly.
void LoadCommandLineFile(const std::string& argument);
// Gives the track window the focus and runs the loop; its exit code.
int RunMessageLoop();
// Writes DEFAULT.DEF and DEFAULT.WND to the configuration directory.
void SaveDefaults();
// Releases everything start-up made, in the order of shutdown.
void ReleaseApplication();

}  // namespace tessera
