// The undo and redo history of one song: snapshots taken before a command
// changes the song, kept as one or more levels (one by default). A snapshot
// is song level (track and pattern tables plus the events of the patterns in
// scope), event level (the open pattern's working copy and its selection) or
// conductor level (one conductor list). The store owns every snapshot byte;
// it lives in the song and nothing else holds a snapshot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "model/conductor_map.h"
#include "model/memory.h"

namespace tessera {

struct Song;

enum class UndoKind : int16_t { Song = 0, Event = 1, Conductor = 6 };

// Which patterns' events a song-level snapshot holds.
enum class UndoScope : int16_t {
  None = 0,          // only the tables (commands that only add patterns)
  Selected = 1,      // the patterns of SelectedPatterns
  CurrentTrack = 2,  // the patterns of the CurrentTrack
  AllTracks = 3,     // the patterns of every used track
};

enum class UndoResult {
  Restored,
  Nothing,      // no snapshot of that kind, or the song is not in a state to take it
  OutOfMemory,  // the restore could not get its memory: the song is unchanged
};

inline constexpr int kMinUndoLevels = 1;
inline constexpr int kMaxUndoLevels = 100;
inline constexpr size_t kUndoByteLimit = size_t(64) << 20;

class UndoStore {
 public:
  UndoStore() = default;
  ~UndoStore();
  UndoStore(const UndoStore&) = delete;
  UndoStore& operator=(const UndoStore&) = delete;

  // 1..100 levels; fewer levels drop the oldest at once.
  void SetLevels(int levels);
  int Levels() const { return levels_; }
  // Test hook: the bytes all snapshots together may hold.
  void SetByteLimit(size_t bytes);

  // Each taking adds 1 to ModifiedCount, also when no snapshot could be
  // taken (memory: "Running short of contiguous memory" is shown and the
  // whole history is cleared, since older levels would no longer fit the
  // song). A command's taking clears Redo. Return whether a snapshot exists.
  bool TakeSongUndo(Song& song, UndoScope scope);
  // The open pattern's working copy; `selectedOffsets` are the byte offsets
  // of its selected events (ascending), restored with it.
  bool TakeEventUndo(Song& song, const std::vector<uint32_t>* selectedOffsets = nullptr);
  bool TakeConductorUndo(Song& song, ConductorListId list);

  // After a command that made patterns: the patterns now in SelectedPatterns
  // (or the one given) were created by it, so Undo removes them.
  void RecordCreatedPatterns(const Song& song);
  void RecordCreatedPattern(int16_t pattern);
  // Before deleting listed parents: their unlisted children are heirs. The
  // snapshot already lists every child of its parents; this adds children
  // made since it was taken.
  void RecordHeirs(const Song& song);

  // Whether the newest Undo / Redo snapshot exists and is of that kind
  // (menu items 10 and 11 follow these for the focused window's kind).
  bool UndoExists(UndoKind kind) const;
  bool RedoExists(UndoKind kind) const;
  bool UndoExists() const { return !undo_.empty(); }
  bool RedoExists() const { return !redo_.empty(); }
  int UndoDepth() const { return int(undo_.size()); }
  int RedoDepth() const { return int(redo_.size()); }
  size_t Bytes() const { return bytes_; }

  // Restore the newest snapshot of `kind`. The event level gives the
  // restored selection in `selectedOffsets` when it is not null. Undo
  // subtracts 1 from ModifiedCount, Redo adds 1.
  UndoResult Undo(Song& song, UndoKind kind, std::vector<uint32_t>* selectedOffsets = nullptr);
  UndoResult Redo(Song& song, UndoKind kind, std::vector<uint32_t>* selectedOffsets = nullptr);

  void ClearUndo();
  void ClearRedo();
  void Clear() {
    ClearUndo();
    ClearRedo();
  }

  struct Snapshot {
    UndoKind kind = UndoKind::Song;
    UndoScope scope = UndoScope::None;
    ConductorListId list = ConductorListId::Tempo;
    int16_t pattern = -1;  // event level: the open pattern
    // Song level: the patterns whose events and blocks the snapshot owns,
    // with the byte offset of each one's events in the block (-1: none).
    std::vector<int16_t> touched;
    std::vector<int64_t> eventOffsets;
    std::vector<int32_t> eventSizes;
    std::vector<int16_t> selectedPatterns;
    int16_t currentTrack = -1;
    std::vector<uint32_t> selectedOffsets;  // event level
    std::vector<int16_t> selectedIndices;   // conductor level
    BlockHandle block = 0;
    uint32_t size = 0;
  };

 private:
  bool Push(std::deque<Snapshot>& stack, Snapshot&& snapshot);
  void Trim();
  UndoResult Restore(Song& song, UndoKind kind, std::deque<Snapshot>& from,
                     std::deque<Snapshot>& to, std::vector<uint32_t>* selectedOffsets);

  std::deque<Snapshot> undo_;  // newest at the back
  std::deque<Snapshot> redo_;
  int levels_ = kMinUndoLevels;
  size_t byteLimit_ = kUndoByteLimit;
  size_t bytes_ = 0;
};

}  // namespace tessera
