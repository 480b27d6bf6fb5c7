// The command line of `edit`: the scope and the operations, each option
// holding the fields of its dialog as key=value pairs separated by commas.
// Values are corrected the way the dialogs correct them.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "editing/edit_operations.h"
#include "play_options.h"

namespace tessera::cli {

// Steps that are not bulk edits of the scope: after them the patterns they
// made are the scope of the steps that follow.
struct ExtractStep {};  // the scope's first pattern, split by channel
struct MergeStep {};    // the scope's patterns, merged onto a new track
using EditStep = std::variant<editing::EditParams, ExtractStep, MergeStep>;

enum class EditScopeChoice { AllTracks, Track, Patterns };

struct EditArgs {
  std::string in;
  std::string out;
  EditScopeChoice scope = EditScopeChoice::AllTracks;
  int track = -1;                    // the row `info` shows
  std::vector<int> patterns;         // pattern indices as `info` shows them
  std::vector<EditStep> operations;  // applied in order
};

// `words` are the arguments after "edit".
Parsed<EditArgs> ParseEditArgs(const std::vector<std::string>& words);

// A pitch field: a number 0..127 or a name such as "C3", "C#-2", "G 8".
bool ParsePitchField(const std::string& text, int* pitch);
// A note length by its table name without spaces ("16", "8T", "4.", "OFF").
int NoteLengthChoice(const std::string& text);  // -1 when unknown

}  // namespace tessera::cli
