// The drum kit held beside the song: 128 drums that each give a name, channel,
// key, velocity and length to one percussion sound, the derived key-to-drum
// map, and the kit commands. The caller owns the kit; after a command that
// changes drums it recomputes the drum editor's name column and repaints.
#pragma once

#include <array>
#include <cstdint>

#include "model/settings_table.h"
#include "model/song.h"

namespace tessera {

inline constexpr int kDrumCount = 128;
inline constexpr int kDrumKeyCount = 128;
inline constexpr int kDrumSettingCount = 8;
inline constexpr int kDrumReservedRow = 6;
inline constexpr int kDefaultDrumsInUse = 72;
inline constexpr int16_t kDefaultGridChoice = 8;
inline constexpr uint8_t kNoDrum = 255;

struct DrumRecord {
  Name name{};
  int16_t channel = 10;
  int16_t key = 0;
  int16_t velocity = 127;
  int16_t length = 48;
  int16_t mute = 0;
  int16_t solo = 0;
  int16_t reserved = 0;
  int16_t inUse = 0;
  // The drum editor's row geometry; it belongs to the row, so moves leave it.
  int16_t rowLeft = 0;
  int16_t rowTop = 0;
  int16_t rowGridLeft = 0;
  int16_t rowHeight = 0;
  int16_t current = 0;
  bool operator==(const DrumRecord&) const = default;
};

struct DrumKeyEntry {
  uint8_t drum = kNoDrum;  // the lowest drum in use on this key
  uint8_t channel = 0;     // that drum's channel - 1
  uint8_t mute = 0;
  bool operator==(const DrumKeyEntry&) const = default;
};

// Call InitDrumKit before use; a value-initialised kit has no drum in use.
struct DrumKit {
  Name name{};
  int16_t gridChoice = kDefaultGridChoice;
  std::array<DrumRecord, kDrumCount> drums{};
  std::array<DrumKeyEntry, kDrumKeyCount> keyMap{};  // derived: BuildDrumKeyMap
  bool operator==(const DrumKit&) const = default;
};

// channel, key, velocity, length, mute, solo, reserved, inUse.
extern const SettingRow kDrumSettings[kDrumSettingCount];
int16_t& DrumSetting(DrumRecord& drum, int row);
int16_t DrumSetting(const DrumRecord& drum, int row);

// The default key of a drum: drum + 24 below 104, the drum number above.
int16_t DefaultDrumKey(int16_t drum);

// Primitives: they leave the key map to the caller (BuildDrumKeyMap).
void InitDrumRecord(DrumKit& kit, int16_t drum, int16_t channel, int16_t key, int16_t inUse);
// Copies the name and the eight setting words and clears `current` on `from`.
void CopyDrumRecord(DrumKit& kit, int16_t from, int16_t to);

// "(Untitled)", grid choice 8, drums 0..71 in use on channel 10, drum 0 current.
void InitDrumKit(DrumKit& kit);
int16_t HighestUsedDrum(const DrumKit& kit);  // 0 when none is used
void BuildDrumKeyMap(DrumKit& kit);

// The first drum marked current, or -1.
int16_t CurrentDrum(const DrumKit& kit);
// Marks `drum` as the only current drum; -1 leaves none.
void SetCurrentDrum(DrumKit& kit, int16_t drum);

// Moves drum `from` to row `to`, shifting the rows between; it becomes the
// current drum. False (nothing changes) for equal or invalid rows.
bool MoveDrum(DrumKit& kit, int16_t from, int16_t to);

// Reports message 70 when another drum in use has the same key and channel;
// the change stays. True when a clash was reported.
bool CheckDrumClash(const DrumKit& kit, int16_t drum);
// True when a drum in use has `key`; otherwise reports message 77.
bool CheckNoteHasDrum(const DrumKit& kit, int key);

// The drum editor's menu commands.
// Adds the first free drum after its predecessor's key; returns it, or -1
// after message 67 when all 128 are in use.
int16_t AddDrum(DrumKit& kit);
// Deletes the current drum; false after message 68 when there is none.
bool DeleteDrum(DrumKit& kit);
void DeleteAllDrums(DrumKit& kit);

}  // namespace tessera
