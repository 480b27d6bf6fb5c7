// The program's string table: every message, caption and name that is
// referenced by id. The table is generated from launcher/resources/strings.txt.
#pragma once

#include <string>

namespace tessera {

struct StringEntry {
  int id;
  const char* text;
};

extern const StringEntry kStringTable[];
extern const int kStringTableSize;

// The text of a string-table id, or nullptr when the table has none.
const char* StringText(int id);
// The same, with "" for an id the table has none for (a label stays empty).
const char* TableText(int id);

}  // namespace tessera
