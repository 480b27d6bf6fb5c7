// Builders for Standard MIDI File bytes in tests: variable-length numbers,
// a track chunk's events, chunks and the header, whole files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessera::test {

using Bytes = std::vector<uint8_t>;

// Builds MIDI files byte by byte, including deliberately wrong ones. Track collects events through
// chained calls, nearly all of which pass through Msg, which puts the delta time in front; Chunk
// then adds tag and length, and MidiFile joins the header and the tracks. Values are not checked,
// and a track gets its end event only if the caller adds End.
inline Bytes VarLen(uint32_t value) {
  // The lowest seven bits go last without the high bit, and higher groups are put in front with it
  // set. For 200 that gives 0x48, then 0x81 before it; zero gives one zero byte.
  Bytes out{uint8_t(value & 0x7F)};
  while (value >>= 7) out.insert(out.begin(), uint8_t(0x80 | (value & 0x7F)));
  return out;
}

inline void Append(Bytes& to, const Bytes& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// Assembles the events of one track chunk.
struct Track {
  Bytes bytes;

  Track& Raw(const Bytes& b) {
    Append(bytes, b);
    return *this;
  }
  Track& Msg(uint32_t delta, const Bytes& message) { return Raw(VarLen(delta)).Raw(message); }
  Track& On(uint32_t delta, int channel, int key, int velocity = 100) {
    // The channel is 0 to 15, so 9 gives 0x99; a larger number would change the message type.
    return Msg(delta, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)});
  }
  Track& Off(uint32_t delta, int channel, int key) {
    return Msg(delta, {uint8_t(0x80 | channel), uint8_t(key), 0});
  }
  Track& Note(uint32_t delta, int channel, int key, uint32_t length) {
    // The length becomes the delta of the note-off, so the next event's delta counts from the
    // note's end.
    return On(delta, channel, key).Off(length, channel, key);
  }
  Track& Program(uint32_t delta, int channel, int program) {
    return Msg(delta, {uint8_t(0xC0 | channel), uint8_t(program)});
  }
  Track& Control(uint32_t delta, int channel, int number, int value) {
    return Msg(delta, {uint8_t(0xB0 | channel), uint8_t(number), uint8_t(value)});
  }
  Track& Meta(uint32_t delta, uint8_t type, const Bytes& data) {
    Msg(delta, {0xFF, type});
    return Raw(VarLen(uint32_t(data.size()))).Raw(data);
  }
  Track& Text(uint32_t delta, uint8_t type, const std::string& text) {
    return Meta(delta, type, Bytes(text.begin(), text.end()));
  }
  Track& Name(const std::string& text) { return Text(0, 0x03, text); }
  Track& Tempo(uint32_t delta, uint32_t micros) {
    // The tempo is three bytes, highest first: 500000 becomes 07 A1 20. Bits above the 24th are
    // dropped.
    return Meta(delta, 0x51, {uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)});
  }
  Track& Sysex(uint32_t delta, uint8_t status, const Bytes& data) {
    return Packet(delta, status, uint32_t(data.size()), data);
  }
  // A system exclusive packet whose length field says `declared`, right or not.
  Track& Packet(uint32_t delta, uint8_t status, uint32_t declared, const Bytes& data) {
    Msg(delta, {status});
    return Raw(VarLen(declared)).Raw(data);
  }
  Track& End(uint32_t delta = 0) { return Meta(delta, 0x2F, {}); }
};

inline Bytes Chunk(const char* tag, const Bytes& body, int64_t length = -1) {
  // A negative length means the body's real size. Any other value is written unchanged, so a chunk
  // can claim more or less than it holds.
  uint32_t n = length < 0 ? uint32_t(body.size()) : uint32_t(length);
  Bytes out(tag, tag + 4);
  Append(out, {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
  Append(out, body);
  return out;
}

inline Bytes Header(int format, int tracks, int division, uint32_t length = 6,
                    const Bytes& extra = {}) {
  Bytes body = {uint8_t(format >> 8), uint8_t(format),        uint8_t(tracks >> 8),
                uint8_t(tracks),      uint8_t(division >> 8), uint8_t(division)};
  // Extra bytes do not raise the length field; a caller who wants them counted passes 6 plus their
  // number.
  Append(body, extra);
  return Chunk("MThd", body, length);
}

inline Bytes MidiFile(int format, int division, const std::vector<Track>& tracks) {
  Bytes out = Header(format, int(tracks.size()), division);
  for (const Track& t : tracks) Append(out, Chunk("MTrk", t.bytes));
  return out;
}

}  // namespace tessera::test
