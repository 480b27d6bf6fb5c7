/*
 * Tests the ring that carries timed MIDI messages from several producers to one consumer, and the
 * helpers that size, unpack and classify messages. A producer calls Push, or BeginPush and EndPush
 * around its own copy; the consumer calls Peek and then Pop. Messages must come out whole and in
 * order across the wrap, and a push must fail without waiting when the ring is full or another
 * producer holds it.
 */
#include "engine/host/message_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace tessera::host {
namespace {

// Copies the bytes before Pop, since Peek hands out a pointer and Pop gives the record up. An
// empty result can only mean an empty ring, because Push refuses messages of length 0.
std::vector<uint8_t> PopOne(MessageRing& ring, int64_t* micros) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!ring.Peek(micros, &data, &size)) return {};
  std::vector<uint8_t> bytes(data, data + size);
  ring.Pop();
  return bytes;
}

// A length of 0 stands for what cannot go as a short message: data bytes below 0x80, the sysex
// bytes 0xF0 and 0xF7, and the undefined 0xF4 and 0xF5.
TEST(ShortMessageLength, FollowsTheStatusByte) {
  struct Case {
    uint8_t status;
    uint32_t length;
  };
  const Case cases[] = {{0x00, 0}, {0x7F, 0}, {0x80, 3}, {0x9F, 3}, {0xA5, 3}, {0xB0, 3},
                        {0xC3, 2}, {0xD0, 2}, {0xEF, 3}, {0xF0, 0}, {0xF1, 2}, {0xF2, 3},
                        {0xF3, 2}, {0xF4, 0}, {0xF5, 0}, {0xF6, 1}, {0xF7, 0}, {0xF8, 1},
                        {0xFA, 1}, {0xFC, 1}, {0xFE, 1}, {0xFF, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(ShortMessageLength(c.status), c.length) << std::hex << int(c.status);
  }
}

TEST(UnpackShort, KeepsStatusAndMasksDataBytes) {
  uint8_t bytes[3];
  // The status is in the lowest byte: 0x00FF3C90 unpacks to 0x90, 0x3C and 0xFF, and the mask
  // turns the last into 0x7F.
  ASSERT_EQ(UnpackShort(0x00FF3C90u, bytes), 3u);
  EXPECT_EQ(bytes[0], 0x90);
  EXPECT_EQ(bytes[1], 0x3C);
  EXPECT_EQ(bytes[2], 0x7F) << "a stray top bit in a data byte would read as a status";
  EXPECT_EQ(UnpackShort(0x05C0u, bytes), 2u);
  // The low byte 0x3C is no status, so the length is 0.
  EXPECT_EQ(UnpackShort(0x3C3Cu, bytes), 0u);
}

TEST(InputEventFromBytes, ShortAndSystemExclusive) {
  const uint8_t note[] = {0x91, 60, 100};
  MidiInputEvent event = InputEventFromBytes(note, 3, 77);
  EXPECT_EQ(event.kind, MidiInputEvent::Kind::Short);
  EXPECT_EQ(event.packed, PackShort(0x91, 60, 100));
  EXPECT_EQ(event.timeMicros, 77);
  const uint8_t program[] = {0xC2, 5};
  EXPECT_EQ(InputEventFromBytes(program, 2, 0).packed, PackShort(0xC2, 5));
  const uint8_t clock[] = {0xF8};
  EXPECT_EQ(InputEventFromBytes(clock, 1, 0).packed, 0xF8u);
  const uint8_t sysex[] = {0xF0, 0x43, 0x10, 0xF7};
  event = InputEventFromBytes(sysex, 4, 5);
  EXPECT_EQ(event.kind, MidiInputEvent::Kind::Sysex);
  // Compares pointers: the event refers to the caller's bytes, which must outlive it.
  EXPECT_EQ(event.data, sysex);
  EXPECT_EQ(event.size, 4u);
  const uint8_t continuation[] = {0x10, 0x20, 0xF7};
  EXPECT_EQ(InputEventFromBytes(continuation, 3, 0).kind, MidiInputEvent::Kind::Sysex)
      << "a chunk of a long sysex is no short message";
}

// Message number, time and content all derive from the round, so the reader can rebuild what it
// should get from expected alone. Sizes run 1, 8, 15, 22 and so on; as 7 and 40 share no factor,
// each size from 1 to 40 occurs.
TEST(MessageRing, KeepsOrderTimesAndBytesAcrossTheWrap) {
  MessageRing ring(256);
  int64_t next = 0;
  int expected = 0;
  for (int round = 0; round < 500; ++round) {
    // Sizes vary so that records meet the ring's end at every position.
    const uint32_t size = 1 + uint32_t(round * 7) % 40;
    std::vector<uint8_t> message(size);
    for (uint32_t i = 0; i < size; ++i) message[i] = uint8_t(round + i);
    ASSERT_TRUE(ring.Push(next++, message.data(), size)) << round;
    // Draining after every third push lets records queue up behind one another, while the 256
    // bytes never have to hold more than three.
    if (round % 3 == 2) {
      while (!ring.Empty()) {
        int64_t micros = -1;
        const std::vector<uint8_t> got = PopOne(ring, &micros);
        ASSERT_EQ(micros, expected);
        const uint32_t wantSize = 1 + uint32_t(expected * 7) % 40;
        ASSERT_EQ(got.size(), wantSize);
        for (uint32_t i = 0; i < wantSize; ++i) ASSERT_EQ(got[i], uint8_t(expected + i));
        ++expected;
      }
    }
  }
}

TEST(MessageRing, RefusesWhatDoesNotFitAndRecoversAfterPops) {
  MessageRing ring(256);
  // One byte over the limit, to test the boundary itself.
  const std::vector<uint8_t> big(ring.MaxMessage() + 1, 0xF0);
  EXPECT_FALSE(ring.Push(0, big.data(), uint32_t(big.size())));
  EXPECT_FALSE(ring.Push(0, big.data(), 0));
  const uint8_t note[3] = {0x90, 60, 100};
  int pushed = 0;
  while (ring.Push(pushed, note, 3)) ++pushed;
  // 256 / 24 is 10 with 16 bytes left over, too few for another record.
  EXPECT_EQ(pushed, 256 / 24) << "a 3-byte message takes a 24-byte record";
  int64_t micros = -1;
  EXPECT_EQ(PopOne(ring, &micros).size(), 3u);
  EXPECT_EQ(micros, 0);
  EXPECT_TRUE(ring.Push(99, note, 3));
  ring.Clear();
  EXPECT_TRUE(ring.Empty());
  EXPECT_TRUE(PopOne(ring, &micros).empty());
}

// The time field carries the producer in its upper 32 bits and the running number in its lower
// ones, so each message names its source. The reader can then check order per producer; the order
// between producers is left open.
TEST(MessageRing, SeveralProducersLoseAndMixNothing) {
  MessageRing ring(4096);
  constexpr int kProducers = 4;
  constexpr int kEach = 20000;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&ring, p] {
      for (int i = 0; i < kEach; ++i) {
        const uint8_t bytes[5] = {uint8_t(p), uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16),
                                  uint8_t(p ^ i)};
        // Push returns false both for a full ring and for one held by another producer, so the
        // loop retries until the message is in. Lengths cycle from 1 to 5.
        while (!ring.Push(int64_t(p) << 32 | i, bytes, 1 + uint32_t(i % 5))) {
          std::this_thread::yield();
        }
      }
    });
  }
  int nextOf[kProducers] = {};
  int received = 0;
  while (received < kProducers * kEach) {
    int64_t micros = 0;
    const std::vector<uint8_t> got = PopOne(ring, &micros);
    if (got.empty()) {
      std::this_thread::yield();
      continue;
    }
    const int p = int(micros >> 32);
    const int i = int(micros & 0xFFFFFFFF);
    ASSERT_TRUE(p >= 0 && p < kProducers);
    ASSERT_EQ(i, nextOf[p]) << "producer " << p << " out of order";
    ASSERT_EQ(got.size(), 1 + uint32_t(i % 5));
    // Rebuilt from the decoded time, so bytes mixed in from another producer's message would show
    // up.
    const uint8_t bytes[5] = {uint8_t(p), uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16),
                              uint8_t(p ^ i)};
    for (size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], bytes[k]);
    ++nextOf[p];
    ++received;
  }
  for (auto& t : producers) t.join();
  EXPECT_TRUE(ring.Empty());
}

// A producer preempted between the two halves of a push holds the ring; a
// second producer (a real-time callback) must give up and count the drop
// instead of spinning until the first one runs again.
TEST(MessageRing, AHeldProducerMakesOthersDropNotSpin) {
  MessageRing ring(4096);
  const uint8_t held[3] = {0x90, 60, 100};
  // Reserves the record and returns where its bytes go. The ring stays held until EndPush.
  uint8_t* slot = ring.BeginPush(7, 3);
  ASSERT_NE(slot, nullptr);

  std::atomic<int> results{0};
  std::thread other([&] {
    const uint8_t note[3] = {0x80, 60, 0};
    bool pushed = false;
    // The || stops pushing after a success, so three drops are counted only if all three attempts
    // fail.
    for (int i = 0; i < 3; ++i) pushed = pushed || ring.Push(8, note, 3);
    results.store(pushed ? 2 : 1);
  });
  // The holder never lets go until the other producer has answered; an
  // unbounded spin would hang here and the test would time out.
  other.join();
  EXPECT_EQ(results.load(), 1) << "no push may pass a held producer";
  EXPECT_EQ(ring.Dropped(), 3u);

  std::memcpy(slot, held, 3);
  ring.EndPush();
  int64_t micros = 0;
  // The reserved message comes out with its own time of 7, although its bytes were copied only
  // after the other producer had tried.
  EXPECT_EQ(PopOne(ring, &micros), std::vector<uint8_t>(held, held + 3));
  EXPECT_EQ(micros, 7);
  EXPECT_TRUE(ring.Empty()) << "the dropped messages left nothing behind";

  const uint8_t after[1] = {0xF8};
  EXPECT_TRUE(ring.Push(9, after, 1)) << "the ring takes pushes again once released";
  EXPECT_EQ(ring.Dropped(), 3u);
}

TEST(MessageRing, AFullRingReleasesTheProducer) {
  MessageRing ring(64);
  const uint8_t big[16] = {0xF0};
  ASSERT_TRUE(ring.Push(1, big, 16));
  ASSERT_TRUE(ring.Push(1, big, 16));
  // Two records of 16 bytes leave no room for a third. A null result means that nothing was
  // reserved, so no EndPush follows.
  EXPECT_EQ(ring.BeginPush(2, 16), nullptr) << "full";
  int64_t micros = 0;
  EXPECT_EQ(PopOne(ring, &micros).size(), 16u);
  EXPECT_TRUE(ring.Push(3, big, 16)) << "a refused reservation must not keep the ring held";
  EXPECT_EQ(ring.Dropped(), 0u) << "a full ring is not counted as contention";
}

}  // namespace
}  // namespace tessera::host
