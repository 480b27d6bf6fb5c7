// The system exclusive editor's text form of a message ("F0,43,10,F7"), the
// reading of that text back into bytes, and the replacement of an event of
// the open pattern by the bytes read. The dialog only fills its edit from
// FormatSysexText, shows what ParseSysexText refuses and calls ReplaceSysexEvent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {
struct Song;
}

namespace tessera::editing {

// Two upper-case hexadecimal digits per byte, separated by ",", no spaces.
std::string FormatSysexText(const uint8_t* bytes, uint32_t length);

struct SysexParse {
  bool ok = false;
  int message = 0;         // the refusal's string-table id (32, 33 or 34)
  size_t errorOffset = 0;  // with 34: the characters to select in the text
  size_t errorLength = 0;
  std::vector<uint8_t> bytes;
};

// Each number is one or two of "0".."9", "A".."F" (upper case) followed by
// "," or the end. Refusals: 34 for any other character (that character
// selected) and for a byte of 0x80 or more other than the first F0 and the
// last F7 (that number selected), since such a byte would end or corrupt the
// message when it is sent; 32 when the first byte is not F0, 33 when the last
// is not F7. Nothing is reported here: the dialog shows the message.
SysexParse ParseSysexText(std::string_view text);

// Replaces the open pattern's event at `event` (a system exclusive event in
// the edit buffer) by `bytes` (F0 .. F7) at the same time: the rest of the
// pattern moves to fit. Message 7, and nothing changes, when the pattern
// would outgrow the edit buffer; false also when `event` is not a system
// exclusive event of the open pattern. This is the one place the editor
// changes the song, so it takes the event-level undo snapshot of the open
// pattern (with `selectedOffsets`, the editor's selection, when given)
// before a real change; the same bytes again are true and change nothing.
bool ReplaceSysexEvent(Song& song, uint8_t* event, const std::vector<uint8_t>& bytes,
                       const std::vector<uint32_t>* selectedOffsets = nullptr);

}  // namespace tessera::editing
