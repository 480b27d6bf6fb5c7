/*
 * Converts a drum kit to and from its file image and moves that image to and from disk. Saving
 * builds the whole image in memory before the file is written, and loading reads the whole file
 * before it is parsed. Both failures are reported to the user here and returned as false.
 */
#include "files/drumkit_file.h"

#include <algorithm>

#include "files/file_io.h"
#include "files/record_layout.h"
#include "model/message_ids.h"
#include "model/messages.h"

namespace tessera {
namespace {

constexpr std::string_view kTag = "drum";
constexpr size_t kHeaderSize = 32;
constexpr int16_t kGridChoiceCount = 22;  // "Off" ... " 1."

bool HasTag(std::span<const uint8_t> image) {
  return image.size() >= kTag.size() && std::equal(kTag.begin(), kTag.end(), image.begin());
}

}  // namespace

std::vector<uint8_t> BuildDrumImage(const DrumKit& kit) {
  std::vector<uint8_t> image;
  image.reserve(kDrumFileSize);
  PutBytes(image, std::span<const char>(kTag.data(), kTag.size()));
  PutU8(image, 0x02);
  PutU8(image, 0x00);
  // Six bytes are in place by now, so 26 zeros fill the header and the kit block starts at offset
  // 32.
  PutZeros(image, kHeaderSize - image.size());
  WriteDrumKit(image, kit);
  return image;
}

bool ParseDrumImage(std::span<const uint8_t> image, DrumKit& kit, std::string_view name) {
  DrumKit loaded{};
  // The size test comes first, so the subspan stays inside the image; bytes past the kit block are
  // ignored. Parsing fills a local kit, which leaves the caller's untouched on failure.
  if (image.size() < kDrumFileSize || !HasTag(image) ||
      !ReadDrumKit(image.subspan(kHeaderSize, kDrumKitSize), loaded)) {
    ShowMessage(msg::kNotADrumFile, {}, MessageIcon::Warning, {std::string(name)});
    return false;
  }
  // Valid choices run from 0 to 21.
  if (loaded.gridChoice < 0 || loaded.gridChoice >= kGridChoiceCount)
    loaded.gridChoice = kDefaultGridChoice;
  SetCurrentDrum(loaded, CurrentDrum(loaded));
  BuildDrumKeyMap(loaded);
  kit = loaded;
  return true;
}

bool LoadDrumKitFile(const std::string& path, DrumKit& kit) {
  std::string name = FileNameOf(path);
  std::vector<uint8_t> image;
  if (!ReadFileForCommand(path, image)) return false;
  return ParseDrumImage(image, kit, name);
}

bool SaveDrumKitFile(const std::string& path, const DrumKit& kit) {
  if (FileResult saved = SaveFileAtomically(path, BuildDrumImage(kit)); saved != FileResult::Ok) {
    ReportSaveFailure(saved, path);
    return false;
  }
  return true;
}

}  // namespace tessera
