#include "files/midi_import.h"

#include <algorithm>
#include <string>

#include "files/midi_track_reader.h"
#include "files/riff_midi.h"
#include "files/smf_reader.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"

namespace tessera {
namespace {

constexpr int16_t kTimebases[] = {48, 72, 96, 120, 144, 168, 192, 224, 240, 384, 480, 720};
constexpr size_t kChunkHeaderSize = 8;
constexpr uint32_t kMinHeaderLength = 6;
constexpr size_t kStandardFirstChunk = 14;

// Where the track chunks begin: after the header's own length when that is 6
// or more and fits, else at 14, where the standard header ends. A length
// that leads to no chunk while one stands at 14 is taken as wrong.
size_t FirstChunkOffset(const SmfCursor& cursor, uint32_t headerLength) {
  if (headerLength < kMinHeaderLength || headerLength > cursor.Size() - kChunkHeaderSize)
    return kStandardFirstChunk;
  size_t declared = kChunkHeaderSize + size_t(headerLength);
  if (declared != kStandardFirstChunk && !cursor.ChunkHeaderAt(declared) &&
      cursor.MatchesAt(kStandardFirstChunk, "MTrk"))
    return kStandardFirstChunk;
  return declared;
}

// An exact ratio new/old: products in 64 bits, truncated toward zero, so
// divisions that are not multiples of 8 scale correctly too.
struct Ratio {
  int64_t n;
  int64_t d;
  bool Identity() const { return n == d; }
  // With timebase 192 and division 960, time 4800 becomes 960 and time 4 becomes 0.
  int64_t Apply(int64_t value) const { return value * n / d; }
};

// Scales one track's converted events in place; false when a time would pass 24 bits.
bool ScaleEvents(uint8_t* events, uint32_t size, Ratio ratio) {
  // Succeeds only on data closed by an end marker, whose own time is scaled too; running off the
  // end or meeting an event that cannot be sized gives false. Events may then be partly scaled, so
  // the caller discards the track.
  for (uint32_t at = 0; at < size;) {
    uint8_t* e = events + at;
    uint32_t step = EventSize(e, size - at);
    if (step == 0) return false;
    int64_t time = ratio.Apply(EventTime(e));
    if (time > kMaxEventTime) return false;
    SetEventTime(e, uint32_t(time));
    if (e[3] == kEndMarker) return true;
    if (IsNote(e[3]))
      SetNoteLength(e, uint32_t(std::min<int64_t>(ratio.Apply(NoteLength(e)), kMaxNoteLength)));
    at += step;
  }
  return false;
}

void WriteConductorList(ConductorList& list, const std::vector<ConductorEntry>& entries,
                        Ratio ratio, int16_t defaultValue) {
  std::vector<ConductorEntry> scaled;
  for (const auto& e : entries) {
    int64_t time = ratio.Apply(e.time);
    if (time < kConductorEnd) scaled.push_back({time, e.value});  // the end mark is no entry
  }
  std::stable_sort(scaled.begin(), scaled.end(),
                   [](const ConductorEntry& a, const ConductorEntry& b) { return a.time < b.time; });
  // An empty list gets one entry at time 0, so that CommitConductor can take the song's starting
  // values from index 0.
  if (scaled.empty()) scaled.push_back({0, defaultValue});
  std::fill(list.times.begin(), list.times.end(), kConductorEnd);
  std::fill(list.values.begin(), list.values.end(), int16_t(0));
  std::fill(list.selected.begin(), list.selected.end(), uint8_t(0));
  std::fill(list.selectedIndices.begin(), list.selectedIndices.end(), int16_t(-1));
  // One slot is held back so that a full list still ends with kConductorEnd.
  size_t count = std::min(scaled.size(), size_t(list.capacity - 1));
  for (size_t i = 0; i < count; ++i) {
    list.times[i] = int32_t(scaled[i].time);
    list.values[i] = scaled[i].value;
  }
}

// The conductor, timebase and locators of an opened file.
void CommitConductor(Song& song, const FileReadState& file, Ratio ratio, int16_t timebase,
                     int16_t oldTimebase) {
  ConductorMap& map = song.conductor;
  BeginConductorChange(song);
  WriteConductorList(map.tempo, file.tempo, ratio, 120);
  WriteConductorList(map.timeSig, file.timeSig, ratio, kDefaultTimeSig);
  WriteConductorList(map.keySig, file.keySig, ratio, 0);
  map.conductorOn = ConductorCount(map.tempo) > 1 || ConductorCount(map.timeSig) > 1 ||
                    ConductorCount(map.keySig) > 1 || map.conductorWindowOpen;
  EndConductorChange(song);
  song.settings.tempo = map.tempo.values[0];
  song.settings.tempo100 = int32_t(map.tempo.values[0]) * 100;
  song.settings.timeSig = map.timeSig.values[0];
  song.settings.keySig = map.keySig.values[0];
  // The locators use the new timebase over the one before the import, not the file's division:
  // 1920 at 480 becomes 768 at 192. An old timebase that is not positive leaves them unscaled.
  Ratio locators{timebase, oldTimebase > 0 ? oldTimebase : timebase};
  auto rescale = [&](int32_t& position) {
    position = int32_t(std::clamp<int64_t>(locators.Apply(position), 0, INT32_MAX));
  };
  rescale(song.settings.leftLocator);
  rescale(song.settings.rightLocator);
  song.settings.timebase = timebase;
  RebuildBarLengths(song);
}

struct TakenRow {
  int16_t row;
  // Copy of the row before it was touched, put back when the import cannot keep the track.
  TrackRecord before;
  int16_t pattern = -1;
};

MidiImportReport Finish(MidiImportReport& report, ImportResult result) {
  report.result = result;
  report.code = int(result);
  return report;
}

MidiImportReport Refuse(MidiImportReport& report) {
  ShowMessage(msg::kBadDataAborted, {}, MessageIcon::Warning);
  return Finish(report, ImportResult::BadData);
}

}  // namespace

// Listed divisions are kept; others become 48 when below 48 and 192 otherwise, so 24 gives 48 and
// 960 gives 192.
int16_t TimebaseForDivision(int division) {
  for (int16_t t : kTimebases)
    if (t == division) return t;
  return division < 48 ? 48 : 192;
}

MidiImportReport ImportMidiFile(Song& song, const uint8_t* image, size_t size, bool opening) {
  MidiImportReport report;
  // A RIFF MIDI file is read as the Standard MIDI File it wraps.
  const uint8_t* inner = nullptr;
  size_t innerSize = 0;
  RiffMidi wrapper = UnwrapRiffMidi(image, size, inner, innerSize);
  if (wrapper == RiffMidi::BadData) return Refuse(report);
  if (wrapper == RiffMidi::Unwrapped) {
    image = inner;
    size = innerSize;
  }
  static const uint8_t kNothing = 0;
  SmfCursor cursor(image ? image : &kNothing, image ? size : 0);

  // The header is checked in full before anything else happens.
  uint32_t headerLength = 0;
  uint16_t format = 0, chunks = 0, division = 0;
  if (!cursor.Matches("MThd") || !cursor.Skip(4) || !cursor.ReadU32(headerLength) ||
      !cursor.ReadU16(format) || !cursor.ReadU16(chunks) || !cursor.ReadU16(division))
    return Refuse(report);
  report.format = format;
  report.trackChunks = chunks;
  report.division = division;
  // Time-code divisions (top bit set) and divisions below 8 ticks are refused.
  if (division < 8 || (division & 0x8000)) return Refuse(report);
  cursor.Seek(FirstChunkOffset(cursor, headerLength));

  int freeRows = opening ? kTrackCount : kTrackCount - CountUsedTracks(song);
  int freePatterns = opening ? kPatternCount : CountFreePatterns(song);
  if (chunks > freeRows) return Finish(report, ImportResult::NotEnoughTracks);
  if (chunks > freePatterns) return Finish(report, ImportResult::NotEnoughPatterns);

  int16_t timebase = opening ? TimebaseForDivision(division) : song.settings.timebase;
  Ratio ratio{timebase, division};
  report.timebase = timebase;

  FileReadState file;
  file.opening = opening;
  file.format0 = format == 0;
  std::vector<ReadTrack> tracks;
  for (int chunk = 0; chunk < chunks;) {
    // Where no chunk header stands, a wrong length led here: the next track
    // is the next "MTrk".
    if (!cursor.Matches("MTrk") && !cursor.ChunkHeaderAt(cursor.Offset()))
      cursor.Seek(cursor.Find("MTrk", cursor.Offset()));
    if (cursor.RemainingInFile() < kChunkHeaderSize) {
      if (chunk == 0) return Refuse(report);  // not one track chunk in the file
      report.badDataWarning = true;           // the file ends before its last track
      break;
    }
    bool isTrack = cursor.Matches("MTrk");
    uint32_t length = 0;
    cursor.Skip(4);
    cursor.ReadU32(length);
    bool fits = length <= cursor.RemainingInFile();
    size_t chunkEnd = fits ? cursor.Offset() + length : cursor.Size();
    if (!isTrack) {
      cursor.Seek(chunkEnd);  // a chunk of a kind we do not read
      continue;
    }
    ++chunk;
    // A length past the file's end is wrong: the track is read to its End of Track.
    if (!fits) file.trustChunkLengths = false;
    ReadTrack track;
    TrackRead outcome = ReadTrackEvents(cursor, chunkEnd, file, track);
    if (outcome == TrackRead::BadData) return Refuse(report);
    if (outcome == TrackRead::OutOfMemory) return Finish(report, ImportResult::OutOfMemory);
    if (outcome == TrackRead::Unended) {
      report.badDataWarning = true;
      cursor.Seek(chunkEnd);
      continue;
    }
    if (outcome == TrackRead::Stored && !ratio.Identity()) {
      if (!ScaleEvents(track.events.Data(), track.size, ratio)) outcome = TrackRead::Dropped;
    }
    if (outcome == TrackRead::Dropped) {
      report.badDataWarning = true;
      break;
    }
    if (outcome == TrackRead::Stored) tracks.push_back(std::move(track));
    // Bytes after End of Track are passed over when the next chunk starts
    // where the length says; otherwise the length is wrong and the next
    // track is looked for from here.
    if (cursor.ChunkHeaderAt(chunkEnd))
      cursor.Seek(chunkEnd);
    else if (cursor.Offset() != chunkEnd)
      file.trustChunkLengths = false;
  }

  // Everything is read: now the song changes.
  int16_t oldTimebase = song.settings.timebase;
  BeginBatchChange(song);
  int16_t previousRecord = song.selection.recordTrack;
  if (opening) {
    NewSong(song);
    for (auto& t : song.tracks) t.inUse = 0;
    // The reset flags are the file's alone, as it sets them below.
    song.settings.gmReset = 0;
    song.settings.gsReset = 0;
    previousRecord = 0;
  }
  ImportResult result = ImportResult::Done;
  std::vector<TakenRow> taken;
  std::vector<std::pair<std::string, int>> unterminated;
  int16_t row = 0;
  for (ReadTrack& t : tracks) {
    while (row < kTrackCount && song.tracks[row].inUse) ++row;
    if (row >= kTrackCount) {
      result = ImportResult::NotEnoughTracks;
      break;
    }
    taken.push_back({row, song.tracks[row]});
    TrackRecord& track = song.tracks[row];
    uint8_t current = track.current;
    InitTrackRecord(song, row, t.channel, 1);
    track.current = current;
    if (!t.name.empty()) SetName(track.name, t.name);
    if (t.applySettings) {
      track.program = t.settings.program;
      track.bank = t.settings.bank;
      track.volume = t.settings.volume;
      track.pan = t.settings.pan;
      track.reverb = t.settings.reverb;
      track.chorus = t.settings.chorus;
    }
    SetRecordTrack(song, row);
    // An End of Track at the last tick still gives an end the song file holds.
    int64_t end = std::min<int64_t>(ratio.Apply(t.endOfTrack + 1), kMaxEventTime);
    int16_t pattern = -1;
    // The pattern takes over the block the events were converted into.
    if (!NewPatternFromBlock(song, t.events.Handle(), t.size, 0, int32_t(end), false, &pattern)) {
      result = AllocFailed() ? ImportResult::OutOfMemory : ImportResult::NotEnoughPatterns;
      ClearAllocFailed();
      track = taken.back().before;
      taken.pop_back();
      break;
    }
    t.events.Release();
    taken.back().pattern = pattern;
    report.songLength = std::max(report.songLength, int32_t(ratio.Apply(t.endOfTrack)));
    if (t.unterminated > 0) unterminated.emplace_back(NameText(track.name), t.unterminated);
  }
  // A merge that could not finish takes back what it added; the song stays.
  bool rolledBack = result != ImportResult::Done && !opening;
  if (rolledBack) {
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
      DeletePattern(song, it->pattern);
      song.tracks[it->row] = it->before;
    }
    taken.clear();
    unterminated.clear();
    report.songLength = 0;
  }
  SetRecordTrack(song, previousRecord);
  if (!rolledBack) {
    song.format0Pattern = format == 0 && !taken.empty() ? taken.back().pattern : -1;
    if (file.gmReset) song.settings.gmReset = 1;
    if (file.gsReset) song.settings.gsReset = 1;
    if (opening) CommitConductor(song, file, ratio, timebase, oldTimebase);
  }
  EndBatchChange(song);

  for (const auto& t : taken) {
    report.tracks.push_back(t.row);
    report.patterns.push_back(t.pattern);
  }
  report.tracksCreated = int(taken.size());
  report.patternsCreated = int(taken.size());
  for (const auto& [name, count] : unterminated)
    ShowMessage(msg::kUnterminatedNotes, name, MessageIcon::Warning, {std::to_string(count)});
  if (report.badDataWarning && !rolledBack)
    ShowMessage(msg::kBadDataWarning, {}, MessageIcon::Warning);
  return Finish(report, result);
}

}  // namespace tessera
