/*
 * Turns the preferences text into a UserSettings and back, and moves that text to and from disk.
 * Parsing starts from the defaults and overwrites a field only when a line holds a known key and a
 * whole number in range, so a damaged line costs only its own value. The frame's numbers are
 * collected apart and stored at the end. Formatting and parsing spell the keys separately, so a
 * key changed in one must be changed in the other.
 */
#include "files/user_settings.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "files/file_io.h"
#include "model/definitions.h"
#include "model/undo.h"

namespace tessera {
namespace {

constexpr uint64_t kLargestSettingsFile = 64 * 1024;

// Taking '\r' as blank lets lines that end in CR LF read like lines that end in LF, since the
// parser splits at '\n' only.
std::string_view Trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A whole decimal number, or false.
bool WholeNumber(std::string_view text, int& value) {
  if (text.empty()) return false;
  // from_chars skips no blanks and reports overflow as an error; comparing `at` with `end` refuses
  // trailing text, so "12x" fails although 12 was read.
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end;
}

}  // namespace

UserSettings ParseUserSettings(std::string_view text) {
  UserSettings settings;
  // The frame's numbers count only together.
  std::optional<int> left, top, width, height, maximised;
  auto coordinate = [](int v) {
    return v >= -kLargestFrameCoordinate && v <= kLargestFrameCoordinate;
  };
  auto side = [](int v) { return v >= kSmallestFrameSide && v <= kLargestFrameCoordinate; };
  while (!text.empty()) {
    size_t newline = text.find('\n');
    std::string_view line = Trim(text.substr(0, newline));
    // The last line may lack a newline. Without this test npos + 1 would wrap to 0 and the same
    // text would be read for ever.
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (line.empty() || line[0] == '#') continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, equals));
    int value = 0;
    if (!WholeNumber(Trim(line.substr(equals + 1)), value)) continue;
    // A value out of range fails its own test and matches no later key, so the field keeps what it
    // had. When a key is repeated, the last accepted value wins.
    if (key == "undo-levels" && value >= kMinUndoLevels && value <= kMaxUndoLevels)
      settings.undoLevels = value;
    else if (key == "display-size" &&
             std::find(kDisplaySizes.begin(), kDisplaySizes.end(), value) != kDisplaySizes.end())
      settings.displaySize = value;
    else if (key == "frame-left" && coordinate(value))
      left = value;
    else if (key == "frame-top" && coordinate(value))
      top = value;
    else if (key == "frame-width" && side(value))
      width = value;
    else if (key == "frame-height" && side(value))
      height = value;
    else if (key == "frame-maximised" && (value == 0 || value == 1))
      maximised = value;
  }
  // With one of the four missing, the frame stays at its default width of 0, which Stored()
  // reports as no place. A missing maximised line alone counts as not maximised.
  if (left && top && width && height)
    settings.frame = {*left, *top, *width, *height, maximised.value_or(0) != 0};
  return settings;
}

std::string FormatUserSettings(const UserSettings& settings) {
  std::string text =
      "# Tessera Pro preferences\nundo-levels = " + std::to_string(settings.undoLevels) +
      "\ndisplay-size = " + std::to_string(settings.displaySize) + "\n";
  const FramePlace& f = settings.frame;
  // Without a stored place no frame line is written, so the next read ends with the default frame
  // again.
  if (f.Stored())
    text += "frame-left = " + std::to_string(f.left) + "\nframe-top = " + std::to_string(f.top) +
            "\nframe-width = " + std::to_string(f.width) +
            "\nframe-height = " + std::to_string(f.height) +
            "\nframe-maximised = " + std::to_string(f.maximised ? 1 : 0) + "\n";
  return text;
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
