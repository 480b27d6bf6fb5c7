/*
 * Checks the layout and input rules of the transport window without opening one. Two tests lay out
 * the control table with a fixed font and then look controls up by target or by point. The other
 * two hand key names, field positions and button states straight to the lookup functions, so no
 * test depends on another.
 */
#include "views/transport_layout.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

// A fixed cell of 6 by 11 pixels keeps the expected numbers independent of installed fonts: column
// 56 starts at 56 * 6 = 336 and row 3 at 3 * (11 + 2) = 39.
const CharMetrics kFont{6, 11};

TEST(TransportLayoutTest, PicturesKeepTheirPixelsAndTextsGoByCharactersAndRows) {
  std::vector<ControlRecord> laid = LayOutTransport(TransportControlTable(), kFont, kFont);
  const ControlRecord* play = ControlOf(laid, TransportTarget::Play);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(Rect16({play->x, play->y, play->width, play->height}), Rect16({193, 27, 32, 32}));
  const ControlRecord* follow = ControlOf(laid, TransportTarget::Follow);
  EXPECT_EQ(Rect16({follow->x, follow->y, follow->width, follow->height}),
            Rect16({165, 4, 20, 18}));
  EXPECT_EQ(follow->command, 1);  // on at start
  EXPECT_EQ(ControlOf(laid, TransportTarget::Stop)->command, 1);
  // Rows are a character height and two pixels apart; texts one character high.
  const ControlRecord* position = ControlOf(laid, TransportTarget::SongPositionDisplay);
  EXPECT_EQ(Rect16({position->x, position->y, position->width, position->height}),
            Rect16({56 * 6, 3 * 13, 15 * 6, 11}));
  const ControlRecord* label = ControlOf(laid, TransportTarget::LeftLocator);
  EXPECT_EQ(LabelFrameRect(*label, kFont), Rect16({72 * 6, 13, 15 * 6, 11}));
  const ControlRecord* tempo = ControlOf(laid, TransportTarget::TempoDisplay);
  EXPECT_EQ(Rect16({tempo->x, tempo->y, tempo->width, tempo->height}),
            Rect16({88 * 6, 13, 9 * 6, 11}));
}

TEST(TransportLayoutTest, APressFindsTheControlUnderIt) {
  // At x = 72 * 6 + 3 = 435, y = 2 finds the label and y = 15 the display one row below. The last
  // two points miss the controls and must give None, not the nearest one.
  std::vector<ControlRecord> laid = LayOutTransport(TransportControlTable(), kFont, kFont);
  struct Case {
    int x, y;
    TransportTarget target;
  } cases[] = {
      {104, 28, TransportTarget::Rewind},
      {224, 58, TransportTarget::Record},
      {89, 4, TransportTarget::Sync},
      {222, 21, TransportTarget::EditSolo},
      {231, 5, TransportTarget::ReturnToZero},
      {250, 5, TransportTarget::GoToEnd},
      {72 * 6 + 3, 2, TransportTarget::LeftLocator},
      {72 * 6 + 3, 13 + 2, TransportTarget::LeftLocatorDisplay},
      {2 * 6 + 1, 13 + 1, TransportTarget::AutoReturn},
      {2 * 6 + 1, 3 * 13 + 1, TransportTarget::RecordMode},
      {88 * 6 + 1, 3 * 13 + 1, TransportTarget::TimeSignatureDisplay},
      {56 * 6 + 1, 13 + 1, TransportTarget::TimeCodeDisplay},
      {300, 62, TransportTarget::None},
      {56 * 6 + 1, 0, TransportTarget::None},
  };
  for (const Case& c : cases) EXPECT_EQ(TargetAt(laid, c.x, c.y), c.target) << c.x << "," << c.y;
}

TEST(TransportLayoutTest, TheTransportKeys) {
  // The keypad flag is part of the lookup: Plus records only from the keypad, while Enter there
  // and Return on the main keys both play.
  struct Case {
    const char* key;
    bool keypad;
    TransportTarget target;
  } cases[] = {
      {"Left", false, TransportTarget::Rewind},    {"Right", false, TransportTarget::FastForward},
      {"Space", false, TransportTarget::Stop},     {"Enter", true, TransportTarget::Play},
      {"Return", false, TransportTarget::Play},    {"Plus", true, TransportTarget::Record},
      {"Plus", false, TransportTarget::None},      {"Home", false, TransportTarget::ReturnToZero},
      {"End", false, TransportTarget::GoToEnd},    {"L", false, TransportTarget::LeftLocator},
      {"R", false, TransportTarget::RightLocator}, {"S", false, TransportTarget::Sync},
      {"M", false, TransportTarget::Metronome},    {"C", false, TransportTarget::Cycle},
      {"P", false, TransportTarget::Punch},        {"F", false, TransportTarget::Follow},
      {"O", false, TransportTarget::Conductor},    {"E", false, TransportTarget::EditSolo},
      {"Q", false, TransportTarget::None},         {"W", false, TransportTarget::None},
  };
  for (const Case& c : cases) EXPECT_EQ(TargetOfKey(c.key, c.keypad), c.target) << c.key;
}

TEST(TransportLayoutTest, FieldsSpinnerStepsAndRepeats) {
  // The field number is the count of colons to the left of x: 39 lies before both and gives 0, 41
  // has passed one, 80 has passed both. Without colons there is just field 0.
  std::vector<int> colons = {40, 55};
  EXPECT_EQ(FieldAt(10, colons), 0);
  EXPECT_EQ(FieldAt(39, colons), 0);
  EXPECT_EQ(FieldAt(41, colons), 1);
  EXPECT_EQ(FieldAt(80, colons), 2);
  EXPECT_EQ(FieldAt(5, {}), 0);

  // The second value gives the sign, right up and left down. The size is ten when the press has
  // its third flag set or both buttons held, otherwise one.
  struct Case {
    SpinnerPress press;
    bool right;
    int delta;
  } cases[] = {
      {{true, false, false}, false, -1}, {{false, true, false}, true, 1},
      {{false, true, true}, true, 10},   {{true, false, true}, false, -10},
      {{true, true, false}, true, 10},   {{true, true, false}, false, -10},
  };
  for (const Case& c : cases) EXPECT_EQ(SpinnerDelta(c.press, c.right), c.delta);
  EXPECT_EQ(SpinnerRepeatDelay(0), 350u);
  EXPECT_EQ(SpinnerRepeatDelay(1), 50u);
  EXPECT_EQ(SpinnerRepeatDelay(7), 50u);
}

}  // namespace
}  // namespace tessera
