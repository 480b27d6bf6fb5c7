// INSTALL_DLG and SETUP_DLG: their texts and controls, &Install without a
// target, the "Copying: <name>" status, and what the final buttons start.
#include "setup_dialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace tessera::setup {
namespace {

template <typename T>
T* Control(QDialog* dialog, const char* id) {
  // The result is null when no child has this name or when the child is not a T, so a control of
  // the wrong kind counts as missing.
  return dialog->findChild<T*>(QString::fromLatin1(id));
}

// Labels without text, such as one that holds only a picture, are left out.
QStringList LabelTexts(QDialog* dialog) {
  QStringList texts;
  for (QLabel* label : dialog->findChildren<QLabel*>())
    if (!label->text().isEmpty()) texts << label->text();
  return texts;
}

using Install = InstallDialog::Install;
// The counter is captured by reference and must outlive the dialog. The target and the status
// function are ignored, so these dialogs receive no copying status.
Install Counting(int& calls, bool result) {
  return [&calls, result](const QString&, const std::function<void(const QString&)>&) {
    ++calls;
    return result;
  };
}

void ExpectLogo(QDialog* dialog, const char* id) {
  QLabel* picture = Control<QLabel>(dialog, id);
  ASSERT_NE(picture, nullptr);
  QImage image = picture->pixmap().toImage();
  ASSERT_FALSE(image.isNull());
  qreal ratio = image.devicePixelRatio();
  // Sizes are compared in logical units: at a ratio of 2 the image has 504 by 150 pixels. The
  // sample points below are scaled the same way, so 40, 40 becomes pixel 80, 80.
  EXPECT_EQ(image.size() / ratio, QSize(252, 75));
  // Drawn at 11, 8: the margin above and left of it stays clear.
  EXPECT_EQ(qAlpha(image.pixel(int(5 * ratio), int(4 * ratio))), 0);
  EXPECT_GT(qAlpha(image.pixel(int(40 * ratio), int(40 * ratio))), 0);
}

TEST(InstallDialogTest, ShowsTheTargetsAndItsTexts) {
  int calls = 0;
  InstallDialog install(
      {QStringLiteral("/opt/tessera-pro"), QStringLiteral("/home/p/.local/opt/tessera-pro")},
      Counting(calls, true));
  QDialog* dialog = install.dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tessera Pro Installation"));
  EXPECT_TRUE(LabelTexts(dialog).contains(QStringLiteral("Install in &folder:")));
  auto* list = Control<QComboBox>(dialog, "152");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 2);
  EXPECT_EQ(list->currentText(), QStringLiteral("/opt/tessera-pro"));
  EXPECT_EQ(Control<QPushButton>(dialog, "154")->text(), QStringLiteral("&Install"));
  EXPECT_EQ(Control<QPushButton>(dialog, "155")->text(), QStringLiteral("&Cancel"));
  EXPECT_TRUE(Control<QPushButton>(dialog, "154")->isEnabled());
  ExpectLogo(dialog, "151");
  // Building the dialog must not start the installation; that waits for the button.
  EXPECT_EQ(calls, 0);
}

TEST(InstallDialogTest, WithoutATargetInstallIsDisabledAndDoesNothing) {
  int calls = 0;
  InstallDialog install({}, Counting(calls, true));
  QDialog* dialog = install.dialog();
  ASSERT_NE(dialog, nullptr);
  auto* button = Control<QPushButton>(dialog, "154");
  EXPECT_FALSE(button->isEnabled());
  button->click();
  // Qt ignores a click on a disabled button, so the handler is also called directly to show that
  // it refuses by itself when there is no target.
  install.clickInstall();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(install.installed());
  EXPECT_FALSE(Control<QLabel>(dialog, "153")->text().isEmpty());
}

TEST(InstallDialogTest, TheStatusShowsEachFileAsItIsCopied) {
  // The last name is long on purpose: "Copying: " has 9 characters, so the status would reach 209
  // and is cut to 144, which leaves 135 of the x's.
  const QStringList names{QStringLiteral("tessera2"), QStringLiteral("libtesslib.so"),
                          QStringLiteral("help/index.html"), QString(200, u'x')};
  QStringList shown;
  QString chosen;
  // The callback reads the label through this pointer, so it is declared before the lambda that
  // captures it. It is set by the time the click runs the callback.
  std::unique_ptr<InstallDialog> install;
  install = std::make_unique<InstallDialog>(
      QStringList{QStringLiteral("/a"), QStringLiteral("/b")},
      [&](const QString& target, const std::function<void(const QString&)>& status) {
        chosen = target;
        for (const QString& name : names) {
          status(QStringLiteral("Copying: ") + name);
          // The label is read while the installation is still running, so the dialog has to set
          // the text before the status call returns.
          shown << Control<QLabel>(install->dialog(), "153")->text();
        }
        return true;
      });
  Control<QComboBox>(install->dialog(), "152")->setCurrentIndex(1);
  Control<QPushButton>(install->dialog(), "154")->click();
  EXPECT_EQ(chosen, QStringLiteral("/b"));
  ASSERT_EQ(shown.size(), 4);
  EXPECT_EQ(shown[0], QStringLiteral("Copying: tessera2"));
  EXPECT_EQ(shown[2], QStringLiteral("Copying: help/index.html"));
  EXPECT_EQ(shown[3].size(), 144);  // the status text's limit
  EXPECT_TRUE(install->installed());
  EXPECT_EQ(install->dialog()->result(), QDialog::Accepted);
}

TEST(InstallDialogTest, AFailedInstallationEndsWithoutSuccessAndCancelDoesNothing) {
  int failedCalls = 0;
  InstallDialog failing({QStringLiteral("/a")}, Counting(failedCalls, false));
  Control<QPushButton>(failing.dialog(), "154")->click();
  EXPECT_EQ(failedCalls, 1);
  EXPECT_FALSE(failing.installed());
  // Failure and cancelling give the same dialog result; the call counts, 1 here and 0 below, tell
  // them apart.
  EXPECT_EQ(failing.dialog()->result(), QDialog::Rejected);

  int calls = 0;
  InstallDialog cancelled({QStringLiteral("/a")}, Counting(calls, true));
  Control<QPushButton>(cancelled.dialog(), "155")->click();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(cancelled.dialog()->result(), QDialog::Rejected);
  EXPECT_TRUE(cancelled.chosenTarget().isEmpty());
}

struct Started {
  QStringList documents;
  QList<QPair<QString, QString>> programs;
};

// The functions write into the caller's record, which must therefore live as long as the dialog.
// Both return true, as if the start had worked.
SetupActions Recording(Started& started) {
  SetupActions actions;
  actions.openDocument = [&](const QString& file) {
    started.documents << file;
    return true;
  };
  actions.startProgram = [&](const QString& program, const QString& directory) {
    started.programs.append({program, directory});
    return true;
  };
  return actions;
}

TEST(SetupDialogTest, ShowsItsTextsAndButtons) {
  Started started;
  SetupDialog setup(QStringLiteral("/opt/tessera-pro"), Recording(started));
  QDialog* dialog = setup.dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tessera Pro Installation"));
  QStringList texts = LabelTexts(dialog);
  EXPECT_TRUE(texts.contains(QStringLiteral("Tessera Pro is now installed.")));
  EXPECT_TRUE(texts.contains(QStringLiteral("How do you wish to continue?")));
  EXPECT_EQ(Control<QPushButton>(dialog, "102")->text(), QStringLiteral("&View the ReadMe file"));
  EXPECT_EQ(Control<QPushButton>(dialog, "103")->text(), QStringLiteral("&Run Tessera Pro"));
  EXPECT_EQ(Control<QPushButton>(dialog, "104")->text(), QStringLiteral("&Quit"));
  ExpectLogo(dialog, "101");
}

TEST(SetupDialogTest, EachButtonStartsItsOwnThingByAbsolutePath) {
  // The space in the folder name shows that paths are handed over as they are, without shell
  // quoting. The program also gets its own folder as the second value.
  struct Case {
    const char* button;
    QStringList documents;
    QList<QPair<QString, QString>> programs;
  } cases[] = {
      {"102", {QStringLiteral("/t dir/README.TXT")}, {}},
      {"103", {}, {{QStringLiteral("/t dir/tessera2"), QStringLiteral("/t dir")}}},
      {"104", {}, {}},
  };
  for (const Case& c : cases) {
    // A new record and dialog for each button keep one case's calls out of the next.
    Started started;
    SetupDialog setup(QStringLiteral("/t dir"), Recording(started));
    Control<QPushButton>(setup.dialog(), c.button)->click();
    EXPECT_EQ(started.documents, c.documents) << c.button;
    EXPECT_EQ(started.programs, c.programs) << c.button;
    EXPECT_EQ(setup.dialog()->result(), QDialog::Accepted) << c.button;
  }
}

}  // namespace
}  // namespace tessera::setup
