// Drum kit files (.DRM): the 32-byte header with the tag "drum" and the
// 6,039-byte kit block, 6,071 bytes in all; loading replaces the whole kit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/drum_kit.h"

namespace tessera {

inline constexpr size_t kDrumFileSize = 6071;

std::vector<uint8_t> BuildDrumImage(const DrumKit& kit);
// Reads an image into `kit`. A short image or a wrong tag shows message 74
// with `name` and leaves the kit as it was. Every drum word is limited to
// the drum settings' ranges, names are zero-terminated, a grid choice
// outside the grid list becomes the default, and exactly the first drum
// marked current stays current; the key map is rebuilt.
bool ParseDrumImage(std::span<const uint8_t> image, DrumKit& kit, std::string_view name);

// Reports 24 (cannot open), 20 (too large) or 74; on failure nothing changes.
bool LoadDrumKitFile(const std::string& path, DrumKit& kit);
// Message 25 when the file cannot be written; the old file is kept.
bool SaveDrumKitFile(const std::string& path, const DrumKit& kit);

}  // namespace tessera
