// tessera_pro_setup: installs Tessera Pro from the folder it sits in.
//   tessera_pro_setup [--target DIR] the dialogs; with DIR, the only target
//   tessera_pro_setup --unattended [--target DIR]
//                                   the first usable target (or DIR, when
//                                   usable), messages on stderr; exit 0
//                                   installed, 1 failed, 2 no usable target
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <cstdio>

#include "install_targets.h"
#include "setup_dialogs.h"
#include "setup_flow.h"

namespace {
using namespace tessera::setup;

void CentreOnScreen(QWidget& window) {
  window.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
}

MessageSink BoxSink() {
  return [](MessageKind kind, const QString& text) {
    QMessageBox box(kind == MessageKind::Warning ? QMessageBox::Warning : QMessageBox::Critical,
                    QString::fromLatin1(kSetupCaption), text, QMessageBox::Ok);
    box.exec();
  };
}

MessageSink StderrSink() {
  return [](MessageKind, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", kSetupCaption, qPrintable(text));
  };
}

}  // namespace

int main(int argc, char** argv) {
  // Unattended, no window is shown: it needs no display.
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]) == "--unattended" && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kSetupCaption));
  const bool unattended = QApplication::arguments().contains(QStringLiteral("--unattended"));
  const QString source = QCoreApplication::applicationDirPath();
  const UserFolders folders = UserFoldersFromEnvironment();
  QStringList targets = UsableTargets(CandidateTargets(folders, geteuid() == 0));
  const QStringList arguments = QApplication::arguments();
  qsizetype named = arguments.indexOf(QStringLiteral("--target"));
  if (named > 0) targets = UsableTargets({arguments.value(named + 1)});

  if (unattended) {
    if (targets.isEmpty()) {
      std::fprintf(stderr, "%s: no folder can be installed into\n", kSetupCaption);
      return 2;
    }
    MessageSink sink = StderrSink();
    auto status = [](const QString& text) { std::printf("%s\n", qPrintable(text)); };
    if (!InstallFiles(source, targets.first(), folders, status, sink)) return 1;
    InstallMenu(targets.first(), folders, sink);
    std::printf("%s\n", "Tessera Pro is now installed.");
    return 0;
  }

  MessageSink sink = BoxSink();
  InstallDialog install(targets, [&](const QString& target, const StatusSink& status) {
    return InstallFiles(source, target, folders, status, sink);
  });
  if (!install.dialog()) return 1;
  CentreOnScreen(*install.dialog());
  install.dialog()->exec();
  if (!install.installed()) return install.chosenTarget().isEmpty() ? 0 : 1;
  const QString target = install.chosenTarget();
  // The group is the desktop's business; the program is installed either way.
  InstallMenu(target, folders, sink);
  SetupDialog finished(target, DesktopSetupActions());
  if (!finished.dialog()) return 0;
  CentreOnScreen(*finished.dialog());
  finished.dialog()->exec();
  return 0;
}
