// The song: the fixed track and pattern tables, the conductor map, the song
// settings, the selection state that editors share, and the edit buffer of
// the one pattern open in an event editor.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "model/conductor_map.h"
#include "model/memory.h"
#include "model/play_change.h"
#include "model/undo.h"

namespace tessera {

inline constexpr int kTrackCount = 100;
inline constexpr int kPatternCount = 500;
inline constexpr int kTrackEntries = 250;
inline constexpr int kNameSize = 21;  // 20 characters and a zero
inline constexpr int kPortCount = 16;
inline constexpr int kPortNameSize = 32;
inline constexpr uint32_t kEditBufferSize = 50200;
inline constexpr uint32_t kMaxEditablePattern = 50199;

using Name = std::array<char, kNameSize>;

void SetName(Name& name, std::string_view text);  // truncates to 20 characters
std::string NameText(const Name& name);

struct TrackRecord {
  Name name{};
  int16_t program = -1;
  int16_t bank = -1;
  int16_t channel = 0;
  int16_t port = 0;
  int16_t volume = -1;
  int16_t pan = -65;
  int16_t reverb = -1;
  int16_t chorus = -1;
  int16_t velocity = 0;
  int16_t transpose = 0;
  int16_t timeAdjust = 0;
  int16_t mute = 0;
  int16_t solo = 0;
  int16_t record = 0;
  int16_t reserved1 = 0;
  int16_t reserved2 = 0;
  int16_t inUse = 0;
  std::array<int16_t, kTrackEntries> patterns{};
  int16_t rowLeft = 0;
  int16_t rowTop = 0;
  int16_t rowPatternLeft = 0;
  int16_t rowHeight = 0;
  uint8_t current = 0;
  uint8_t reservedByte = 0;
};

struct PatternRecord {
  Name name{};
  int16_t parent = -1;
  int16_t program = -1;
  int16_t bank = -1;
  int16_t channel = 0;
  int16_t volume = -1;
  int16_t pan = -65;
  int16_t reverb = -1;
  int16_t chorus = -1;
  int16_t velocity = 0;
  int16_t transpose = 0;
  int16_t timeAdjust = 0;
  int16_t mute = 0;
  int16_t inUse = 0;
  int16_t memHandle = -1;  // -1 free, 0 child, otherwise the parent's block
  uint8_t* events = nullptr;
  int32_t start = 0;
  int32_t end = 0;
  int32_t dataSize = 0;
  int16_t track = 0;
  std::array<int16_t, 4> box{-1, 0, 0, 0};
  int16_t selected = 0;
};

struct SongSettings {
  int16_t timebase = 192;
  int16_t tempo = 120;
  int32_t tempo100 = 12000;
  int16_t timeSig = 3;
  int16_t keySig = 0;
  std::array<int16_t, 4> smpteOffset{};  // hours, minutes, seconds, frames
  std::string smpteText = "00:00:00:00";
  int16_t frameRate = 25;
  int16_t frameRate100 = 2500;
  int16_t frameRateControl = 903;
  int32_t leftLocator = 0;
  int32_t rightLocator = 0;
  uint8_t trackZoom = 0;
  uint8_t gmReset = 0;
  uint8_t gsReset = 0;
  std::array<std::array<char, kPortNameSize>, kPortCount> portNames{};
};

// An index list of up to 500 entries ended by -1.
using PatternList = std::array<int16_t, kPatternCount + 1>;

struct SelectionState {
  PatternList selectedPatterns;
  PatternList newCopies;
  int16_t currentPattern = -1;
  int16_t currentTrack = -1;
  int16_t recordTrack = -1;
  uint8_t recordChannel = 255;  // the record track's channel - 1, 255 when none
  int16_t recordPort = 0;
  int16_t openPattern = -1;
  int32_t modifiedCount = 0;
  SelectionState() {
    selectedPatterns.fill(-1);
    newCopies.fill(-1);
  }
};

// The working copy of the open pattern.
struct EditState {
  std::unique_ptr<uint8_t[]> buffer{new uint8_t[kEditBufferSize]()};
  uint32_t endOffset = 0;            // the first byte after the end marker
  uint8_t* formerEvents = nullptr;   // the pattern's events before it was opened
  bool tooLarge = false;
  int32_t barOffset = 0;             // the pattern start's offset from its bar start
};

// Settings from the definitions and preferences that the model's operations use.
struct ModelPreferences {
  int16_t defaultPort = 0;
  int16_t rowHeight = 0;
  bool copyPatternsAsParents = false;
};

struct Song {
  Song() = default;
  ~Song();  // frees the song's pattern memory
  Song(const Song&) = delete;
  Song& operator=(const Song&) = delete;

  std::array<TrackRecord, kTrackCount> tracks;
  std::array<PatternRecord, kPatternCount> patterns;
  ConductorMap conductor;
  MusicalTime time;
  SongSettings settings;
  SelectionState selection;
  EditState edit;
  PlayChange playChange;
  ModelPreferences prefs;
  std::string notepad;
  int16_t format0Pattern = -1;  // the pattern a format-0 import marked
  UndoStore undo;
};

// A song initialised as a new song (tracks, patterns, conductor, settings).
std::unique_ptr<Song> MakeSong();
// Clears the song to a new song: frees pattern memory, 16 tracks on channels
// 1..16, no patterns, single-entry conductor lists, an empty notepad.
void NewSong(Song& song);

}  // namespace tessera
