// `dump`: the whole loaded song as JSON (the program's other files have
// forms of their own). Other tools read this schema; keep its names and
// shapes stable.
#include "commands.h"
#include "forms.h"
#include "load.h"
#include "model/conductor.h"
#include "model/events.h"
#include "program_file.h"

namespace tessera::cli {
namespace {

// Gives one [time, value] pair for each entry, in list order. ConductorCount bounds the walk, so
// slots past the entries in use never reach the output.
Json ConductorJson(const ConductorList& list) {
  Json entries = Json::array();
  int count = ConductorCount(list);
  for (int i = 0; i < count; ++i) entries.push_back(Json::array({list.times[i], list.values[i]}));
  return entries;
}

Json PatternJson(const Song& song, int16_t index) {
  const PatternRecord& p = song.patterns[index];
  Json pattern;
  pattern["index"] = index;
  pattern["parent"] = p.parent;
  // PrintJson replaces bytes that are not valid UTF-8, so without this conversion an accented
  // letter in a name would be lost.
  pattern["name"] = Utf8FromLatin1(NameText(p.name));
  pattern["start"] = p.start;
  pattern["end"] = p.end;
  pattern["events"] = PatternEventsJson(song, index);
  return pattern;
}

Json TrackJson(const Song& song, int16_t row) {
  const TrackRecord& t = song.tracks[row];
  Json track;
  track["row"] = row;
  track["name"] = Utf8FromLatin1(NameText(t.name));
  track["channel"] = t.channel;
  track["port"] = t.port;
  track["program"] = t.program;
  track["bank"] = t.bank;
  track["volume"] = t.volume;
  track["pan"] = t.pan;
  track["reverb"] = t.reverb;
  track["chorus"] = t.chorus;
  track["velocity"] = t.velocity;
  track["transpose"] = t.transpose;
  track["timeAdjust"] = t.timeAdjust;
  track["mute"] = t.mute;
  Json patterns = Json::array();
  for (int16_t p : t.patterns) {
    // A negative slot ends the track's list. An index of kPatternCount or more is only skipped,
    // because PatternJson uses it directly as a subscript of song.patterns.
    if (p < 0) break;
    if (p < kPatternCount) patterns.push_back(PatternJson(song, p));
  }
  track["patterns"] = std::move(patterns);
  return track;
}

}  // namespace

int RunDump(const std::string& path, CollectingSink& messages) {
  if (IsProgramFileKind(KindOfFile(path))) return RunProgramFileDump(path, messages);
  LoadedFile loaded = LoadSongFromFile(path);
  // The song is dereferenced only once the load has reported success; otherwise its exit code
  // becomes the command's.
  if (loaded.exitCode != kExitDone) return loaded.exitCode;
  const Song& song = *loaded.song;
  Json root;
  root["kind"] = KindName(loaded.kind);
  root["timebase"] = song.settings.timebase;
  root["tempo"] = song.settings.tempo;
  root["timeSig"] = song.settings.timeSig;
  root["conductorOn"] = song.conductor.conductorOn;
  // Nested braces whose pairs each start with a string build a JSON object here, so this yields
  // {"tempo": [...], "timeSig": [...], "key": [...]}.
  root["conductor"] = {{"tempo", ConductorJson(song.conductor.tempo)},
                       {"timeSig", ConductorJson(song.conductor.timeSig)},
                       {"key", ConductorJson(song.conductor.keySig)}};
  Json tracks = Json::array();
  for (int16_t row : UsedTracks(song)) tracks.push_back(TrackJson(song, row));
  root["tracks"] = std::move(tracks);
  // Read after the load, so that what was reported during it is included. The keys appear in the
  // order they are assigned, since Json is an ordered type.
  root["messages"] = MessagesJson(messages);
  return PrintJson(root);
}

}  // namespace tessera::cli
