/*
 * Turns the embedded string table into a map from id to text and hands the texts out, plain or
 * with arguments filled in. LoadStringResources fills the one shared map through ParseStringTable,
 * so lookups find nothing before it has run or after the release.
 */
#include "frame/string_resources.h"

#include <QFile>
#include <charconv>

namespace tessera {
namespace {

std::map<int, std::string> gStrings;

}  // namespace

std::string UnescapeResourceText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both characters of an escape are consumed together, so an escaped backslash followed by n
    // gives a backslash and an n, not a line break. A backslash at the very end is kept.
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[i + 1];
      if (next == 'n' || next == 't' || next == '\\') {
        out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::map<int, std::string> ParseStringTable(std::string_view text) {
  std::map<int, std::string> table;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) continue;
    // The id may carry the code's name for it after a space ("9 kName").
    int id = 0;
    const char* keyEnd = line.data() + tab;
    auto [ptr, ec] = std::from_chars(line.data(), keyEnd, id);
    // Accepts "9" and "9 kName"; "9x", a "9 " with nothing after the space, and numbers that do
    // not fit an int are skipped.
    if (ec != std::errc() || (ptr != keyEnd && (*ptr != ' ' || ptr + 1 == keyEnd))) continue;
    table[id] = UnescapeResourceText(line.substr(tab + 1));
  }
  return table;
}

bool LoadStringResources() {
  QFile file(QStringLiteral(":/strings/strings.txt"));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = file.readAll();
  gStrings = ParseStringTable(std::string_view(bytes.constData(), size_t(bytes.size())));
  return true;
}

void ReleaseStringResources() { gStrings.clear(); }

// The pointer refers into the shared map, so it must not be kept across a reload or a release.
const std::string* ResourceString(int id) {
  auto it = gStrings.find(id);
  return it == gStrings.end() ? nullptr : &it->second;
}

std::string FormatResourceString(int id, const std::vector<std::string>& args) {
  const std::string* text = ResourceString(id);
  if (!text) return {};
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < text->size(); ++i) {
    char c = (*text)[i];
    if (c == '%' && i + 1 < text->size() && ((*text)[i + 1] == 's' || (*text)[i + 1] == 'd')) {
      // A placeholder without an argument vanishes from the text; surplus arguments are ignored.
      if (next < args.size()) out += args[next];
      ++next;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tessera
