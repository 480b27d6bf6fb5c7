// The program's own preferences that the definitions file has no place for
// (the undo levels, the display size and the main frame's place on the
// screen), kept in a small text file beside
// DEFAULT.DEF: one "key = value" line each. Reading never fails the
// program: a missing or damaged file, an unknown key or a bad value gives
// that value's default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessera {

inline constexpr const char* kUserSettingsFile = "SETTINGS.TXT";

// The main frame's last normal place: its outer top-left corner and its
// size without the window manager's frame, in screen pixels. A width of 0
// means none was stored, and the frame starts maximised.
struct FramePlace {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool maximised = true;
  bool Stored() const { return width > 0; }
  bool operator==(const FramePlace&) const = default;
};
inline constexpr int kSmallestFrameSide = 200;
inline constexpr int kLargestFrameCoordinate = 32767;

struct UserSettings {
  int undoLevels = 1;     // 1..100
  int displaySize = 100;  // one of kDisplaySizes (model/definitions.h)
  // Read only when all four numbers are there and in range.
  FramePlace frame;
};

// Values outside their ranges are brought to their defaults.
UserSettings ParseUserSettings(std::string_view text);
std::string FormatUserSettings(const UserSettings& settings);

UserSettings ReadUserSettings(const std::string& path);
// Through the atomic save: a failed write leaves the old file as it was.
bool WriteUserSettings(const std::string& path, const UserSettings& settings);

}  // namespace tessera
