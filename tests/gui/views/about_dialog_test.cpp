/*
 * Shows the About dialog without a modal loop, checks its title, text and picture through their
 * control ids, and ends it with a click on OK.
 */
#include "views/about_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "frame/resources.h"

namespace tessera {
namespace {

TEST(AboutDialog, ShowsTheTitleAndThePictureAndOkEndsIt) {
  std::unique_ptr<QDialog> dialog(MakeAboutDialog());
  ASSERT_NE(dialog, nullptr);
  dialog->show();
  // The click further down needs a window that is really on screen, so a failed wait ends the test
  // here.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  EXPECT_EQ(dialog->windowTitle(), "About Tessera Pro");
  EXPECT_EQ(FindControlAs<QLabel>(dialog.get(), kAboutTitle)->text(), "Tessera Pro");
  auto* picture = FindControlAs<QLabel>(dialog.get(), kAboutPicture);
  EXPECT_EQ(picture->size(), QSize(377, 230));
  EXPECT_FALSE(picture->pixmap().isNull());
  QTest::mouseClick(FindControlAs<QPushButton>(dialog.get(), kAboutOk), Qt::LeftButton);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
}  // namespace tessera
