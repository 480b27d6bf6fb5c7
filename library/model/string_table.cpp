/*
 * Finds texts by binary search, so kStringTable must stay sorted by ascending id; lower_bound can
 * land on a larger id, hence the equality check.
 */
#include "model/string_table.h"

#include <algorithm>

namespace tessera {

const char* StringText(int id) {
  const StringEntry* end = kStringTable + kStringTableSize;
  const StringEntry* it =
      std::lower_bound(kStringTable, end, id, [](const StringEntry& e, int v) { return e.id < v; });
  if (it == end || it->id != id) return nullptr;
  return it->text;
}

const char* TableText(int id) {
  const char* text = StringText(id);
  return text ? text : "";
}

}  // namespace tessera
