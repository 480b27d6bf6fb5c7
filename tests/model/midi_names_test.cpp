/*
 * Checks the conversions between MIDI numbers and the names shown for them: pitches, controllers
 * and sysex makers. Pitch names are tested in both directions, because parsing also rewrites the
 * typed text in the form PitchName gives. Controllers and makers are checked against listed names
 * and also for numbers that must stay unnamed, so an extra entry is noticed as well as a missing
 * one.
 */
#include "model/midi_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/string_table.h"

namespace tessera {
namespace {

// Holds the typed text, the pitch it must give, and the text that must stand in the field
// afterwards.
struct PitchCase {
  const char* text;
  int pitch;
  const char* rewritten;
};

TEST(ParsePitchName, ReadsAndRewritesTheField) {
  // A pitch is 12 * (octave + 2) plus the step, so Eb-1 is 12 + 3 = 15. Missing parts default to C
  // and octave 0, and results are limited to 0..127: G#8 would be 128 and becomes 127. An
  // accidental wraps inside its octave, so Cb3 is 71 (B 3) and B#3 is 60 (C 3). A capital B after
  // the letter is not read as a flat, as EB3 shows.
  const PitchCase cases[] = {
      {"eb-1", 15, "Eb-1"}, {"X9", 127, "G  8"},  {"", 24, "C  0"},      {"c#3", 61, "C# 3"},
      {"Db3", 61, "C# 3"},  {"C -2", 0, "C -2"},  {"C  3", 60, "C  3"},  {"G  8", 127, "G  8"},
      {"G#8", 127, "G  8"}, {"C-3", 0, "C -2"},   {"bb-2", 10, "Bb-2"},  {"B#3", 60, "C  3"},
      {"Cb3", 71, "B  3"},  {"E#1", 41, "F  1"},  {"fb1", 40, "E  1"},   {"a 2", 57, "A  2"},
      {"4", 72, "C  4"},    {"D", 26, "D  0"},    {"5C", 84, "C  5"},    {"123", 127, "G  8"},
      {"EB3", 60, "C  3"},  {"A#-1", 22, "Bb-1"}, {"Gb 7", 114, "F# 7"},
  };
  for (const auto& c : cases) {
    // The parser changes its argument, so each literal is copied into a string that can be written
    // to.
    std::string text = c.text;
    EXPECT_EQ(ParsePitchName(text), c.pitch) << c.text;
    EXPECT_EQ(text, c.rewritten) << c.text;
  }
}

// Reading the octave text literally would leave "C -0" and "C 05" in the field.
TEST(ParsePitchName, RewritesOddOctaveTextInCanonicalForm) {
  for (const char* odd : {"C-0", "c05"}) {
    std::string text = odd;
    int pitch = ParsePitchName(text);
    // Compared with PitchName itself, so the rewritten text has to agree with the pitch that was
    // returned.
    EXPECT_EQ(text, PitchName(pitch)) << odd;
  }
  std::string text = "C-0";
  // Minus zero reads as octave 0, which gives 12 * 2 = 24.
  EXPECT_EQ(ParsePitchName(text), 24);
  EXPECT_EQ(text, "C  0");
}

TEST(PitchName, NamesEveryPitchSoThatItParsesBack) {
  EXPECT_EQ(PitchName(0), "C -2");
  EXPECT_EQ(PitchName(15), "Eb-1");
  EXPECT_EQ(PitchName(60), "C  3");
  EXPECT_EQ(PitchName(61), "C# 3");
  EXPECT_EQ(PitchName(127), "G  8");
  for (int pitch = 0; pitch < 128; ++pitch) {
    std::string text = PitchName(pitch);
    // Two characters hold the note and two the octave, each padded with a space where needed, as
    // in "C  3" and "Eb-1".
    ASSERT_EQ(text.size(), 4u) << pitch;
    std::string parsed = text;
    EXPECT_EQ(ParsePitchName(parsed), pitch) << text;
    // The canonical text must come through parsing unchanged, or a field would alter each time it
    // is read.
    EXPECT_EQ(parsed, text);
  }
}

// Values outside 0..127 take the name of the nearest valid pitch instead of failing.
TEST(PitchName, LimitsPitchesOutsideTheMidiRange) {
  EXPECT_EQ(PitchName(-5), "C -2");
  EXPECT_EQ(PitchName(200), "G  8");
}

TEST(ControllerName, NamesTheListedControllersOnly) {
  const std::pair<int, const char*> named[] = {
      {0, "Bank Select"},
      {7, "Channel Volume"},
      {11, "Expression"},
      {16, "Gen Purpose 1"},
      {19, "Gen Purpose 4"},
      {32, "Bank Select LSB"},
      {36, "Foot Control LSB"},
      {42, "Pan LSB"},
      {43, "Expression LSB"},
      {48, "Gen Purpose 1 LSB"},
      {51, "Gen Purpose 4 LSB"},
      {64, "Sustain Pedal"},
      {69, "Hold 2"},
      {80, "Gen Purpose 5"},
      {83, "Gen Purpose 8"},
      {92, "Tremelo Depth"},
      {98, "Non-Reg Param LSB"},
      {101, "Reg Param MSB"},
      {121, "Reset Controllers"},
      {126, "Mono On (Poly Off)"},
      {127, "Poly On (Mono Off)"},
  };
  for (const auto& [number, name] : named) {
    ASSERT_NE(ControllerName(number), nullptr) << number;
    EXPECT_STREQ(ControllerName(number), name);
  }
  // These are gaps beside named controllers, plus -1 and 128 just outside the range. Each must
  // give null.
  for (int unnamed : {3, 9, 20, 35, 41, 52, 68, 70, 84, 90, 102, 120, -1, 128})
    EXPECT_EQ(ControllerName(unnamed), nullptr) << unnamed;
  int count = 0;
  for (int n = 0; n < 128; ++n) count += ControllerName(n) != nullptr;
  // The lists above are only samples. The total catches a name added or lost at a number they do
  // not mention.
  EXPECT_EQ(count, 55);
}

// Controllers 3 and 102 have no name of their own, so the choice text is built from the number. A
// named controller shows its name alone.
TEST(ControllerChoiceName, FallsBackToTheNumber) {
  EXPECT_EQ(ControllerChoiceName(3), "Controller 3");
  EXPECT_EQ(ControllerChoiceName(102), "Controller 102");
  EXPECT_EQ(ControllerChoiceName(1), "Modulation");
}

// Passes the exact length of the bytes, so a test controls how much of the message MakerName may
// read.
std::string Maker(std::vector<uint8_t> bytes) {
  return MakerName(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(MakerName, NamesMakersByTheirNumber) {
  // The byte after F0 is the maker number, and 0 there announces a longer number. After 00 00 the
  // next byte selects the maker, so 0E gives Alesis, while 00 01 0E stays unknown. 00 20 alone
  // already decides the name. Numbers without an entry, and an F7 straight after F0, read as
  // unknown.
  const std::pair<std::vector<uint8_t>, const char*> cases[] = {
      {{0xF0, 0x43, 0x10}, "Yamaha"},
      {{0xF0, 0x00, 0x00, 0x0E, 0x01}, "Alesis"},
      {{0xF0, 0x7E, 0x7F}, "Universal NRT"},
      {{0xF0, 0x7F}, "Universal RT"},
      {{0xF0, 0x52}, "Unknown"},
      {{0xF0, 0x13}, "Unknown"},
      {{0xF0, 0x7D}, "Unknown"},
      {{0xF0, 0xF7}, "Unknown"},
      {{0xF0, 0x00, 0x20, 0x01}, "Evolution Synthesis"},
      {{0xF0, 0x00, 0x01, 0x0E}, "Unknown"},
      {{0xF0, 0x00, 0x00, 0x13}, "Unknown"},
      {{0xF0, 0x00, 0x00, 0x64}, "Musonix"},
  };
  for (const auto& [bytes, name] : cases) EXPECT_EQ(Maker(bytes), name) << int(bytes[1]);
}

// Every name of both maker tables, in the order of the string ids they use.
TEST(MakerName, EveryListedMakerHasItsOwnName) {
  const std::pair<uint8_t, const char*> makers[] = {
      {0x01, "Sequential"},
      {0x02, "IDP"},
      {0x03, "Octave-Plateau"},
      {0x04, "Moog"},
      {0x05, "Passport Des."},
      {0x06, "Lexicon"},
      {0x07, "Kurzweil"},
      {0x08, "Fender"},
      {0x09, "Gulbransen"},
      {0x0A, "AKG Acoustics"},
      {0x0B, "Voyce Music"},
      {0x0C, "Waveframe Corp"},
      {0x0D, "ADA"},
      {0x0E, "Garfield Elec"},
      {0x0F, "Ensoniq"},
      {0x10, "Oberheim"},
      {0x11, "Apple Computer"},
      {0x12, "Grey Matter"},
      {0x14, "Palm Tree Inst"},
      {0x15, "JL Cooper"},
      {0x16, "Lowrey"},
      {0x17, "Adams-Smith"},
      {0x18, "Emu Systems"},
      {0x19, "Harmony Systems"},
      {0x1A, "ART"},
      {0x1B, "Baldwin"},
      {0x1C, "Eventide"},
      {0x1D, "Inventronics"},
      {0x1F, "Clarity"},
      {0x20, "Passac"},
      {0x21, "SIEL"},
      {0x22, "Synthaxe"},
      {0x24, "Hohner"},
      {0x25, "Twister"},
      {0x26, "Solton"},
      {0x27, "Jellinghaus MS"},
      {0x28, "Southworth"},
      {0x29, "PPG"},
      {0x2A, "JEN"},
      {0x2B, "SSL Limited"},
      {0x2C, "Audio Vertrieb"},
      {0x2F, "Elka/GeneralMusic"},
      {0x30, "Dynacord"},
      {0x33, "Clavia Dig Inst"},
      {0x39, "Soundcraft"},
      {0x3C, "AVAB Electronik"},
      {0x3E, "Waldorf"},
      {0x40, "Kawai"},
      {0x41, "Roland"},
      {0x42, "Korg"},
      {0x43, "Yamaha"},
      {0x44, "Casio"},
      {0x46, "Kamiya Studio"},
      {0x47, "Akai"},
      {0x48, "Japan Victor"},
      {0x49, "Meisosha"},
      {0x4A, "Hoshino Gakki"},
      {0x4B, "Fujitsu Elect"},
      {0x4C, "Sony"},
      {0x4D, "Nisshin Onpa"},
      {0x4E, "TEAC Corp."},
      {0x4F, "System Product"},
      {0x50, "Matsushita"},
      {0x51, "Fostex"},
  };
  const std::pair<uint8_t, const char*> extended[] = {
      {0x07, "Digital Music"},
      {0x08, "Iota Systems"},
      {0x09, "Artisyn"},
      {0x0B, "IVL"},
      {0x0C, "Southern Music"},
      {0x0D, "Lake Butler"},
      {0x0E, "Alesis"},
      {0x10, "DOD"},
      {0x14, "Perfect Fretworks"},
      {0x15, "KAT"},
      {0x16, "Opcode"},
      {0x17, "Rane"},
      {0x18, "Spatial Sound"},
      {0x19, "KMX"},
      {0x1A, "Allen + Heath"},
      {0x1B, "Peavey"},
      {0x1C, "360 Systems"},
      {0x20, "Axxes"},
      {0x21, "Orban"},
      {0x25, "Breakaway Tech."},
      {0x26, "CAE"},
      {0x2B, "Cannon"},
      {0x31, "Voce"},
      {0x3E, "NSI"},
      {0x64, "Musonix"},
  };
  // The lists must stay in the order of the string ids, because the id is simply counted up beside
  // them. 64 makers starting at 128 end at 192, and 25 extended ones starting at 256 end at 281.
  // An entry added in the middle shifts the expected id of all that follow.
  int id = 128;
  for (const auto& [code, name] : makers) {
    EXPECT_EQ(Maker({0xF0, code}), name) << int(code);
    ASSERT_NE(StringText(id), nullptr) << id;
    // The id advances only here, so the null check above and this comparison look at the same
    // string.
    EXPECT_STREQ(StringText(id++), name);
  }
  EXPECT_EQ(id, 192);
  id = 256;
  for (const auto& [code, name] : extended) {
    EXPECT_EQ(Maker({0xF0, 0x00, 0x00, code}), name) << int(code);
    ASSERT_NE(StringText(id), nullptr) << id;
    EXPECT_STREQ(StringText(id++), name);
  }
  EXPECT_EQ(id, 281);

  std::set<std::string> seen;
  // Leaves out 0, which introduces the longer numbers, and the universal ids 126 and 127. A failed
  // insertion means two codes share one name.
  for (int code = 1; code < 126; ++code) {
    std::string name = Maker({0xF0, static_cast<uint8_t>(code)});
    if (name != "Unknown") {
      EXPECT_TRUE(seen.insert(name).second) << name;
    }
  }
  // Equal counts prove that no code outside the list has a name.
  EXPECT_EQ(seen.size(), std::size(makers));
}

// The rule needs the maker byte, and for maker 0 one or two more bytes.
TEST(MakerName, ShortMessagesReadAsUnknown) {
  // The arrays stay whole while a smaller length is passed. The missing bytes are still in memory,
  // so a lookup that ignored the length would find the name and fail the test.
  const uint8_t alesis[] = {0xF0, 0x00, 0x00, 0x0E};
  const uint8_t evolution[] = {0xF0, 0x00, 0x20};
  const uint8_t yamaha[] = {0xF0, 0x43};
  EXPECT_EQ(MakerName(alesis, 4), "Alesis");
  EXPECT_EQ(MakerName(alesis, 3), "Unknown");
  EXPECT_EQ(MakerName(alesis, 2), "Unknown");
  // Three bytes are enough here, because the 0x20 after the 0 settles the maker. Alesis needs the
  // fourth byte.
  EXPECT_EQ(MakerName(evolution, 3), "Evolution Synthesis");
  EXPECT_EQ(MakerName(evolution, 2), "Unknown");
  EXPECT_EQ(MakerName(yamaha, 2), "Yamaha");
  EXPECT_EQ(MakerName(yamaha, 1), "Unknown");
  EXPECT_EQ(MakerName(yamaha, 0), "Unknown");
  // A null pointer must give the unknown name even when the length claims there are bytes.
  EXPECT_EQ(MakerName(nullptr, 4), "Unknown");
}

}  // namespace
}  // namespace tessera
