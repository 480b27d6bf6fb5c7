/*
 * Turns track and pattern records into flat bytes and back, one field at a time. Each writer and
 * its reader visit the fields in the same order, and that order alone fixes the offsets, so a
 * field changed in one must change in the other. The writers append to the caller's vector, and
 * the readers move a shared ByteReader forward.
 */
#include "files/song_records.h"

#include <span>

namespace tessera {

// The free test comes first, so a record with handle -1 is stored as free whatever its parent
// says. With handle 7, a parent of -1 gives 1 and a parent of 3 gives 0.
int16_t StoredMemHandle(const PatternRecord& p) {
  if (p.memHandle == -1) return kStoredFree;
  return p.parent == -1 ? kStoredParent : kStoredChild;
}

void WriteTrackRecord(std::vector<uint8_t>& out, const TrackRecord& t) {
  PutBytes(out, std::span<const char>(t.name));
  for (int16_t v :
       {t.program, t.bank, t.channel, t.port, t.volume, t.pan, t.reverb, t.chorus, t.velocity,
        t.transpose, t.timeAdjust, t.mute, t.solo, t.record, t.reserved1, t.reserved2, t.inUse})
    PutI16LE(out, v);
  for (int16_t p : t.patterns) PutI16LE(out, p);
  PutI16LE(out, t.rowLeft);
  PutI16LE(out, t.rowTop);
  PutI16LE(out, t.rowPatternLeft);
  PutI16LE(out, t.rowHeight);
  PutU8(out, t.current);
  PutU8(out, t.reservedByte);
}

void WritePatternRecord(std::vector<uint8_t>& out, const PatternRecord& p) {
  PutBytes(out, std::span<const char>(p.name));
  for (int16_t v : {p.parent, p.program, p.bank, p.channel, p.volume, p.pan, p.reverb, p.chorus,
                    p.velocity, p.transpose, p.timeAdjust, p.mute, p.inUse})
    PutI16LE(out, v);
  // This takes the place of the raw handle; ReadPatternRecord picks it up as the last word of its
  // first loop.
  PutI16LE(out, StoredMemHandle(p));
  PutI32LE(out, 0);  // events: an address means nothing in a file
  PutI32LE(out, p.start);
  PutI32LE(out, p.end);
  PutI32LE(out, p.dataSize);
  PutI16LE(out, p.track);
  for (int16_t v : p.box) PutI16LE(out, v);
  PutI16LE(out, p.selected);
}

bool ReadTrackRecord(ByteReader& in, TrackRecord& track) {
  // Reading into a local copy is what leaves the caller's record alone when the image is short.
  TrackRecord t;
  in.ReadBytes(std::span<char>(t.name));
  for (int16_t* v : {&t.program, &t.bank, &t.channel, &t.port, &t.volume, &t.pan, &t.reverb,
                     &t.chorus, &t.velocity, &t.transpose, &t.timeAdjust, &t.mute, &t.solo,
                     &t.record, &t.reserved1, &t.reserved2, &t.inUse})
    in.ReadI16LE(*v);
  for (int16_t& p : t.patterns) in.ReadI16LE(p);
  in.ReadI16LE(t.rowLeft);
  in.ReadI16LE(t.rowTop);
  in.ReadI16LE(t.rowPatternLeft);
  in.ReadI16LE(t.rowHeight);
  in.ReadU8(t.current);
  in.ReadU8(t.reservedByte);
  // One test covers all the reads above, so it counts on the reader remembering a failure.
  if (in.Failed()) return false;
  track = t;
  return true;
}

bool ReadPatternRecord(ByteReader& in, PatternRecord& pattern) {
  PatternRecord p;
  in.ReadBytes(std::span<char>(p.name));
  for (int16_t* v :
       {&p.parent, &p.program, &p.bank, &p.channel, &p.volume, &p.pan, &p.reverb, &p.chorus,
        &p.velocity, &p.transpose, &p.timeAdjust, &p.mute, &p.inUse, &p.memHandle})
    in.ReadI16LE(*v);
  // Steps over the writer's four zero bytes so that start is read from its own offset.
  in.Skip(4);  // events
  in.ReadI32LE(p.start);
  in.ReadI32LE(p.end);
  in.ReadI32LE(p.dataSize);
  in.ReadI16LE(p.track);
  for (int16_t& v : p.box) in.ReadI16LE(v);
  in.ReadI16LE(p.selected);
  if (in.Failed()) return false;
  p.events = nullptr;
  pattern = p;
  return true;
}

}  // namespace tessera
