// The text forms of the menu "MAIN_MENU" and the accelerator table
// "ACCELERATOR" (launcher/resources/menus), parsed into plain records that
// the frame turns into its menu bar and shortcuts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessera {

struct MenuItemRecord {
  bool separator = false;
  int command = 0;
  std::string text;  // with the shown accelerator after a tab
  bool greyed = false;
};

struct MenuPopupRecord {
  std::string text;
  bool right = false;  // placed at the right end of the menu bar
  std::vector<MenuItemRecord> items;
};

struct AcceleratorRecord {
  std::string key;  // portable key notation, "Ctrl+O"
  int command = 0;
  bool repeats = true;  // false: the key's auto-repeat does not run the command again
};

// Parse errors name the line ("line 12: ...") in `error`; the result is then empty.
std::vector<MenuPopupRecord> ParseMenuResource(std::string_view text, std::string* error = nullptr);
std::vector<AcceleratorRecord> ParseAcceleratorResource(std::string_view text,
                                                        std::string* error = nullptr);

}  // namespace tessera
