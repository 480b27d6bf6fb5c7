// The shared life of a window benchmark: the offscreen platform and the
// virtual MIDI backend unless told otherwise, the program started without
// its greeting in a private configuration folder, messages printed instead
// of waiting in a box, then the caller's window set up, the benchmarks run
// and everything released.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <functional>

#include "model/messages.h"
#include "shell/dll_entry.h"

namespace tessera {

inline int RunWindowBenchmarks(int argc, char** argv, const std::function<bool()>& prepare) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("TESSERA_MIDI_BACKENDS"))
    qputenv("TESSERA_MIDI_BACKENDS", "virtual");
  QApplication application(argc, argv);
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  StartupOptions options;
  options.greeting = false;
  if (StartApplication(options) != StartupResult::Ready) return 1;
  // A message would wait in a box for a click nobody gives: print it instead.
  SetMessageSink(nullptr);
  if (!prepare()) {
    ReleaseApplication();
    return 1;
  }
  QApplication::processEvents();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReleaseApplication();
  return 0;
}

}  // namespace tessera
