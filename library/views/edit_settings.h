// What the edit dialogs remember for as long as the program runs: each
// dialog's last fields as typed (after its corrections), with its own copy
// of the From/To pitch texts. The Q key quantizes with the Quantize ones.
#pragma once

#include <string>

#include "editing/edit_operations.h"

namespace tessera {

struct PitchFields {
  bool all = false;  // All; otherwise Range with the two texts
  std::string from = "C -2";
  std::string to = "G  8";
};

enum class VelocityMode { Up, Down, Fixed };

struct TransposeSettings {
  std::string semitones = "0";
  bool down = false;
  PitchFields pitch;
};

struct VelocitySettings {
  std::string amount = "0";
  std::string minimum = "1";
  std::string maximum = "127";
  VelocityMode mode = VelocityMode::Up;
  PitchFields pitch;
};

struct LengthsSettings {
  std::string amount = "0";
  bool shorter = false;
  editing::LengthChange type = editing::LengthChange::ByAmount;
  int choice = editing::kNoteLengthSixteenth;
  PitchFields pitch;
};

struct QuantizeSettings {
  int choice = editing::kNoteLengthSixteenth;
  std::string percentage = "100";
  PitchFields pitch;
  editing::PitchRange range;  // the pitch numbers last used, for the Q key
};

struct MoveSettings {
  std::string amount = "0";
  bool back = false;  // Forward (earlier) unless Back
};

struct TimingSettings {
  std::string percentage = "100";
};

struct DeleteSettings {
  editing::DeleteKinds kinds;
  int controller = 1;  // the combo position: the controller number
  bool specific = false;
  PitchFields pitch;
};

struct ThinOutSettings {
  bool keyPressure = true;
  bool controllers = true;
  bool channelPressure = true;
  bool pitchBend = true;
  int controller = 1;
  bool specific = false;
  std::string count = "2";
};

struct DimensionsSettings {
  std::string blankBars = "0000";
  bool keepSize = true;
};

struct EditDialogSettings {
  TransposeSettings transpose;
  VelocitySettings velocity;
  LengthsSettings lengths;
  QuantizeSettings quantize;
  MoveSettings move;
  TimingSettings timing;
  DeleteSettings deletion;
  ThinOutSettings thinOut;
  DimensionsSettings dimensions;
};

// The program's one copy; start-up resets it to the initial values.
EditDialogSettings& RememberedEditSettings();

}  // namespace tessera
