// Set-up of the edit operation tests: a song with named patterns, the
// selection helpers and the driver run on one pattern.
#pragma once

#include "editing/edit_operations.h"
#include "model/message_ids.h"
#include "pattern_rig.h"
#include "support/test_support.h"

namespace tessera::test {

struct EditRig {
  EditRig() : song(MakeSong()) {}
  ~EditRig() {
    song->undo.Clear();
    FreeAllPatternMemory(*song);
  }
  int16_t Add(const Bytes& events, int32_t start = 0, int32_t end = 768, int16_t track = 0) {
    int16_t p = AddPattern(*song, track, start, end, events);
    SetName(song->patterns[size_t(p)].name, "P" + std::to_string(p));
    return p;
  }
  void Select(std::initializer_list<int16_t> patterns) {
    ClearPatternSelection(*song);
    for (int16_t p : patterns) SelectPattern(*song, p);
  }
  // Selects the pattern alone and runs the operation on it.
  editing::EditOutcome Run(int16_t pattern, const editing::EditParams& params) {
    Select({pattern});
    return editing::EditOperation(*song, params);
  }
  // Opens the pattern (selected) and runs the operation with the selection.
  editing::EditOutcome RunOpen(int16_t pattern, const editing::EditParams& params,
                               editing::EventSelection& selection) {
    Select({pattern});
    if (!OpenPatternForEdit(*song, pattern)) return {};
    return editing::EditOperation(*song, params, &selection);
  }
  Bytes Of(int16_t pattern) const { return EventBytesOf(*song, pattern); }

  std::unique_ptr<Song> song;
};

}  // namespace tessera::test
