// Renders the program's SVG icon as the PNG sizes an icon theme holds:
//   tessera_render_icon ICON.svg OUT_DIR SIZE...  ->  OUT_DIR/SIZE/tessera-pro.png
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Draws one SVG onto a transparent square for each size argument and saves it as a PNG in a folder
// named after that size. The run stops at the first failure and leaves the files already saved in
// place.
int main(int argc, char** argv) {
  // Must come before the QGuiApplication, whose constructor picks the platform plugin; the
  // offscreen one needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: tessera_render_icon ICON.svg OUT_DIR SIZE...\n");
    return 2;
  }
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) return 1;
  for (int i = 3; i < argc; ++i) {
    // toInt gives 0 for text that is no number, so the next check catches that too.
    int size = QByteArray(argv[i]).toInt();
    if (size <= 0) return 2;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    QString folder = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/%1").arg(size);
    if (!QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/tessera-pro.png")))
      return 1;
  }
  return 0;
}
