#include "files/patchlist_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "files/file_io.h"
#include "model/message_ids.h"
#include "model/messages.h"

namespace tessera {
namespace {

constexpr std::string_view kTag = "patc";

char Upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

void PutLine(std::vector<uint8_t>& out, const char* field, size_t size) {
  for (size_t i = 0; i < size && field[i] != 0; ++i) out.push_back(uint8_t(field[i]));
  out.push_back('\r');
  out.push_back('\n');
}

// A cursor over the lines of the image; a line ends at CR LF, LF or CR.
class LineReader {
 public:
  explicit LineReader(std::span<const uint8_t> image) : image_(image) {}
  bool AtEnd() const { return offset_ >= image_.size(); }
  // Copies at most `maxLength` characters of the next line into the field
  // (zero-padded) and moves past the rest of the line and its line end.
  void ReadInto(char* field, size_t size, size_t maxLength) {
    std::fill(field, field + size, char(0));
    size_t n = 0;
    bool stopped = false;  // a zero byte ends the text; the rest of the line is skipped
    while (offset_ < image_.size() && image_[offset_] != '\r' && image_[offset_] != '\n') {
      if (image_[offset_] == 0) stopped = true;
      if (!stopped && n < maxLength && n + 1 < size) field[n++] = char(image_[offset_]);
      ++offset_;
    }
    if (offset_ < image_.size() && image_[offset_] == '\r') ++offset_;
    if (offset_ < image_.size() && image_[offset_] == '\n') ++offset_;
  }
  void SkipLine() {
    char scratch[1];
    ReadInto(scratch, 1, 0);
  }

 private:
  std::span<const uint8_t> image_;
  size_t offset_ = 0;
};

bool ReadImage(const std::string& path, std::vector<uint8_t>& image) {
  if (!ReadFileForCommand(path, image)) return false;
  return true;
}

bool LoadInto(const std::string& path, PatchList& list) {
  std::string name = FileNameOf(path);
  if (!IsBarePatchListName(name)) {
    ShowMessage(msg::kCannotOpenFile, {}, MessageIcon::Warning, {name});
    return false;
  }
  std::vector<uint8_t> image;
  if (!ReadImage(path, image)) return false;
  PatchList loaded = list;
  if (!ParsePatchListImage(image, loaded, name)) return false;
  SetFieldText(loaded.fileName, name);
  list = loaded;
  return true;
}

}  // namespace

std::vector<uint8_t> BuildPatchListImage(const PatchList& list) {
  std::vector<uint8_t> image;
  image.reserve(kPatchListImageMax);
  PutLine(image, kTag.data(), kTag.size());
  // A copy's "*" can make the instrument name 19 characters long; the field
  // keeps at most that many, so the name never runs into the next line.
  PutLine(image, list.instrumentName.data(), list.instrumentName.size() - 1);
  for (const PatchEntry& entry : list.entries) PutLine(image, entry.data(), entry.size() - 1);
  return image;
}

bool ParsePatchListImage(std::span<const uint8_t> image, PatchList& list, std::string_view name) {
  if (image.size() < kTag.size() || !std::equal(kTag.begin(), kTag.end(), image.begin())) {
    ShowMessage(msg::kNotAPatchListFile, {}, MessageIcon::Warning, {std::string(name)});
    return false;
  }
  LineReader lines(image);
  lines.SkipLine();
  // 19 characters, not the 18 that can be typed, so that a copy's "*" survives.
  lines.ReadInto(list.instrumentName.data(), list.instrumentName.size(), kInstrumentNameSize - 1);
  lines.ReadInto(list.entries[0].data(), list.entries[0].size(), kPatchPrefixLength);
  for (int program = 1; program < kPatchEntryCount; ++program)
    lines.ReadInto(list.entries[program].data(), list.entries[program].size(), kPatchNameLength);
  return true;
}

bool IsBarePatchListName(std::string_view name) {
  constexpr std::string_view kExtension = ".PLS";
  if (name.size() <= kExtension.size() || name.size() > size_t(kPatchFileNameLength)) return false;
  if (!EqualNoCase(name.substr(name.size() - kExtension.size()), kExtension)) return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

std::string FindProgramFile(const ProgramDirectories& dirs, std::string_view name) {
  namespace fs = std::filesystem;
  for (const std::string& dir : {dirs.config, dirs.data}) {
    if (dir.empty()) continue;
    std::error_code ec;
    fs::path exact = fs::path(dir) / fs::path(std::string(name));
    if (fs::is_regular_file(exact, ec)) return exact.string();
    // Several names differing only in case: the first in byte order wins, so
    // the choice does not depend on the directory's listing order.
    std::string best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string entry = it->path().filename().string();
      if (EqualNoCase(entry, name) && it->is_regular_file(ec) && (best.empty() || entry < best))
        best = entry;
    }
    if (!best.empty()) return (fs::path(dir) / best).string();
  }
  return {};
}

bool LoadPatchListFile(const std::string& path, PatchListTable& table, int slot,
                       bool refuseInstalled) {
  if (slot < 0 || slot >= kPatchListSlotCount || slot > CountUsedSlots(table)) return false;
  std::string name = FileNameOf(path);
  if (refuseInstalled) {
    int16_t installed = FindPatchListSlot(table, name);
    if (installed >= 0 && installed != slot) {
      ShowMessage(msg::kPatchListInUse, {}, MessageIcon::Warning, {name});
      return false;
    }
  }
  return LoadInto(path, table.slots[slot]);
}

bool SavePatchListFile(const std::string& path, PatchListTable& table, int slot) {
  std::string name = FileNameOf(path);
  if (slot < 0 || slot >= kPatchListSlotCount) return false;
  // The slot must be able to carry the name, or the list could not be found again.
  if (!IsBarePatchListName(name)) {
    ShowMessage(msg::kCannotCreateFile, {}, MessageIcon::Warning, {name});
    return false;
  }
  std::vector<uint8_t> image = BuildPatchListImage(table.slots[slot]);
  if (FileResult saved = SaveFileAtomically(path, image); saved != FileResult::Ok) {
    ReportSaveFailure(saved, path);
    return false;
  }
  SetFieldText(table.slots[slot].fileName, name);
  return true;
}

void LoadPatchListSlots(PatchListTable& table, const ProgramDirectories& dirs) {
  for (PatchList& list : table.slots) {
    std::string name = PatchListFileName(list);
    if (name.empty()) continue;
    std::string path = IsBarePatchListName(name) ? FindProgramFile(dirs, name) : std::string();
    if (path.empty()) {
      ShowMessage(msg::kCannotOpenFile, {}, MessageIcon::Warning, {name});
      ClearPatchList(list);
    } else if (!LoadInto(path, list)) {
      ClearPatchList(list);
    } else {
      // The slot keeps the name it was asked for, whatever case the file has.
      SetFieldText(list.fileName, name);
    }
  }
  for (int slot = kPatchListSlotCount - 1; slot >= 0; --slot)
    if (!SlotInUse(table, slot)) RemovePatchListSlot(table, slot);
}

}  // namespace tessera
