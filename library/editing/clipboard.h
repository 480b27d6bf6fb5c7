// The program's own clipboard: copies of patterns (with their events),
// of events of the open pattern, or of conductor entries, and the commands
// that fill it and paste from it. It holds copies, so changing or deleting
// the source later never changes what is pasted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/edit_operations.h"
#include "model/conductor_map.h"
#include "model/memory.h"
#include "model/song.h"

namespace tessera::editing {

enum class ClipKind : int16_t { Patterns = 0, Events = 1, Tempo = 2, TimeSig = 3, KeySig = 4 };

class Clipboard {
 public:
  Clipboard() = default;
  ~Clipboard() { Empty(); }
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  bool IsEmpty() const { return count == 0; }
  void Empty();

  ClipKind kind = ClipKind::Patterns;
  int count = 0;
  int32_t origin = 0;          // earliest time of the copied patterns or entries
  int16_t sourcePattern = -1;  // events: the pattern they came from
  std::string sourceName;
  BlockHandle block = 0;                // the events (patterns' or copied events')
  uint32_t bytes = 0;                   // the block's bytes in use
  std::vector<PatternRecord> patterns;  // pattern images, their events in the block in order
  std::vector<int32_t> times;           // conductor entries
  std::vector<int16_t> values;
};

// Copying: nothing happens when the selection is empty; a failed block
// leaves the clipboard empty. True when something was copied.
bool CopyPatterns(const Song& song, Clipboard& clip);
bool CopyEvents(const Song& song, const EventSelection& selection, Clipboard& clip);
// The list with a selection: tempo first, else time signatures, else keys.
bool CopyConductorEntries(const Song& song, Clipboard& clip);

// Cut and Clear in the track window (one undo step) and in an editor (the
// selected events exactly, whatever the Delete switches say).
bool CutPatterns(Song& song, Clipboard& clip);
bool ClearPatterns(Song& song);
bool CutEvents(Song& song, EventSelection& selection, Clipboard& clip);
bool ClearEvents(Song& song, EventSelection& selection);

// Pasting at the song position; each check refuses with its message before
// anything changes. PasteEvents leaves the pasted events selected.
bool PastePatterns(Song& song, const Clipboard& clip, int32_t position);
bool PasteEvents(Song& song, const Clipboard& clip, int32_t position, EventSelection* selection);
bool PasteConductorEntries(Song& song, const Clipboard& clip, int32_t position);

// "The Clipboard Contains 1 Tempo Entry" and the like.
std::string DescribeClipboard(const Clipboard& clip);

}  // namespace tessera::editing
