// Writes the General MIDI patch lists and drum kit installed with the
// program, through the program's own file writers, so that they are always
// in the form the program reads:
//   tessera_make_examples OUT_DIR  ->  GM.PLS, GMDRUMS.PLS, GM.DRM
#include <cstdio>
#include <filesystem>
#include <string>

#include "files/drumkit_file.h"
#include "files/patchlist_file.h"
#include "model/drum_kit.h"
#include "model/patch_list.h"

namespace {
using namespace tessera;

// The 128 General MIDI melodic programs, shortened to fit 18 characters.
const char* const kProgramNames[kProgramCount] = {"Grand Piano",
                                                  "Bright Piano",
                                                  "Electric Grand",
                                                  "Honky-tonk",
                                                  "E.Piano 1",
                                                  "E.Piano 2",
                                                  "Harpsichord",
                                                  "Clavi",
                                                  "Celesta",
                                                  "Glockenspiel",
                                                  "Music Box",
                                                  "Vibraphone",
                                                  "Marimba",
                                                  "Xylophone",
                                                  "Tubular Bells",
                                                  "Dulcimer",
                                                  "Drawbar Organ",
                                                  "Percussive Organ",
                                                  "Rock Organ",
                                                  "Church Organ",
                                                  "Reed Organ",
                                                  "Accordion",
                                                  "Harmonica",
                                                  "Tango Accordion",
                                                  "Nylon Guitar",
                                                  "Steel Guitar",
                                                  "Jazz Guitar",
                                                  "Clean Guitar",
                                                  "Muted Guitar",
                                                  "Overdrive Guitar",
                                                  "Distortion Guitar",
                                                  "Guitar Harmonics",
                                                  "Acoustic Bass",
                                                  "Finger Bass",
                                                  "Picked Bass",
                                                  "Fretless Bass",
                                                  "Slap Bass 1",
                                                  "Slap Bass 2",
                                                  "Synth Bass 1",
                                                  "Synth Bass 2",
                                                  "Violin",
                                                  "Viola",
                                                  "Cello",
                                                  "Contrabass",
                                                  "Tremolo Strings",
                                                  "Pizzicato Strings",
                                                  "Harp",
                                                  "Timpani",
                                                  "Strings 1",
                                                  "Strings 2",
                                                  "Synth Strings 1",
                                                  "Synth Strings 2",
                                                  "Choir Aahs",
                                                  "Voice Oohs",
                                                  "Synth Voice",
                                                  "Orchestra Hit",
                                                  "Trumpet",
                                                  "Trombone",
                                                  "Tuba",
                                                  "Muted Trumpet",
                                                  "French Horn",
                                                  "Brass Section",
                                                  "Synth Brass 1",
                                                  "Synth Brass 2",
                                                  "Soprano Sax",
                                                  "Alto Sax",
                                                  "Tenor Sax",
                                                  "Baritone Sax",
                                                  "Oboe",
                                                  "English Horn",
                                                  "Bassoon",
                                                  "Clarinet",
                                                  "Piccolo",
                                                  "Flute",
                                                  "Recorder",
                                                  "Pan Flute",
                                                  "Blown Bottle",
                                                  "Shakuhachi",
                                                  "Whistle",
                                                  "Ocarina",
                                                  "Square Lead",
                                                  "Saw Lead",
                                                  "Calliope Lead",
                                                  "Chiff Lead",
                                                  "Charang Lead",
                                                  "Voice Lead",
                                                  "Fifths Lead",
                                                  "Bass+Lead",
                                                  "New Age Pad",
                                                  "Warm Pad",
                                                  "Polysynth Pad",
                                                  "Choir Pad",
                                                  "Bowed Pad",
                                                  "Metallic Pad",
                                                  "Halo Pad",
                                                  "Sweep Pad",
                                                  "Rain",
                                                  "Soundtrack",
                                                  "Crystal",
                                                  "Atmosphere",
                                                  "Brightness",
                                                  "Goblins",
                                                  "Echoes",
                                                  "Sci-fi",
                                                  "Sitar",
                                                  "Banjo",
                                                  "Shamisen",
                                                  "Koto",
                                                  "Kalimba",
                                                  "Bagpipe",
                                                  "Fiddle",
                                                  "Shanai",
                                                  "Tinkle Bell",
                                                  "Agogo",
                                                  "Steel Drums",
                                                  "Woodblock",
                                                  "Taiko Drum",
                                                  "Melodic Tom",
                                                  "Synth Drum",
                                                  "Reverse Cymbal",
                                                  "Fret Noise",
                                                  "Breath Noise",
                                                  "Seashore",
                                                  "Bird Tweet",
                                                  "Telephone Ring",
                                                  "Helicopter",
                                                  "Applause",
                                                  "Gunshot"};

// The General MIDI percussion keys 35 to 81 on channel 10.
const char* const kPercussionNames[] = {
    "Kick 2",        "Kick 1",         "Side Stick",      "Snare 1",         "Hand Clap",
    "Snare 2",       "Low Floor Tom",  "Closed Hi-hat",   "High Floor Tom",  "Pedal Hi-hat",
    "Low Tom",       "Open Hi-hat",    "Low-mid Tom",     "High-mid Tom",    "Crash 1",
    "High Tom",      "Ride 1",         "China Cymbal",    "Ride Bell",       "Tambourine",
    "Splash Cymbal", "Cowbell",        "Crash 2",         "Vibraslap",       "Ride 2",
    "High Bongo",    "Low Bongo",      "Mute High Conga", "Open High Conga", "Low Conga",
    "High Timbale",  "Low Timbale",    "High Agogo",      "Low Agogo",       "Cabasa",
    "Maracas",       "Short Whistle",  "Long Whistle",    "Short Guiro",     "Long Guiro",
    "Claves",        "High Woodblock", "Low Woodblock",   "Mute Cuica",      "Open Cuica",
    "Mute Triangle", "Open Triangle"};
// Key of the first entry in kPercussionNames. Entry i belongs to key 35 + i, so a name inserted or
// dropped in the middle moves every later name to another key. Snare 1 at index 3 gives key 38,
// and Closed Hi-hat at index 7 gives key 42.
constexpr int kFirstPercussionKey = 35;
// Computed from the array, so it follows the list when names are added or removed. It is 47 now,
// which puts the last name, Open Triangle at index 46, on key 35 + 46 = 81.
constexpr int kPercussionCount = sizeof(kPercussionNames) / sizeof(kPercussionNames[0]);

// The drum kits a General MIDI drum channel selects by program.
struct KitProgram {
  // Counted from 0, like the index into kProgramNames, and passed to SetPatchName unchanged.
  int program;
  const char* name;
};
// The numbers have gaps, so an entry's position means nothing and each one carries its own
// program: Room Kit is second here but names program 8. The order is free, but a program must not
// appear twice, because both names would be set for the same number.
const KitProgram kDrumPrograms[] = {
    {0, "Standard Kit"},    {8, "Room Kit"},       {16, "Power Kit"},
    {24, "Electronic Kit"}, {25, "Analog Kit"},    {32, "Jazz Kit"},
    {40, "Brush Kit"},      {48, "Orchestra Kit"}, {56, "Effects Kit"}};

// Builds one patch list in memory and saves it: slot 0 is cleared, given its instrument name and
// prefix, and handed to fill for the patch names. Because fill is declared const auto&, this is a
// template, and each lambda passed in gets an instantiation of its own. The result is that of the
// save; a failure is not reported here, so the caller has to keep it.
bool WritePatchList(const std::filesystem::path& path, const char* instrument, const char* prefix,
                    const auto& fill) {
  // Static storage keeps the table off the stack. A static local belongs to one instantiation, so
  // the two calls in main, which pass different lambdas, work on separate tables. If one fill type
  // were used for two calls, the second would find the table as the first had left it.
  static PatchListTable table;
  // Has to come before the setters, since clearing later would undo them. It also settles the
  // state of the programs that fill leaves alone, which matters for the drum list, where only nine
  // programs are named.
  ClearPatchList(table.slots[0]);
  SetInstrumentName(table.slots[0], instrument);
  SetPatchPrefix(table.slots[0], prefix);
  // The slot goes in by reference, so the names land directly in the table that is saved next.
  fill(table.slots[0]);
  // The 0 selects the slot to save and must stay the same as the index used in the lines above.
  return SavePatchListFile(path.string(), table, 0);
}

}  // namespace

// Makes the three files in turn and carries on after a failure, so one run writes as many of them
// as it can. ok gathers the results: the exit code is 0 when all three saves succeeded, 1 when at
// least one failed, and 2 when the arguments are wrong and nothing was tried.
int main(int argc, char** argv) {
  // argc includes the program name, so 2 means exactly one argument. The test must stay ahead of
  // the use of argv[1], which is null when no argument is given.
  if (argc != 2) {
    std::fprintf(stderr, "usage: tessera_make_examples OUT_DIR\n");
    return 2;
  }
  // Kept as a path so that the / operator below puts in the separator: "dir" and "dir/" both lead
  // to "dir/GM.PLS".
  std::filesystem::path out = argv[1];
  bool ok = WritePatchList(out / "GM.PLS", "General MIDI", "GM", [](PatchList& list) {
    // kProgramNames is declared with kProgramCount elements, so the index stays inside it. Too
    // many names would not compile, but too few would: the remaining elements would be null
    // pointers and would be passed on here.
    for (int program = 0; program < kProgramCount; ++program)
      SetPatchName(list, program, kProgramNames[program]);
  });
  // The call stands to the left of && ok on purpose. With ok first, a failure of GM.PLS would
  // short-circuit the expression and GMDRUMS.PLS would not be attempted. This way the call runs
  // regardless, and an earlier false still carries through: true && false is false.
  ok = WritePatchList(out / "GMDRUMS.PLS", "GM Drums", "GMD",
                      [](PatchList& list) {
                        // Names go in by program number, not by position in the table, so programs
                        // 1 to 7, for example, are never touched and stay as the clearing left
                        // them.
                        for (const KitProgram& kit : kDrumPrograms)
                          SetPatchName(list, kit.program, kit.name);
                      }) &&
       ok;

  // Static, so the whole kit stays off the stack.
  static DrumKit kit;
  // Puts the kit into its initial state before anything is stored in it; run later, it would
  // overwrite the name and the records set below.
  InitDrumKit(kit);
  SetName(kit.name, "General MIDI");
  // Goes through every drum of the kit, not just the named ones, so each record is set explicitly.
  // The index is int16_t to match the key arithmetic and the calls that take it.
  for (int16_t drum = 0; drum < kDrumCount; ++drum) {
    // True for the drums that have a General MIDI name, 0 to 46. It decides the key, the last
    // argument and the name together, so the three cannot disagree.
    bool used = drum < kPercussionCount;
    // A named drum gets its General MIDI key, for example 35 + 7 = 42 for drum 7. From drum 47 on
    // the key comes from DefaultDrumKey instead, and the last argument is 0 rather than 1. The
    // cast is needed because the sum is an int while the other branch is meant to supply a key of
    // the narrower type.
    InitDrumRecord(kit, drum, 10, used ? int16_t(kFirstPercussionKey + drum) : DefaultDrumKey(drum),
                   used ? 1 : 0);
    // The test keeps the index within the 47 names; a read at drum 47 would be past the end of the
    // array. The name is set after InitDrumRecord so that initializing the record cannot replace
    // it.
    if (used) SetName(kit.drums[drum].name, kPercussionNames[drum]);
  }
  // Leaves the first drum, Kick 2 on key 35, as the current one. It follows the loop because the
  // loop initializes every record, including this one.
  SetCurrentDrum(kit, 0);
  // Comes after the loop so that the map is built from the final keys and channels. Code that
  // changes a drum's key or channel belongs above this line, or the saved map and records could
  // differ.
  BuildDrumKeyMap(kit);
  // The save again stands before && ok, so the kit is written even if a patch list failed.
  ok = SaveDrumKitFile((out / "GM.DRM").string(), kit) && ok;
  // One message covers any number of failures and names the directory, not the file.
  if (!ok) std::fprintf(stderr, "tessera_make_examples: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
