/*
 * Replaces the song's notepad text, raising the modified count only when the new text differs.
 */
#include "editing/notepad_text.h"

#include "model/song.h"

namespace tessera::editing {

bool SetNotepadText(Song& song, std::string text) {
  if (text.size() > kNotepadLimit) return false;
  if (text == song.notepad) return true;
  song.notepad = std::move(text);
  ++song.selection.modifiedCount;
  return true;
}

}  // namespace tessera::editing
