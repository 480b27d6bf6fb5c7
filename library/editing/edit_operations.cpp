// The driver: the scope, the checks that refuse before anything changes,
// the undo snapshot, and one visit of each parent.
#include "editing/edit_operations.h"

#include <algorithm>

#include "editing/edit_workers.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"

namespace tessera::editing {

// Choices are indexes into this table, so entries must keep their places; kNoteLengthSixteenth, 8,
// has to meet " 16". A dotted length is one and a half times the plain one and a T length two
// thirds: 72 and 32 against 48.
const std::array<NoteLengthEntry, kNoteLengthCount> kNoteLengthTable = {{
    {" OFF", 1},  {" 64T", 8},  {" 64", 12}, {" 64.", 18},  {" 32T", 16}, {" 32", 24},
    {" 32.", 36}, {" 16T", 32}, {" 16", 48}, {" 16.", 72},  {" 8T", 64},  {" 8", 96},
    {" 8.", 144}, {" 4T", 128}, {" 4", 192}, {" 4.", 288},  {" 2T", 256}, {" 2", 384},
    {" 2.", 576}, {" 1T", 512}, {" 1", 768}, {" 1.", 1152},
}};

int32_t NoteLengthTicks(int choice, int timebase) {
  if (choice < 0 || choice >= kNoteLengthCount || timebase <= 0) return 1;
  // The timebase counts ticks per quarter note: " 16T" at 480 gives 32 * 480 / 192 = 80. The
  // product is 64 bits wide so that a large timebase cannot overflow it. Fractions are cut, so "
  // 64T" at 20 gives 0 and is raised to 1.
  int64_t ticks = int64_t(kNoteLengthTable[size_t(choice)].units) * timebase / 192;
  return int32_t(std::max<int64_t>(ticks, 1));
}

int LimitTransposeAmount(int semitones) { return std::min(semitones, 127); }

void LimitVelocityFields(VelocityEdit& edit) {
  edit.amount = std::min(edit.amount, 127);
  edit.minimum = std::clamp(edit.minimum, 1, 127);
  edit.maximum = std::clamp(edit.maximum, 1, 127);
  // Runs after both clamps, and the maximum wins: 90 to 40 becomes 40 to 40.
  if (edit.maximum < edit.minimum) edit.minimum = edit.maximum;
}

int LimitQuantizePercentage(int percentage) { return std::clamp(percentage, 0, 100); }
int LimitTimingPercentage(int percentage) { return std::clamp(percentage, 1, 200); }
int LimitThinOutCount(int count) { return std::max(count, 1); }

// The selection goes only to the open pattern, since its offsets point into the edit buffer and
// would mean nothing in another pattern's events.
PatternWalk MakeWalk(Song& song, int16_t pattern, const EventSelection* selection) {
  const PatternRecord& p = song.patterns[size_t(pattern)];
  bool open = pattern == song.selection.openPattern;
  return PatternWalk{song,
                     pattern,
                     PatternEvents(song, pattern),
                     PatternEventsSize(song, pattern),
                     open,
                     open ? selection : nullptr,
                     p.start,
                     p.end - p.start};
}

namespace {

struct Scope {
  std::vector<int16_t> patterns;
  bool open = false;
  UndoScope undo = UndoScope::None;
};

void AddParent(const Song& song, int16_t pattern, std::vector<bool>& processed, Scope& scope) {
  if (pattern < 0 || pattern >= kPatternCount || song.patterns[size_t(pattern)].memHandle == -1)
    return;
  int16_t parent = RootParent(song, pattern);
  // Children share their parent's events, so each parent is taken once; a track holding a parent
  // and two of its children would otherwise be transposed three times.
  if (processed[size_t(parent)] || !PatternEvents(song, parent)) return;
  processed[size_t(parent)] = true;
  scope.patterns.push_back(parent);
}

// With no pattern selected the current track counts, whatever openPattern says; otherwise an open
// pattern is taken alone, and failing that the selected list up to its first -1. An invalid track
// leaves `undo` at None, by which EditOperation tells NoScope from a scope that is merely empty.
Scope FindScope(const Song& song) {
  Scope scope;
  const SelectionState& sel = song.selection;
  std::vector<bool> processed(kPatternCount, false);
  if (sel.selectedPatterns[0] == -1) {
    if (sel.currentTrack < 0 || sel.currentTrack >= kTrackCount) return scope;
    scope.undo = UndoScope::CurrentTrack;
    for (int16_t p : song.tracks[size_t(sel.currentTrack)].patterns)
      if (p != -1) AddParent(song, p, processed, scope);
  } else if (sel.openPattern >= 0) {
    scope.open = true;
    scope.patterns.push_back(sel.openPattern);
  } else {
    scope.undo = UndoScope::Selected;
    for (int i = 0; i < kPatternCount && sel.selectedPatterns[i] != -1; ++i)
      AddParent(song, sel.selectedPatterns[i], processed, scope);
  }
  return scope;
}

bool ChangesNothing(const EditParams& params) {
  if (auto* t = std::get_if<TransposeEdit>(&params)) return t->semitones == 0;
  if (auto* m = std::get_if<MoveEdit>(&params)) return m->amount == 0;
  // An amount of 0 is a no-op only for ByAmount; the other length types go on whatever it holds.
  if (auto* l = std::get_if<LengthsEdit>(&params))
    return l->type == LengthChange::ByAmount && l->amount == 0;
  if (auto* q = std::get_if<QuantizeEdit>(&params))
    return q->percentage <= 0 || q->choice == kNoteLengthOff;
  if (auto* t = std::get_if<TimingEdit>(&params)) return t->percentage == 100;
  return false;
}

// The refusal of one pattern, or 0.
int Check(const PatternWalk& w, const EditParams& params) {
  // Only these three edits can refuse. The value is a message id, which EditOperation hands to
  // ShowMessage.
  if (auto* l = std::get_if<LengthsEdit>(&params)) return CheckLengths(w, *l);
  if (auto* m = std::get_if<MoveEdit>(&params)) return CheckMove(w, *m);
  if (auto* t = std::get_if<TimingEdit>(&params)) return CheckTiming(w, *t);
  return 0;
}

bool Apply(PatternWalk& w, const EditParams& params, EventSelection* selection) {
  // std::visit needs an overload for every alternative, so an edit added to EditParams does not
  // compile until it has one here. Some workers get `selection` as well, because the walk was
  // given it only as const.
  struct Visitor {
    PatternWalk& w;
    EventSelection* selection;
    bool operator()(const TransposeEdit& e) { return TransposePattern(w, e); }
    bool operator()(const VelocityEdit& e) { return ChangeVelocity(w, e); }
    bool operator()(const MoveEdit& e) { return MovePatternEvents(w, e, selection); }
    bool operator()(const LengthsEdit& e) { return ChangeLengths(w, e); }
    bool operator()(const QuantizeEdit& e) { return QuantizePattern(w, e, selection); }
    bool operator()(const DeleteEdit& e) { return DeleteEvents(w, e); }
    bool operator()(const ThinOutEdit& e) { return ThinOutEvents(w, e); }
    bool operator()(const ReverseEdit&) { return ReverseNotes(w, selection); }
    bool operator()(const DeleteIdenticalEdit&) { return DeleteIdenticalEvents(w); }
    bool operator()(const TimingEdit& e) { return ChangeTiming(w, e, selection); }
  };
  return std::visit(Visitor{w, selection}, params);
}

bool Deletes(const EditParams& params) {
  return std::holds_alternative<DeleteEdit>(params) ||
         std::holds_alternative<ThinOutEdit>(params) ||
         std::holds_alternative<DeleteIdenticalEdit>(params);
}

}  // namespace

EditOutcome EditOperation(Song& song, const EditParams& params, EventSelection* selection) {
  EditOutcome outcome;
  Scope scope = FindScope(song);
  if (scope.patterns.empty()) {
    outcome.status =
        scope.open || scope.undo != UndoScope::None ? EditStatus::NoChange : EditStatus::NoScope;
    return outcome;
  }
  if (ChangesNothing(params)) {
    outcome.status = EditStatus::NoChange;
    return outcome;
  }
  if (selection) std::sort(selection->begin(), selection->end());

  // Move refuses pattern by pattern and the others still move; the other
  // refusals (a field's range) keep every pattern as it is.
  bool perPattern = std::holds_alternative<MoveEdit>(params);
  std::vector<int16_t> passing;
  // This pass comes before the snapshot, so a refusal that returns here leaves neither a change
  // nor an undo step. If Move is refused for one of three patterns, the other two go on and the
  // status stays Refused.
  for (int16_t pattern : scope.patterns) {
    PatternWalk w = MakeWalk(song, pattern, selection);
    int refusal = Check(w, params);
    if (refusal) {
      ShowMessage(refusal, NameText(song.patterns[size_t(pattern)].name), MessageIcon::Error);
      outcome.status = EditStatus::Refused;
      if (!perPattern) return outcome;
      continue;
    }
    passing.push_back(pattern);
  }
  if (passing.empty()) return outcome;

  const auto* del = std::get_if<DeleteEdit>(&params);
  bool laneStroke = del && del->laneReplace;  // the stroke took its snapshot when it began
  if (scope.open) {
    if (!laneStroke) song.undo.TakeEventUndo(song, selection);
  } else {
    song.undo.TakeSongUndo(song, scope.undo);
  }
  for (int16_t pattern : passing) {
    // A walk holds the event address and size read when it was made, so each pattern gets a new
    // one here instead of one saved from the checking pass, before the snapshot.
    PatternWalk w = MakeWalk(song, pattern, selection);
    if (Apply(w, params, selection)) ++outcome.patternsChanged;
  }
  // After a delete the old offsets may name other events or none, so the selection is emptied,
  // even when nothing was removed. A lane stroke keeps its selection.
  if (scope.open && selection && Deletes(params) && !laneStroke) selection->clear();
  return outcome;
}

}  // namespace tessera::editing
