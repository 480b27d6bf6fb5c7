// The texts a widget draws and where: the widget is rendered onto a device
// whose paint engine keeps each text item (with its place in the widget)
// and throws everything else away. Tests read what a view shows this way
// without depending on fonts or pixels.
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <QTextItem>
#include <QWidget>
#include <vector>

namespace tessera::test {

struct DrawnText {
  QPoint at;  // the text's baseline start, in the widget
  QString text;
};

class TextRecordingDevice : public QPaintDevice {
 public:
  explicit TextRecordingDevice(QSize size) : size_(size), engine_(this) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  std::vector<DrawnText> texts;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
      default:
        return 1;
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    explicit Engine(TextRecordingDevice* device) : QPaintEngine(AllFeatures), device_(device) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
      QPointF at = painter()->transform().map(p);
      device_->texts.push_back({at.toPoint(), item.text()});
    }
    Type type() const override { return User; }

   private:
    TextRecordingDevice* device_;
  };
  QSize size_;
  mutable Engine engine_;
};

// Every text `widget` draws when it is painted whole now.
inline std::vector<DrawnText> TextsDrawnBy(QWidget* widget) {
  TextRecordingDevice device(widget->size());
  widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
  return device.texts;
}

// The texts drawn inside `area` (widget coordinates), left to right.
inline std::vector<QString> TextsInside(const std::vector<DrawnText>& texts, const QRect& area) {
  std::vector<const DrawnText*> inside;
  for (const DrawnText& t : texts)
    if (area.contains(t.at)) inside.push_back(&t);
  std::stable_sort(inside.begin(), inside.end(),
                   [](const DrawnText* a, const DrawnText* b) { return a->at.x() < b->at.x(); });
  std::vector<QString> out;
  for (const DrawnText* t : inside) out.push_back(t->text);
  return out;
}

}  // namespace tessera::test
