/*
 * Feeds small hand-written texts to the two menu parsers and checks what they return. Both take
 * tab-separated lines, skip lines beginning with # and answer with a list; refused input gives an
 * empty list and an error text that begins with the line number.
 */
#include "shell/menu_resource.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

TEST(MenuResourceTest, PopupsItemsSeparatorsAndFlags) {
  std::string error;
  // The doubled backslash puts a literal \t inside the text field, so it does not split the field;
  // the parser turns it into a real tab, as the check on "&Open..." shows.
  auto menu = ParseMenuResource(
      "# "
      "c\npopup\t&File\nitem\t1\t&New\nseparator\nitem\t2\t&Open...\\tCtrl+O\tgreyed\n\npopup\t&"
      "Help\tright\n"
      "item\t60\t&Contents\\tF1\n",
      &error);
  ASSERT_EQ(menu.size(), 2u) << error;
  EXPECT_EQ(menu[0].text, "&File");
  EXPECT_FALSE(menu[0].right);
  ASSERT_EQ(menu[0].items.size(), 3u);
  EXPECT_EQ(menu[0].items[0].command, 1);
  EXPECT_FALSE(menu[0].items[0].greyed);
  EXPECT_TRUE(menu[0].items[1].separator);
  EXPECT_EQ(menu[0].items[2].text, "&Open...\tCtrl+O");
  EXPECT_TRUE(menu[0].items[2].greyed);
  EXPECT_TRUE(menu[1].right);
  EXPECT_EQ(menu[1].items[0].command, 60);
}

TEST(MenuResourceTest, MalformedMenusAreRefusedWithTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"item\t1\tNew\n", "line 1: an entry before the first popup"},
      {"popup\t&File\nitem\tx\tNew\n", "line 2: item needs"},
      {"popup\t&File\nitem\t0\tNew\n", "line 2: item needs"},
      {"popup\t&File\nitem\t1\t\n", "line 2: item needs"},
      {"popup\t&File\nitem\t1\tNew\tgrey\n", "line 2: item needs"},
      {"popup\n", "line 1: popup needs"},
      {"popup\t&File\tleft\n", "line 1: popup needs"},
      {"popup\t&File\nmenuitem\t1\tNew\n", "line 2: unknown entry"},
  };
  for (auto [text, why] : cases) {
    std::string error;
    EXPECT_TRUE(ParseMenuResource(text, &error).empty()) << text;
    // rfind with position 0 matches only at the start, so this is a prefix test and leaves the
    // rest of the message free.
    EXPECT_EQ(error.rfind(why, 0), 0u) << error;
  }
}

TEST(MenuResourceTest, AcceleratorsAreKeyAndCommand) {
  std::string error;
  auto keys = ParseAcceleratorResource("# keys\nCtrl+O\t2\nAlt+Shift+Backspace\t11\n", &error);
  ASSERT_EQ(keys.size(), 2u) << error;
  EXPECT_EQ(keys[1].key, "Alt+Shift+Backspace");
  EXPECT_EQ(keys[1].command, 11);
  // In order: no command, a field too many, an empty key, a command that is no number.
  for (const char* bad : {"Ctrl+O\n", "Ctrl+O\t2\t3\n", "\t2\n", "Ctrl+O\tx\n"}) {
    EXPECT_TRUE(ParseAcceleratorResource(bad, &error).empty()) << bad;
    EXPECT_EQ(error.rfind("line 1:", 0), 0u);
  }
}

}  // namespace
}  // namespace tessera
