// RIFF MIDI files (.rmi): a RIFF "RMID" form whose "data" chunk holds a
// Standard MIDI File. The import looks through the wrapper to the file in
// it; every chunk size of the wrapper is checked against the image first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessera {

enum class RiffMidi {
  NotWrapped,  // the image does not start with "RIFF": a plain file
  Unwrapped,   // `inner` and `innerSize` give the "data" chunk's bytes
  BadData,     // a RIFF image that is no RMID form, or whose sizes do not fit
};

RiffMidi UnwrapRiffMidi(const uint8_t* image, size_t size, const uint8_t*& inner,
                        size_t& innerSize);

}  // namespace tessera
