/*
 * Connects the main menu's commands with the fast menu's buttons and the words stored for them.
 * The menu entries are first reduced to a sorted function list, which both restoring and
 * configuring take as their source of valid commands. Stored words identify a button by command,
 * whereas the configure lists hold texts and look the command up again when the items are read
 * back. The layout functions only calculate sizes and positions from the metrics passed in.
 */
#include "editing/fast_menu_items.h"

#include <algorithm>
#include <utility>

namespace tessera {

// The view points into this item's own array, so it must not outlive the item or be kept across a
// text change.
std::string_view FastMenuItem::Text() const {
  auto end = std::find(text.begin(), text.end(), '\0');
  return {text.data(), size_t(end - text.begin())};
}

// Clearing the whole field first removes the rest of a longer old text and leaves the terminator
// in place, as at most 39 characters follow.
void SetFastMenuItemText(FastMenuItem& item, std::string_view text) {
  item.text.fill('\0');
  size_t n = std::min(text.size(), kFastMenuTextSize - 1);
  std::copy_n(text.begin(), n, item.text.begin());
}

// "&Open...\tCtrl+O" becomes "Open..."; a text without a tab is kept to its end.
std::string FastMenuFunctionText(std::string_view menuText) {
  std::string text;
  for (char c : menuText.substr(0, menuText.find('\t')))
    if (c != '&') text += c;
  return text;
}

std::vector<FastMenuFunction> FastMenuFunctions(std::span<const MenuCommandEntry> menu) {
  std::vector<MenuCommandEntry> ordered;
  for (const MenuCommandEntry& entry : menu)
    if (entry.command >= 0 && entry.command <= kFastMenuLastCommand) ordered.push_back(entry);
  // Sorting comes before the limit, so a menu that is too long loses its highest commands. Entries
  // with the same command keep their menu order.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.command < b.command; });
  std::vector<FastMenuFunction> functions;
  for (const MenuCommandEntry& entry : ordered) {
    if (int(functions.size()) == kFastMenuMaxFunctions) break;
    functions.push_back({entry.command, FastMenuFunctionText(entry.text)});
  }
  return functions;
}

std::vector<FastMenuItem> RestoreFastMenuItems(std::span<const uint16_t> words,
                                               std::span<const FastMenuFunction> functions) {
  std::vector<FastMenuItem> items;
  // `first` needs a count within the span, so a shorter list of words is read only as far as it
  // goes.
  for (uint16_t word : words.first(std::min<size_t>(words.size(), kFastMenuMaxItems))) {
    if (word == kFastMenuEndWord) break;
    auto function = std::find_if(functions.begin(), functions.end(),
                                 [word](const FastMenuFunction& f) { return f.command == word; });
    // An unknown word is skipped without ending the list, so the buttons after it move up.
    if (function == functions.end()) continue;
    FastMenuItem item;
    item.command = word;
    SetFastMenuItemText(item, function->text);
    items.push_back(item);
  }
  return items;
}

// Unused slots hold the end word, which is where RestoreFastMenuItems stops; items beyond the
// tenth are left out.
std::array<uint16_t, kFastMenuMaxItems> FastMenuWords(std::span<const FastMenuItem> items) {
  std::array<uint16_t, kFastMenuMaxItems> words;
  words.fill(kFastMenuEndWord);
  for (size_t i = 0; i < items.size() && i < words.size(); ++i) words[i] = items[i].command;
  return words;
}

FastMenuGeometry LayoutFastMenu(int itemCount, int widestText, const FastMenuMetrics& m) {
  FastMenuGeometry g;
  itemCount = std::clamp(itemCount, 0, kFastMenuMaxItems);
  // At least 18 characters wide plus 3 for margins: with a character width of 8 and a widest text
  // of 100, max(144, 100) + 24 = 168.
  g.buttonWidth = std::max(18 * m.charWidth, widestText) + 3 * m.charWidth;
  g.buttonHeight = m.charHeight * 3 / 2;
  g.width = g.buttonWidth + 2 + 2 * m.borderWidth;
  // Each button takes one extra pixel, matching the step in ItemY. Three buttons of height 24 with
  // a border of 1 and a caption of 20 give 75 + 1 + 1 + 20 = 97.
  g.height =
      itemCount * (g.buttonHeight + 1) + m.borderHeight + 1 + (m.caption ? m.captionHeight : 1);
  g.clientTop = m.caption ? m.captionHeight : 1;
  return g;
}

// Leaves room for the frame on both sides: 1024 - 170 - 2 * 4 = 846.
int FastMenuFirstX(int fullScreenWidth, int windowWidth, int frameWidth) {
  return fullScreenWidth - windowWidth - 2 * frameWidth;
}

FastMenuConfig::FastMenuConfig(std::vector<FastMenuFunction> functions,
                               std::span<const FastMenuItem> items)
    : functions_(std::move(functions)) {
  // Only the texts are kept; Items finds the commands again.
  for (const FastMenuItem& item : items) {
    if (int(selections_.size()) == kFastMenuMaxItems) break;
    selections_.emplace_back(item.Text());
  }
}

// An index outside the list clears the choice.
void FastMenuConfig::ChooseSelection(int index) {
  chosen_ = index >= 0 && index < int(selections_.size()) ? index : -1;
}

// The same function may be added more than once, and the chosen line does not change.
bool FastMenuConfig::Add(int functionIndex) {
  if (!AddEnabled() || functionIndex < 0 || functionIndex >= int(functions_.size())) return false;
  selections_.push_back(functions_[size_t(functionIndex)].text);
  return true;
}

void FastMenuConfig::Delete() {
  if (chosen_ < 0 || chosen_ >= int(selections_.size())) return;
  selections_.erase(selections_.begin() + chosen_);
  // The index stays, so the following line becomes chosen; after deleting the last of three, 2
  // drops to 1.
  chosen_ = selections_.empty() ? -1 : std::min(chosen_, int(selections_.size()) - 1);
}

void FastMenuConfig::Empty() {
  selections_.clear();
  chosen_ = -1;
}

// The choice moves with the line, so repeated calls carry the same entry upwards. No choice (-1)
// and the top line both do nothing.
void FastMenuConfig::Up() {
  if (chosen_ <= 0 || chosen_ >= int(selections_.size())) return;
  std::swap(selections_[size_t(chosen_)], selections_[size_t(chosen_ - 1)]);
  --chosen_;
}

void FastMenuConfig::Down() {
  // The first test is needed for -1, which would otherwise pass the second and index before the
  // list.
  if (chosen_ < 0 || chosen_ + 1 >= int(selections_.size())) return;
  std::swap(selections_[size_t(chosen_)], selections_[size_t(chosen_ + 1)]);
  ++chosen_;
}

std::vector<FastMenuItem> FastMenuConfig::Items() const {
  std::vector<FastMenuItem> items;
  for (const std::string& text : selections_) {
    auto function = std::find_if(functions_.begin(), functions_.end(),
                                 [&text](const FastMenuFunction& f) { return f.text == text; });
    // A text that matches no function has no command to send, so its line gives no item. With
    // equal texts the first function, the one with the lowest command in a sorted list, is taken.
    if (function == functions_.end()) continue;
    FastMenuItem item;
    item.command = uint16_t(function->command);
    SetFastMenuItemText(item, text);
    items.push_back(item);
  }
  return items;
}

}  // namespace tessera
