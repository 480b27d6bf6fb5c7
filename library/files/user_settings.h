// The program's own preferences that the definitions file has no place for
// (the undo levels and the display size), kept in a small text file beside
// DEFAULT.DEF: one "key = value" line each. Reading never fails the
// program: a missing or damaged file, an unknown key or a bad value gives
// that value's default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessera {

inline constexpr const char* kUserSettingsFile = "SETTINGS.TXT";

struct UserSettings {
  int undoLevels = 1;     // 1..100
  int displaySize = 100;  // one of kDisplaySizes (model/definitions.h)
};

// Values outside their ranges are brought to their defaults.
UserSettings ParseUserSettings(std::string_view text);
std::string FormatUserSettings(const UserSettings& settings);

UserSettings ReadUserSettings(const std::string& path);
// Through the atomic save: a failed write leaves the old file as it was.
bool WriteUserSettings(const std::string& path, const UserSettings& settings);

}  // namespace tessera
