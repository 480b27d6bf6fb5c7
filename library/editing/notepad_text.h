// The song's notepad text: the one way the notepad window changes it.
#pragma once

#include <string>

namespace tessera {
struct Song;
}

namespace tessera::editing {

inline constexpr size_t kNotepadLimit = 32000;

// Stores the text as the song's notepad and counts the change; false, with
// the text as it was, when it is longer than 32,000 characters.
bool SetNotepadText(Song& song, std::string text);

}  // namespace tessera::editing
