// The fast menu's data: its button items (a caption of at most 39
// characters and the menu command it sends), the functions a button may
// hold (the main menu's items by command), the slots the layout file keeps,
// the column's geometry and the configure dialog's lists.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

inline constexpr size_t kFastMenuTextSize = 40;  // 39 characters and the terminator
inline constexpr int kFastMenuMaxItems = 10;
inline constexpr int kFastMenuMaxFunctions = 100;
inline constexpr int kFastMenuLastCommand = 66;
inline constexpr uint16_t kFastMenuEndWord = 0xFFFF;

struct FastMenuItem {
  std::array<char, kFastMenuTextSize> text{};  // always terminated
  uint16_t command = 0;
  std::string_view Text() const;
};

// Copies at most 39 characters; a longer text is cut, never overruns the field.
void SetFastMenuItemText(FastMenuItem& item, std::string_view text);

// One item of the main menu as the menu shows it ("&Open...\tCtrl+O").
struct MenuCommandEntry {
  int command = 0;
  std::string text;
};

// A line of the functions list: the command and its text without "&" and
// without the tab and accelerator part.
struct FastMenuFunction {
  int command = 0;
  std::string text;
  bool operator==(const FastMenuFunction&) const = default;
};

std::string FastMenuFunctionText(std::string_view menuText);
// Every menu item with a command from 0 to 66, in command order, at most 100 lines.
std::vector<FastMenuFunction> FastMenuFunctions(std::span<const MenuCommandEntry> menu);

// The built-in column, top to bottom.
inline constexpr std::array<uint16_t, kFastMenuMaxItems> kDefaultFastMenuCommands{
    20, 21, 23, 22, 26, 12, 13, 14, 2, 4};

// The items of the ten stored words: kFastMenuEndWord ends the list; a word
// that names no item of the functions list (a damaged or foreign file) is
// dropped, so a button can only send a command the menu has.
std::vector<FastMenuItem> RestoreFastMenuItems(std::span<const uint16_t> words,
                                               std::span<const FastMenuFunction> functions);
// The ten words the layout file keeps: the items' commands, then end words.
std::array<uint16_t, kFastMenuMaxItems> FastMenuWords(std::span<const FastMenuItem> items);

struct FastMenuMetrics {
  int charWidth = 0;
  int charHeight = 0;
  int borderWidth = 1;   // the vertical border's width
  int borderHeight = 1;  // the horizontal border's height
  int captionHeight = 0;
  bool caption = true;
};

struct FastMenuGeometry {
  int buttonWidth = 0;
  int buttonHeight = 0;
  int width = 0;  // the outer window
  int height = 0;
  int clientTop = 0;  // the caption, or the one-pixel top edge without one
  // The top-left corner of item `n` inside the client area.
  int ItemX() const { return 1; }
  int ItemY(int n) const { return n * (buttonHeight + 1) + 1; }
};

// `widestText` is the pixel width of the widest item text.
FastMenuGeometry LayoutFastMenu(int itemCount, int widestText, const FastMenuMetrics& metrics);
// The first place: at the right edge of the full-screen area, below the editors bar.
int FastMenuFirstX(int fullScreenWidth, int windowWidth, int frameWidth);

// CONFIGURE_DLG's two lists and their rules.
class FastMenuConfig {
 public:
  FastMenuConfig(std::vector<FastMenuFunction> functions, std::span<const FastMenuItem> items);

  const std::vector<FastMenuFunction>& Functions() const { return functions_; }
  const std::vector<std::string>& Selections() const { return selections_; }
  int ChosenSelection() const { return chosen_; }
  void ChooseSelection(int index);

  bool AddEnabled() const { return int(selections_.size()) < kFastMenuMaxItems; }
  // Appends the function's text; false when full or the index is out of range.
  bool Add(int functionIndex);
  // Removes the chosen selection; the line at its place, or the new last, becomes chosen.
  void Delete();
  void Empty();
  void Up();
  void Down();
  // OK: each selection's command found by its exact text in the functions list.
  std::vector<FastMenuItem> Items() const;

 private:
  std::vector<FastMenuFunction> functions_;
  std::vector<std::string> selections_;
  int chosen_ = -1;
};

}  // namespace tessera
