/*
 * Copies patterns, events of the open pattern or conductor entries out of the song and pastes them
 * back at a song position. A copy empties the Clipboard, fills it and notes the kind, the count
 * and, for patterns and entries, the earliest time; event bytes lie back to back in one block. A
 * paste tests emptiness, kind and room before it takes its undo snapshot, then shifts the copied
 * times to the target. Pasting leaves the Clipboard unchanged, so one copy can be pasted
 * repeatedly.
 */
#include "editing/clipboard.h"

#include <algorithm>
#include <cstring>

#include "editing/edit_workers.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/timebase_scaling.h"
#include "model/tracks.h"

namespace tessera::editing {
namespace {

constexpr int kMaxPastedEntries = 6238;  // the editors' index holds one more, the end

// Returns nothing itself: the callers join it to false with the comma operator, so the message is
// shown first and the paste then returns false.
void Refuse(int id, MessageIcon icon = MessageIcon::Warning) { ShowMessage(id, {}, icon); }

// A block of `size` bytes for the clipboard; on failure the clipboard is empty.
uint8_t* NewBlock(Clipboard& clip, uint32_t size) {
  // Empty frees the old block and zeroes the count, so callers set kind, count and the rest after
  // this call. The new block belongs to clip.block and is freed by the next Empty.
  clip.Empty();
  clip.block = AllocBlock(size);
  if (!clip.block) {
    ClearAllocFailed();
    return nullptr;
  }
  return BlockAddress(clip.block);
}

int CountEvents(const PatternWalk& w) {
  int n = 0;
  w.ForEach([&](uint32_t, const uint8_t*, uint32_t) { ++n; });
  return n;
}

// Patterns and Events would fall through to KeySig, so a caller must rule those two kinds out
// first, as PasteConductorEntries does.
ConductorListId ListOf(ClipKind kind) {
  return kind == ClipKind::Tempo     ? ConductorListId::Tempo
         : kind == ClipKind::TimeSig ? ConductorListId::TimeSig
                                     : ConductorListId::KeySig;
}

bool DeleteSelectedEvents(Song& song, EventSelection& selection) {
  int16_t open = song.selection.openPattern;
  if (open < 0 || selection.empty()) return false;
  std::sort(selection.begin(), selection.end());
  // The undo snapshot receives the selection as well as the song, so it has to be taken before the
  // deletion and before the selection is cleared.
  song.undo.TakeEventUndo(song, &selection);
  PatternWalk w = MakeWalk(song, open, &selection);
  DeleteEdit edit;
  edit.selectedOnly = true;
  edit.range = {0, 127};
  bool removed = DeleteEvents(w, edit);
  // The selection holds byte offsets into the edit buffer, which no longer fit once events have
  // been removed.
  selection.clear();
  return removed;
}

}  // namespace

// The kind keeps its old value. IsEmpty looks at count alone, so the pastes test IsEmpty before
// they read kind.
void Clipboard::Empty() {
  FreeBlock(block);
  block = 0;
  bytes = 0;
  count = 0;
  origin = 0;
  sourcePattern = -1;
  sourceName.clear();
  patterns.clear();
  times.clear();
  values.clear();
}

bool CopyPatterns(const Song& song, Clipboard& clip) {
  const PatternList& selected = song.selection.selectedPatterns;
  if (selected[0] == -1) return false;
  uint64_t total = 0;
  // The selected list ends at the first -1, or at kPatternCount when it is full.
  for (int i = 0; i < kPatternCount && selected[i] != -1; ++i)
    total += PatternEventsSize(song, selected[i]);
  uint8_t* out = NewBlock(clip, uint32_t(total));
  if (!out) return false;
  uint32_t at = 0;
  int32_t origin = INT32_MAX;
  for (int i = 0; i < kPatternCount && selected[i] != -1; ++i) {
    int16_t p = selected[i];
    uint32_t size = PatternEventsSize(song, p);
    std::memcpy(out + at, PatternEvents(song, p), size);
    at += size;
    PatternRecord image = song.patterns[size_t(p)];
    // The image carries its own byte count because PastePatterns finds each pattern's events by
    // adding up these sizes: patterns of 100 and 60 bytes start at 0 and 100. The order of images
    // and events must therefore agree.
    image.dataSize = int32_t(size);
    // The song's event pointer is dropped; a paste sets a new one to its own block.
    image.events = nullptr;
    clip.patterns.push_back(image);
    origin = std::min(origin, image.start);
  }
  clip.bytes = at;
  clip.kind = ClipKind::Patterns;
  clip.count = int(clip.patterns.size());
  clip.origin = origin;
  return true;
}

bool CopyEvents(const Song& song, const EventSelection& selection, Clipboard& clip) {
  int16_t open = song.selection.openPattern;
  if (open < 0 || selection.empty()) return false;
  const uint8_t* events = song.edit.buffer.get();
  uint32_t used = song.edit.endOffset;
  uint64_t total = 0;
  for (uint32_t offset : selection)
    if (offset < used) total += EventSize(events + offset, used - offset);
  // The total may be larger than what is copied, since the second pass skips end markers. The
  // bytes really used go into clip.bytes, which PasteEvents relies on.
  uint8_t* out = NewBlock(clip, uint32_t(total));
  if (!out) return false;
  uint32_t at = 0;
  int count = 0;
  for (uint32_t offset : selection) {
    if (offset >= used) continue;
    uint32_t n = EventSize(events + offset, used - offset);
    if (n == 0 || EventStatus(events + offset) == kEndMarker) continue;
    std::memcpy(out + at, events + offset, n);
    at += n;
    ++count;
  }
  clip.kind = ClipKind::Events;
  clip.count = count;
  clip.sourcePattern = open;
  clip.sourceName = NameText(song.patterns[size_t(open)].name);
  clip.bytes = at;
  // When every offset was skipped the count is 0, so the clipboard counts as empty and CutEvents
  // deletes nothing.
  return count > 0;
}

bool CopyConductorEntries(const Song& song, Clipboard& clip) {
  static constexpr ClipKind kKinds[] = {ClipKind::Tempo, ClipKind::TimeSig, ClipKind::KeySig};
  for (ClipKind kind : kKinds) {
    const ConductorList& list = song.conductor.List(ListOf(kind));
    if (list.selectedIndices[0] == -1) continue;
    clip.Empty();
    int32_t origin = INT32_MAX;
    for (int16_t index : list.selectedIndices) {
      // A negative index ends the list of selected entries.
      if (index < 0) break;
      clip.times.push_back(list.times[size_t(index)]);
      clip.values.push_back(list.values[size_t(index)]);
      origin = std::min(origin, list.times[size_t(index)]);
    }
    clip.kind = kind;
    clip.count = int(clip.times.size());
    clip.origin = origin;
    return true;
  }
  return false;
}

bool CutPatterns(Song& song, Clipboard& clip) {
  if (song.selection.openPattern >= 0 || song.selection.selectedPatterns[0] == -1) return false;
  CopyPatterns(song, clip);
  return ClearPatterns(song);
}

bool ClearPatterns(Song& song) {
  SelectionState& sel = song.selection;
  if (sel.openPattern >= 0 || sel.currentPattern < 0) return false;
  song.undo.TakeSongUndo(song, UndoScope::Selected);
  // The numbers are copied first so that the loop does not depend on the selection list while
  // patterns are being deleted.
  std::vector<int16_t> doomed;
  for (int i = 0; i < kPatternCount && sel.selectedPatterns[i] != -1; ++i)
    doomed.push_back(sel.selectedPatterns[i]);
  for (int16_t p : doomed) DeletePattern(song, p);
  ClearPatternSelection(song);
  return true;
}

bool CutEvents(Song& song, EventSelection& selection, Clipboard& clip) {
  if (!CopyEvents(song, selection, clip)) return false;
  return DeleteSelectedEvents(song, selection);
}

bool ClearEvents(Song& song, EventSelection& selection) {
  return DeleteSelectedEvents(song, selection);
}

bool PastePatterns(Song& song, const Clipboard& clip, int32_t position) {
  if (clip.IsEmpty()) return Refuse(msg::kClipboardEmpty), false;
  if (clip.kind != ClipKind::Patterns) return Refuse(msg::kNoPatternClipboard), false;
  if (!song.tracks[0].inUse) return Refuse(msg::kAddTracksBeforePasting), false;
  // At least one pattern must stay free after the paste: three copied patterns need four free
  // ones.
  if (CountFreePatterns(song) <= clip.count) return Refuse(msg::kNotEnoughPatterns), false;
  // One offset serves all patterns, which keeps their distances. With origin 960 and position 3840
  // it is 2880, so a pattern that started at 1920 now starts at 4800.
  int64_t offset = int64_t(position) - clip.origin;
  for (const PatternRecord& image : clip.patterns)
    if (image.end + offset > int64_t(kMaxScaledPosition)) {
      ShowMessage(msg::kEventTimeTooLate, {}, MessageIcon::Warning);
      return false;
    }
  ClearPatternSelection(song);
  song.undo.TakeSongUndo(song, UndoScope::None);
  const uint8_t* events = BlockAddress(clip.block);
  uint32_t at = 0;
  for (const PatternRecord& image : clip.patterns) {
    uint32_t size = uint32_t(image.dataSize);
    const uint8_t* source = events + at;
    at += size;
    int16_t index = FindFreePattern(song);
    // Each pasted pattern gets its own block, independent of the clipboard's. If none can be had,
    // the patterns pasted so far stay.
    BlockHandle handle = AllocBlock(size);
    if (index < 0 || !handle) {
      ClearAllocFailed();
      break;
    }
    std::memcpy(BlockAddress(handle), source, size);
    int16_t track = image.track;
    // The track it was copied from may be out of use by now; the pattern then goes to the highest
    // used track.
    if (track < 0 || track >= kTrackCount || !song.tracks[size_t(track)].inUse)
      track = HighestUsedTrack(song);
    PatternRecord& p = song.patterns[size_t(index)];
    p = image;
    p.parent = -1;
    p.memHandle = handle;
    p.events = BlockAddress(handle);
    p.start = int32_t(p.start + offset);
    p.end = int32_t(p.end + offset);
    p.track = track;
    p.selected = 1;
    // A full track list has no place for it: it is not pasted, and nothing after it.
    if (!MovePatternToTrack(song, track, index)) {
      FreeBlock(handle);
      InitPatternRecord(song, index, 0, 0, -1, nullptr);
      break;
    }
    SelectPattern(song, index);
    // Recorded only after the pattern has its place in the track, so undo hears of no pattern that
    // was given up above.
    song.undo.RecordCreatedPattern(index);
  }
  // The first pasted pattern becomes the current one; -1 here means that none was pasted, and the
  // result is false.
  song.selection.currentPattern = song.selection.selectedPatterns[0];
  return song.selection.currentPattern >= 0;
}

bool PasteEvents(Song& song, const Clipboard& clip, int32_t position, EventSelection* selection) {
  if (clip.IsEmpty()) return Refuse(msg::kClipboardEmpty), false;
  if (clip.kind != ClipKind::Events) return Refuse(msg::kNoEventClipboard), false;
  int16_t open = song.selection.openPattern;
  if (open < 0) return false;
  uint32_t bytes = clip.bytes;
  PatternWalk w = MakeWalk(song, open, nullptr);
  if (CountEvents(w) + clip.count > kMaxPastedEntries ||
      song.edit.endOffset + bytes > kMaxEditablePattern) {
    ShowMessage(msg::kTooLargeToEdit, {}, MessageIcon::Warning);
    return false;
  }
  song.undo.TakeEventUndo(song, selection);
  const PatternRecord& p = song.patterns[size_t(open)];
  const uint8_t* in = BlockAddress(clip.block);
  // Event times count from the pattern's start. With start 1000, position 1480 and a first copied
  // event at 200, base is 280, so events at 200 and 260 land at 480 and 540. A position before the
  // start counts as 0.
  int64_t base = std::max<int64_t>(0, int64_t(position) - p.start) - int64_t(EventTime(in));
  // The last tick inside the pattern. If the pattern above ended at 1500, last would be 499 and
  // the event meant for 540 would be set to 499.
  int64_t last = std::max<int64_t>(0, int64_t(p.end) - p.start - 1);
  uint8_t* buffer = song.edit.buffer.get();
  // Writing begins on top of the old end marker; a new one follows the last pasted event.
  uint32_t at = song.edit.endOffset - kEndMarkerSize;
  EventSelection pasted;
  {
    EventsChange change(song, open);
    for (uint32_t o = 0; o < bytes;) {
      uint32_t n = EventSize(in + o, bytes - o);
      if (n == 0) break;
      std::memcpy(buffer + at, in + o, n);
      SetEventTime(buffer + at, uint32_t(std::clamp<int64_t>(base + EventTime(in + o), 0, last)));
      pasted.push_back(at);
      at += n;
      o += n;
    }
    WriteEndMarker(buffer + at, 0);
    song.edit.endOffset = at + kEndMarkerSize;
  }
  // The events were appended at the end whatever their times. The sort also gets their offsets,
  // which then become the caller's selection.
  SortPatternEvents(song, open, &pasted);
  if (selection) *selection = pasted;
  return true;
}

bool PasteConductorEntries(Song& song, const Clipboard& clip, int32_t position) {
  if (clip.IsEmpty()) return Refuse(msg::kClipboardEmpty), false;
  if (clip.kind == ClipKind::Patterns || clip.kind == ClipKind::Events)
    return Refuse(msg::kNoConductorClipboard), false;
  ConductorListId id = ListOf(clip.kind);
  ConductorList& list = song.conductor.List(id);
  int entries = ConductorCount(list);
  // One place must remain for the end mark: with capacity 100 and 90 entries, 9 more fit and 10
  // are refused.
  if (entries + clip.count >= list.capacity) {
    ShowMessage(msg::kNotEnoughSpace, {}, MessageIcon::Information);
    return false;
  }
  song.undo.TakeConductorUndo(song, id);
  BeginConductorChange(song);
  std::fill(list.selected.begin(), list.selected.end(), uint8_t(0));
  int64_t offset = int64_t(position) - clip.origin;
  for (int k = 0; k < clip.count; ++k) {
    size_t i = size_t(entries + k);
    list.times[i] =
        int32_t(std::clamp<int64_t>(clip.times[size_t(k)] + offset, 0, kConductorEnd - 1));
    list.values[i] = clip.values[size_t(k)];
    list.selected[i] = 1;
  }
  list.times[size_t(entries + clip.count)] = kConductorEnd;
  EndConductorChange(song);
  SortConductorList(song, id);
  if (id == ConductorListId::TimeSig) RebuildBarLengths(song);
  return true;
}

std::string DescribeClipboard(const Clipboard& clip) {
  if (clip.IsEmpty()) return FormatMessage(msg::kClipboardIsEmpty);
  // The message ids must follow the order of ClipKind, singular before plural. Three time
  // signatures give 2 * 3 + 1, the seventh id after kClipboardOnePattern.
  int id = msg::kClipboardOnePattern + 2 * int(clip.kind) + (clip.count > 1 ? 1 : 0);
  std::string text =
      FormatMessage(msg::kClipboardContains) + FormatMessage(id, {std::to_string(clip.count)});
  if (clip.kind == ClipKind::Events && clip.sourcePattern >= 0) text += clip.sourceName;
  return text;
}

}  // namespace tessera::editing
