/*
 * Parses tab-separated text, one entry per line, into popup and accelerator records. Both parsers
 * hand ForEachLine a callback that checks the fields of a line and either appends a record or
 * refuses the line with a reason. Items and separators join the popup opened last, so the order of
 * the lines carries the structure. One refused line empties the whole result.
 */
#include "shell/menu_resource.h"

#include <charconv>

#include "frame/string_resources.h"

namespace tessera {
namespace {

// The fields are views into the caller's text, which must outlive them. An empty input still gives
// one empty field, so the callbacks may read f[0] unchecked.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) break;
    line = line.substr(tab + 1);
  }
  return fields;
}

bool ParseCommand(std::string_view field, int& command) {
  auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), command);
  // from_chars stops at the first character it cannot use, so the end check is what rejects "12x".
  // Accepted commands run from 1 to 32767.
  return ec == std::errc() && ptr == field.data() + field.size() && command > 0 && command < 0x8000;
}

// Calls `take` with the fields of each meaningful line; stops at the first
// line it refuses and reports it.
template <typename Take>
bool ForEachLine(std::string_view text, std::string* error, Take take) {
  int number = 0;
  while (!text.empty()) {
    // Blank and # lines count too, so the reported number matches the text.
    ++number;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::string why;
    if (!take(SplitTabs(line), why)) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<MenuPopupRecord> ParseMenuResource(std::string_view text, std::string* error) {
  std::vector<MenuPopupRecord> popups;
  bool ok = ForEachLine(text, error, [&](const std::vector<std::string_view>& f, std::string& why) {
    if (f[0] == "popup") {
      if (f.size() < 2 || f[1].empty() || f.size() > 3 || (f.size() == 3 && f[2] != "right")) {
        why = "popup needs a text and at most the flag \"right\"";
        return false;
      }
      popups.push_back({UnescapeResourceText(f[1]), f.size() == 3, {}});
      return true;
    }
    if (popups.empty()) {
      why = "an entry before the first popup";
      return false;
    }
    // A separator with extra fields falls through to "unknown entry".
    if (f[0] == "separator" && f.size() == 1) {
      popups.back().items.push_back({true, 0, {}, false});
      return true;
    }
    if (f[0] == "item") {
      MenuItemRecord item;
      if (f.size() < 3 || f.size() > 4 || !ParseCommand(f[1], item.command) || f[2].empty() ||
          (f.size() == 4 && f[3] != "greyed")) {
        why = "item needs a command number, a text and at most the flag \"greyed\"";
        return false;
      }
      // Unescaping after the split keeps any tab it yields inside the text.
      item.text = UnescapeResourceText(f[2]);
      item.greyed = f.size() == 4;
      popups.back().items.push_back(std::move(item));
      return true;
    }
    why = "unknown entry";
    return false;
  });
  // Drops the popups read before the refused line.
  if (!ok) popups.clear();
  return popups;
}

std::vector<AcceleratorRecord> ParseAcceleratorResource(std::string_view text, std::string* error) {
  std::vector<AcceleratorRecord> keys;
  bool ok = ForEachLine(text, error, [&](const std::vector<std::string_view>& f, std::string& why) {
    AcceleratorRecord key;
    if (f.size() < 2 || f.size() > 3 || f[0].empty() || !ParseCommand(f[1], key.command) ||
        (f.size() == 3 && f[2] != "norepeat")) {
      why = "an accelerator is a key, a command number and at most the flag \"norepeat\"";
      return false;
    }
    key.key = std::string(f[0]);
    // Two fields mean no flag, so the key repeats.
    key.repeats = f.size() == 2;
    keys.push_back(std::move(key));
    return true;
  });
  if (!ok) keys.clear();
  return keys;
}

}  // namespace tessera
