/*
 * Shows the song's free text in an edit and writes each change straight back into the song. Text
 * flows from the song to the edit in ReloadFromSong and from the edit to the song in TextEdited,
 * with loading_ keeping the first path from setting off the second. When the song refuses a
 * change, the edit is loaded from the song again, so the two agree.
 */
#include "views/notepad_window.h"

#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "editing/notepad_text.h"
#include "frame/display_size.h"
#include "frame/drawing_objects.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/song.h"

namespace tessera {
namespace {

constexpr const char* kNotepadCaption = "Notepad";

std::vector<ControlRecord> NotepadControls() {
  ControlRecord close;
  close.kind = kControlPushButton;
  close.text = "Close";
  close.x = 0;
  close.y = 0;
  close.width = 45;
  close.height = 16;
  close.command = kCmdNotepadClose;
  return {close};
}

}  // namespace

void RegisterNotepadWindow() {
  WindowDescriptor& d = Descriptor(kNotepadWindow);
  d.layoutInPixels = true;
  d.controls = NotepadControls();
  RegisterViewFactory(kNotepadWindow, [] { return new NotepadView; });
}

// The cast passes a null view through, so callers must check the result.
NotepadView* TheNotepad() { return qobject_cast<NotepadView*>(OpenView(kNotepadWindow)); }

NotepadView::NotepadView() : ChildView(kNotepadWindow) {
  edit_ = new QPlainTextEdit(this);
  edit_->setObjectName(QString::number(kNotepadEditId));
  edit_->setFont(FontOf(OwnDescriptor().font));
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  edit_->setFrameShape(QFrame::Box);
  connect(edit_, &QPlainTextEdit::textChanged, this, &NotepadView::TextEdited);
  setFocusProxy(edit_);
  ReloadFromSong();
}

void NotepadView::ReloadFromSong() {
  // setPlainText emits textChanged, which calls TextEdited; the flag stops it from storing the
  // text that is just being loaded.
  loading_ = true;
  edit_->setPlainText(
      QString::fromLatin1(TheSong().notepad.data(), qsizetype(TheSong().notepad.size())));
  edit_->moveCursor(QTextCursor::Start);
  loading_ = false;
}

void NotepadView::TextEdited() {
  if (loading_) return;
  // The song's files store 8-bit text; what cannot be stored is not kept.
  QByteArray text = edit_->toPlainText().toLatin1();
  if (!editing::SetNotepadText(TheSong(), std::string(text.constData(), size_t(text.size())))) {
    ShowMessage(msg::kNotEnoughSpace, kNotepadCaption, MessageIcon::Error);
    // The text stays as it was: the edit shows the song's text again.
    int position = edit_->textCursor().position();
    ReloadFromSong();
    QTextCursor cursor = edit_->textCursor();
    cursor.setPosition(std::min(position, int(TheSong().notepad.size())));
    edit_->setTextCursor(cursor);
  }
}

void NotepadView::Command(int number) {
  if (number == kCmdNotepadClose) {
    CloseWindow();
    return;
  }
  ChildView::Command(number);
}

void NotepadView::resizeEvent(QResizeEvent* event) {
  ChildView::resizeEvent(event);
  // One pixel past the client on both sides, so the edit's border meets the frame.
  const int top = ScaledPixels(16);
  edit_->setGeometry(-1, top, width() + 2, std::max(height() - top + 1, 0));
}

void NotepadView::focusInEvent(QFocusEvent* event) {
  // Focus that reaches the view itself is handed to the edit, so typing goes into the text.
  ChildView::focusInEvent(event);
  edit_->setFocus();
}

}  // namespace tessera
