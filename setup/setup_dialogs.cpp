/*
 * Loads the two setup dialogs from UI templates in the resources and connects their buttons to
 * functions passed in by the caller. InstallDialog runs its install function directly inside the
 * click, with a status sink that keeps the window painted, then closes the dialog with the
 * outcome. SetupDialog calls one of its actions and closes. If a template cannot be loaded,
 * dialog() returns null, so callers must check it before use.
 */
#include "setup_dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSvgRenderer>
#include <QUiLoader>
#include <QUrl>

#include "setup_resources.h"

namespace tessera::setup {
namespace {

constexpr int kStatusLength = 144;

// Looks up by object name and type together; a control of another type under the same number gives
// null.
template <typename T>
T* Control(QDialog& dialog, const char* id) {
  return dialog.findChild<T*>(QString::fromLatin1(id));
}

}  // namespace

std::unique_ptr<QDialog> LoadSetupTemplate(const QString& name, QWidget* parent) {
  LoadSetupResources();
  QFile file(QStringLiteral(":/setup/") + name + QStringLiteral(".ui"));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  QUiLoader loader;
  // Owns the loaded widget until the cast has succeeded, so a template whose root is no dialog is
  // deleted on return. Ownership is then released before the dialog pointer takes it over.
  std::unique_ptr<QWidget> widget(loader.load(&file, parent));
  auto* dialog = qobject_cast<QDialog*>(widget.get());
  if (!dialog) return nullptr;
  widget.release();
  return std::unique_ptr<QDialog>(dialog);
}

void PlaceLogo(QDialog& dialog, const QString& control) {
  auto* picture = dialog.findChild<QLabel*>(control);
  if (!picture) return;
  qreal ratio = dialog.devicePixelRatioF();
  // Sized in device pixels: at a ratio of 2 the pixmap is 504 x 150, while painting stays in 252 x
  // 75 units. The logo's rectangle ends exactly at the edges, 11 + 241 = 252 and 8 + 67 = 75.
  QPixmap pixmap(QSize(252, 75) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QSvgRenderer(QStringLiteral(":/setup/ORLOGO.svg")).render(&painter, QRectF(11, 8, 241, 67));
  painter.end();
  picture->setPixmap(pixmap);
}

InstallDialog::InstallDialog(const QStringList& targets, Install install, QWidget* parent)
    : dialog_(LoadSetupTemplate(QStringLiteral("INSTALL_DLG"), parent)),
      install_(std::move(install)) {
  if (!dialog_) return;
  PlaceLogo(*dialog_, QStringLiteral("151"));
  auto* list = Control<QComboBox>(*dialog_, "152");
  auto* status = Control<QLabel>(*dialog_, "153");
  auto* installButton = Control<QPushButton>(*dialog_, "154");
  auto* cancel = Control<QPushButton>(*dialog_, "155");
  list->addItems(targets);
  if (!targets.isEmpty()) list->setCurrentIndex(0);
  // Without a folder to install into, there is nothing &Install could do.
  installButton->setEnabled(!targets.isEmpty());
  if (targets.isEmpty()) status->setText(QStringLiteral("No folder can be installed into."));
  // The lambda keeps this, so the InstallDialog must stay at its address for as long as its dialog
  // can be clicked.
  QObject::connect(installButton, &QPushButton::clicked, dialog_.get(), [this] { clickInstall(); });
  QObject::connect(cancel, &QPushButton::clicked, dialog_.get(), &QDialog::reject);
}

void InstallDialog::clickInstall() {
  auto* list = Control<QComboBox>(*dialog_, "152");
  auto* status = Control<QLabel>(*dialog_, "153");
  auto* installButton = Control<QPushButton>(*dialog_, "154");
  auto* cancel = Control<QPushButton>(*dialog_, "155");
  // clickInstall is public, so it repeats the button's condition; this also blocks a second call
  // while an installation is running.
  if (list->currentIndex() < 0 || !installButton->isEnabled()) return;
  // Set before the installation starts, so chosenTarget() tells a failed run from a cancelled one:
  // both end rejected, but after a cancel it is empty.
  chosen_ = list->currentText();
  installButton->setEnabled(false);
  cancel->setEnabled(false);
  // The installation blocks the event loop until it returns. The sink therefore repaints the label
  // at once and handles pending events itself, leaving out user input so that no click or key acts
  // in the middle of a copy.
  installed_ = install_(chosen_, [status](const QString& text) {
    status->setText(text.left(kStatusLength));
    status->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
  if (installed_)
    dialog_->accept();
  else
    dialog_->reject();
}

SetupActions DesktopSetupActions() {
  SetupActions actions;
  actions.openDocument = [](const QString& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  };
  actions.startProgram = [](const QString& program, const QString& directory) {
    // Started detached, the program keeps running after the installer ends.
    return QProcess::startDetached(program, {}, directory);
  };
  return actions;
}

SetupDialog::SetupDialog(const QString& target, SetupActions actions, QWidget* parent)
    : dialog_(LoadSetupTemplate(QStringLiteral("SETUP_DLG"), parent)) {
  if (!dialog_) return;
  PlaceLogo(*dialog_, QStringLiteral("101"));
  QDialog* dialog = dialog_.get();
  QObject::connect(Control<QPushButton>(*dialog, "102"), &QPushButton::clicked, dialog,
                   [dialog, target, actions] {
                     actions.openDocument(target + QStringLiteral("/README.TXT"));
                     dialog->accept();
                   });
  QObject::connect(Control<QPushButton>(*dialog, "103"), &QPushButton::clicked, dialog,
                   [dialog, target, actions] {
                     // The target also serves as the program's working directory.
                     actions.startProgram(target + QStringLiteral("/tessera2"), target);
                     dialog->accept();
                   });
  QObject::connect(Control<QPushButton>(*dialog, "104"), &QPushButton::clicked, dialog,
                   &QDialog::accept);
}

}  // namespace tessera::setup
