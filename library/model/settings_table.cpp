/*
 * Describes each setting word of tracks and patterns by its default, limits and entry form, and
 * converts between typed text and stored values. The row number ties a table to the record fields:
 * the switch functions must list the fields in the same order as the table rows. The reset
 * functions walk all rows of a record, while reading and formatting text work from one row and
 * touch no record. Adding or moving a setting therefore means changing the table, the switch and
 * the row count together.
 */
#include "model/settings_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "model/midi_names.h"
#include "model/song.h"

namespace tessera {

// In the rows that can be off, the minimum is the off value itself: -1 where real values start at
// 0, but -65 for pan, where -1 is an ordinary position.
const SettingRow kTrackSettings[kTrackSettingCount] = {
    {-1, -1, 127, EntryForm::NumberOrOff},     // program
    {-1, -1, 127, EntryForm::NumberOrOff},     // bank
    {0, 0, 16, EntryForm::Number},             // channel
    {0, 0, 15, EntryForm::Number},             // port: 16 ports, 0..15
    {-1, -1, 127, EntryForm::NumberOrOff},     // volume
    {-65, -65, 63, EntryForm::NumberOrOffPan}, // pan
    {-1, -1, 127, EntryForm::NumberOrOff},     // reverb
    {-1, -1, 127, EntryForm::NumberOrOff},     // chorus
    {0, -127, 127, EntryForm::Number},         // velocity
    {0, -127, 127, EntryForm::Number},         // transpose
    {0, -999, 999, EntryForm::Number},         // timeAdjust
    {0, 0, 1, EntryForm::Number},              // mute
    {0, 0, 1, EntryForm::Number},              // solo
    {0, 0, 1, EntryForm::Number},              // record
    {0, 0, 0, EntryForm::Number},              // reserved
    {0, 0, 0, EntryForm::Number},              // reserved
    {1, 0, 1, EntryForm::Number},              // inUse
};

// Row numbers are not interchangeable with the track table. There is no port row here, so volume
// is row 3 for a pattern and row 4 for a track.
const SettingRow kPatternSettings[kPatternSettingCount] = {
    {-1, -1, 127, EntryForm::NumberOrOff},     // program
    {-1, -1, 127, EntryForm::NumberOrOff},     // bank
    {0, 0, 16, EntryForm::Number},             // channel
    {-1, -1, 127, EntryForm::NumberOrOff},     // volume
    {-65, -65, 63, EntryForm::NumberOrOffPan}, // pan
    {-1, -1, 127, EntryForm::NumberOrOff},     // reverb
    {-1, -1, 127, EntryForm::NumberOrOff},     // chorus
    {0, -127, 127, EntryForm::Number},         // velocity
    {0, -127, 127, EntryForm::Number},         // transpose
    {0, -999, 999, EntryForm::Number},         // timeAdjust
    {0, 0, 1, EntryForm::Number},              // mute
    {1, 0, 1, EntryForm::Number},              // inUse
};

namespace {

// Inline, so that a walk over every row becomes plain stores.
[[gnu::always_inline]] inline int16_t& TrackField(TrackRecord& t, int row) {
  switch (row) {
    case 0: return t.program;
    case 1: return t.bank;
    case 2: return t.channel;
    case 3: return t.port;
    case 4: return t.volume;
    case 5: return t.pan;
    case 6: return t.reverb;
    case 7: return t.chorus;
    case 8: return t.velocity;
    case 9: return t.transpose;
    case 10: return t.timeAdjust;
    case 11: return t.mute;
    case 12: return t.solo;
    case 13: return t.record;
    case 14: return t.reserved1;
    case 15: return t.reserved2;
    // Takes row 16 and also any number outside the table, so a wrong row silently reaches inUse.
    default: return t.inUse;
  }
}

[[gnu::always_inline]] inline int16_t& PatternField(PatternRecord& p, int row) {
  switch (row) {
    case 0: return p.program;
    case 1: return p.bank;
    case 2: return p.channel;
    case 3: return p.volume;
    case 4: return p.pan;
    case 5: return p.reverb;
    case 6: return p.chorus;
    case 7: return p.velocity;
    case 8: return p.transpose;
    case 9: return p.timeAdjust;
    case 10: return p.mute;
    default: return p.inUse;
  }
}

}  // namespace

int16_t& TrackSetting(TrackRecord& t, int row) { return TrackField(t, row); }

int16_t TrackSetting(const TrackRecord& t, int row) {
  // The cast selects the overload that returns a reference; without it this function would call
  // itself forever. The field is only read.
  return TrackSetting(const_cast<TrackRecord&>(t), row);
}

int16_t& PatternSetting(PatternRecord& p, int row) { return PatternField(p, row); }

int16_t PatternSetting(const PatternRecord& p, int row) {
  return PatternSetting(const_cast<PatternRecord&>(p), row);
}

void ResetTrackSettings(TrackRecord& t) {
  for (int row = 0; row < kTrackSettingCount; ++row)
    TrackField(t, row) = kTrackSettings[row].defaultValue;
}

// This leaves inUse at 1, so code that prepares a free record must set it to 0 afterwards.
void ResetPatternSettings(PatternRecord& p) {
  for (int row = 0; row < kPatternSettingCount; ++row)
    PatternField(p, row) = kPatternSettings[row].defaultValue;
}

int16_t ReadSettingEntry(const SettingRow& row, std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // Text without a leading number leaves this 0, which the clamp then fits to the row.
  long value = 0;
  if (row.form == EntryForm::NoteName) {
    std::string pitch(text);
    value = ParsePitchName(pitch);
  } else if ((row.form == EntryForm::NumberOrOff || row.form == EntryForm::NumberOrOffPan) &&
             (text == "OFF" || text == "off")) {
    // Both off values equal their row's minimum, so they pass the clamp unchanged.
    value = row.form == EntryForm::NumberOrOff ? -1 : -65;
  } else {
    // Reads a leading signed integer as a text field would; anything else is 0.
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars accepts a minus sign but no plus sign. Text after the digits is ignored, so
    // "+12abc" reads as 12.
    if (first != last && *first == '+') ++first;
    auto result = std::from_chars(first, last, value);
    // On overflow from_chars leaves the value at 0, so the sign picks an extreme for the clamp to
    // cut down.
    if (result.ec == std::errc::result_out_of_range) value = (first != last && *first == '-') ? -32768 : 32767;
  }
  // For volume, 200 becomes 127 and -5 becomes -1, which means off.
  return static_cast<int16_t>(std::clamp<long>(value, row.minimum, row.maximum));
}

// Only the form's own off value turns into text: -1 shows as "OFF" for volume but as "-1" for pan.
std::string FormatSettingEntry(const SettingRow& row, int16_t value) {
  if ((row.form == EntryForm::NumberOrOff && value == -1) ||
      (row.form == EntryForm::NumberOrOffPan && value == -65))
    return "OFF";
  if (row.form == EntryForm::NoteName) return PitchName(value);
  return std::to_string(value);
}

}  // namespace tessera
