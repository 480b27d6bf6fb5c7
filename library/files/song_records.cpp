#include "files/song_records.h"

#include <cstring>

namespace tessera {
namespace {

// Field-by-field little-endian cursors over a record of known size.
class RecordWriter {
 public:
  explicit RecordWriter(uint8_t* out) : p_(out) {}
  void Bytes(const void* data, size_t n) {
    std::memcpy(p_, data, n);
    p_ += n;
  }
  void U8(uint8_t v) { *p_++ = v; }
  void I16(int16_t v) {
    uint16_t u = uint16_t(v);
    *p_++ = uint8_t(u);
    *p_++ = uint8_t(u >> 8);
  }
  void I32(int32_t v) {
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) *p_++ = uint8_t(u >> (8 * i));
  }

 private:
  uint8_t* p_;
};

class RecordReader {
 public:
  explicit RecordReader(const uint8_t* in) : p_(in) {}
  void Bytes(void* data, size_t n) {
    std::memcpy(data, p_, n);
    p_ += n;
  }
  uint8_t U8() { return *p_++; }
  int16_t I16() {
    uint16_t u = uint16_t(p_[0] | (p_[1] << 8));
    p_ += 2;
    return int16_t(u);
  }
  int32_t I32() {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(p_[i]) << (8 * i);
    p_ += 4;
    return int32_t(u);
  }

 private:
  const uint8_t* p_;
};

}  // namespace

int16_t StoredMemHandle(const PatternRecord& p) {
  if (p.memHandle == -1) return kStoredFree;
  return p.parent == -1 ? kStoredParent : kStoredChild;
}

void PutTrackRecord(const TrackRecord& t, uint8_t* out) {
  RecordWriter w(out);
  w.Bytes(t.name.data(), kNameSize);
  for (int16_t v : {t.program, t.bank, t.channel, t.port, t.volume, t.pan, t.reverb, t.chorus,
                    t.velocity, t.transpose, t.timeAdjust, t.mute, t.solo, t.record, t.reserved1,
                    t.reserved2, t.inUse})
    w.I16(v);
  for (int16_t p : t.patterns) w.I16(p);
  w.I16(t.rowLeft);
  w.I16(t.rowTop);
  w.I16(t.rowPatternLeft);
  w.I16(t.rowHeight);
  w.U8(t.current);
  w.U8(t.reservedByte);
}

void PutPatternRecord(const PatternRecord& p, uint8_t* out) {
  RecordWriter w(out);
  w.Bytes(p.name.data(), kNameSize);
  for (int16_t v : {p.parent, p.program, p.bank, p.channel, p.volume, p.pan, p.reverb, p.chorus,
                    p.velocity, p.transpose, p.timeAdjust, p.mute, p.inUse})
    w.I16(v);
  w.I16(StoredMemHandle(p));
  w.I32(0);  // events: an address means nothing in a file
  w.I32(p.start);
  w.I32(p.end);
  w.I32(p.dataSize);
  w.I16(p.track);
  for (int16_t v : p.box) w.I16(v);
  w.I16(p.selected);
}

TrackRecord GetTrackRecord(const uint8_t* in) {
  RecordReader r(in);
  TrackRecord t;
  r.Bytes(t.name.data(), kNameSize);
  for (int16_t* v : {&t.program, &t.bank, &t.channel, &t.port, &t.volume, &t.pan, &t.reverb,
                     &t.chorus, &t.velocity, &t.transpose, &t.timeAdjust, &t.mute, &t.solo,
                     &t.record, &t.reserved1, &t.reserved2, &t.inUse})
    *v = r.I16();
  for (int16_t& p : t.patterns) p = r.I16();
  t.rowLeft = r.I16();
  t.rowTop = r.I16();
  t.rowPatternLeft = r.I16();
  t.rowHeight = r.I16();
  t.current = r.U8();
  t.reservedByte = r.U8();
  return t;
}

PatternRecord GetPatternRecord(const uint8_t* in) {
  RecordReader r(in);
  PatternRecord p;
  r.Bytes(p.name.data(), kNameSize);
  for (int16_t* v : {&p.parent, &p.program, &p.bank, &p.channel, &p.volume, &p.pan, &p.reverb,
                     &p.chorus, &p.velocity, &p.transpose, &p.timeAdjust, &p.mute, &p.inUse,
                     &p.memHandle})
    *v = r.I16();
  r.I32();  // events
  p.events = nullptr;
  p.start = r.I32();
  p.end = r.I32();
  p.dataSize = r.I32();
  p.track = r.I16();
  for (int16_t& v : p.box) v = r.I16();
  p.selected = r.I16();
  return p;
}

}  // namespace tessera
