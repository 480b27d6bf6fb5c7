/*
 * Covers the fast menu from its menu texts to its buttons. Menu entries become a list of
 * functions, stored command words are looked up in that list to give items, and items are turned
 * back into words for storage. FastMenuConfig edits a separate list of selections over the same
 * functions and hands back items at the end. The layout test works on sizes alone and needs no
 * window.
 */
#include "editing/fast_menu_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessera {
namespace {

// A part of the main menu as the menu shows it, out of command order, with a
// window-list entry that is no menu command.
const std::vector<MenuCommandEntry> kMenu = {
    {2, "&Open...\tCtrl+O"},
    {4, "Sa&ve..."},
    {9, "&Quit\tAlt+F4"},
    {12, "&Copy\tCtrl+Ins"},
    {13, "Cu&t\tShift+Del"},
    {14, "&Paste\tShift+Ins"},
    {20, "&Transpose...\tCtrl+T"},
    {21, "Change &Velocity...\tCtrl+H"},
    {23, "&Quantize...\tCtrl+U"},
    {22, "Change &Lengths...\tCtrl+L"},
    {26, "&Delete Events...\tCtrl+D"},
    {27, "Thin &Out Continuous Events...\tCtrl+N"},
    {100, "&1 Track - (Untitled)"},
    {66, "M&emory Check..."},
};

// Makes strings of its own, so the result stays valid after the items, which may be temporaries,
// are gone.
std::vector<std::string> TextsOf(const std::vector<FastMenuItem>& items) {
  std::vector<std::string> texts;
  for (const FastMenuItem& item : items) texts.emplace_back(item.Text());
  return texts;
}

std::vector<int> CommandsOf(const std::vector<FastMenuItem>& items) {
  std::vector<int> commands;
  for (const FastMenuItem& item : items) commands.push_back(item.command);
  return commands;
}

TEST(FastMenuItems, FunctionTextsLoseTheMnemonicsAndTheAccelerator) {
  const struct {
    const char* menu;
    const char* function;
  } cases[] = {
      {"&Open...\tCtrl+O", "Open..."},
      {"Sa&ve...", "Save..."},
      {"Thin &Out Continuous Events...\tCtrl+N", "Thin Out Continuous Events..."},
      {"&Undo\tAlt+BkSp", "Undo"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FastMenuFunctionText(c.menu), c.function) << c.menu;
}

TEST(FastMenuItems, FunctionsAreTheMenuCommandsInCommandOrderAtMostAHundred) {
  std::vector<FastMenuFunction> functions = FastMenuFunctions(kMenu);
  ASSERT_EQ(functions.size(), kMenu.size() - 1);  // the window-list entry is left out
  // The strict comparison fails on equal neighbours too. In kMenu, command 23 stands before 22, so
  // plain menu order would not pass.
  for (size_t i = 1; i < functions.size(); ++i)
    EXPECT_LT(functions[i - 1].command, functions[i].command);
  EXPECT_EQ(functions.front(), (FastMenuFunction{2, "Open..."}));
  EXPECT_EQ(functions.back(), (FastMenuFunction{66, "Memory Check..."}));

  std::vector<MenuCommandEntry> many;
  // The remainder keeps the numbers from 0 to 66, since one like 100 is left out above and would
  // blur the result. Numbers repeat, and the repeats count towards the limit.
  for (int i = 0; i < 150; ++i) many.push_back({i % 67, "Item"});
  EXPECT_EQ(FastMenuFunctions(many).size(), size_t(kFastMenuMaxFunctions));
}

TEST(FastMenuItems, ItemTextsKeepAtMostThirtyNineCharactersAndTheirTerminator) {
  const std::string long50(50, 'x');
  const struct {
    std::string text;
    size_t kept;
  } cases[] = {
      {"", 0}, {"Copy", 4}, {std::string(39, 'a'), 39}, {std::string(40, 'b'), 39}, {long50, 39}};
  for (const auto& c : cases) {
    FastMenuItem item;
    // Fills the array with a visible character first, so that the terminator checked below must
    // have been written by SetFastMenuItemText and cannot be left over from initialisation.
    item.text.fill('#');
    SetFastMenuItemText(item, c.text);
    EXPECT_EQ(item.Text(), c.text.substr(0, c.kept));
    EXPECT_EQ(item.text.back(), '\0');
  }
}

TEST(FastMenuItems, TheDefaultWordsGiveTheTenBuiltInButtonsInOrder) {
  std::vector<FastMenuItem> items =
      RestoreFastMenuItems(kDefaultFastMenuCommands, FastMenuFunctions(kMenu));
  EXPECT_EQ(TextsOf(items),
            (std::vector<std::string>{"Transpose...", "Change Velocity...", "Quantize...",
                                      "Change Lengths...", "Delete Events...", "Copy", "Cut",
                                      "Paste", "Open...", "Save..."}));
  // Buttons keep the order of the stored words, 23 before 22 and 2 near the end, although the
  // functions they are looked up in are sorted by command.
  EXPECT_EQ(CommandsOf(items), (std::vector<int>{20, 21, 23, 22, 26, 12, 13, 14, 2, 4}));
  // All ten places are filled, so the words written back equal the defaults with no end word among
  // them.
  EXPECT_EQ(FastMenuWords(items), kDefaultFastMenuCommands);
}

TEST(FastMenuItems, StoredWordsThatNameNoMenuItemAreDroppedAndTheEndWordEndsTheList) {
  const std::vector<FastMenuFunction> functions = FastMenuFunctions(kMenu);
  const struct {
    std::vector<uint16_t> words;
    std::vector<int> commands;
  } cases[] = {
      {{9, 100, 12, 0xFFFF, 4, 2}, {9, 12}},            // a window-list number, then the end
      {{18, 41, 19, 27, 0, 66, 67, 0xFFFE}, {27, 66}},  // gaps in the menu's numbering
      {{0xFFFF, 20, 21}, {}},                           // an empty column
      {{}, {}},
      {{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},  // ten slots only
  };
  for (const auto& c : cases) {
    std::vector<FastMenuItem> items = RestoreFastMenuItems(c.words, functions);
    EXPECT_EQ(CommandsOf(items), c.commands);
    std::array<uint16_t, kFastMenuMaxItems> words = FastMenuWords(items);
    // Dropped words leave no holes: the kept commands move together at the front and the end word
    // fills the rest, so the second case is written back as 27, 66 and eight end words.
    for (size_t i = 0; i < words.size(); ++i)
      EXPECT_EQ(words[i], i < c.commands.size() ? c.commands[i] : kFastMenuEndWord);
  }
}

TEST(FastMenuItems, TheColumnIsAsWideAsItsWidestTextAndAsHighAsItsButtonsAndBorder) {
  const FastMenuMetrics withCaption{8, 16, 1, 1, 20, true};
  FastMenuMetrics thin = withCaption;
  thin.caption = false;
  const struct {
    int items;
    int widest;
    FastMenuMetrics metrics;
    // These values include the borders: the column is 4 wider than its buttons, and each button
    // takes 25 in height, its own 24 plus a line of 1.
    int buttonWidth, buttonHeight, width, height, clientTop;
  } cases[] = {
      {10, 100, withCaption, 168, 24, 172, 10 * 25 + 1 + 1 + 20, 20},
      {10, 100, thin, 168, 24, 172, 10 * 25 + 1 + 1 + 1, 1},
      {0, 0, withCaption, 168, 24, 172, 1 + 1 + 20, 20},  // border and caption only
      {0, 0, thin, 168, 24, 172, 3, 1},
      {3, 250, thin, 274, 24, 278, 3 * 25 + 3, 1},  // a long text widens the column
      {12, 0, thin, 168, 24, 172, 10 * 25 + 3, 1},
  };
  for (const auto& c : cases) {
    FastMenuGeometry g = LayoutFastMenu(c.items, c.widest, c.metrics);
    EXPECT_EQ(g.buttonWidth, c.buttonWidth);
    EXPECT_EQ(g.buttonHeight, c.buttonHeight);
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height) << c.items << " items";
    EXPECT_EQ(g.clientTop, c.clientTop);
  }
  FastMenuGeometry g = LayoutFastMenu(10, 0, thin);
  EXPECT_EQ(g.ItemX(), 1);
  EXPECT_EQ(g.ItemY(0), 1);
  // Item positions start at 1, below the first line, and advance by 25, so the last of ten buttons
  // is at 226.
  EXPECT_EQ(g.ItemY(9), 9 * 25 + 1);
  // The column stands at the right edge of the screen, here 8 further in: twice the last argument.
  EXPECT_EQ(FastMenuFirstX(1024, 172, 4), 1024 - 172 - 8);
}

TEST(FastMenuItems, TenSelectionsStopAddUntilOneIsDeleted) {
  FastMenuConfig config(FastMenuFunctions(kMenu), {});
  EXPECT_TRUE(config.AddEnabled());
  // The remainder repeats three functions over and over, which shows that the same one may be
  // chosen more than once.
  for (int i = 0; i < kFastMenuMaxItems; ++i) EXPECT_TRUE(config.Add(i % 3));
  EXPECT_FALSE(config.AddEnabled());
  EXPECT_FALSE(config.Add(0));
  EXPECT_EQ(config.Selections().size(), size_t(kFastMenuMaxItems));
  config.ChooseSelection(9);
  config.Delete();
  EXPECT_TRUE(config.AddEnabled());
  // Deleting the last line leaves no line in its place, so the choice moves up to 8 instead of
  // pointing past the end.
  EXPECT_EQ(config.ChosenSelection(), 8);  // the new last line
  // There is room again at this point, so these two are refused for their index: -1, and one past
  // the last function.
  EXPECT_FALSE(config.Add(-1));
  EXPECT_FALSE(config.Add(int(config.Functions().size())));
  config.Empty();
  EXPECT_TRUE(config.Selections().empty());
  EXPECT_EQ(config.ChosenSelection(), -1);
  EXPECT_TRUE(config.Items().empty());
}

TEST(FastMenuItems, SelectionsMoveWithinTheListAndOkFindsEachCommandByItsText) {
  std::vector<FastMenuFunction> functions = FastMenuFunctions(kMenu);
  std::vector<FastMenuItem> start =
      RestoreFastMenuItems(std::vector<uint16_t>{12, 13, 14}, functions);
  FastMenuConfig config(functions, start);
  config.ChooseSelection(0);
  config.Up();  // not past the top
  EXPECT_EQ(config.ChosenSelection(), 0);
  // The chosen index travels with the line it moves. "Copy" goes from 0 to 2 in two steps, and the
  // third changes neither the list nor the choice.
  config.Down();
  config.Down();
  config.Down();  // not past the bottom
  EXPECT_EQ(config.ChosenSelection(), 2);
  EXPECT_EQ(config.Selections(), (std::vector<std::string>{"Cut", "Paste", "Copy"}));
  config.ChooseSelection(1);
  config.Delete();
  EXPECT_EQ(config.ChosenSelection(), 1);  // the line that took its place
  // The functions are in command order, so the last but one is command 27, ahead of 66. It is
  // added at the end of the list, not at the chosen line.
  config.Add(int(functions.size()) - 2);   // "Thin Out Continuous Events..."
  EXPECT_EQ(CommandsOf(config.Items()), (std::vector<int>{13, 12, 27}));
  EXPECT_EQ(TextsOf(config.Items()).back(), "Thin Out Continuous Events...");
  // An index beyond the list clears the choice instead of stopping at the last line, which sets up
  // the Delete with nothing chosen.
  config.ChooseSelection(7);
  EXPECT_EQ(config.ChosenSelection(), -1);
  config.Delete();  // nothing chosen: nothing removed
  EXPECT_EQ(config.Selections().size(), 3u);
}

}  // namespace
}  // namespace tessera
