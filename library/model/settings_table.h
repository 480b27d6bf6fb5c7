// The settings tables of tracks and patterns: default, limits and how typed
// text is read, one row per setting word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessera {

struct TrackRecord;
struct PatternRecord;

enum class EntryForm { Number, NumberOrOff, NumberOrOffPan, NoteName };

struct SettingRow {
  int16_t defaultValue;
  int16_t minimum;
  int16_t maximum;
  EntryForm form;
};

inline constexpr int kTrackSettingCount = 17;
inline constexpr int kPatternSettingCount = 12;
extern const SettingRow kTrackSettings[kTrackSettingCount];
extern const SettingRow kPatternSettings[kPatternSettingCount];

// Row r of the settings words (track: program .. inUse; pattern: program .. inUse).
int16_t& TrackSetting(TrackRecord& track, int row);
int16_t TrackSetting(const TrackRecord& track, int row);
int16_t& PatternSetting(PatternRecord& pattern, int row);
int16_t PatternSetting(const PatternRecord& pattern, int row);
// Every settings word at its default, in one go: new songs set them for
// every track and pattern.
void ResetTrackSettings(TrackRecord& track);
void ResetPatternSettings(PatternRecord& pattern);

// Reads typed text by the row's entry form and clamps it to the row's limits.
// Text that is not a number reads as the minimum for the OFF forms when it
// says "OFF"/"off", otherwise as 0 before clamping.
int16_t ReadSettingEntry(const SettingRow& row, std::string_view text);
// The text a field shows: "OFF" for the off value of the OFF forms.
std::string FormatSettingEntry(const SettingRow& row, int16_t value);

}  // namespace tessera
