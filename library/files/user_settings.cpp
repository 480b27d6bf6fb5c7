#include "files/user_settings.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "files/file_io.h"
#include "model/definitions.h"
#include "model/undo.h"

namespace tessera {
namespace {

constexpr uint64_t kLargestSettingsFile = 64 * 1024;

std::string_view Trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A whole decimal number, or false.
bool WholeNumber(std::string_view text, int& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end;
}

}  // namespace

UserSettings ParseUserSettings(std::string_view text) {
  UserSettings settings;
  while (!text.empty()) {
    size_t newline = text.find('\n');
    std::string_view line = Trim(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (line.empty() || line[0] == '#') continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, equals));
    int value = 0;
    if (!WholeNumber(Trim(line.substr(equals + 1)), value)) continue;
    if (key == "undo-levels" && value >= kMinUndoLevels && value <= kMaxUndoLevels)
      settings.undoLevels = value;
    else if (key == "display-size" &&
             std::find(kDisplaySizes.begin(), kDisplaySizes.end(), value) != kDisplaySizes.end())
      settings.displaySize = value;
  }
  return settings;
}

std::string FormatUserSettings(const UserSettings& settings) {
  return "# Tessera Pro preferences\n"
         "undo-levels = " +
         std::to_string(settings.undoLevels) +
         "\ndisplay-size = " + std::to_string(settings.displaySize) + "\n";
}

UserSettings ReadUserSettings(const std::string& path) {
  std::vector<uint8_t> image;
  if (ReadWholeFile(path, image, kLargestSettingsFile) != FileResult::Ok) return {};
  return ParseUserSettings(
      std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

bool WriteUserSettings(const std::string& path, const UserSettings& settings) {
  std::string text = FormatUserSettings(settings);
  return SaveFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end())) == FileResult::Ok;
}

}  // namespace tessera
