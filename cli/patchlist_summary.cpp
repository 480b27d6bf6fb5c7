// `info` and `dump` of a patch list file: the instrument, the prefix and the
// 128 program names.
#include "model/patch_list.h"
#include "program_file.h"

namespace tessera::cli {

std::string PatchListFileSummary(const PatchList& list) {
  // Counted in a pass of its own because the totals are printed above the list: 5 names among 128
  // programs give "5 named, 123 empty".
  int named = 0;
  for (int program = 0; program < kProgramCount; ++program)
    named += !PatchName(list, program).empty();
  std::string text = "Type:        patch list file\n";
  text += TextOf("Instrument:  %s\n", Printable(InstrumentName(list)).c_str());
  text += TextOf("Prefix:      %s\n", Printable(PatchPrefix(list)).c_str());
  text += TextOf("Programs:    %d named, %d empty\n", named, kProgramCount - named);
  for (int program = 0; program < kProgramCount; ++program) {
    // Empty programs are left out, so the printed number, counted from 0, is what identifies a
    // program.
    std::string name = PatchName(list, program);
    if (!name.empty()) text += TextOf("  %4d  %s\n", program, Printable(name).c_str());
  }
  return text;
}

Json PatchListFileJson(const PatchList& list) {
  Json root;
  root["kind"] = "patchList";
  root["instrument"] = Utf8FromLatin1(InstrumentName(list));
  root["prefix"] = Utf8FromLatin1(PatchPrefix(list));
  Json programs = Json::array();
  // Empty names are kept here, unlike in the summary, so that an entry's index in the array is its
  // program number.
  for (int program = 0; program < kProgramCount; ++program)
    programs.push_back(Utf8FromLatin1(PatchName(list, program)));
  root["programs"] = std::move(programs);
  return root;
}

}  // namespace tessera::cli
