// The MIDI port tables: 16 output and 16 input ports named "A: " + device
// name, the mapper as output port A when it exists, the four role ports,
// opening and closing with every fall-back and message, the output
// suspension that guards handle changes, and the output primitives that
// every part of the engine sends through.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/host/midi_host.h"

namespace tessera {
struct Song;
}  // namespace tessera

namespace tessera::engine {

struct Engine;

inline constexpr int kPorts = 16;
inline constexpr int kPortName = 32;  // with the terminating zero
inline constexpr int16_t kMapperDevice = -1;
inline constexpr int16_t kNoDevice = -2;

struct Port {
  std::array<char, kPortName> name{};  // empty: the list ends here
  int16_t device = kNoDevice;
  uint8_t enabled = 1;
  int handle = 0;  // 0: not open
};

struct RolePort {
  int16_t port = 0;
  int handle = 0;
};

struct PortTables {
  std::array<Port, kPorts> outputs;
  std::array<Port, kPorts> inputs;
  bool mapperPresent = false;
  int16_t lastOutputPort = -1;  // the highest output port that opened
  int16_t lastInputDevice = -1;
  int16_t defaultOutput = 0;
  int16_t defaultInput = 0;
  RolePort syncOutput, syncInput, mixerOutput, metronome;
  bool firstOpen = true;
  // Set while ports are closed and reopened: nothing is sent meanwhile.
  std::atomic<bool> suspended{false};
  host::MidiHost* host = nullptr;
  host::MidiInputCallback inputCallback = nullptr;
  void* inputContext = nullptr;
  // The open inputs' handles as the input callback reads them without the
  // engine lock (it learns its port from them); set before an input starts
  // and cleared once it is closed, so that no message finds a stale port.
  std::array<std::atomic<int>, kPorts> liveInputHandles{};
};

std::string PortName(const Port& port);
// The device's name: the port name without its "A: " prefix.
std::string PortDeviceName(const Port& port);

// Opens the mapper for a trial: present unless the answer is "no mapper".
void ProbeMapper(PortTables& ports);
void EnumerateDevices(PortTables& ports);
// Opens every enabled port, reports failures (silently at the first
// opening), picks the default ports, and moves tracks and roles off ports
// that did not open.
void OpenAllPorts(PortTables& ports, Song& song);
void CloseAllPorts(PortTables& ports);
// Start-up: probe, enumerate, open all.
void StartPorts(PortTables& ports, Song& song);

// The output primitives. Nothing is sent while output is suspended, to a
// port index out of range, or to a port that is not open.
void SendToPort(const PortTables& ports, int port, uint32_t packed, int64_t idealMicros = -1);
void SendToHandle(const PortTables& ports, int handle, uint32_t packed, int64_t idealMicros = -1);
void SendLongToPort(const PortTables& ports, int port, const uint8_t* data, uint32_t size,
                    int64_t idealMicros = -1);
void SendLongToHandle(const PortTables& ports, int handle, const uint8_t* data, uint32_t size,
                      int64_t idealMicros = -1);
int PortHandle(const PortTables& ports, int port);  // 0 when out of range or closed
int TrackPortHandle(const PortTables& ports, const Song& song, int16_t track);

// The enabled output ports in index order, for the per-track port choice;
// shows message 44 and returns 0 when there is none.
int EnabledOutputPorts(const PortTables& ports, std::array<int16_t, kPorts>& out);

// Suspends output under the engine lock after sending the pending
// note-offs through the old handles; the matching resume republishes the
// handles (and, while the transport runs, refreshes the tracks' ports and
// re-finds every track) before it clears the flag, playing or not.
void SuspendOutput(Engine& engine);
void ResumeOutput(Engine& engine);

// The Devices dialog's OK: false (message 48, nothing changes) when no
// output or no input is selected; otherwise reopens the ports with the
// selections as their enabled flags.
bool ApplyDeviceSelection(Engine& engine, const std::array<bool, kPorts>& outputs,
                          const std::array<bool, kPorts>& inputs);

// The message id of the host's text for an open error.
int MidiErrorMessage(int error);

}  // namespace tessera::engine
