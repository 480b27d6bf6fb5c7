/*
 * Builds the About box from its dialog template and runs it modally: MakeAboutDialog fills and
 * wires the controls, and RunAboutDialog owns the dialog until it ends.
 */
#include "views/about_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "frame/display_size.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "model/messages.h"

namespace tessera {

QDialog* MakeAboutDialog(QWidget* parent) {
  auto* dialog = qobject_cast<QDialog*>(LoadUiDialog("ABOUT_DLG", parent));
  if (!dialog) return nullptr;
  auto* picture = FindControlAs<QLabel>(dialog, kAboutPicture);
  auto* title = FindControlAs<QLabel>(dialog, kAboutTitle);
  auto* ok = FindControlAs<QPushButton>(dialog, kAboutOk);
  // A template lacking one of the three controls is given up whole, so callers get a complete
  // dialog or nullptr.
  if (!picture || !title || !ok) {
    delete dialog;
    return nullptr;
  }
  title->setText(QString::fromUtf8(kAppTitle));
  const QSize size(ScaledPixels(kAboutPictureWidth), ScaledPixels(kAboutPictureHeight));
  QPixmap bitmap = LoadBitmapNamed("TESSERA_BMP");
  // Scaled in device pixels to stay sharp: 377 by 230 at a pixel ratio of 2 becomes 754 by 460.
  if (!bitmap.isNull())
    picture->setPixmap(bitmap.scaled(size * bitmap.devicePixelRatio(), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation));
  picture->setFixedSize(size);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  return dialog;
}

void RunAboutDialog() {
  std::unique_ptr<QDialog> dialog(MakeAboutDialog(MainWindow()));
  if (dialog) dialog->exec();
}

}  // namespace tessera
