/*
 * Checks the string resource reader in three steps: decoding escapes, parsing lines into an
 * id-to-text map, and looking up and formatting loaded entries. The loaded table is compared entry
 * by entry with core's kStringTable, so the two sources of text cannot drift apart.
 */
#include "frame/string_resources.h"

#include <gtest/gtest.h>

#include "model/string_table.h"

namespace tessera {
namespace {

TEST(StringResourcesTest, EscapesAreDecoded) {
  // An unknown escape such as \x and a lone backslash at the end keep their backslash. An escaped
  // backslash is consumed as a pair, so the n after it stays a letter.
  const std::pair<const char*, const char*> cases[] = {
      {R"(a\nb)", "a\nb"},  {R"(a\tb)", "a\tb"},  {R"(a\\n)", "a\\n"},
      {R"(C:\x)", "C:\\x"}, {R"(end\)", "end\\"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(UnescapeResourceText(in), out) << in;
}

TEST(StringResourcesTest, LinesAreIdTabTextAndOthersAreSkipped) {
  // Only the line ending is stripped, so "One " keeps its space. Id 5 has a tab but no text and is
  // kept as empty, while lines without a tab, with an empty id or with a malformed id are dropped.
  // A name may stand between id and tab, but a space with no name after it (9) drops the line.
  auto table = ParseStringTable(
      "# comment\n\n1\tOne \r\n2\tTwo\\tparts\nx\tbad\n3 no tab\n\t4\n5\t\n7\tSeven\n"
      "8 kEight\tEight\n9 \tno name\n10x\tbad id\n11 kEleven\r\n");
  EXPECT_EQ(table, (std::map<int, std::string>{
                       {1, "One "}, {2, "Two\tparts"}, {5, ""}, {7, "Seven"}, {8, "Eight"}}));
}

TEST(StringResourcesTest, TheResourceTableHoldsTheSameTextsAsCore) {
  ASSERT_TRUE(LoadStringResources());
  for (int id : {0, 13, 43, 54, 384, 416, 486, 1001, 1009}) {
    ASSERT_NE(ResourceString(id), nullptr) << id;
    EXPECT_EQ(*ResourceString(id), StringText(id)) << id;
  }
  EXPECT_EQ(ResourceString(50), nullptr);
  // Both readers of the file agree on every entry: ids, names and escapes.
  EXPECT_GT(kStringTableSize, 300);
  for (int i = 0; i < kStringTableSize; ++i) {
    const std::string* text = ResourceString(kStringTable[i].id);
    ASSERT_NE(text, nullptr) << kStringTable[i].id;
    EXPECT_EQ(*text, kStringTable[i].text) << kStringTable[i].id;
  }
  EXPECT_EQ(FormatResourceString(24, {"SONG.SNG"}), "Cannot open file SONG.SNG");
  EXPECT_EQ(FormatResourceString(54, {"3"}).substr(0, 24), "This track contains 3 un");
  EXPECT_EQ(FormatResourceString(50), "");
  ReleaseStringResources();
  // After the release a lookup returns null, even for an id that was found before.
  EXPECT_EQ(ResourceString(13), nullptr);
}

}  // namespace
}  // namespace tessera
