// Runs the patch list reader on arbitrary bytes; what it loads must be
// well-formed fields that survive a save and a load unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/patchlist_file.h"
#include "fuzz_prologue.h"

namespace {

template <size_t N>
void CheckField(const std::array<char, N>& field, size_t longest) {
  // Copying all N characters into a string puts a terminator after them, so strlen stays in bounds
  // even when the field has none; the next check then demands one in the last place.
  if (std::strlen(std::string(field.data(), N).c_str()) > longest) std::abort();
  if (field[N - 1] != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tessera;
  fuzz::DiscardMessages();
  PatchList list;
  if (!ParsePatchListImage(std::span<const uint8_t>(data, size), list, "FUZZ.PLS")) return 0;
  CheckField(list.instrumentName, kInstrumentNameSize - 1);
  CheckField(list.entries[0], kPatchPrefixLength);
  for (int i = 1; i < kPatchEntryCount; ++i) CheckField(list.entries[i], kPatchNameLength);
  std::vector<uint8_t> image = BuildPatchListImage(list);
  if (image.size() > kPatchListImageMax) std::abort();
  PatchList back;
  if (!ParsePatchListImage(image, back, "FUZZ.PLS") || !(back == list)) std::abort();
  return 0;
}
