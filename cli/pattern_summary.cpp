// `info` and `dump` of a pattern file, as loaded: a parent starting at tick 0.
#include <iterator>

#include "model/events.h"
#include "model/settings_table.h"
#include "program_file.h"

namespace tessera::cli {
namespace {

// A row's position is its meaning: the same index is used for kPatternSettings and PatternSetting,
// so the order here must follow that table.
struct NamedSetting {
  const char* text;  // as `info` shows it
  const char* key;   // as `dump` names it (the song form's track fields)
};
// The rows of the pattern settings table, inUse left out.
constexpr NamedSetting kSettings[] = {
    {"program", "program"},        {"bank", "bank"},         {"channel", "channel"},
    {"volume", "volume"},          {"pan", "pan"},           {"reverb", "reverb"},
    {"chorus", "chorus"},          {"velocity", "velocity"}, {"transpose", "transpose"},
    {"time adjust", "timeAdjust"}, {"mute", "mute"}};
// Catches a row added to only one of the tables, but not two rows in a different order.
static_assert(std::size(kSettings) == kPatternSettingCount - 1);

// Lists only the settings that differ from their defaults, joined by commas, and gives "-" when
// none does.
std::string SettingsText(const PatternRecord& p) {
  std::string text;
  for (int row = 0; row < int(std::size(kSettings)); ++row) {
    int16_t value = PatternSetting(p, row);
    if (value == kPatternSettings[row].defaultValue) continue;
    if (!text.empty()) text += ", ";
    text +=
        std::string(kSettings[row].text) + " " + FormatSettingEntry(kPatternSettings[row], value);
  }
  return text.empty() ? "-" : text;
}

}  // namespace

// The pattern number is used as an index without a check, so the caller must pass a valid one.
std::string PatternFileSummary(const Song& song, int16_t pattern) {
  const PatternRecord& p = song.patterns[pattern];
  EventCounts c = CountEvents(song, pattern);
  std::string text = "Type:        pattern file\n";
  text += TextOf("Name:        %s\n", Printable(NameText(p.name)).c_str());
  text += TextOf("Length:      %d ticks\n", int(p.end - p.start));
  text += "Settings:    " + SettingsText(p) + "\n";
  text += TextOf(
      "Events:      %d (notes %d, controllers %d, programs %d, system exclusive %d, "
      "other %d)\n",
      c.Total(), c.notes, c.controllers, c.programs, c.sysex, c.other);
  // A pattern without events gets no Times line, because front and back may not be called on an
  // empty vector.
  std::vector<EventView> events = PatternEventViews(song, pattern);
  if (!events.empty())
    text += TextOf("Times:       first event at %u, last at %u\n", EventTime(events.front().bytes),
                   EventTime(events.back().bytes));
  return text;
}

Json PatternFileJson(const Song& song, int16_t pattern) {
  const PatternRecord& p = song.patterns[pattern];
  Json root;
  root["kind"] = "pattern";
  root["name"] = Utf8FromLatin1(NameText(p.name));
  root["length"] = p.end - p.start;
  // Each setting is written, defaults included, and as its raw number, where the summary skips
  // defaults and formats the value.
  for (int row = 0; row < int(std::size(kSettings)); ++row)
    root[kSettings[row].key] = PatternSetting(p, row);
  root["events"] = PatternEventsJson(song, pattern);
  return root;
}

}  // namespace tessera::cli
