/*
 * Shows that several posts before a take merge into one message, and that the descriptor is
 * readable just while that message waits.
 */
#include "shell/position_update.h"

#include <poll.h>

#include <gtest/gtest.h>

namespace tessera {
namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  // A timeout of 0 makes poll return at once, so an empty channel gives false instead of blocking
  // the test.
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

TEST(PositionUpdateTest, AtMostOneMessageIsOutstanding) {
  PositionUpdateChannel channel;
  ASSERT_GE(channel.fd(), 0);
  EXPECT_FALSE(Readable(channel.fd()));
  EXPECT_FALSE(channel.Take());
  channel.Post();
  channel.Post();
  channel.Post();
  EXPECT_TRUE(channel.Pending());
  EXPECT_TRUE(Readable(channel.fd()));
  EXPECT_TRUE(channel.Take());
  EXPECT_FALSE(Readable(channel.fd()));
  EXPECT_FALSE(channel.Take());
  // Once taken, the next post is a new message.
  channel.Post();
  EXPECT_TRUE(Readable(channel.fd()));
  EXPECT_TRUE(channel.Take());
}

}  // namespace
}  // namespace tessera
