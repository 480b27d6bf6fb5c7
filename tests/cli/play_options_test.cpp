/*
 * Pins down the command-line parsers for playing, listing ports and rendering by handing them word
 * lists built in memory. None of the named files is created here, so a parse has to succeed or
 * fail on the words alone. Each result carries the parsed arguments beside an error text:
 * accepting tests check Ok() first and then read the arguments, while refusals look for a telling
 * part of the error.
 */
#include "play_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessera::cli {
namespace {

using Words = std::vector<std::string>;

// An empty port, an empty backend list and a toBar of 0 stand for options not given; 0 is free for
// this because bars count from 1.
TEST(PlayArgs, AFileAloneTakesTheDefaults) {
  Parsed<PlayArgs> p = ParsePlayArgs({"song.mid"});
  ASSERT_TRUE(p.Ok()) << p.error;
  EXPECT_EQ(p.args.file, "song.mid");
  EXPECT_EQ(p.args.port, "");
  EXPECT_TRUE(p.args.backends.empty());
  EXPECT_EQ(p.args.fromBar, 1);
  EXPECT_EQ(p.args.toBar, 0);
  EXPECT_FALSE(p.args.loop);
  EXPECT_EQ(p.args.periodMs, 10);
  EXPECT_EQ(p.args.clock, ClockChoice::RealTime);
  EXPECT_EQ(p.args.capture, "");
}

// The file may stand between options. Since --loop takes no value, the song.sng after it has to be
// read as the file. Virtual comes back in lower case, and both --capture and --clock=virtual are
// accepted here because the virtual backend is named.
TEST(PlayArgs, EveryOptionWithItsValueAfterABlankOrAnEqualsSign) {
  Parsed<PlayArgs> p = ParsePlayArgs({"--port=B", "--backend", "Virtual", "--from", "2", "--to=4",
                                      "--loop", "song.sng", "--period", "4", "--capture", "out.tsv",
                                      "--clock=virtual", "--soundfont", "gm.sf2", "--verbose"});
  ASSERT_TRUE(p.Ok()) << p.error;
  EXPECT_EQ(p.args.file, "song.sng");
  EXPECT_EQ(p.args.port, "B");
  EXPECT_EQ(p.args.backends, Words{"virtual"});
  EXPECT_EQ(p.args.fromBar, 2);
  EXPECT_EQ(p.args.toBar, 4);
  EXPECT_TRUE(p.args.loop);
  EXPECT_EQ(p.args.periodMs, 4);
  EXPECT_EQ(p.args.capture, "out.tsv");
  EXPECT_EQ(p.args.clock, ClockChoice::Virtual);
  EXPECT_EQ(p.args.soundFont, "gm.sf2");
  EXPECT_TRUE(p.args.verbose);
}

TEST(PlayArgs, APortNameMayHoldBlanksAndColons) {
  Parsed<PlayArgs> p = ParsePlayArgs({"s.mid", "--port", "tessera-timing:in"});
  ASSERT_TRUE(p.Ok());
  EXPECT_EQ(p.args.port, "tessera-timing:in");
  p = ParsePlayArgs({"s.mid", "--port=B: Midi Through"});
  ASSERT_TRUE(p.Ok());
  EXPECT_EQ(p.args.port, "B: Midi Through");
}

struct Refusal {
  Words words;
  const char* reason;  // a part of the error text
};

class PlayArgsRefusal : public ::testing::TestWithParam<Refusal> {};

// The table takes numbers just outside the limits, such as periods 0 and 21 for a range of 1 to
// 20. In "--from -3" the second word is read as the value, not as an option, so the error names
// -3. A backend list of "," is a value but holds no name. Capture is refused for "virtual,jack"
// too, so virtual must be the sole backend.
TEST_P(PlayArgsRefusal, SaysWhatIsWrong) {
  Parsed<PlayArgs> p = ParsePlayArgs(GetParam().words);
  ASSERT_FALSE(p.Ok());
  EXPECT_NE(p.error.find(GetParam().reason), std::string::npos) << p.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayArgsRefusal,
    ::testing::Values(Refusal{{}, "one file name"}, Refusal{{"a.mid", "b.mid"}, "one file name"},
                      Refusal{{"a.mid", "--tempo", "90"}, "unknown option --tempo"},
                      Refusal{{"a.mid", "--from", "0"}, "from 1 to"},
                      Refusal{{"a.mid", "--from", "2x"}, "not 2x"},
                      Refusal{{"a.mid", "--from", "-3"}, "not -3"},
                      Refusal{{"a.mid", "--from", "5", "--to", "4"}, "lies before --from 5"},
                      Refusal{{"a.mid", "--period", "0"}, "from 1 to 20"},
                      Refusal{{"a.mid", "--period", "21"}, "from 1 to 20"},
                      Refusal{{"a.mid", "--loop=yes"}, "--loop takes no value"},
                      Refusal{{"a.mid", "--port"}, "--port needs a value"},
                      Refusal{{"a.mid", "--port="}, "--port needs a value"},
                      Refusal{{"a.mid", "--backend", "oss"}, "unknown backend oss"},
                      Refusal{{"a.mid", "--backend", ","}, "at least one name"},
                      Refusal{{"a.mid", "--capture", "c.tsv"}, "--capture needs --backend virtual"},
                      Refusal{{"a.mid", "--backend", "virtual,jack", "--capture", "c.tsv"},
                              "--capture needs --backend virtual"},
                      Refusal{{"a.mid", "--backend", "jack", "--clock", "virtual"},
                              "--clock virtual needs --backend virtual"},
                      Refusal{{"a.mid", "--clock", "fast"}, "real or virtual, not fast"}));

// Trimming and lower-casing have to come before the comparison, or " JACK" and "jack" would both
// stay. The first appearance sets the order. One unknown name refuses the whole list.
TEST(BackendList, NamesAreTrimmedLowerCasedAndKeptOnce) {
  Parsed<Words> p = ParseBackendList(" JACK, virtual ,jack");
  ASSERT_TRUE(p.Ok());
  EXPECT_EQ(p.args, (Words{"jack", "virtual"}));
  EXPECT_FALSE(ParseBackendList("alsa,midi").Ok());
}

TEST(PortsArgs, TakeABackendListAndNothingElse) {
  Parsed<PortsArgs> p = ParsePortsArgs({"--backend", "synth,alsa"});
  ASSERT_TRUE(p.Ok());
  EXPECT_EQ(p.args.backends, (Words{"synth", "alsa"}));
  EXPECT_TRUE(ParsePortsArgs({}).Ok());
  EXPECT_FALSE(ParsePortsArgs({"song.mid"}).Ok());
  EXPECT_FALSE(ParsePortsArgs({"--port", "A"}).Ok());
}

// The .wav ending is matched in either case, yet the name keeps its spelling. Without --rate the
// sample rate is 44100.
TEST(RenderArgs, TwoFilesTheSecondAWave) {
  Parsed<RenderArgs> p = ParseRenderArgs({"song.mid", "OUT.WAV", "--rate", "48000"});
  ASSERT_TRUE(p.Ok()) << p.error;
  EXPECT_EQ(p.args.file, "song.mid");
  EXPECT_EQ(p.args.wav, "OUT.WAV");
  EXPECT_EQ(p.args.sampleRate, 48000);
  EXPECT_EQ(ParseRenderArgs({"song.mid", "out.wav"}).args.sampleRate, 44100);
  EXPECT_EQ(ParseRenderArgs({"s.mid", "o.wav", "--soundfont=x.sf2"}).args.soundFont, "x.sf2");
}

// A third file is refused, and so is --port, which is an option of playing only.
TEST(RenderArgs, Refusals) {
  EXPECT_NE(ParseRenderArgs({"song.mid"}).error.find("a .wav file name"), std::string::npos);
  EXPECT_NE(ParseRenderArgs({"song.mid", "out.mp3"}).error.find("not out.mp3"), std::string::npos);
  EXPECT_NE(ParseRenderArgs({"s.mid", "o.wav", "--rate", "4000"}).error.find("8000 to 192000"),
            std::string::npos);
  EXPECT_FALSE(ParseRenderArgs({"s.mid", "o.wav", "x.wav"}).Ok());
  EXPECT_FALSE(ParseRenderArgs({"s.mid", "o.wav", "--port", "A"}).Ok());
}

}  // namespace
}  // namespace tessera::cli
