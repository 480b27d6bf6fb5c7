#include "editing/info_settings.h"

#include <vector>

#include "editing/record_tracks.h"
#include "model/drum_kit.h"
#include "model/patterns.h"
#include "model/settings_table.h"
#include "model/song.h"
#include "model/undo.h"

namespace tessera::editing {
namespace {

// The pattern table's rows of the dialog's fields; the track table has the
// port between channel and volume, so its rows from volume on are one more.
constexpr int kPatternRowOf[kInfoNumberCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

int TrackRowOf(int field) { return field <= kInfoChannel ? field : field + 1; }

// Whether the dialog's OK would leave the track as it is: its name, the
// numbers it shows and its port.
bool SameTrackInfo(const TrackRecord& a, const TrackRecord& b) {
  if (a.name != b.name || a.port != b.port) return false;
  for (int field = 0; field < kInfoNumberCount; ++field)
    if (TrackSetting(a, TrackRowOf(field)) != TrackSetting(b, TrackRowOf(field))) return false;
  return true;
}

constexpr int kDrumChannelRow = 0;
constexpr int kDrumKeyRow = 1;
constexpr int kDrumVelocityRow = 2;
constexpr int kDrumLengthRow = 3;

}  // namespace

int16_t ReadInfoNumber(int field, const std::string& text) {
  if (field < 0 || field >= kInfoNumberCount) return 0;
  return ReadSettingEntry(kPatternSettings[kPatternRowOf[field]], text);
}

std::string FormatInfoNumber(int field, int16_t value) {
  if (field < 0 || field >= kInfoNumberCount) return {};
  return FormatSettingEntry(kPatternSettings[kPatternRowOf[field]], value);
}

InfoTexts TrackInfoTexts(const Song& song, int16_t track) {
  InfoTexts texts;
  if (track < 0 || track >= kTrackCount) return texts;
  const TrackRecord& t = song.tracks[size_t(track)];
  texts.name = NameText(t.name);
  for (int field = 0; field < kInfoNumberCount; ++field)
    texts.numbers[size_t(field)] = FormatInfoNumber(field, TrackSetting(t, TrackRowOf(field)));
  texts.port = t.port;
  return texts;
}

InfoTexts PatternInfoTexts(const Song& song, int16_t pattern) {
  InfoTexts texts;
  if (pattern < 0 || pattern >= kPatternCount) return texts;
  const PatternRecord& p = song.patterns[size_t(pattern)];
  texts.name = NameText(p.name);
  for (int field = 0; field < kInfoNumberCount; ++field)
    texts.numbers[size_t(field)] = FormatInfoNumber(field, PatternSetting(p, kPatternRowOf[field]));
  return texts;
}

bool StoreTrackInfo(Song& song, int16_t track, const InfoTexts& texts) {
  if (track < 0 || track >= kTrackCount) return false;
  TrackRecord& t = song.tracks[size_t(track)];
  TrackRecord next = t;
  SetName(next.name, texts.name);
  for (int field = 0; field < kInfoNumberCount; ++field) {
    const SettingRow& row = kTrackSettings[TrackRowOf(field)];
    TrackSetting(next, TrackRowOf(field)) = ReadSettingEntry(row, texts.numbers[size_t(field)]);
  }
  if (texts.port >= 0 && texts.port < kPortCount) next.port = texts.port;
  // OK counts as a change even when every field stayed; only a real change
  // is worth a snapshot (which does the counting itself). The settings live
  // in the track table, so no pattern's events need copying.
  if (SameTrackInfo(next, t)) {
    ++song.selection.modifiedCount;
  } else {
    song.undo.TakeSongUndo(song, UndoScope::None);
    t = next;
  }
  // The recorder listens on the record track's port and channel; the input
  // thread reads them, so they change inside the track bracket.
  FollowRecordTrack(song, track);
  return true;
}

bool StorePatternInfo(Song& song, int16_t pattern, const InfoTexts& texts) {
  if (pattern < 0 || pattern >= kPatternCount || !song.patterns[size_t(pattern)].inUse)
    return false;
  PatternRecord& p = song.patterns[size_t(pattern)];
  std::array<int16_t, kInfoNumberCount> numbers;
  for (int field = 0; field < kInfoNumberCount; ++field)
    numbers[size_t(field)] = ReadInfoNumber(field, texts.numbers[size_t(field)]);
  Name name{};
  SetName(name, texts.name);
  // A linked copy plays its parent's events and carries its name.
  std::vector<int16_t> family;
  int16_t root = RootParent(song, pattern);
  for (int16_t i = 0; i < kPatternCount; ++i) {
    const PatternRecord& q = song.patterns[size_t(i)];
    if (q.inUse && (i == pattern || RootParent(song, i) == root)) family.push_back(i);
  }
  bool changes = false;
  for (int field = 0; field < kInfoNumberCount; ++field)
    changes |= PatternSetting(p, kPatternRowOf[field]) != numbers[size_t(field)];
  for (int16_t i : family) changes |= song.patterns[size_t(i)].name != name;
  if (!changes) {
    ++song.selection.modifiedCount;  // OK counts, as for a track
    return true;
  }
  song.undo.TakeSongUndo(song, UndoScope::None);
  for (int field = 0; field < kInfoNumberCount; ++field)
    PatternSetting(p, kPatternRowOf[field]) = numbers[size_t(field)];
  for (int16_t i : family) song.patterns[size_t(i)].name = name;
  return true;
}

bool StoreTrackProgram(Song& song, int16_t track, int program) {
  if (track < 0 || track >= kTrackCount || program < -1 || program > 127) return false;
  TrackRecord& t = song.tracks[size_t(track)];
  if (t.program == program) return true;  // the same choice again changes nothing
  song.undo.TakeSongUndo(song, UndoScope::None);
  t.program = int16_t(program);
  return true;
}

DrumInfoTexts DrumInfoTextsOf(const DrumKit& kit, int16_t drum) {
  DrumInfoTexts texts;
  texts.kitName = NameText(kit.name);
  if (drum < 0 || drum >= kDrumCount) return texts;
  const DrumRecord& d = kit.drums[size_t(drum)];
  texts.drumName = NameText(d.name);
  texts.channel = FormatSettingEntry(kDrumSettings[kDrumChannelRow], d.channel);
  texts.key = FormatSettingEntry(kDrumSettings[kDrumKeyRow], d.key);
  texts.velocity = FormatSettingEntry(kDrumSettings[kDrumVelocityRow], d.velocity);
  texts.length = FormatSettingEntry(kDrumSettings[kDrumLengthRow], d.length);
  return texts;
}

bool StoreDrumInfo(DrumKit& kit, int16_t drum, const DrumInfoTexts& texts) {
  if (drum < 0 || drum >= kDrumCount) return false;
  DrumRecord& d = kit.drums[size_t(drum)];
  SetName(kit.name, texts.kitName);
  SetName(d.name, texts.drumName);
  d.channel = ReadSettingEntry(kDrumSettings[kDrumChannelRow], texts.channel);
  d.key = ReadSettingEntry(kDrumSettings[kDrumKeyRow], texts.key);
  d.velocity = ReadSettingEntry(kDrumSettings[kDrumVelocityRow], texts.velocity);
  d.length = ReadSettingEntry(kDrumSettings[kDrumLengthRow], texts.length);
  BuildDrumKeyMap(kit);
  return true;
}

}  // namespace tessera::editing
