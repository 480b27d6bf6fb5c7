// The conductor map's data: three time-ordered lists of tempo, time-signature
// and key-signature entries, each ended by an entry at kConductorEnd, and the
// bar lengths derived from the timebase.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tessera {

inline constexpr int32_t kConductorEnd = 0x7FFFFF;
inline constexpr int kTempoCapacity = 1000;
inline constexpr int kSigCapacity = 200;
inline constexpr int kTimeSigCount = 45;
inline constexpr int kKeyCount = 15;

enum class ConductorListId { Tempo, TimeSig, KeySig };

// Fixed capacity (entries + end); allocated once and never resized.
struct ConductorList {
  explicit ConductorList(int capacity)
      : capacity(capacity), times(capacity, kConductorEnd), values(capacity, 0),
        selected(capacity, 0), selectedIndices(capacity + 1, -1) {}
  int capacity;
  std::vector<int32_t> times;
  std::vector<int16_t> values;
  std::vector<uint8_t> selected;
  std::vector<int16_t> selectedIndices;  // ended by -1
};

struct ConductorMap {
  ConductorList tempo{kTempoCapacity};
  ConductorList timeSig{kSigCapacity};
  ConductorList keySig{kSigCapacity};
  bool conductorOn = false;
  bool conductorWindowOpen = false;  // a new song turns the conductor on when the window is open

  ConductorList& List(ConductorListId id) {
    return id == ConductorListId::Tempo ? tempo : id == ConductorListId::TimeSig ? timeSig : keySig;
  }
  const ConductorList& List(ConductorListId id) const {
    return id == ConductorListId::Tempo ? tempo : id == ConductorListId::TimeSig ? timeSig : keySig;
  }
};

// Bar lengths per time signature for the song's timebase, and the derived
// values of the song's own time signature.
struct MusicalTime {
  std::array<int32_t, kTimeSigCount> barLength{};
  int numerator = 4;
  int denominator = 4;
  int32_t bar = 768;
  int32_t beat = 192;
  int32_t beatTwelfth = 16;
};

}  // namespace tessera
