// A MIDI file through the song file and back: mid -> sng -> mid keeps every
// note a Standard MIDI File can carry, and two overlapping notes of one key
// and channel come back as the README's file section says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "files/midi_export.h"
#include "files/midi_file_builder.h"
#include "files/midi_import.h"
#include "files/song_file.h"
#include "model/events.h"
#include "model/memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "support/event_bytes.h"

namespace tessera {
namespace {

// A note as it sounds: absolute time, channel, key, velocity, length.
using Note = std::tuple<int64_t, int, int, int, int>;

std::vector<Note> SoundingNotes(const Song& s) {
  std::vector<Note> out;
  for (int16_t t = 0; t < kTrackCount; ++t) {
    if (!s.tracks[t].inUse) continue;
    for (int16_t index : s.tracks[t].patterns) {
      if (index == -1) break;
      const PatternRecord& p = s.patterns[index];
      const uint8_t* e = PatternEvents(s, index);
      uint32_t size = PatternEventsSize(s, index);
      for (uint32_t at = 0; at < size;) {
        uint32_t step = EventSize(e + at, size - at);
        if (step == 0 || e[at + 3] == kEndMarker) break;
        const uint8_t* n = e + at;
        int channel = p.channel             ? p.channel - 1
                      : s.tracks[t].channel ? s.tracks[t].channel - 1
                                            : n[3] & 0x0F;
        if (IsNote(n[3]))
          out.emplace_back(p.start + EventTime(n), channel, n[4], n[5], NoteLength(n));
        at += step;
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<uint8_t> ExportImage(const Song& s) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(BuildMidiImage(s, 1, out));
  return out;
}

std::unique_ptr<Song> Imported(const std::vector<uint8_t>& image) {
  auto s = MakeSong();
  EXPECT_EQ(ImportMidiFile(*s, image, true).result, ImportResult::Done);
  return s;
}

std::unique_ptr<Song> ThroughSongFile(const Song& s) {
  std::vector<uint8_t> image;
  EXPECT_TRUE(BuildSongImage(s, {}, image));
  auto back = MakeSong();
  EXPECT_EQ(ParseSongImage(*back, image.data(), image.size(), true, {}), SongParseResult::Done);
  return back;
}

TEST(MidiThroughSongFile, KeepsEveryNoteAMidiFileCarries) {
  test::MessageRecorder messages;
  Track tempo = Track().Name("Tempo").Tempo(0, 500000).Tempo(384, 400000).End();
  Track lead;
  lead.Name("Lead")
      .Program(0, 0, 5)
      .Note(0, 0, 60, 96)
      // the same key again while it sounds, ending after it: first on, first off
      .On(10, 0, 62)
      .On(10, 0, 62)
      .Off(10, 0, 62)
      .Off(80, 0, 62)
      // two notes of one key starting together
      .On(20, 0, 64, 90)
      .On(0, 0, 64, 70)
      .Off(10, 0, 64)
      .Off(50, 0, 64)
      // a note-on written before the note-off of the same tick
      .On(0, 0, 67)
      .On(10, 0, 67)
      .Off(0, 0, 67)
      .Off(90, 0, 67)
      // a zero-velocity note-on ends a note; the longest length a note holds
      .On(0, 0, 69)
      .Msg(5, {0x90, 69, 0})
      .Note(0, 0, 71, 65535)
      .Control(0, 0, 1, 40)
      .End();
  Track drums =
      Track().Name("Drums").Note(0, 9, 36, 1).Note(47, 9, 38, 48).Note(0, 9, 36, 24).End();
  Track both = Track()
                   .Name("Both")
                   .Note(100, 1, 50, 30)
                   .Note(0, 2, 50, 30)
                   .On(0, 1, 52)
                   .On(5, 2, 52)
                   .Off(5, 1, 52)
                   .Off(5, 2, 52)
                   .End();
  std::vector<uint8_t> source = MidiFile(1, 96, {tempo, lead, drums, both});

  auto first = Imported(source);
  std::vector<Note> notes = SoundingNotes(*first);
  ASSERT_EQ(notes.size(), 16u);
  // The pairing of first on with first off, in the file's order.
  EXPECT_THAT(notes, ::testing::Contains(Note{106, 0, 62, 100, 20}));
  EXPECT_THAT(notes, ::testing::Contains(Note{116, 0, 62, 100, 90}));
  EXPECT_THAT(notes, ::testing::Contains(Note{226, 0, 64, 90, 10}));
  EXPECT_THAT(notes, ::testing::Contains(Note{226, 0, 64, 70, 60}));
  EXPECT_THAT(notes, ::testing::Contains(Note{286, 0, 67, 100, 10}));
  EXPECT_THAT(notes, ::testing::Contains(Note{296, 0, 67, 100, 90}));
  EXPECT_THAT(notes, ::testing::Contains(Note{391, 0, 71, 100, 65535}));

  auto song = ThroughSongFile(*first);
  EXPECT_EQ(SoundingNotes(*song), notes);
  std::vector<uint8_t> exported = ExportImage(*song);
  auto again = Imported(exported);
  EXPECT_EQ(SoundingNotes(*again), notes);
  // And the file written is a fixed point: writing it again changes nothing.
  EXPECT_EQ(ExportImage(*ThroughSongFile(*again)), exported);
  EXPECT_THAT(messages.reports, ::testing::IsEmpty());
}

// A later note of the same key and channel that starts inside an earlier one
// and ends before it: the file holds both note-ons and both note-offs at
// their times, and a reader that pairs the first on with the first off gives
// the earlier note the earlier end. The two notes swap their ends; every
// note-on and note-off keeps its time.
TEST(MidiThroughSongFile, ANoteInsideAnotherOfItsKeySwapsEnds) {
  auto song = MakeSong();
  SetRecordTrack(*song, 0);
  test::Bytes events = test::Cat({test::NoteEvent(0, 0x90, 60, 100, 100),
                                  test::NoteEvent(10, 0x90, 60, 80, 20), test::End(200)});
  int16_t index = -1;
  uint8_t* block = NewPattern(*song, uint32_t(events.size()), 48, 300, false, &index);
  ASSERT_NE(block, nullptr);
  std::copy(events.begin(), events.end(), block);

  std::vector<uint8_t> image = ExportImage(*song);
  // The track chunk after the conductor: note-on 0, note-on 10, note-off 30, note-off 100.
  const uint8_t kNotes[] = {0x30, 0x90, 60, 100, 0x0A, 0x90, 60, 80,
                            0x14, 0x80, 60, 0,   0x46, 0x80, 60, 0};
  EXPECT_NE(std::search(image.begin(), image.end(), std::begin(kNotes), std::end(kNotes)),
            image.end());
  auto back = Imported(image);
  EXPECT_EQ(SoundingNotes(*back), (std::vector<Note>{{48, 0, 60, 100, 30}, {58, 0, 60, 80, 90}}));
  // Once read back the notes are in first-on-first-off form and stay so.
  EXPECT_EQ(SoundingNotes(*Imported(ExportImage(*back))), SoundingNotes(*back));
}

}  // namespace
}  // namespace tessera
