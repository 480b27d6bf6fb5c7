/*
 * Edits a fixed array of drum rows and keeps a key-indexed lookup in step with it. Commands that
 * add, delete, move or reset drums change the records first, then the current mark, and rebuild
 * the key map last, because the map is derived from the records. The record helpers leave the map
 * stale, so code that calls them directly has to finish with BuildDrumKeyMap.
 */
#include "model/drum_kit.h"

#include <algorithm>
#include <string>

#include "model/message_ids.h"
#include "model/messages.h"

namespace tessera {
namespace {

bool ValidDrum(int drum) { return drum >= 0 && drum < kDrumCount; }

// Leaves the row geometry and current mark of `to` alone, which a whole-record assignment would
// overwrite.
void CopyDrumSettings(const DrumRecord& from, DrumRecord& to) {
  to.name = from.name;
  for (int row = 0; row < kDrumSettingCount; ++row) DrumSetting(to, row) = DrumSetting(from, row);
}

}  // namespace

// A row's index here is the number DrumSetting switches on, so both orders must change together.
const SettingRow kDrumSettings[kDrumSettingCount] = {
    {0, 1, 16, EntryForm::Number},      // channel
    {60, 0, 127, EntryForm::NoteName},  // key
    {127, 1, 127, EntryForm::Number},   // velocity
    {48, 1, 999, EntryForm::Number},    // length
    {0, 0, 1, EntryForm::Number},       // mute
    {0, 0, 1, EntryForm::Number},       // solo
    {0, 0, 0, EntryForm::Number},       // reserved
    {1, 0, 1, EntryForm::Number},       // inUse
};

int16_t& DrumSetting(DrumRecord& d, int row) {
  switch (row) {
    case 0:
      return d.channel;
    case 1:
      return d.key;
    case 2:
      return d.velocity;
    case 3:
      return d.length;
    case 4:
      return d.mute;
    case 5:
      return d.solo;
    case 6:
      return d.reserved;
    // Any row outside 0..6 lands here, so a wrong index would read or overwrite the in-use flag.
    default:
      return d.inUse;
  }
}

int16_t DrumSetting(const DrumRecord& d, int row) {
  // The cast only reuses the switch above; the value is copied out and nothing is written.
  return DrumSetting(const_cast<DrumRecord&>(d), row);
}

int16_t DefaultDrumKey(int16_t drum) { return drum < 104 ? drum + 24 : drum; }

void InitDrumRecord(DrumKit& kit, int16_t drum, int16_t channel, int16_t key, int16_t inUse) {
  if (!ValidDrum(drum)) return;
  DrumRecord& d = kit.drums[drum];
  SetName(d.name, "Drum " + std::to_string(drum));
  // Table defaults go in first, so the three arguments below can override them.
  for (int row = 0; row < kDrumSettingCount; ++row)
    DrumSetting(d, row) = kDrumSettings[row].defaultValue;
  d.channel = channel;
  d.key = key;
  d.inUse = inUse;
  d.rowLeft = d.rowTop = d.rowGridLeft = d.rowHeight = 0;
  d.current = 0;
}

void CopyDrumRecord(DrumKit& kit, int16_t from, int16_t to) {
  if (!ValidDrum(from) || !ValidDrum(to)) return;
  CopyDrumSettings(kit.drums[from], kit.drums[to]);
  kit.drums[from].current = 0;
}

void InitDrumKit(DrumKit& kit) {
  SetName(kit.name, "(Untitled)");
  kit.gridChoice = kDefaultGridChoice;
  // The drums in use, 0..71, get keys 24..95, so no two of them share a key.
  for (int16_t i = 0; i < kDrumCount; ++i)
    InitDrumRecord(kit, i, 10, DefaultDrumKey(i), i < kDefaultDrumsInUse ? 1 : 0);
  SetCurrentDrum(kit, 0);
  BuildDrumKeyMap(kit);
}

int16_t HighestUsedDrum(const DrumKit& kit) {
  for (int16_t i = kDrumCount - 1; i >= 0; --i)
    if (kit.drums[i].inUse) return i;
  return 0;
}

void BuildDrumKeyMap(DrumKit& kit) {
  kit.keyMap.fill(DrumKeyEntry{});
  // Walks downwards so the lowest drum is written last and wins: with drums 3 and 9 both on key
  // 40, the entry for 9 is replaced by 3.
  for (int i = kDrumCount - 1; i >= 0; --i) {
    const DrumRecord& d = kit.drums[i];
    if (!d.inUse || d.key < 0 || d.key >= kDrumKeyCount) continue;
    // A channel outside 1..16 would corrupt the status byte built from it.
    kit.keyMap[d.key] = DrumKeyEntry{static_cast<uint8_t>(i),
                                     static_cast<uint8_t>(std::clamp<int>(d.channel, 1, 16) - 1),
                                     static_cast<uint8_t>(d.mute ? 1 : 0)};
  }
}

int16_t CurrentDrum(const DrumKit& kit) {
  for (int16_t i = 0; i < kDrumCount; ++i)
    if (kit.drums[i].current == 1) return i;
  return -1;
}

void SetCurrentDrum(DrumKit& kit, int16_t drum) {
  for (auto& d : kit.drums) d.current = 0;
  if (ValidDrum(drum)) kit.drums[drum].current = 1;
}

bool MoveDrum(DrumKit& kit, int16_t from, int16_t to) {
  if (!ValidDrum(from) || !ValidDrum(to) || from == to) return false;
  // Saved first because the first shift overwrites row `from`.
  DrumRecord moved = kit.drums[from];
  if (from < to) {
    // Each copy reads a row not yet overwritten: moving 2 to 5 copies 3 to 2, 4 to 3 and 5 to 4.
    // Moving upwards needs the opposite direction.
    for (int16_t i = from; i < to; ++i) CopyDrumRecord(kit, i + 1, i);
  } else {
    for (int16_t i = from; i > to; --i) CopyDrumRecord(kit, i - 1, i);
  }
  CopyDrumSettings(moved, kit.drums[to]);
  SetCurrentDrum(kit, to);
  BuildDrumKeyMap(kit);
  return true;
}

bool CheckDrumClash(const DrumKit& kit, int16_t drum) {
  if (!ValidDrum(drum)) return false;
  const DrumRecord& d = kit.drums[drum];
  for (int i = 0; i < kDrumCount; ++i) {
    const DrumRecord& other = kit.drums[i];
    // Only the other drum must be in use; `drum` itself may be an unused row.
    if (i == drum || !other.inUse || other.key != d.key || other.channel != d.channel) continue;
    ShowMessage(msg::kKeyChannelInUse, {}, MessageIcon::Warning, {NameText(other.name)});
    return true;
  }
  return false;
}

bool CheckNoteHasDrum(const DrumKit& kit, int key) {
  // Matches on key alone, whatever the drum's channel.
  for (const auto& d : kit.drums)
    if (d.inUse && d.key == key) return true;
  ShowMessage(msg::kNoteMatchesNoDrum, {}, MessageIcon::Warning);
  return false;
}

int16_t AddDrum(DrumKit& kit) {
  int16_t drum = -1;
  for (int16_t i = 0; i < kDrumCount && drum < 0; ++i)
    if (!kit.drums[i].inUse) drum = i;
  if (drum < 0) {
    ShowMessage(msg::kNoMoreDrums, "Add Drum", MessageIcon::Information);
    return -1;
  }
  int16_t channel = 10;
  int16_t key = 36;
  if (drum > 0) {
    const DrumRecord& previous = kit.drums[drum - 1];
    channel = previous.channel;
    // A predecessor on key 127 gives 127 again on the same channel, which the clash check below
    // then reports; the drum is still added.
    key = static_cast<int16_t>(std::clamp<int>(previous.key + 1, 0, 127));
  }
  InitDrumRecord(kit, drum, channel, key, 1);
  SetCurrentDrum(kit, drum);
  CheckDrumClash(kit, drum);
  BuildDrumKeyMap(kit);
  return drum;
}

bool DeleteDrum(DrumKit& kit) {
  int16_t current = CurrentDrum(kit);
  if (current < 0) {
    ShowMessage(msg::kNoDrumSelected, "Delete Drum", MessageIcon::Information);
    return false;
  }
  for (int i = current; i < kDrumCount - 1; ++i) kit.drums[i] = kit.drums[i + 1];
  // The last row has no successor and would stay a duplicate of row 126.
  InitDrumRecord(kit, kDrumCount - 1, 1, 127, 0);
  SetCurrentDrum(kit, current > 0 ? current - 1 : 0);
  BuildDrumKeyMap(kit);
  return true;
}

void DeleteAllDrums(DrumKit& kit) {
  // With no drum in use, the rebuilt map is empty and the next AddDrum starts at row 0 with key
  // 36.
  for (int16_t i = 0; i < kDrumCount; ++i) InitDrumRecord(kit, i, 10, i, 0);
  SetCurrentDrum(kit, -1);
  BuildDrumKeyMap(kit);
}

}  // namespace tessera
