/*
 * Checks the display texts for song position, time code and time signature.
 */
#include "engine/transport_view.h"

#include <gtest/gtest.h>

#include "model/song.h"

namespace tessera::engine {
namespace {

TEST(TransportFormat, DisplayTexts) {
  auto song = MakeSong();
  EXPECT_EQ(FormatPosition(*song, 0), "1:01:000");
  // The 200 extra ticks are one 192-tick beat plus 8.
  EXPECT_EQ(FormatPosition(*song, 768 * 10000 + 200), "1:02:008");  // bar 10001 shown as 1
  EXPECT_EQ(FormatTimeCode({1, 2, 3, 4}), "01:02:03:04");
  EXPECT_EQ(FormatTimeSignature(20), " 6 /  8");
}

}  // namespace
}  // namespace tessera::engine
