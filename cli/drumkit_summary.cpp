// `info` and `dump` of a drum kit file: the kit and its drums in use.
#include "model/drum_kit.h"
#include "program_file.h"

namespace tessera::cli {
namespace {

// KeyText formats through this row, so it must follow the key's entry if the table's rows are
// reordered.
constexpr int kKeyRow = 1;  // of the drum settings table

std::string KeyText(int16_t key) { return FormatSettingEntry(kDrumSettings[kKeyRow], key); }

}  // namespace

std::string DrumKitFileSummary(const DrumKit& kit) {
  int used = 0;
  // The comparison adds 1 for any nonzero inUse, whatever its value.
  for (const DrumRecord& d : kit.drums) used += d.inUse != 0;
  int16_t current = CurrentDrum(kit);
  std::string text = "Type:        drum kit file\n";
  text += TextOf("Name:        %s\n", Printable(NameText(kit.name)).c_str());
  text += TextOf("Grid:        choice %d\n", int(kit.gridChoice));
  // A negative index means that no drum is current.
  text += TextOf("Drums:       %d in use, current %s\n", used,
                 current < 0 ? "none" : std::to_string(current).c_str());
  // A kit without drums in use ends here, with no table heading over nothing.
  if (used == 0) return text;
  text += TextOf("  %4s  %-20s  %4s  %-4s  %4s  %6s  %s\n", "Drum", "Name", "Chan", "Key", "Vel",
                 "Length", "Mute, solo");
  // The number printed is the drum's place in the kit, so unused drums leave gaps: with 0 and 3 in
  // use the rows read 0 and 3.
  for (int i = 0; i < kDrumCount; ++i) {
    const DrumRecord& d = kit.drums[i];
    if (!d.inUse) continue;
    // Both flags are tested first; otherwise a drum with both would show only "mute".
    std::string flags = d.mute && d.solo ? "mute, solo" : d.mute ? "mute" : d.solo ? "solo" : "-";
    text += TextOf("  %4d  %-20s  %4d  %-4s  %4d  %6d  %s\n", i,
                   Printable(NameText(d.name)).c_str(), int(d.channel), KeyText(d.key).c_str(),
                   int(d.velocity), int(d.length), flags.c_str());
  }
  return text;
}

// Keeps stored values: the key stays a number instead of KeyText's wording, and currentDrum stays
// negative when there is none.
Json DrumKitFileJson(const DrumKit& kit) {
  Json root;
  root["kind"] = "drumKit";
  root["name"] = Utf8FromLatin1(NameText(kit.name));
  root["gridChoice"] = kit.gridChoice;
  root["currentDrum"] = CurrentDrum(kit);
  // Made an array at once, so a kit with no drums in use gives an empty list and not null.
  Json drums = Json::array();
  for (int i = 0; i < kDrumCount; ++i) {
    const DrumRecord& d = kit.drums[i];
    if (!d.inUse) continue;
    // Unused drums are skipped, so the index is stored with each entry; the array position does
    // not give it.
    drums.push_back({{"index", i},
                     {"name", Utf8FromLatin1(NameText(d.name))},
                     {"channel", d.channel},
                     {"key", d.key},
                     {"velocity", d.velocity},
                     {"length", d.length},
                     {"mute", d.mute != 0},
                     {"solo", d.solo != 0}});
  }
  root["drums"] = std::move(drums);
  return root;
}

}  // namespace tessera::cli
