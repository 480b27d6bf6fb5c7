// `info`: a readable summary of a loaded file.
#include <cstdio>
#include <string>

#include "commands.h"
#include "forms.h"
#include "load.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/pattern_memory.h"
#include "model/settings_table.h"
#include "program_file.h"

namespace tessera::cli {
namespace {

// Lists the settings as "program 5, pan 10", or gives "-" when all of those shown have their
// defaults, so the column is never blank.
std::string TrackSettingsText(const TrackRecord& t) {
  struct Named {
    const char* name;
    int row;
  };
  // Rows of the track settings table worth showing when they differ from the default.
  static constexpr Named kShown[] = {{"program", 0}, {"bank", 1},      {"volume", 4},
                                     {"pan", 5},     {"reverb", 6},    {"chorus", 7},
                                     {"velocity", 8}, {"transpose", 9}, {"time adjust", 10},
                                     {"mute", 11}};
  std::string text;
  for (const Named& n : kShown) {
    // The same row number selects the track's value and its default, so a number in kShown must
    // match the row order of kTrackSettings.
    int16_t value = TrackSetting(t, n.row);
    if (value == kTrackSettings[n.row].defaultValue) continue;
    if (!text.empty()) text += ", ";
    text += std::string(n.name) + " " + std::to_string(value);
  }
  return text.empty() ? "-" : text;
}

// Prints one line of time:value pairs, such as " 0:120 480:90". The formatter is a plain function
// pointer, so the lambdas passed to it cannot capture anything.
void PrintConductorList(const char* title, const ConductorList& list,
                        std::string (*value)(int16_t)) {
  std::printf("  %-17s", title);
  int count = ConductorCount(list);
  for (int i = 0; i < count; ++i)
    std::printf(" %d:%s", int(list.times[i]), value(list.values[i]).c_str());
  std::printf("\n");
}

}  // namespace

int RunInfo(const std::string& path, CollectingSink& messages) {
  // Program files branch off before the song loader is called, so everything below can count on
  // having a song.
  if (IsProgramFileKind(KindOfFile(path))) return RunProgramFileInfo(path, messages);
  LoadedFile loaded = LoadSongFromFile(path);
  if (loaded.exitCode != kExitDone) return loaded.exitCode;
  const Song& song = *loaded.song;

  std::printf("File:        %s\n", path.c_str());
  // The import report is there only for some loads, so these two lines appear only when it is.
  if (loaded.midi) {
    const MidiImportReport& m = *loaded.midi;
    std::printf("Type:        Standard MIDI File, format %d, %d track chunks, division %d\n",
                m.format, m.trackChunks, m.division);
    std::printf("Song length: %d ticks\n", int(m.songLength));
  }
  std::printf("Timebase:    %d\n", int(song.settings.timebase));
  std::printf("Tempo:       %d   Time signature: %s   Key: %s   Conductor: %s\n",
              int(song.settings.tempo), TimeSigText(song.settings.timeSig).c_str(),
              KeyName(song.settings.keySig), song.conductor.conductorOn ? "on" : "off");
  std::printf("GM reset:    %s   GS reset: %s\n", song.settings.gmReset ? "on" : "off",
              song.settings.gsReset ? "on" : "off");

  // The same rows drive both tables below, so the Row column of the pattern table refers back to
  // the track table.
  std::vector<int16_t> rows = UsedTracks(song);
  std::printf("Tracks: %zu\n", rows.size());
  std::printf("  %4s  %-20s  %4s  %4s  %s\n", "Row", "Name", "Chan", "Port", "Settings");
  for (int16_t row : rows) {
    const TrackRecord& t = song.tracks[row];
    std::printf("  %4d  %-20s  %4d  %4d  %s\n", int(row), NameText(t.name).c_str(),
                int(t.channel), int(t.port), TrackSettingsText(t).c_str());
  }

  std::printf("Patterns:\n");
  std::printf("  %5s  %4s  %8s  %8s  %6s  %s\n", "Index", "Row", "Start", "End", "Parent",
              "Events (notes, controllers, programs, system exclusive, other)");
  for (int16_t row : rows) {
    for (int16_t p : song.tracks[row].patterns) {
      // Stops at the first index outside the pattern table, negative or too large; the test must
      // come before the subscript. `dump` differs here: it skips an index that is too large and
      // goes on with the list.
      if (p < 0 || p >= kPatternCount) break;
      const PatternRecord& r = song.patterns[p];
      EventCounts c = CountEvents(song, p);
      // The total comes first and its five parts follow in the order of the heading, as in 12 (8,
      // 2, 1, 0, 1). The arguments must stay in step with that heading.
      std::printf("  %5d  %4d  %8d  %8d  %6d  %d (%d, %d, %d, %d, %d)\n", int(p), int(row),
                  int(r.start), int(r.end), int(r.parent), c.Total(), c.notes, c.controllers,
                  c.programs, c.sysex, c.other);
    }
  }

  std::printf("Conductor:\n");
  // The three lists share one layout and differ only in how a value is turned into text: plain
  // number, time signature or key name.
  PrintConductorList("Tempo:", song.conductor.tempo, [](int16_t v) { return std::to_string(v); });
  PrintConductorList("Time signatures:", song.conductor.timeSig,
                     [](int16_t v) { return TimeSigText(v); });
  PrintConductorList("Keys:", song.conductor.keySig,
                     [](int16_t v) { return std::string(KeyName(v)); });

  // Printed last, so the messages gathered during the load stand below the summary. The heading
  // appears even when the count is 0.
  std::printf("Warnings: %zu\n", messages.messages.size());
  for (const auto& m : messages.messages) std::printf("  %s\n", m.text.c_str());
  // The printf results are not looked at one by one. A failed write leaves the error mark on
  // stdout, and FinishText turns that into the exit code.
  return FinishText();
}

}  // namespace tessera::cli
