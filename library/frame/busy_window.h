// The busy window "Working...": a small captioned window with the text of
// the operation in progress, opened by long operations and kept on the
// screen for at least the minimum busy time. Nothing shows while quiet.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>
#include <string>

namespace tessera {

// How long a close still waits: what is left of the minimum since the opening.
int64_t BusyWaitRemaining(int64_t elapsedMs, int minimumMs);

class BusyWindow : public QWidget {
  Q_OBJECT

 public:
  BusyWindow(const QString& title, QWidget* parent);
  QString Title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
};

void OpenBusyWindow(const std::string& title);
void CloseBusyWindow();
BusyWindow* CurrentBusyWindow();

}  // namespace tessera
