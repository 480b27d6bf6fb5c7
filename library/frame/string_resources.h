// The launcher's string table as the windows read it: the resource
// ":/strings/strings.txt" ("id<TAB>text" or "id kName<TAB>text" lines with
// \n, \t and \\ escapes), parsed once at start-up. Ids without text have no
// entry.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

// Decodes the \n, \t and \\ escapes; any other backslash stays as it is.
std::string UnescapeResourceText(std::string_view text);
// Parses the table's text; lines that are empty, comments (#) or malformed are skipped.
std::map<int, std::string> ParseStringTable(std::string_view text);

// Loads the table from the resources; false when the resource is missing.
bool LoadStringResources();
void ReleaseStringResources();
// The text of an id, or nullptr when the table holds none.
const std::string* ResourceString(int id);
// The text with %s and %d filled from args in order; empty when the id has no text.
std::string FormatResourceString(int id, const std::vector<std::string>& args = {});

}  // namespace tessera
