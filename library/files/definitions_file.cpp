/*
 * Converts the MIDI set-up between a Definitions record, its file image and the song with its
 * patch lists. Loading goes from file bytes through ParseDefinitionsImage, which limits the
 * values, to the song and then the patch list slots; saving first gathers the song's and slots'
 * values into the record and then builds the image. The builder and the parser must walk the same
 * fields in the same order, since the image holds no field names or offsets.
 */
#include "files/definitions_file.h"

#include <algorithm>
#include <cstdio>

#include "files/file_io.h"
#include "files/record_layout.h"
#include "model/conductor.h"
#include "model/message_ids.h"
#include "model/messages.h"

namespace tessera {
namespace {

constexpr std::string_view kTag = "defi";
constexpr size_t kHeaderSize = 32;
// Must equal the number of entries in SettingWords: a larger count would leave null pointers at
// the end that the builder and parser dereference, a smaller one does not compile.
constexpr int kSettingWordCount = 35;
constexpr int16_t kTimebases[] = {48, 72, 96, 120, 144, 168, 192, 224, 240, 384, 480, 720};
constexpr int16_t kLongestRelocateDelay = 2000;
constexpr int16_t kLongestTimerPeriod = 20;
constexpr int16_t kMostCountInBars = 4;
constexpr uint8_t kHighestController = 127;
constexpr uint8_t kMixerStatuses[] = {kMixerStatusController, 0xD0, 0xE0, kMixerStatusNone};

// One selectable frame rate: the control number stored in the file picks the row, and the other
// two values follow from it.
struct FrameRateRow {
  int16_t control;
  int16_t framesPerSecond;
  int16_t rate100;
};
constexpr FrameRateRow kFrameRates[] = {
    {902, 24, 2400}, {903, 25, 2500}, {904, 30, 2997}, {905, 30, 3000}};
constexpr int kDefaultFrameRateRow = 1;

// The settings words in file order.
std::array<int16_t*, kSettingWordCount> SettingWords(Definitions& d) {
  // Position here is position in the file, two bytes a word from offset 32: timebase is entry 4
  // and so sits at offset 40. Moving an entry breaks existing files.
  return {&d.songStart[0],
          &d.songStart[1],
          &d.songStart[2],
          &d.songStart[3],
          &d.timebase,
          &d.receiveTimeCode,
          &d.sendTimeCode,
          &d.sendMidiClock,
          &d.relocateDelay,
          &d.thruChannelMessages,
          &d.thruRealTimeMessages,
          &d.resetControllersOnStop,
          &d.killNotesOnCycle,
          &d.chaseEvents,
          &d.framesPerSecond,
          &d.frameRateControl,
          &d.receiveSourceControl,
          &d.timeCodeWord,
          &d.frameRate100,
          &d.userKnob2Type,
          &d.userKnob1Type,
          &d.trackNamesUnderFaders,
          &d.midiInputToMixer,
          &d.songDataToMixer,
          &d.recordMixerMovements,
          &d.metronomeSpeaker,
          &d.metronomeMidi,
          &d.metronomeRecordOnly,
          &d.metronomeChannel,
          &d.metronomeBarVelocity,
          &d.metronomeBeatVelocity,
          &d.countInBars,
          &d.copyPatternsAsParents,
          &d.timerChoice,
          &d.timerPeriod};
}

// Lets the builder share the list. The pointers are writable although d is const, so callers may
// only read through them.
std::array<int16_t*, kSettingWordCount> SettingWords(const Definitions& d) {
  return SettingWords(const_cast<Definitions&>(d));
}

void Flag(int16_t& value) { value = value != 0; }
void Flag(uint8_t& value) { value = value != 0; }

// Overwrites the last character, so a name that fills its field loses one character but ends
// inside the array.
template <size_t N>
void Terminate(std::array<char, N>& field) {
  field[N - 1] = 0;
}

std::string SongStartText(const std::array<int16_t, 4>& start) {
  // Even unlimited 16-bit values fit: four of at most 6 characters, three colons and the
  // terminator take 28.
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", start[0], start[1], start[2], start[3]);
  return text;
}

}  // namespace

std::vector<uint8_t> BuildDefinitionsImage(const Definitions& d) {
  std::vector<uint8_t> image;
  image.reserve(kDefinitionsFileSize);
  PutBytes(image, std::span<const char>(kTag.data(), kTag.size()));
  PutU8(image, 0x02);
  PutU8(image, 0x00);
  // Fills up to 32 bytes: the tag and two bytes take 6, so 26 zeros follow. The parser skips all
  // but the tag.
  PutZeros(image, kHeaderSize - image.size());
  for (const int16_t* word : SettingWords(d)) PutI16LE(image, *word);
  // The locators are big-endian although the words before them are little-endian; the parser reads
  // them the same way.
  PutU32BE(image, uint32_t(d.leftLocator));
  PutU32BE(image, uint32_t(d.rightLocator));
  PutBytes(image, std::span<const uint8_t>(d.channelFilters));
  PutBytes(image, std::span<const uint8_t>(d.messageFilters));
  // Mixer controls are stored by column: all minimums, then all maximums and so on, not one
  // control after another.
  for (const auto& c : d.mixerControls) PutI16LE(image, c.minimum);
  for (const auto& c : d.mixerControls) PutI16LE(image, c.maximum);
  for (const auto& c : d.mixerControls) PutI16LE(image, c.initial);
  for (const auto& c : d.mixerControls) PutBytes(image, std::span<const char>(c.name));
  for (const auto& c : d.mixerControls) PutU8(image, c.status);
  for (const auto& c : d.mixerControls) PutU8(image, c.controller);
  for (const auto& name : d.outputPorts) PutBytes(image, std::span<const char>(name));
  for (const auto& name : d.inputPorts) PutBytes(image, std::span<const char>(name));
  // Repeats songStart in readable form in a field of fixed size; loading skips it and uses the
  // settings words.
  std::array<char, kSongStartTextSize> text{};
  SetFieldText(text, SongStartText(d.songStart));
  PutBytes(image, std::span<const char>(text));
  for (const PortName* name : {&d.metronomePort, &d.mixerPort, &d.syncOutputPort, &d.syncInputPort})
    PutBytes(image, std::span<const char>(*name));
  for (const auto& name : d.patchListFiles) PutBytes(image, std::span<const char>(name));
  for (const auto& port : d.patchRouting) PutBytes(image, std::span<const uint8_t>(port));
  return image;
}

bool ParseDefinitionsImage(std::span<const uint8_t> image, Definitions& definitions,
                           std::string_view name) {
  auto refuse = [&] {
    ShowMessage(msg::kNotADefinitionFile, {}, MessageIcon::Warning, {std::string(name)});
    return false;
  };
  // The size test must come first, as std::equal would read past the end of an image shorter than
  // the tag. Longer images pass and their extra bytes are ignored.
  if (image.size() < kDefinitionsFileSize || !std::equal(kTag.begin(), kTag.end(), image.begin()))
    return refuse();
  // Filled apart from the caller's record, which is assigned only once the whole image has been
  // read and limited.
  Definitions d;
  ByteReader in(image);
  in.Seek(kHeaderSize);
  for (int16_t* word : SettingWords(d)) in.ReadI16LE(*word);
  uint32_t left = 0, right = 0;
  in.ReadU32BE(left);
  in.ReadU32BE(right);
  // A stored value above 0x7FFFFFFF turns negative here, and LimitDefinitions raises it to 0.
  d.leftLocator = int32_t(left);
  d.rightLocator = int32_t(right);
  in.ReadBytes(std::span<uint8_t>(d.channelFilters));
  in.ReadBytes(std::span<uint8_t>(d.messageFilters));
  for (auto& c : d.mixerControls) in.ReadI16LE(c.minimum);
  for (auto& c : d.mixerControls) in.ReadI16LE(c.maximum);
  for (auto& c : d.mixerControls) in.ReadI16LE(c.initial);
  for (auto& c : d.mixerControls) in.ReadBytes(std::span<char>(c.name));
  for (auto& c : d.mixerControls) in.ReadU8(c.status);
  for (auto& c : d.mixerControls) in.ReadU8(c.controller);
  for (auto& port : d.outputPorts) in.ReadBytes(std::span<char>(port));
  for (auto& port : d.inputPorts) in.ReadBytes(std::span<char>(port));
  in.Skip(kSongStartTextSize);  // rebuilt from the settings words
  for (PortName* port : {&d.metronomePort, &d.mixerPort, &d.syncOutputPort, &d.syncInputPort})
    in.ReadBytes(std::span<char>(*port));
  for (auto& file : d.patchListFiles) in.ReadBytes(std::span<char>(file));
  for (auto& port : d.patchRouting) in.ReadBytes(std::span<uint8_t>(port));
  if (in.Failed()) return refuse();
  LimitDefinitions(d);
  definitions = d;
  return true;
}

// Numbers outside a range move to the nearest limit, such as a relocate delay of 5000 to 2000,
// while an unknown timebase, receive source or knob type falls back to its default. The frame rate
// must be settled before the song start, whose frame limit depends on it: at 24 frames per second
// a stored frame of 29 becomes 23.
void LimitDefinitions(Definitions& d) {
  const Definitions defaults;
  if (std::find(std::begin(kTimebases), std::end(kTimebases), d.timebase) == std::end(kTimebases))
    d.timebase = defaults.timebase;
  // The frame rate row decides all three of its values, so they always agree.
  const FrameRateRow* rate = &kFrameRates[kDefaultFrameRateRow];
  // Control 904 gives 30 and 2997 whatever the file held for the other two; a control not in the
  // table gets the 25 fps row.
  for (const FrameRateRow& row : kFrameRates)
    if (row.control == d.frameRateControl) rate = &row;
  d.frameRateControl = rate->control;
  d.framesPerSecond = rate->framesPerSecond;
  d.frameRate100 = rate->rate100;
  d.songStart[0] = std::clamp<int16_t>(d.songStart[0], 0, 23);
  d.songStart[1] = std::clamp<int16_t>(d.songStart[1], 0, 59);
  d.songStart[2] = std::clamp<int16_t>(d.songStart[2], 0, 59);
  d.songStart[3] = std::clamp<int16_t>(d.songStart[3], 0, int16_t(d.framesPerSecond - 1));
  if (d.receiveSourceControl != 906 && d.receiveSourceControl != 907)
    d.receiveSourceControl = defaults.receiveSourceControl;
  for (int16_t* flag :
       {&d.receiveTimeCode, &d.sendTimeCode, &d.sendMidiClock, &d.thruChannelMessages,
        &d.thruRealTimeMessages, &d.resetControllersOnStop, &d.killNotesOnCycle, &d.chaseEvents,
        &d.trackNamesUnderFaders, &d.midiInputToMixer, &d.songDataToMixer, &d.recordMixerMovements,
        &d.metronomeSpeaker, &d.metronomeMidi, &d.metronomeRecordOnly, &d.copyPatternsAsParents})
    Flag(*flag);
  d.relocateDelay = std::clamp<int16_t>(d.relocateDelay, 0, kLongestRelocateDelay);
  if (d.userKnob1Type < 0 || d.userKnob1Type >= kKnobTypeCount)
    d.userKnob1Type = defaults.userKnob1Type;
  if (d.userKnob2Type < 0 || d.userKnob2Type >= kKnobTypeCount)
    d.userKnob2Type = defaults.userKnob2Type;
  d.metronomeChannel = std::clamp<int16_t>(d.metronomeChannel, 0, 15);
  d.metronomeBarVelocity = std::clamp<int16_t>(d.metronomeBarVelocity, 1, 127);
  d.metronomeBeatVelocity = std::clamp<int16_t>(d.metronomeBeatVelocity, 1, 127);
  d.countInBars = std::clamp<int16_t>(d.countInBars, 0, kMostCountInBars);
  d.timerChoice = std::clamp<int16_t>(d.timerChoice, 0, kTimerChoiceCount - 1);
  d.timerPeriod = std::clamp<int16_t>(d.timerPeriod, 1, kLongestTimerPeriod);
  d.leftLocator = std::max(d.leftLocator, 0);
  d.rightLocator = std::max(d.rightLocator, 0);

  for (uint8_t& filter : d.channelFilters) Flag(filter);
  for (uint8_t& filter : d.messageFilters) Flag(filter);
  d.messageFilters[0] = d.messageFilters[1];  // note-offs follow the Notes filter

  for (int i = 0; i < kMixerControlCount; ++i) {
    MixerControlDefinition& c = d.mixerControls[i];
    LimitMixerRange(c);
    Terminate(c.name);
    if (std::find(std::begin(kMixerStatuses), std::end(kMixerStatuses), c.status) ==
        std::end(kMixerStatuses))
      c.status = kMixerStatusNone;
    // The default comes from the control at the same index, so each one falls back to its own
    // controller number.
    if (c.controller > kHighestController) c.controller = defaults.mixerControls[i].controller;
  }

  // A port list ends at its first empty name.
  for (auto* ports : {&d.outputPorts, &d.inputPorts}) {
    // Once set, later names are cleared as well: of A, empty, B only A remains. Filling also
    // removes bytes left behind the terminator of an empty name.
    bool ended = false;
    for (PortName& port : *ports) {
      Terminate(port);
      if (port[0] == 0) ended = true;
      if (ended) port.fill(0);
    }
  }
  for (PortName* port : {&d.metronomePort, &d.mixerPort, &d.syncOutputPort, &d.syncInputPort})
    Terminate(*port);
  for (PatchFileName& file : d.patchListFiles) Terminate(file);
  // Routing entries index the patch list slots; one outside them goes to slot 0.
  for (auto& port : d.patchRouting)
    for (uint8_t& slot : port)
      if (slot >= kPatchListSlotCount) slot = 0;
}

// Overwrites just the song's and slots' share; metronome, mixer and port settings keep what d
// already held.
void GatherDefinitions(const Song& song, const PatchListTable& patchLists, Definitions& d) {
  const SongSettings& s = song.settings;
  d.songStart = s.smpteOffset;
  d.timebase = s.timebase;
  d.framesPerSecond = s.frameRate;
  d.frameRate100 = s.frameRate100;
  d.frameRateControl = s.frameRateControl;
  d.leftLocator = s.leftLocator;
  d.rightLocator = s.rightLocator;
  d.copyPatternsAsParents = song.prefs.copyPatternsAsParents;
  for (int slot = 0; slot < kPatchListSlotCount; ++slot)
    d.patchListFiles[slot] = patchLists.slots[slot].fileName;
  d.patchRouting = patchLists.routing;
}

void ApplyDefinitionsToSong(Song& song, const Definitions& d) {
  SongSettings& s = song.settings;
  s.timebase = d.timebase;
  s.smpteOffset = d.songStart;
  s.smpteText = SongStartText(d.songStart);
  s.frameRate = d.framesPerSecond;
  s.frameRate100 = d.frameRate100;
  s.frameRateControl = d.frameRateControl;
  s.leftLocator = d.leftLocator;
  s.rightLocator = d.rightLocator;
  song.prefs.copyPatternsAsParents = d.copyPatternsAsParents != 0;
  // Has to follow the new timebase, on which the bar lengths depend.
  RebuildBarLengths(song);
}

void ApplyDefinitionPatchLists(PatchListTable& patchLists, const Definitions& d,
                               const ProgramDirectories& dirs) {
  for (int slot = 0; slot < kPatchListSlotCount; ++slot) {
    // Clearing comes before the name is set, so it cannot wipe the new one. LoadPatchListSlots is
    // not given the definitions, so names and routing must be in the table before it runs.
    ClearPatchList(patchLists.slots[slot]);
    patchLists.slots[slot].fileName = d.patchListFiles[slot];
  }
  patchLists.routing = d.patchRouting;
  LoadPatchListSlots(patchLists, dirs);
}

bool LoadDefinitionsFile(const std::string& path, Song& song, Definitions& definitions,
                         PatchListTable& patchLists, const ProgramDirectories& dirs) {
  std::string name = FileNameOf(path);
  std::vector<uint8_t> image;
  if (!ReadFileForCommand(path, image)) return false;
  // The song and slots are touched only after this succeeds. Patch lists that fail to load do not
  // change the result, because ApplyDefinitionPatchLists returns nothing.
  if (!ParseDefinitionsImage(image, definitions, name)) return false;
  ApplyDefinitionsToSong(song, definitions);
  ApplyDefinitionPatchLists(patchLists, definitions, dirs);
  return true;
}

bool SaveDefinitionsFile(const std::string& path, const Song& song, Definitions& definitions,
                         const PatchListTable& patchLists) {
  // Updates the caller's definitions even if the save then fails.
  GatherDefinitions(song, patchLists, definitions);
  if (FileResult saved = SaveFileAtomically(path, BuildDefinitionsImage(definitions));
      saved != FileResult::Ok) {
    ReportSaveFailure(saved, path);
    return false;
  }
  return true;
}

}  // namespace tessera
