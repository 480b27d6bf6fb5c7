#include "frame/editor_keys.h"

#include <QKeyEvent>

#include "editing/editor_keys.h"

namespace tessera {
namespace {

EditorsBarKeyTarget& BarTarget() {
  static EditorsBarKeyTarget target;
  return target;
}

int FunctionKeyNumber(int key) {
  return key >= Qt::Key_F1 && key <= Qt::Key_F12 ? 1 + (key - Qt::Key_F1) : 0;
}

}  // namespace

void SetEditorsBarKeyTarget(EditorsBarKeyTarget target) { BarTarget() = std::move(target); }

bool EditorKey(QKeyEvent* event) {
  const bool press = event->type() == QEvent::KeyPress;
  if (!press && event->type() != QEvent::KeyRelease) return false;
  const bool modified = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                               Qt::AltModifier | Qt::MetaModifier)) != 0;
  editing::EditorKeyDecision decision = editing::DecideEditorKey(
      FunctionKeyNumber(event->key()), modified, press, event->isAutoRepeat());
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
  }
  event->accept();
  return true;
}

}  // namespace tessera
