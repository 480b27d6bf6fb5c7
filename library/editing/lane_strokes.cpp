/*
 * Turns pointer steps over the lane into edits of the open pattern's event buffer, with at most
 * one undo snapshot per stroke. Begin notes where the end marker stands; Step then appends events,
 * changes one in place or, when erasing, only widens the touched time range. End removes the older
 * events of the shown kind inside that range, works out where the selected events land, and sorts
 * the pattern. Until End runs, a drawn stroke leaves old and new events side by side, so an
 * accepted Begin needs its End.
 */
#include "editing/lane_strokes.h"

#include <algorithm>
#include <array>

#include "editing/piano_roll_geometry.h"
#include "editing/piano_roll_gestures.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/song.h"

namespace tessera::editing {
namespace {

constexpr int kSelectANote = 37;

uint8_t KindStatus(LaneKind kind) {
  switch (kind) {
    case LaneKind::Aftertouch:
      return 0xA0;
    case LaneKind::ChannelPressure:
      return 0xD0;
    case LaneKind::PitchBend:
      return 0xE0;
    case LaneKind::Controller:
      return 0xB0;
    case LaneKind::Velocity:
      break;
  }
  return 0x90;
}

}  // namespace

bool ShownInLane(const LaneDisplay& display, const uint8_t* e) {
  uint8_t status = EventStatus(e);
  if (display.kind == LaneKind::Velocity) return IsNote(status);
  // Notes and statuses from 0xF0 up are ruled out before the channel bits are masked off; 0xB3
  // then matches the controller status 0xB0.
  if (status < 0xA0 || status >= 0xF0 || (status & 0xF0) != KindStatus(display.kind)) return false;
  return display.kind != LaneKind::Controller || e[4] == display.controller;
}

int LaneValue(const LaneDisplay& display, const uint8_t* e) {
  // Channel pressure has a single data byte, in e[4]; the other kinds keep the shown value in
  // e[5].
  return display.kind == LaneKind::ChannelPressure ? e[4] : e[5];
}

bool LaneStroke::Begin(Song& song, const LaneDisplay& display, LaneMode mode,
                       std::optional<int> currentNotePitch, EventSelection* selection) {
  // Cleared first, so a refused Begin leaves the stroke inactive and later Step and End calls
  // return at once.
  song_ = nullptr;
  if (song.selection.openPattern < 0) return false;
  if (mode == LaneMode::Draw && display.kind == LaneKind::Velocity) return false;
  if (mode == LaneMode::Draw && display.kind == LaneKind::Aftertouch) {
    if (!currentNotePitch) {
      ShowMessage(kSelectANote, "Aftertouch", MessageIcon::Warning);
      return false;
    }
    pitch_ = std::clamp(*currentNotePitch, 0, 127);
  }
  song_ = &song;
  selection_ = selection;
  display_ = display;
  display_.controller = std::clamp(display.controller, 0, 127);
  mode_ = mode;
  markerAtBegin_ = song.edit.endOffset - kEndMarkerSize;  // drawn events start here
  snapshot_ = refusedShown_ = touched_ = false;
  return true;
}

// Sorts the selection so that the snapshot gets its offsets in ascending order. The flag makes
// later calls return, so one snapshot, taken before the stroke's first write, covers it all.
void LaneStroke::TakeSnapshotOnce() {
  if (snapshot_) return;
  snapshot_ = true;
  if (selection_) std::sort(selection_->begin(), selection_->end());
  song_->undo.TakeEventUndo(*song_, selection_);
}

void LaneStroke::Step(int32_t songTime, int height, std::optional<uint32_t> eventUnderPointer) {
  if (!song_) return;
  int value = LaneValueFromHeight(height, display_.kind == LaneKind::Velocity);
  if (mode_ == LaneMode::Modify) {
    // Returns without marking the range as touched: a modify leaves End nothing to remove.
    if (eventUnderPointer) Modify(*eventUnderPointer, value);
    return;
  }
  const PatternRecord& p = song_->patterns[size_t(song_->selection.openPattern)];
  int32_t relative = songTime - p.start;
  if (relative < 0 || relative > OpenPatternLastTick(*song_)) return;
  if (mode_ == LaneMode::Draw) Draw(relative, value);
  if (!touched_) earliest_ = latest_ = songTime;
  touched_ = true;
  earliest_ = std::min(earliest_, songTime);
  latest_ = std::max(latest_, songTime);
}

void LaneStroke::Draw(int32_t relative, int value) {
  std::array<uint8_t, 6> event{};
  SetEventTime(event.data(), uint32_t(relative));
  event[3] = uint8_t(KindStatus(display_.kind) | NewEventChannel(*song_));
  uint32_t size = 6;
  switch (display_.kind) {
    case LaneKind::Aftertouch:
      event[4] = uint8_t(pitch_);
      event[5] = uint8_t(value);
      break;
    case LaneKind::Controller:
      event[4] = uint8_t(display_.controller);
      event[5] = uint8_t(value);
      break;
    case LaneKind::ChannelPressure:
      event[4] = uint8_t(value);
      size = 5;
      break;
    case LaneKind::PitchBend:
      // The low byte is 0 except at the top, where 127 completes the full bend: 64 gives 64 * 128
      // = 8192, the centre, and 127 gives 127 * 128 + 127 = 16383.
      event[4] = value == 127 ? 127 : 0;
      event[5] = uint8_t(value);
      break;
    case LaneKind::Velocity:
      return;
  }
  if (song_->edit.endOffset + size > kMaxEditablePattern) {
    // One message for the stroke, however many pointer steps still come.
    if (!refusedShown_) ShowMessage(msg::kPatternTooLargeToAdd, {}, MessageIcon::Warning);
    refusedShown_ = true;
    return;
  }
  TakeSnapshotOnce();
  AppendEvent(*song_, event.data(), size);
}

void LaneStroke::Modify(uint32_t offset, int value) {
  // Offsets at or past the end marker are refused, so the marker is not overwritten.
  if (offset + kEndMarkerSize >= song_->edit.endOffset) return;
  uint8_t* e = song_->edit.buffer.get() + offset;
  uint32_t n = EventSize(e, song_->edit.endOffset - offset);
  if (n == 0 || EventStatus(e) == kEndMarker || !ShownInLane(display_, e)) return;
  uint8_t before[2] = {e[4], n > 5 ? e[5] : uint8_t(0)};
  uint8_t after[2] = {before[0], before[1]};
  if (display_.kind == LaneKind::ChannelPressure) {
    after[0] = uint8_t(value);
  } else {
    after[1] = uint8_t(value);
    if (display_.kind == LaneKind::PitchBend) after[0] = value == 127 ? 127 : 0;
  }
  if (after[0] == before[0] && after[1] == before[1]) return;
  TakeSnapshotOnce();
  // The pointer is fetched again because the snapshot call gets the whole song; the write then
  // does not depend on the buffer staying in place.
  e = song_->edit.buffer.get() + offset;
  e[4] = after[0];
  if (n > 5) e[5] = after[1];
}

void LaneStroke::End() {
  if (!song_) return;
  Song& song = *song_;
  if (mode_ == LaneMode::Modify || !touched_) {
    song_ = nullptr;
    return;
  }
  DeleteEdit edit;
  edit.kinds = DeleteKinds{};
  edit.kinds.keyPressure = display_.kind == LaneKind::Aftertouch;
  edit.kinds.controllers = display_.kind == LaneKind::Controller;
  edit.kinds.programs = false;
  edit.kinds.channelPressure = display_.kind == LaneKind::ChannelPressure;
  edit.kinds.pitchBend = display_.kind == LaneKind::PitchBend;
  edit.kinds.sysex = false;
  edit.controller = display_.controller;
  edit.timeRange = true;
  edit.from = earliest_;
  // The end is exclusive, so a single step at time 480 covers 480 but not 481.
  edit.to = latest_ + 1;
  edit.laneReplace = true;
  edit.laneEndOffset = markerAtBegin_;

  // The removal shifts the events after each removed one: work out where the
  // selected events land, by the rule the removal follows.
  const PatternRecord& p = song.patterns[size_t(song.selection.openPattern)];
  // This walk must precede the removal, while the old offsets still fit the buffer. With a 6-byte
  // event removed at offset 8, a selected event at 20 lands at 14; a selected event that is itself
  // removed leaves the selection.
  const uint8_t* events = song.edit.buffer.get();
  std::vector<uint32_t> removedBefore;  // parallel to the selection
  EventSelection moved;
  if (selection_) {
    std::sort(selection_->begin(), selection_->end());
    uint32_t removed = 0;
    size_t next = 0;
    for (uint32_t offset = 0; offset + kEndMarkerSize <= song.edit.endOffset;) {
      const uint8_t* e = events + offset;
      uint32_t n = EventSize(e, song.edit.endOffset - offset);
      if (n == 0 || EventStatus(e) == kEndMarker) break;
      int64_t t = int64_t(p.start) + EventTime(e);
      bool goes = offset < markerAtBegin_ && t >= edit.from && t < edit.to &&
                  ShownInLane(display_, e) && display_.kind != LaneKind::Velocity;
      while (next < selection_->size() && (*selection_)[next] < offset) ++next;
      if (next < selection_->size() && (*selection_)[next] == offset && !goes)
        moved.push_back(offset - removed);
      if (goes) removed += n;
      offset += n;
    }
  }
  // Must come before song_ is cleared, since it works through song_. An erase stroke takes its
  // snapshot here.
  TakeSnapshotOnce();
  song_ = nullptr;
  EditOperation(song, edit, nullptr);
  if (selection_) *selection_ = moved;
  // Drawn events were appended in pointer order, so they still need sorting; the selection already
  // holds its offsets from after the removal.
  SortPatternEvents(song, song.selection.openPattern, selection_);
}

}  // namespace tessera::editing
