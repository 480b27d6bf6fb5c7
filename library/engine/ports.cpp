/*
 * Keeps the tables of MIDI ports and sends the engine's output through them. Start-up looks for
 * the mapper, names the ports and opens them; a later change of devices suspends output, closes
 * everything, sets new enabled flags and opens again. An enabled flag is a wish before opening and
 * a result after it, since a failed open clears it, and the fall-backs for tracks and roles rely
 * on that. Handle 0 stands for not open throughout, and the send functions drop whatever is meant
 * for it.
 */
#include "engine/ports.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/note_offs.h"
#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "engine/track_player.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/song.h"

namespace tessera::engine {
namespace {

void SetPortName(Port& port, char letter, const std::string& device) {
  // Zeroing the whole field first keeps the name terminated, because at most 31 bytes are copied
  // over it; longer names are cut.
  port.name.fill(0);
  std::string text = std::string(1, letter) + ": " + device;
  std::memcpy(port.name.data(), text.data(), std::min<size_t>(text.size(), kPortName - 1));
}

void WarnOpenFailure(int error, const Port& port) {
  ShowMessage(MidiErrorMessage(error), PortDeviceName(port), MessageIcon::Warning,
              {std::to_string(error)});
}

bool PortEnabled(const PortTables& ports, int port) {
  return port >= 0 && port < kPorts && ports.outputs[size_t(port)].enabled;
}

void RefreshRoleHandle(RolePort& role, const std::array<Port, kPorts>& table) {
  // Roles hold a copy of the handle, so this must run again whenever ports are opened anew; an
  // out-of-range port yields 0.
  role.handle = role.port >= 0 && role.port < kPorts ? table[size_t(role.port)].handle : 0;
}

void OpenOutputs(PortTables& ports, Song& song) {
  host::MidiHost& host = *ports.host;
  bool quiet = ports.firstOpen;
  ports.lastOutputPort = -1;
  for (int k = 0; k < kPorts; ++k) {
    Port& p = ports.outputs[size_t(k)];
    if (p.device == kNoDevice) {
      // Without this the flag's default of 1 would let an empty line be picked as the default port
      // below.
      p.enabled = 0;
      continue;
    }
    if (!p.enabled) continue;
    if (p.handle != 0) {  // still open
      ports.lastOutputPort = int16_t(k);
      continue;
    }
    int handle = 0;
    int error = host.OpenOutput(p.device, &handle);
    if (error == host::kMidiOk && handle != 0) {
      p.handle = handle;
      ports.lastOutputPort = int16_t(k);
      continue;
    }
    p.handle = 0;
    // Clearing the flag makes the loops below move tracks and roles elsewhere, and keeps later
    // openings from retrying this port until it is selected again.
    p.enabled = 0;
    if (quiet) continue;
    // Only a real device gets the message naming it as in use; a busy mapper gets the general
    // error text.
    if (error == host::kMidiInUse && p.device != kMapperDevice)
      ShowMessage(msg::kDeviceInUse, {}, MessageIcon::Warning, {PortDeviceName(p)});
    else
      WarnOpenFailure(error, p);
  }
  // Stays 0 when nothing opened; tracks then point at port 0, whose handle is 0, and their output
  // is dropped.
  ports.defaultOutput = 0;
  for (int k = 0; k < kPorts; ++k) {
    if (!ports.outputs[size_t(k)].enabled) continue;
    ports.defaultOutput = int16_t(k);
    break;
  }
  if (ports.firstOpen) {
    for (RolePort* role : {&ports.syncOutput, &ports.mixerOutput, &ports.metronome})
      role->port = ports.defaultOutput;
  }
  for (TrackRecord& t : song.tracks)
    if (!PortEnabled(ports, t.port)) t.port = ports.defaultOutput;
  // Runs after the tracks were moved, so that the record port follows the record track to its new
  // port.
  if (song.selection.recordTrack >= 0 && song.selection.recordTrack < kTrackCount)
    song.selection.recordPort = song.tracks[size_t(song.selection.recordTrack)].port;
  for (RolePort* role : {&ports.syncOutput, &ports.metronome, &ports.mixerOutput}) {
    if (!PortEnabled(ports, role->port)) role->port = ports.defaultOutput;
    RefreshRoleHandle(*role, ports.outputs);
  }
}

void OpenInputs(PortTables& ports) {
  host::MidiHost& host = *ports.host;
  bool quiet = ports.firstOpen;
  ports.lastInputDevice = -1;
  for (int k = 0; k < kPorts; ++k) {
    Port& p = ports.inputs[size_t(k)];
    if (p.device == kNoDevice) {
      p.enabled = 0;
      continue;
    }
    if (!p.enabled) continue;
    if (p.handle != 0) {
      ports.lastInputDevice = int16_t(k);
      continue;
    }
    int handle = 0;
    int error = host.OpenInput(p.device, ports.inputCallback, ports.inputContext, &handle);
    if (error == host::kMidiOk && handle != 0) {
      host.ResetInput(handle);
      // The handle is published before the input starts, because a message can arrive at once and
      // the callback finds its port by this value.
      ports.liveInputHandles[size_t(k)].store(handle, std::memory_order_release);
      host.StartInput(handle);
      p.handle = handle;
      ports.lastInputDevice = int16_t(k);
      continue;
    }
    p.handle = 0;
    p.enabled = 0;
    if (!quiet) WarnOpenFailure(error, p);
  }
  ports.defaultInput = 0;
  for (int k = 0; k < kPorts; ++k) {
    if (!ports.inputs[size_t(k)].enabled) continue;
    ports.defaultInput = int16_t(k);
    break;
  }
  RolePort& sync = ports.syncInput;
  if (ports.firstOpen || sync.port < 0 || sync.port >= kPorts ||
      !ports.inputs[size_t(sync.port)].enabled)
    sync.port = ports.defaultInput;
  RefreshRoleHandle(sync, ports.inputs);
}

bool AnySelected(const std::array<bool, kPorts>& lines, const std::array<Port, kPorts>& table) {
  for (int k = 0; k < kPorts; ++k)
    if (lines[size_t(k)] && table[size_t(k)].name[0] != 0) return true;
  return false;
}

}  // namespace

std::string PortName(const Port& port) {
  return std::string(port.name.data(), strnlen(port.name.data(), kPortName));
}

std::string PortDeviceName(const Port& port) {
  std::string name = PortName(port);
  // Drops the letter, colon and space: "B: Synth" gives "Synth", and an empty port name gives an
  // empty string.
  return name.size() >= 3 ? name.substr(3) : std::string();
}

int MidiErrorMessage(int error) {
  switch (error) {
    case host::kMidiBadDevice:
      return msg::kMidiErrorBadDevice;
    case host::kMidiInUse:
      return msg::kMidiErrorInUse;
    case host::kMidiNoMemory:
      return msg::kMidiErrorNoMemory;
    case host::kMidiNotReady:
      return msg::kMidiErrorNotReady;
    case host::kMidiNoMapper:
      return msg::kMidiErrorNoMapper;
    default:
      return msg::kMidiErrorOther;
  }
}

void ProbeMapper(PortTables& ports) {
  int handle = 0;
  int error = ports.host->OpenOutput(kMapperDevice, &handle);
  // A mapper that is merely busy still counts as present.
  ports.mapperPresent = error != host::kMidiNoMapper;
  if (error == host::kMidiOk && handle != 0) ports.host->CloseOutput(handle);
  if (ports.mapperPresent) ports.outputs[0].device = kMapperDevice;
}

void EnumerateDevices(PortTables& ports) {
  host::MidiHost& host = *ports.host;
  char letter = 'A';
  int port = 0;
  if (ports.mapperPresent) {
    SetPortName(ports.outputs[0], letter++, host.OutputCaps(kMapperDevice).name);
    ports.outputs[0].device = kMapperDevice;
    // With the mapper on port 0 the devices move up by one: device 0 becomes port 1, named with B.
    // Devices beyond the last port are left out.
    port = 1;
  }
  int outputs = host.OutputCount();
  for (int k = 0; k < outputs && port < kPorts; ++k, ++port) {
    SetPortName(ports.outputs[size_t(port)], letter++, host.OutputCaps(k).name);
    ports.outputs[size_t(port)].device = int16_t(k);
  }
  // Clears what an earlier enumeration may have left, so that the list ends at the first empty
  // name.
  for (; port < kPorts; ++port) {
    ports.outputs[size_t(port)].name.fill(0);
    ports.outputs[size_t(port)].device = kNoDevice;
  }
  int inputs = host.InputCount();
  letter = 'A';
  for (port = 0; port < kPorts; ++port) {
    Port& p = ports.inputs[size_t(port)];
    if (port < inputs) {
      SetPortName(p, letter++, host.InputCaps(port).name);
      p.device = int16_t(port);
    } else {
      p.name.fill(0);
      p.device = kNoDevice;
    }
  }
}

void OpenAllPorts(PortTables& ports, Song& song) {
  OpenOutputs(ports, song);
  OpenInputs(ports);
  // Cleared only after both calls, since each reads it to stay quiet and to set its roles to the
  // defaults.
  ports.firstOpen = false;
}

// The enabled flags and the roles' port numbers are kept, so a following open works from the same
// choices.
void CloseAllPorts(PortTables& ports) {
  host::MidiHost& host = *ports.host;
  for (Port& p : ports.outputs) {
    if (p.handle != 0) host.CloseOutput(p.handle);
    p.handle = 0;
  }
  for (int k = 0; k < kPorts; ++k) {
    Port& p = ports.inputs[size_t(k)];
    if (p.handle != 0) {
      host.ResetInput(p.handle);
      host.CloseInput(p.handle);
    }
    p.handle = 0;
    ports.liveInputHandles[size_t(k)].store(0, std::memory_order_release);
  }
  for (RolePort* role : {&ports.syncOutput, &ports.syncInput, &ports.mixerOutput, &ports.metronome})
    role->handle = 0;
  ports.lastOutputPort = -1;
  ports.lastInputDevice = -1;
}

void StartPorts(PortTables& ports, Song& song) {
  ProbeMapper(ports);
  EnumerateDevices(ports);
  OpenAllPorts(ports, song);
}

int PortHandle(const PortTables& ports, int port) {
  return port >= 0 && port < kPorts ? ports.outputs[size_t(port)].handle : 0;
}

int TrackPortHandle(const PortTables& ports, const Song& song, int16_t track) {
  if (track < 0 || track >= kTrackCount) return 0;
  return PortHandle(ports, song.tracks[size_t(track)].port);
}

void SendToHandle(const PortTables& ports, int handle, uint32_t packed, int64_t idealMicros) {
  if (handle == 0 || ports.suspended.load(std::memory_order_acquire)) return;
  ports.host->SendShort(handle, packed, idealMicros);
}

void SendToPort(const PortTables& ports, int port, uint32_t packed, int64_t idealMicros) {
  // The flag is tested before the table is read, because the handles there change while output is
  // suspended.
  if (ports.suspended.load(std::memory_order_acquire)) return;
  SendToHandle(ports, PortHandle(ports, port), packed, idealMicros);
}

void SendLongToHandle(const PortTables& ports, int handle, const uint8_t* data, uint32_t size,
                      int64_t idealMicros) {
  if (handle == 0 || !data || size == 0 || ports.suspended.load(std::memory_order_acquire)) return;
  ports.host->SendLong(handle, data, size, idealMicros);
}

void SendLongToPort(const PortTables& ports, int port, const uint8_t* data, uint32_t size,
                    int64_t idealMicros) {
  if (ports.suspended.load(std::memory_order_acquire)) return;
  SendLongToHandle(ports, PortHandle(ports, port), data, size, idealMicros);
}

int EnabledOutputPorts(const PortTables& ports, std::array<int16_t, kPorts>& out) {
  int n = 0;
  for (int k = 0; k < kPorts; ++k)
    if (ports.outputs[size_t(k)].enabled && ports.outputs[size_t(k)].name[0] != 0)
      out[size_t(n++)] = int16_t(k);
  // With only ports 0 and 2 usable the result is 0, 2 and then -1 to the end, and 2 is returned.
  for (int k = n; k < kPorts; ++k) out[size_t(k)] = -1;
  if (n == 0) ShowMessage(msg::kNoOutputPorts, {}, MessageIcon::Warning);
  return n;
}

void SuspendOutput(Engine& engine) {
  InterruptsOff off(*engine.song);
  // Must come before the flag is set: afterwards the note-offs would be dropped and the notes
  // would sound on.
  ReleaseAllPendingNotes(engine);
  engine.ports.suspended.store(true, std::memory_order_release);
}

void ResumeOutput(Engine& engine) {
  InterruptsOff off(*engine.song);
  if (engine.active != ActiveState::Stopped) {
    // The play cursors hold port numbers copied at play start, and opening may have moved tracks
    // to other ports.
    TakeTrackPortCopies(engine);
    for (int16_t t = 0; t < kTrackCount; ++t) RefindTrack(engine, t);
  }
  // Cleared last, so that sending starts again only with the new ports in place.
  engine.ports.suspended.store(false, std::memory_order_release);
}

bool ApplyDeviceSelection(Engine& engine, const std::array<bool, kPorts>& outputs,
                          const std::array<bool, kPorts>& inputs) {
  PortTables& ports = engine.ports;
  // Checked before anything is closed, so a refusal leaves the open ports as they were. A selected
  // line without a port name does not count.
  if (!AnySelected(outputs, ports.outputs) || !AnySelected(inputs, ports.inputs)) {
    ShowMessage(msg::kOpenInputAndOutput, {}, MessageIcon::Error);
    return false;
  }
  SuspendOutput(engine);
  CloseAllPorts(ports);
  for (int k = 0; k < kPorts; ++k) {
    // Every flag is written afresh, which also gives a port that failed earlier another try.
    ports.outputs[size_t(k)].enabled = outputs[size_t(k)] ? 1 : 0;
    ports.inputs[size_t(k)].enabled = inputs[size_t(k)] ? 1 : 0;
  }
  // Can clear flags again for ports that fail, so true from this function means the selection was
  // applied, not that each port opened.
  OpenAllPorts(ports, *engine.song);
  if (engine.ui.repaintTrackList) engine.ui.repaintTrackList();
  ResumeOutput(engine);
  if (engine.ui.trackColumnsChanged) engine.ui.trackColumnsChanged();
  return true;
}

}  // namespace tessera::engine
