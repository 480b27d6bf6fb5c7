// The editors bar ("Editors"): eight picture buttons in two rows of four
// that open the editor windows, a plain bordered child of the MDI client.
#pragma once

#include <QAbstractButton>

#include "frame/child_view.h"
#include "shell/window_manager.h"

namespace tessera {

class EditorsBarButton : public QAbstractButton {
  Q_OBJECT

 public:
  EditorsBarButton(int index, QWidget* parent);
  int Index() const { return index_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int index_;
};

class EditorsBar : public ChildView {
  Q_OBJECT

 public:
  explicit EditorsBar(QWidget* parent);
  ~EditorsBar() override;
  EditorsBarButton* Button(int index) const;
  // Buttons of editors whose view is not built stay disabled.
  void RefreshButtons();
  void DisplaySizeChanged() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PlaceButtons();
  std::vector<EditorsBarButton*> buttons_;
};

// Creates the bar at its descriptor's place inside the MDI client.
EditorsBar* CreateEditorsBar();

}  // namespace tessera
