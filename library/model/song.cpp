/*
 * Creates, resets and destroys a song, and converts its fixed-size names to and from text.
 */
#include "model/song.h"

#include <algorithm>
#include <cstring>

#include "model/conductor.h"
#include "model/patterns.h"
#include "model/tracks.h"

namespace tessera {

void SetName(Name& name, std::string_view text) {
  name.fill(0);
  // One byte is held back, so the zero fill always leaves an end mark.
  size_t n = std::min<size_t>(text.size(), kNameSize - 1);
  std::memcpy(name.data(), text.data(), n);
}

std::string NameText(const Name& name) {
  return std::string(name.data(), strnlen(name.data(), kNameSize));
}

Song::~Song() {
  if (selection.openPattern >= 0) patterns[selection.openPattern].events = edit.formerEvents;
  FreeAllPatternMemory(*this);
}

std::unique_ptr<Song> MakeSong() {
  auto song = std::make_unique<Song>();
  NewSong(*song);
  return song;
}

void NewSong(Song& song) {
  song.undo.Clear();
  // Must precede InitAllPatterns, which overwrites the handles and would leave the blocks without
  // an owner.
  FreeAllPatternMemory(song);
  InitAllTracks(song);
  InitAllPatterns(song);
  song.selection.openPattern = -1;
  song.edit.endOffset = 0;
  song.edit.formerEvents = nullptr;
  song.edit.tooLarge = false;
  ResetConductor(song);
  song.notepad.clear();
  song.format0Pattern = -1;
  song.selection.modifiedCount = 0;
}

}  // namespace tessera
