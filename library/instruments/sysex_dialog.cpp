/*
 * Shows one system exclusive event as editable text and writes it back on OK. MakeSysexDialog
 * checks the event, formats its bytes and connects the buttons; the caller shows the dialog. The
 * OK handler keeps the song by reference and the raw event pointer, so the song must outlive the
 * dialog and the edit buffer must not move or shift while it is open.
 */
#include "instruments/sysex_dialog.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <memory>

#include "editing/sysex_edit.h"
#include "frame/drawing_objects.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "model/events.h"
#include "model/messages.h"
#include "model/song.h"

namespace tessera {
namespace {

constexpr int kBadNumberMessage = 34;
constexpr int kSysexFont = 4;

// The message's bytes F0 .. F7 inside the edit buffer, bounded by its end.
uint32_t MessageLength(const Song& song, const uint8_t* event) {
  const uint8_t* buffer = song.edit.buffer.get();
  // A pointer outside the used part of the buffer gives 0, which the caller refuses.
  if (event < buffer || event >= buffer + song.edit.endOffset) return 0;
  uint32_t size = EventSize(event, uint32_t(buffer + song.edit.endOffset - event));
  // The message starts after the event's first three bytes, so an event of 9 bytes holds a message
  // of 6.
  return size > 3 ? size - 3 : 0;
}

}  // namespace

QDialog* MakeSysexDialog(Song& song, uint8_t* event, QWidget* parent) {
  if (song.selection.openPattern < 0 || !event) return nullptr;
  uint32_t length = MessageLength(song, event);
  // Two bytes are the least a message needs, F0 and F7. The length is tested first, so the status
  // is read only from an event inside the buffer.
  if (length < 2 || EventStatus(event) != kSysex) return nullptr;
  auto* dialog = qobject_cast<QDialog*>(LoadUiDialog("SYSEX_DLG", parent));
  if (!dialog) return nullptr;
  auto* text = FindControlAs<QPlainTextEdit>(dialog, kSysexText);
  auto* ok = FindControlAs<QPushButton>(dialog, kSysexOk);
  auto* cancel = FindControlAs<QPushButton>(dialog, kSysexCancel);
  if (!text || !ok || !cancel) {
    delete dialog;
    return nullptr;
  }
  text->setFont(FontOf(kSysexFont));
  text->setPlainText(QString::fromStdString(editing::FormatSysexText(event + 3, length)));
  text->moveCursor(QTextCursor::Start);
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, text, &song, event] {
    editing::SysexParse parsed = editing::ParseSysexText(text->toPlainText().toStdString());
    if (!parsed.ok) {
      if (parsed.message == kBadNumberMessage) {
        QTextCursor cursor = text->textCursor();
        // The first call sets the anchor and the second extends from it: offset 6 and length 3
        // select characters 6 to 8.
        cursor.setPosition(int(parsed.errorOffset));
        cursor.setPosition(int(parsed.errorOffset + parsed.errorLength), QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
      }
      ShowMessage(parsed.message, {},
                  parsed.message == kBadNumberMessage ? MessageIcon::Error : MessageIcon::Warning);
      text->setFocus();
      return;
    }
    // If the event is not replaced, the dialog stays open with the text.
    if (editing::ReplaceSysexEvent(song, event, parsed.bytes)) dialog->accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return dialog;
}

}  // namespace tessera
