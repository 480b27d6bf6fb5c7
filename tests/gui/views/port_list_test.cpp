#include "views/port_list.h"

#include <gtest/gtest.h>

#include "model/song.h"
#include "model/tracks.h"

namespace tessera {
namespace {

TEST(PortListTest, TheListSitsAtTheClickAndMovesUpToFitTheWindow) {
  const CharMetrics metrics{6, 12};
  struct Case {
    int clickY, ports, windowHeight;
    int wantY;
  };
  const Case cases[] = {
      {40, 3, 300, 40},    // fits below the click
      {280, 3, 300, 264},  // moved up: 36 pixels high
      {10, 30, 300, 0},    // taller than the window: from the top
  };
  for (const Case& c : cases) {
    Rect16 r = PortListPlace(75, c.clickY, 90, c.ports, metrics, c.windowHeight);
    EXPECT_EQ(r.x, 75);
    EXPECT_EQ(r.y, c.wantY) << c.clickY;
    EXPECT_EQ(r.width, 90 + 4 * 6);
    EXPECT_EQ(r.height, c.ports * 12);
  }
}

TEST(PortListTest, AChosenPortGoesToTheTrackAndTheRecordPortFollowsOnTheRecordTrack) {
  auto song = MakeSong();
  SetRecordTrack(*song, 2);
  AssignTrackPort(*song, 5, 3);
  EXPECT_EQ(song->tracks[5].port, 3);
  EXPECT_EQ(song->selection.recordPort, 0);
  AssignTrackPort(*song, 2, 4);
  EXPECT_EQ(song->tracks[2].port, 4);
  EXPECT_EQ(song->selection.recordPort, 4);
  AssignTrackPort(*song, 2, kPortCount);  // no such port
  AssignTrackPort(*song, -1, 1);
  EXPECT_EQ(song->tracks[2].port, 4);
}

}  // namespace
}  // namespace tessera
