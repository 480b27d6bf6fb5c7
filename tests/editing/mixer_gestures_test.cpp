/*
 * Feeds presses, drags and releases to the mixer and checks the values left in MixerState and the
 * MIDI messages handed back to be sent. A drag begins with MixerPress, goes on through MixerDragTo
 * and ends with MixerRelease. There are sixteen strips, and strip n sends on channel n, counted
 * from 0. Mute is kept as a value like the others, with 0 meaning muted, which is why several
 * tests bring it together with a volume of 0.
 */
#include "editing/mixer_gestures.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

class MixerGesturesTest : public ::testing::Test {
 protected:
  // The 13 is the height of a label row, which the layout test adds to each labelled control.
  MixerGesturesTest() { InitMixer(mixer, definitions, 13); }
  // A press at the middle of a control, relative to it; on a knob on the
  // dial's line to the top.
  MixerPressResult PressMiddle(int strip, int slot, bool ctrl = false) {
    const MixerRect& r = mixer.rects[size_t(slot)];
    bool knob = mixer.defs[size_t(slot)].kind == MixerKind::Knob;
    // A knob is read by the angle of the press and not by its height, so x stays on the dial's
    // middle column, 10, to give a definite direction. Faders and buttons take the centre of their
    // rectangle.
    return MixerPress(mixer, strip, slot, knob ? 10 : r.width / 2, knob ? 3 : r.height / 2, ctrl);
  }
  static MixerMessage Control(uint8_t status, int channel, uint8_t data1, int value) {
    MixerMessage m;
    m.status = status;
    m.channel = uint8_t(channel);
    m.data1 = data1;
    m.value = uint8_t(value);
    return m;
  }
  // Controller 123 is All Notes Off in MIDI. The flag is set as well, because messages are
  // compared whole and the bytes alone would not match.
  static MixerMessage NotesOff(int channel) {
    MixerMessage m = Control(0xB0, channel, 123, 0);
    m.allNotesOff = true;
    return m;
  }

  Definitions definitions;
  MixerState mixer;
};

TEST_F(MixerGesturesTest, StripsStackTheControlsFromTheFlatButtonDownToTheFader) {
  const auto& r = mixer.rects;
  EXPECT_EQ(r[kSlotFlat].y, 2);
  // Each control 2 pixels below the one above, every one but the flat button with a label row.
  EXPECT_EQ(r[kSlotUser1].y, 2 + 20 + 2);
  EXPECT_EQ(r[kSlotUser2].y, r[kSlotUser1].y + 25 + 13 + 2);
  EXPECT_EQ(r[kSlotPan].y, r[kSlotUser2].y + 25 + 13 + 2);
  EXPECT_EQ(r[kSlotSolo].y, r[kSlotPan].y + 25 + 13 + 2);
  EXPECT_EQ(r[kSlotMute].y, r[kSlotSolo].y + 12 + 13 + 2);
  EXPECT_EQ(r[kSlotVolume].y, r[kSlotMute].y + 12 + 13 + 2);
  EXPECT_EQ(mixer.stripHeight, r[kSlotVolume].y + 98 + 13 + 2);
  EXPECT_EQ(r[kSlotVolume].x, 4);
  EXPECT_EQ(r[kSlotFlat].width, 33);
}

TEST_F(MixerGesturesTest, HitTestFindsStripsThirtyNinePixelsApart) {
  struct Case {
    int firstVisible, x, y, strip, slot;
    bool hit;
  };
  // Strips are 39 pixels wide and counted from the first visible one: with 3 scrolled away, x = 88
  // lies in column 2 and so in strip 5. With 14 scrolled away the same column would be strip 16,
  // which does not exist.
  const int panY = mixer.rects[kSlotPan].y + 5;
  const int volY = mixer.rects[kSlotVolume].y + 40;
  const Case cases[] = {
      {0, 15, panY, 0, kSlotPan, true},
      {0, 39 * 5 + 15, panY, 5, kSlotPan, true},
      {0, 39 * 15 + 10, volY, 15, kSlotVolume, true},
      {3, 39 * 2 + 10, volY, 5, kSlotVolume, true},
      {0, 1, panY, 0, 0, false},             // left of the knob
      {0, 39 * 16 + 10, volY, 0, 0, false},  // past the last strip
      {14, 39 * 2 + 10, volY, 0, 0, false},
  };
  for (const Case& c : cases) {
    mixer.firstVisible = c.firstVisible;
    int strip = -1, slot = -1;
    bool hit = MixerHitTest(mixer, c.x, c.y, strip, slot);
    EXPECT_EQ(hit, c.hit) << c.x << "," << c.y;
    // Strip and slot are compared only on a hit; in the rows that miss, their zeros are fillers.
    if (hit && c.hit) {
      EXPECT_EQ(strip, c.strip);
      EXPECT_EQ(slot, c.slot);
    }
  }
}

TEST_F(MixerGesturesTest, DialRunsFromLowerLeftOverTheTopToLowerRight) {
  // The dial has 69 positions, 0 to 68, mirrored about x = 10, so the top is position 34.
  const auto& p = DialPoints();
  EXPECT_EQ(p[0].x, 5);
  EXPECT_EQ(p[0].y, 19);
  EXPECT_EQ(p[34].x, 10);
  EXPECT_EQ(p[34].y, 0);
  EXPECT_EQ(p[68].x, 15);
  EXPECT_EQ(p[68].y, 19);
  EXPECT_EQ(DialPositionAt(10, 0), 34);
  EXPECT_EQ(DialPositionAt(5, 19), 0);
  EXPECT_EQ(DialPositionAt(15, 19), 68);
  EXPECT_EQ(DialPositionAt(10, 24), -1);  // below the centre no line passes
}

TEST_F(MixerGesturesTest, DraggingPanToTheTopSendsOneTwentySevenAndCtrlClickSixtyFour) {
  MixerPressResult press = PressMiddle(2, kSlotPan);
  ASSERT_TRUE(press.dragStarted);
  std::vector<MixerMessage> sent = press.messages;
  // Offsets shrink towards the top. The loop runs on to -5, past the end of the dial, where the
  // value must stop at 127. The press may send a message of its own, so the list starts with
  // those.
  for (int offset = press.pointerOffset; offset >= -5; --offset) {
    auto step = MixerDragTo(mixer, offset);
    sent.insert(sent.end(), step.begin(), step.end());
  }
  MixerRelease(mixer);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), Control(0xB0, 2, 10, 127));
  EXPECT_EQ(mixer.values[2][kSlotPan], 127);
  MixerPressResult centre = PressMiddle(2, kSlotPan, true);
  EXPECT_FALSE(centre.dragStarted);
  EXPECT_EQ(centre.messages, std::vector<MixerMessage>{Control(0xB0, 2, 10, 64)});
}

TEST_F(MixerGesturesTest, APressOnTheKnobPicksTheValueFromTheAngle) {
  // The top of the dial is position 34 of 68: half way.
  MixerPressResult press = MixerPress(mixer, 0, kSlotUser2, 10, 0, false);
  ASSERT_TRUE(press.dragStarted);
  EXPECT_EQ(press.pointerOffset, 34);
  // Half of 127 is 63.5, cut to 63.
  EXPECT_EQ(mixer.values[0][kSlotUser2], 63);
  EXPECT_EQ(press.messages, std::vector<MixerMessage>{Control(0xB0, 0, 91, 63)});
  MixerRelease(mixer);
  MixerPressResult miss = MixerPress(mixer, 0, kSlotUser2, 10, 24, false);
  EXPECT_FALSE(miss.dragStarted);
  EXPECT_TRUE(miss.messages.empty());
}

TEST_F(MixerGesturesTest, FaderDragPutsThePointerAtTheValueAndSendsEveryChange) {
  MixerPressResult press = PressMiddle(0, kSlotVolume);
  ASSERT_TRUE(press.dragStarted);
  EXPECT_EQ(press.pointerOffset, 0);  // 127 is the top
  EXPECT_TRUE(press.messages.empty());
  // The fader travels 78 pixels from 127 down to 0. Offset 39 is half of that and gives 63. At 200
  // the value is limited to 0, which it already has, so no message is due.
  auto moved = MixerDragTo(mixer, 78);
  EXPECT_EQ(moved, std::vector<MixerMessage>{Control(0xB0, 0, 7, 0)});
  EXPECT_TRUE(MixerDragTo(mixer, 200).empty());  // clamped to the bottom: no change
  moved = MixerDragTo(mixer, 39);
  EXPECT_EQ(moved, std::vector<MixerMessage>{Control(0xB0, 0, 7, 63)});
}

TEST_F(MixerGesturesTest, AMutedStripsFaderMovesButSendsNothing) {
  MixerPressResult mute = PressMiddle(3, kSlotMute);
  EXPECT_EQ(mute.messages, std::vector<MixerMessage>{NotesOff(3)});
  ASSERT_TRUE(StripMuted(mixer, 3));
  MixerPressResult press = PressMiddle(3, kSlotVolume);
  ASSERT_TRUE(press.dragStarted);
  EXPECT_TRUE(MixerDragTo(mixer, 50).empty());
  // The value is stored even though nothing is sent, so the strip has its new volume once it is
  // unmuted.
  EXPECT_EQ(mixer.values[3][kSlotVolume], ValueAtOffset(mixer.defs[kSlotVolume], 50));
  MixerRelease(mixer);
  // Ctrl on the muted fader does nothing at all.
  int before = mixer.values[3][kSlotVolume];
  EXPECT_TRUE(PressMiddle(3, kSlotVolume, true).messages.empty());
  EXPECT_EQ(mixer.values[3][kSlotVolume], before);
  // Unmuting gives Mute the volume, at least one above the minimum.
  mixer.values[3][kSlotVolume] = 0;
  PressMiddle(3, kSlotMute);
  EXPECT_FALSE(StripMuted(mixer, 3));
  // The volume of 0 cannot be copied as it is, since a Mute of 0 would leave the strip muted.
  EXPECT_EQ(mixer.values[3][kSlotMute], 1);
}

TEST_F(MixerGesturesTest, SendAllSettingsSendsFourPerStripInStripOrder) {
  mixer.values[7][kSlotPan] = 20;
  std::vector<MixerMessage> all = MixerSendAll(mixer);
  ASSERT_EQ(all.size(), 64u);
  for (int strip = 0; strip < 16; ++strip) {
    // Each strip sends volume, pan, the second user knob (91) and the first (93). The reset button
    // and the Solo and Mute buttons have no message here.
    EXPECT_EQ(all[size_t(strip * 4 + 0)], Control(0xB0, strip, 7, 127));
    EXPECT_EQ(all[size_t(strip * 4 + 1)], Control(0xB0, strip, 10, strip == 7 ? 20 : 64));
    EXPECT_EQ(all[size_t(strip * 4 + 2)], Control(0xB0, strip, 91, 0));
    EXPECT_EQ(all[size_t(strip * 4 + 3)], Control(0xB0, strip, 93, 0));
  }
}

TEST_F(MixerGesturesTest, TheResetButtonRestoresTheDefaultsAndLeavesMuteAndSolo) {
  mixer.values[4][kSlotVolume] = 30;
  mixer.values[4][kSlotPan] = 5;
  mixer.values[4][kSlotUser1] = 70;
  mixer.values[4][kSlotSolo] = 0;
  MixerPressResult r = PressMiddle(4, kSlotFlat);
  EXPECT_TRUE(r.resetPressed);
  // All four are sent whether they changed or not: controller 91 was already at 0.
  EXPECT_EQ(r.messages,
            (std::vector<MixerMessage>{Control(0xB0, 4, 7, 127), Control(0xB0, 4, 10, 64),
                                       Control(0xB0, 4, 91, 0), Control(0xB0, 4, 93, 0)}));
  EXPECT_EQ(mixer.values[4][kSlotSolo], 0);
  EXPECT_EQ(mixer.values[4][kSlotMute], 127);
}

TEST_F(MixerGesturesTest, SoloMutesTheOthersAndReleasingItSoundsEveryStrip) {
  mixer.values[6][kSlotMute] = 0;  // muted before the solo
  MixerPressResult solo = PressMiddle(2, kSlotSolo);
  // Fifteen messages for the fifteen other strips, so strip 6 gets one although it was muted
  // already. Its earlier mute is not remembered: releasing the solo unmutes it with the rest.
  EXPECT_EQ(solo.messages.size(), 15u);
  for (int s = 0; s < 16; ++s) EXPECT_EQ(StripMuted(mixer, s), s != 2) << s;
  EXPECT_TRUE(StripSoloed(mixer, 2));
  MixerPressResult release = PressMiddle(2, kSlotSolo);
  EXPECT_TRUE(release.messages.empty());  // no strip at volume 0
  for (int s = 0; s < 16; ++s) {
    EXPECT_FALSE(StripMuted(mixer, s)) << s;
    EXPECT_FALSE(StripSoloed(mixer, s)) << s;
  }
}

TEST_F(MixerGesturesTest, SoloMovedToAStripAtTheMinimumVolumeLeavesOneSoloed) {
  PressMiddle(1, kSlotSolo);
  mixer.values[9][kSlotVolume] = 0;
  PressMiddle(9, kSlotSolo);
  int soloed = 0;
  for (int s = 0; s < 16; ++s) soloed += StripSoloed(mixer, s);
  EXPECT_EQ(soloed, 1);
  EXPECT_TRUE(StripSoloed(mixer, 9));
  // One strip is counted as soloed and it is strip 9, so a Solo value of 1 reads as released.
  EXPECT_EQ(mixer.values[1][kSlotSolo], 1);
  EXPECT_FALSE(StripMuted(mixer, 9));
  // Releasing the solo of a silent strip leaves it released, and its notes end.
  MixerPressResult release = PressMiddle(9, kSlotSolo);
  EXPECT_FALSE(StripSoloed(mixer, 9));
  EXPECT_EQ(release.messages, std::vector<MixerMessage>{NotesOff(9)});
}

TEST_F(MixerGesturesTest, FlattenResetsEveryControlAndSendsTheNonButtons) {
  mixer.values[0][kSlotMute] = 0;
  mixer.values[12][kSlotUser2] = 99;
  // Unlike the reset button of a single strip, this clears Mute too, but without a message for it:
  // the 64 are four for each of the sixteen strips.
  std::vector<MixerMessage> sent = MixerFlatten(mixer);
  EXPECT_EQ(sent.size(), 64u);
  EXPECT_FALSE(StripMuted(mixer, 0));
  EXPECT_EQ(mixer.values[12][kSlotUser2], 0);
}

TEST_F(MixerGesturesTest, SongValuesMoveTheStripsWithinTheirRanges) {
  EXPECT_TRUE(MixerTakeValue(mixer, 5, kSlotPan, 30));
  // The result tells whether the value changed, so taking the same 30 twice gives false the second
  // time, just as a bad strip or the reset button's slot does.
  EXPECT_FALSE(MixerTakeValue(mixer, 5, kSlotPan, 30));
  EXPECT_EQ(mixer.values[5][kSlotPan], 30);
  EXPECT_FALSE(MixerTakeValue(mixer, 16, kSlotPan, 30));
  EXPECT_FALSE(MixerTakeValue(mixer, 0, kSlotFlat, 30));
}

TEST_F(MixerGesturesTest, DefinitionChoicesAreLimitedAsTheFileIs) {
  struct Case {
    int minimum, maximum, initial;
    int16_t storedMin, storedMax, storedInitial;
  };
  const Case cases[] = {
      {127, 127, 127, 126, 127, 127},  // a minimum of 127 is stored as 126
      {40, 10, 0, 40, 41, 40},         // a maximum below the minimum is minimum + 1
      {-5, 300, 200, 0, 127, 127},     // no negative data byte
      {10, 10, 10, 10, 11, 10},        // never min = max
  };
  for (const Case& c : cases) {
    Definitions d;
    // Starting from the present choice keeps the other controls as they are, so the case changes
    // the first user knob alone.
    MixerDefinitionChoice choice = MixerChoiceOf(d);
    choice.user1Minimum = c.minimum;
    choice.user1Maximum = c.maximum;
    choice.user1Initial = c.initial;
    ApplyMixerChoice(mixer, d, choice);
    const MixerControlDefinition& u1 = d.mixerControls[kSlotUser1];
    EXPECT_EQ(u1.minimum, c.storedMin) << c.minimum;
    EXPECT_EQ(u1.maximum, c.storedMax) << c.maximum;
    EXPECT_EQ(u1.initial, c.storedInitial) << c.initial;
    // Values already on the strips must be brought into the new range too: with 126 to 127, a
    // strip left at 0 would lie outside it.
    for (int s = 0; s < 16; ++s) {
      EXPECT_GE(mixer.values[size_t(s)][kSlotUser1], c.storedMin);
      EXPECT_LE(mixer.values[size_t(s)][kSlotUser1], c.storedMax);
    }
  }
}

TEST_F(MixerGesturesTest, APitchBendKnobStartsInTheMiddleAndSendsBends) {
  Definitions d;
  MixerDefinitionChoice choice = MixerChoiceOf(d);
  choice.user2Type = 1;  // "Pitch Bend"
  // Fills in the start value and range that suit the new type. It must run before the choice is
  // applied, or the knob would keep the numbers of its old type.
  DefaultsOfKnobType(choice.user2Type, choice.user2Initial, choice.user2Minimum,
                     choice.user2Maximum);
  std::vector<MixerMessage> sent = ApplyMixerChoice(mixer, d, choice);
  ASSERT_EQ(sent.size(), 16u);  // the changed knob, reset on every strip
  // The value is the high data byte and the low one is 0: 64 * 128 = 8192, the centre of a 14-bit
  // bend.
  EXPECT_EQ(sent[0], Control(0xE0, 0, 0, 64));
  EXPECT_EQ(std::string(d.mixerControls[kSlotUser2].name.data()), "Bend");
  EXPECT_EQ(mixer.defs[kSlotUser2].name, "Bend");
  EXPECT_EQ(d.userKnob2Type, 1);
  // The unchanged Chorus knob kept its value and sent nothing.
  for (const MixerMessage& m : sent) EXPECT_EQ(m.status, 0xE0);
}

TEST_F(MixerGesturesTest, ChannelPressureIsATwoByteMessage) {
  definitions.userKnob1Type = 0;
  // The mixer works from its own copy of the definitions, so a changed knob type needs a new
  // InitMixer to take effect.
  InitMixer(mixer, definitions, 13);
  mixer.values[1][kSlotUser1] = 33;
  std::vector<MixerMessage> out;
  AppendControlMessage(mixer, 1, kSlotUser1, out);
  // Channel pressure carries a single data byte, so the place of the first one holds a marker and
  // the value follows the status directly.
  EXPECT_EQ(out, std::vector<MixerMessage>{Control(0xD0, 1, kMixerNoData1, 33)});
}

TEST_F(MixerGesturesTest, ALoadedRangeOfMinEqualMaxNeverDividesByZero) {
  Definitions d;
  d.mixerControls[kSlotPan].minimum = 50;
  d.mixerControls[kSlotPan].maximum = 50;
  d.mixerControls[kSlotVolume].minimum = -20;
  InitMixer(mixer, d, 13);
  // The repair is made in the mixer's own definitions: raising the maximum to 51 leaves a span of
  // 1 to divide by when a value is scaled.
  EXPECT_EQ(mixer.defs[kSlotPan].maximum, 51);
  EXPECT_EQ(mixer.defs[kSlotVolume].minimum, 0);
  EXPECT_GE(ScaledValue(mixer.defs[kSlotPan], 50), 0);
}

}  // namespace
}  // namespace tessera
