/*
 * Checks the lookups that turn resource names and numeric ids into dialogs, bitmaps, glyph
 * pictures, cursors and icons. Numeric bitmap ids go through the string table to a picture name,
 * so the fixture loads the strings before anything else. The slot tables are filled by separate
 * load calls, which a test makes before reading them. A failed lookup gives a null object, or the
 * arrow shape for cursors.
 */
#include "frame/resources.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "frame/string_resources.h"

namespace tessera {
namespace {

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadStringResources()); }
  void TearDown() override {
    ReleaseResourceTables();
    ReleaseStringResources();
  }
};

TEST_F(ResourcesTest, DialogsLoadByNameWithControlsFoundByTheirIds) {
  // The caller owns the loaded dialog; the controls found below are borrowed from it.
  std::unique_ptr<QWidget> dialog(LoadUiDialog("TRANSPOSE_DLG"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(FindControlAs<QLineEdit>(dialog.get(), 206), nullptr);
  EXPECT_NE(FindControlAs<QPushButton>(dialog.get(), 201), nullptr);
  EXPECT_EQ(FindControlAs<QPushButton>(dialog.get(), 206), nullptr);  // a line edit, not a button
  EXPECT_EQ(FindControl(dialog.get(), 9999), nullptr);
  EXPECT_EQ(FindControl(nullptr, 206), nullptr);
  EXPECT_EQ(LoadUiDialog("NO_SUCH_DLG"), nullptr);
}

TEST_F(ResourcesTest, BitmapsAreNamedByTheStringTable) {
  QPixmap mute = LoadBitmap(416);
  ASSERT_FALSE(mute.isNull());
  EXPECT_EQ(mute.size(), QSize(27, 12));
  EXPECT_TRUE(LoadBitmap(50).isNull());  // an id without text
  EXPECT_TRUE(LoadBitmapNamed("NO_SUCH_BM").isNull());
  EXPECT_EQ(LoadBitmapNamed("MENU_BM").size(), QSize(20, 18));
}

TEST_F(ResourcesTest, StartUpFillsTheSlotsInIdOrder) {
  LoadControlBitmaps();
  LoadGlyphPictures();
  EXPECT_EQ(ControlBitmap(416).size(), QSize(27, 12));
  // Compared as images, since QPixmap has no comparison by content.
  EXPECT_EQ(ControlBitmap(463).toImage(), LoadBitmapNamed("TRACK_BUT").toImage());
  // 415 and 487 lie just outside the control bitmap slots, as 598 does for the glyph pictures, and
  // they yield null pixmaps.
  EXPECT_TRUE(ControlBitmap(415).isNull());
  EXPECT_TRUE(ControlBitmap(487).isNull());
  EXPECT_FALSE(GlyphPicture(512).isNull());
  EXPECT_FALSE(GlyphPicture(597).isNull());
  EXPECT_TRUE(GlyphPicture(598).isNull());
  // Equal addresses show that a repeated lookup returns the same stored pixmap instead of loading
  // another.
  EXPECT_EQ(&NamedBitmap("RTZ"), &NamedBitmap("RTZ"));
}

TEST_F(ResourcesTest, CursorsCarryTheirHotSpots) {
  LoadCursorsAndIcons();
  QCursor pencil = ToolCursor(384);
  ASSERT_TRUE(Resources().toolCursorLoaded[0]);
  EXPECT_EQ(pencil.hotSpot(), QPoint(4, 28));
  EXPECT_EQ(pencil.pixmap().size(), QSize(32, 32));
  EXPECT_EQ(ToolCursor(999).shape(), Qt::ArrowCursor);
  // Starts as true, so the check below proves that the call itself writes false on failure.
  bool loaded = true;
  EXPECT_EQ(LoadCursorNamed("NO_SUCH_CURSOR", &loaded).shape(), Qt::ArrowCursor);
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(Resources().about.isNull());
  EXPECT_FALSE(Resources().mdiWindow.isNull());
  EXPECT_TRUE(LoadIconNamed("NO_SUCH_ICON").isNull());
}

TEST(CursorHotSpotTest, ReadsTheNoteInThePicture) {
  // The two numbers may be separated by a space, a comma or both. Each is limited to 31, the last
  // pixel of a 32-pixel cursor, so 40 99 becomes 31 31. A picture without a note gets the fallback
  // passed in, here 16 16.
  const std::pair<const char*, QPoint> cases[] = {
      {"<!-- hotspot: 4 28 -->", {4, 28}},
      {"<svg hotspot=\"3,7\">", {3, 7}},
      {"<svg data-hotspot=\"12, 30\">", {12, 30}},
      {"<!-- hotspot: 40 99 -->", {31, 31}},
      {"<svg>", {16, 16}},
  };
  for (auto [svg, spot] : cases) EXPECT_EQ(CursorHotSpot(svg, {16, 16}), spot) << svg;
}

}  // namespace
}  // namespace tessera
