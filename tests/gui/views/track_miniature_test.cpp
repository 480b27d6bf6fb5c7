// The miniatures of the track window's blocks as drawn: notes on the rows
// their keys give, a child showing its parent's notes, and a block too
// narrow for them drawing its frame alone.
#include <gtest/gtest.h>

#include <QImage>
#include <QMdiSubWindow>
#include <cmath>
#include <cstring>

#include "frame/display_size.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/definitions.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/window_manager.h"
#include "support/event_bytes.h"
#include "support/test_support.h"
#include "views/track_window.h"

namespace tessera {
namespace {

class TrackMiniatureTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    view_ = TrackWindow();
    ASSERT_NE(view_, nullptr);
    view_->SubWindow()->showNormal();
    view_->SubWindow()->resize(900, 420);
    test::ProcessQueuedEvents();
    quiet_ = std::make_unique<test::MessageRecorder>();
    Song& song = TheSong();
    song.settings.leftLocator = song.settings.rightLocator = 768 * 60;  // out of the way
  }
  void TearDown() override {
    ChangeDisplaySize(kDefaultDisplaySize);  // also after a failed check at another size
    quiet_.reset();
    ShellTest::TearDown();
  }
  QImage Render() {
    QImage image(view_->size(), QImage::Format_RGB32);
    image.fill(Qt::red);
    view_->render(&image);
    return image;
  }
  int16_t AddPattern(int16_t track, int32_t start, int32_t end, const test::Bytes& events) {
    Song& song = TheSong();
    SetRecordTrack(song, track);
    test::Bytes all = test::Cat({events, test::End()});
    int16_t created = -1;
    uint8_t* block = NewPattern(song, uint32_t(all.size()), start, end, false, &created);
    if (!block) return -1;
    std::memcpy(block, all.data(), all.size());
    SetName(song.patterns[size_t(created)].name, "");  // no text over the notes
    return created;
  }
  // The area the notes are drawn in: one pixel of fill inside the frame.
  QRect Inside(int16_t pattern) const {
    const auto& b = TheSong().patterns[size_t(pattern)].box;
    return QRect(b[0] + 2, b[1] + 2, b[2] - b[0] - 4, b[3] - b[1] - 4);
  }
  static bool IsInk(const QColor& c) {
    return c != QColor(Qt::white) && c != QColor(Qt::black) && c.blue() > c.red();
  }

  TrackWindowView* view_ = nullptr;
  std::unique_ptr<test::MessageRecorder> quiet_;
};

TEST_F(TrackMiniatureTest, NotesAreDrawnOnTheRowsOfTheirKeysAndAChildShowsTheSame) {
  // At the default size and at the largest, where rows are twice as high.
  for (int percent : {int(kDefaultDisplaySize), 200}) {
    ChangeDisplaySize(percent);
    Song& song = TheSong();
    song.settings.trackZoom = 16;
    const int16_t track = percent == kDefaultDisplaySize ? 0 : 4;
    // Key 60 in the first quarter, key 72 in the second half: keys 59..73 with the margin.
    int16_t parent = AddPattern(track, 0, 3072,
                                test::Cat({test::NoteEvent(0, 0x90, 60, 100, 768),
                                           test::NoteEvent(1536, 0x90, 72, 100, 1536)}));
    ASSERT_GE(parent, 0);
    int16_t child = CopyPattern(song, parent, false);
    ASSERT_GE(child, 0);
    song.patterns[size_t(child)].start = 3072;
    song.patterns[size_t(child)].end = 6144;
    ASSERT_TRUE(MovePatternToTrack(song, int16_t(track + 1), child));
    song.patterns[size_t(child)].selected = 0;  // a copy comes selected: inverted
    QImage image = Render();

    for (int16_t pattern : {parent, child}) {
      const QRect inside = Inside(pattern);
      ASSERT_GT(inside.width(), 40);
      ASSERT_GT(inside.height(), 3);
      const int h = inside.height();
      const int row60 = inside.top() + int(std::floor(13.0 * h / 15));
      const int row72 = inside.top() + int(std::floor(1.0 * h / 15));
      ASSERT_NE(row60, row72);
      const int early = inside.left() + inside.width() / 8;     // key 60 sounds
      const int late = inside.left() + inside.width() * 3 / 4;  // key 72 sounds
      SCOPED_TRACE(testing::Message() << percent << "% pattern " << pattern);
      EXPECT_TRUE(IsInk(image.pixelColor(early, row60)));
      EXPECT_EQ(image.pixelColor(early, row72), QColor(Qt::white));
      EXPECT_TRUE(IsInk(image.pixelColor(late, row72)));
      EXPECT_EQ(image.pixelColor(late, row60), QColor(Qt::white));
      // Nothing drawn between the quarter and the half, where no note sounds.
      const int between = inside.left() + inside.width() * 3 / 8;
      for (int y = inside.top(); y <= inside.bottom(); ++y)
        EXPECT_EQ(image.pixelColor(between, y), QColor(Qt::white)) << y;
    }
  }
  ChangeDisplaySize(kDefaultDisplaySize);
}

TEST_F(TrackMiniatureTest, TheNotesBeginAfterTheBlocksName) {
  Song& song = TheSong();
  song.settings.trackZoom = 16;
  // One long note filling the block.
  int16_t named = AddPattern(0, 0, 3072, test::NoteEvent(0, 0x90, 60, 100, 3072));
  int16_t unnamed = AddPattern(1, 0, 3072, test::NoteEvent(0, 0x90, 60, 100, 3072));
  SetName(song.patterns[size_t(named)].name, "Bass");
  QImage image = Render();
  auto inkIn = [&](int16_t pattern, int x) {
    const QRect inside = Inside(pattern);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      if (IsInk(image.pixelColor(inside.left() + x, y))) return true;
    return false;
  };
  for (int x = 0; x < 6; ++x) {
    EXPECT_FALSE(inkIn(named, x)) << x;  // under the name
    EXPECT_TRUE(inkIn(unnamed, x)) << x;
  }
  EXPECT_TRUE(inkIn(named, Inside(named).width() / 2));
}

TEST_F(TrackMiniatureTest, ControllerValuesAreALaneAtTheFootOfTheBlock) {
  Song& song = TheSong();
  song.settings.trackZoom = 16;
  ChangeDisplaySize(200);  // rows high enough for the lane to leave rows above it
  // Controller 7 rising to full over the pattern, and a muted copy of it.
  test::Bytes ramp;
  for (uint32_t i = 0; i < 32; ++i)
    ramp = test::Cat({ramp, test::Event(i * 96, 0xB0, {7, uint8_t(i * 4 + 3)})});
  int16_t lane = AddPattern(0, 0, 3072, ramp);
  int16_t muted = AddPattern(1, 0, 3072, ramp);
  song.patterns[size_t(muted)].mute = 1;
  QImage image = Render();
  const QRect inside = Inside(lane);
  const int laneTop = inside.bottom() + 1 - std::max(3, inside.height() / 3);
  ASSERT_GT(laneTop, inside.top());
  int inkAbove = 0, inkInLane = 0;
  for (int x = inside.left(); x <= inside.right(); ++x)
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      (y < laneTop ? inkAbove : inkInLane) += IsInk(image.pixelColor(x, y));
  EXPECT_EQ(inkAbove, 0);
  EXPECT_GT(inkInLane, 32);
  // The last value is the largest: a bar the lane's full height.
  const int lastX = inside.left() + 31 * inside.width() / 32;
  EXPECT_TRUE(IsInk(image.pixelColor(lastX, laneTop)));
  EXPECT_TRUE(IsInk(image.pixelColor(lastX, inside.bottom())));
  // On a muted block the lane is grey.
  const QRect mutedInside = Inside(muted);
  const QColor grey =
      image.pixelColor(mutedInside.left() + 31 * mutedInside.width() / 32, mutedInside.bottom());
  EXPECT_EQ(grey.red(), grey.blue());
  EXPECT_LT(grey.lightness(), QColor(192, 192, 192).lightness());
  ChangeDisplaySize(kDefaultDisplaySize);
}

TEST_F(TrackMiniatureTest, ABlockOnlyAFewPixelsWideDrawsItsFrameAlone) {
  Song& song = TheSong();
  song.settings.trackZoom = 1;
  // A one-bar pattern whose note fills it: a few pixels at the lowest zoom.
  int16_t narrow = AddPattern(2, 0, 768, test::NoteEvent(0, 0x90, 60, 100, 768));
  int16_t wide = AddPattern(3, 0, 768 * 16, test::NoteEvent(0, 0x90, 60, 100, 0xFFFF));
  ASSERT_GE(narrow, 0);
  QImage image = Render();
  const auto& b = song.patterns[size_t(narrow)].box;
  ASSERT_GE(b[2] - b[0], 3);
  ASSERT_LT(Inside(narrow).width(), 4);
  for (int x = b[0] + 1; x < b[2] - 1; ++x)
    for (int y = b[1] + 1; y < b[3] - 1; ++y)
      EXPECT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
  EXPECT_EQ(image.pixelColor(b[0], (b[1] + b[3]) / 2), QColor(Qt::black));  // the frame
  // At the same zoom a longer block shows its note.
  const QRect inside = Inside(wide);
  bool ink = false;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    ink = ink || IsInk(image.pixelColor(inside.center().x(), y));
  EXPECT_TRUE(ink);
}

}  // namespace
}  // namespace tessera
