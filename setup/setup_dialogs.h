// INSTALL_DLG and SETUP_DLG, loaded from the installer's own templates; the
// controls are found by their numbers.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tessera::setup {

std::unique_ptr<QDialog> LoadSetupTemplate(const QString& name, QWidget* parent = nullptr);
// The logo drawn into a 252 x 75 picture control at 11, 8.
void PlaceLogo(QDialog& dialog, const QString& control);

// INSTALL_DLG: the targets in 152, the status in 153, &Install (154) runs
// `install` with the chosen target and a status sink; it ends the dialog
// accepted when that returned true, rejected otherwise. &Cancel (155) ends
// it rejected without doing anything.
class InstallDialog {
 public:
  using Install =
      std::function<bool(const QString& target, const std::function<void(const QString&)>& status)>;
  InstallDialog(const QStringList& targets, Install install, QWidget* parent = nullptr);
  QDialog* dialog() const { return dialog_.get(); }
  QString chosenTarget() const { return chosen_; }
  bool installed() const { return installed_; }
  void clickInstall();

 private:
  std::unique_ptr<QDialog> dialog_;
  Install install_;
  QString chosen_;
  bool installed_ = false;
};

// What SETUP_DLG's buttons do, replaceable in tests.
struct SetupActions {
  std::function<bool(const QString& absoluteFile)> openDocument;
  std::function<bool(const QString& program, const QString& workingDirectory)> startProgram;
};
SetupActions DesktopSetupActions();

// SETUP_DLG: &View the ReadMe file (102), &Run Tessera Pro (103), &Quit (104).
class SetupDialog {
 public:
  SetupDialog(const QString& target, SetupActions actions, QWidget* parent = nullptr);
  QDialog* dialog() const { return dialog_.get(); }

 private:
  std::unique_ptr<QDialog> dialog_;
};

}  // namespace tessera::setup
