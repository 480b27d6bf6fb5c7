#include "frame/editor_keys.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "editing/editor_keys.h"
#include "frame/child_view.h"
#include "frame/frame_services.h"
#include "frame/window_descriptor.h"

namespace tessera {
namespace {

EditorsBarKeyTarget& BarTarget() {
  static EditorsBarKeyTarget target;
  return target;
}

editing::EditorKeyEvent Describe(const QKeyEvent* event) {
  editing::EditorKeyEvent key;
  const int k = event->key();
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) {
    key.name = editing::EditorKeyName::Function;
    key.functionKey = 1 + (k - Qt::Key_F1);
  } else if (k == Qt::Key_Insert) {
    key.name = editing::EditorKeyName::Insert;
  } else if (k == Qt::Key_W) {
    key.name = editing::EditorKeyName::W;
  }
  key.modified = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                        Qt::MetaModifier)) != 0;
  key.press = event->type() == QEvent::KeyPress;
  key.autoRepeat = event->isAutoRepeat();
  return key;
}

// The MDI child under the pointer, or nullptr.
ChildView* ChildUnderPointer() {
  for (QWidget* w = QApplication::widgetAt(QCursor::pos()); w; w = w->parentWidget())
    if (auto* view = qobject_cast<ChildView*>(w)) return view->SubWindow() ? view : nullptr;
  return nullptr;
}

// With no child window active the keys land on the frame itself, its MDI
// area or the area's viewport; the editor keys work there as well. The
// child windows pass theirs on from their own key handlers.
class FrameEditorKeys : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* frame = MainWindow();
    if (!widget || !frame || widget->window() != frame) return false;
    if (widget != frame && widget != ClientViewport() && !qobject_cast<QMdiArea*>(widget))
      return false;
    return EditorKey(static_cast<QKeyEvent*>(event));
  }
};

void InstallFrameEditorKeys() {
  static QPointer<QObject> filter;
  if (filter || !qApp) return;
  filter = new FrameEditorKeys;
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace

void SetEditorsBarKeyTarget(EditorsBarKeyTarget target) {
  // The editors bar is part of every frame: its arrival is when the frame's
  // own key path is set up.
  if (target) InstallFrameEditorKeys();
  BarTarget() = std::move(target);
}

bool EditorKey(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  editing::EditorKeyEvent key = Describe(event);
  // Insert belongs to the event list: without one open the window keeps the key.
  ChildView* eventList = OpenView(kEventWindow);
  if (key.name == editing::EditorKeyName::Insert && !eventList) return false;
  editing::EditorKeyDecision decision = editing::DecideEditorKey(key);
  switch (decision.action) {
    case editing::EditorKeyAction::None:
      return false;
    case editing::EditorKeyAction::Swallow:
      break;
    case editing::EditorKeyAction::PressBarButton:
    case editing::EditorKeyAction::ReleaseBarButton:
      if (BarTarget())
        BarTarget()(decision.button, decision.action == editing::EditorKeyAction::PressBarButton);
      break;
    case editing::EditorKeyAction::EventListInsert:
      eventList->Command(kEventListInsertCommand);
      break;
    case editing::EditorKeyAction::ToggleTitleBar:
      if (ChildView* view = ChildUnderPointer())
        view->SetCaptionShown(Descriptor(view->Type()).caption == 0);
      break;
  }
  event->accept();
  return true;
}

}  // namespace tessera
