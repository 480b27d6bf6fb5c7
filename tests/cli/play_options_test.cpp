#include "play_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessera::cli {
namespace {

using Words = std::vector<std::string>;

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

TEST(RenderArgs, TwoFilesTheSecondAWave) {
  Parsed<RenderArgs> p = ParseRenderArgs({"song.mid", "OUT.WAV", "--rate", "48000"});
  ASSERT_TRUE(p.Ok()) << p.error;
  EXPECT_EQ(p.args.file, "song.mid");
  EXPECT_EQ(p.args.wav, "OUT.WAV");
  EXPECT_EQ(p.args.sampleRate, 48000);
  EXPECT_EQ(ParseRenderArgs({"song.mid", "out.wav"}).args.sampleRate, 44100);
  EXPECT_EQ(ParseRenderArgs({"s.mid", "o.wav", "--soundfont=x.sf2"}).args.soundFont, "x.sf2");
}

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

namespace tessera::cli {
namespace {

TEST(PlaySyncArgs, TheSyncOutputKindsAndRates) {
  struct Case {
    const char* word;
    SyncOut kind;
    int32_t rate100;
  };
  const Case cases[] = {{"clock", SyncOut::Clock, 0},
                        {"mtc24", SyncOut::TimeCode, 2400},
                        {"mtc25", SyncOut::TimeCode, 2500},
                        {"mtc29df", SyncOut::TimeCode, 2997},
                        {"mtc30", SyncOut::TimeCode, 3000}};
  for (const Case& c : cases) {
    Parsed<PlayArgs> p = ParsePlayArgs({"s.mid", std::string("--sync-out=") + c.word});
    ASSERT_TRUE(p.Ok()) << p.error;
    EXPECT_EQ(p.args.syncOut, c.kind) << c.word;
    EXPECT_EQ(p.args.timeCodeRate100, c.rate100) << c.word;
    EXPECT_EQ(p.args.syncIn, SyncIn::None);
  }
  Parsed<PlayArgs> slave = ParsePlayArgs({"s.mid", "--sync-in", "mtc", "--input", "B"});
  ASSERT_TRUE(slave.Ok()) << slave.error;
  EXPECT_EQ(slave.args.syncIn, SyncIn::TimeCode);
  EXPECT_EQ(slave.args.input, "B");
  EXPECT_EQ(ParsePlayArgs({"s.mid", "--sync-in=clock"}).args.syncIn, SyncIn::Clock);
}

TEST(PlaySyncArgs, Refusals) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"s.mid", "--sync-out", "mtc"},
       "--sync-out takes clock, mtc24, mtc25, mtc29df or mtc30, not mtc"},
      {{"s.mid", "--sync-out"}, "--sync-out needs a value"},
      {{"s.mid", "--sync-in", "mtc25"}, "--sync-in takes clock or mtc, not mtc25"},
      {{"s.mid", "--input", "B"}, "--input names the sync input port of --sync-in"},
      {{"s.mid", "--sync-in", "clock", "--backend", "virtual", "--clock", "virtual"},
       "--sync-in needs --clock real"},
      {{"s.mid", "--sync-in", "clock", "--loop"},
       "--loop plays on the internal clock; a slave follows its master"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParsePlayArgs(c.words).error, c.error) << ::testing::PrintToString(c.words);
}

}  // namespace
}  // namespace tessera::cli
