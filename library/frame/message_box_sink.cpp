/*
 * Shows the program's messages and questions as modal Qt message boxes, through one sink object
 * that takes the place of the sink set before. Show and Ask build their boxes alike from the
 * report's icon, caption and resolved text, and neither opens one while the shell's quiet flag is
 * set. Installing remembers the previous sink so that removal can put it back.
 */
#include "frame/message_box_sink.h"

#include <QApplication>
#include <QMessageBox>

#include "frame/shell_state.h"
#include "frame/string_resources.h"
#include "model/message_ids.h"

namespace tessera {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// An open modal dialog comes first, so that the box belongs to it and not to a window it blocks.
// With no active window either, the box gets no parent.
QWidget* Owner() {
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner) owner = QApplication::activeWindow();
  return owner;
}

MessageBoxSink gSink;
bool gInstalled = false;
MessageSink* gPrevious = nullptr;

}  // namespace

std::string MessageBoxText(const MessageReport& report) {
  std::string text = FormatResourceString(report.id, report.args);
  return text.empty() ? report.text : text;
}

bool DefaultAnswerIsNo(int id) { return id == msg::kReallyQuit; }

void MessageBoxSink::Show(const MessageReport& report) {
  if (Shell().quiet) return;
  QMessageBox box(BoxIcon(report.icon), QString::fromStdString(report.caption),
                  QString::fromStdString(MessageBoxText(report)), QMessageBox::Ok, Owner());
  box.exec();
}

bool MessageBoxSink::Ask(const MessageReport& report) {
  // Quiet answers as No or Cancel would, so nothing is confirmed without the user.
  if (Shell().quiet) return false;
  const bool okCancel = report.buttons == AnswerButtons::OkCancel;
  const QMessageBox::StandardButton yes = okCancel ? QMessageBox::Ok : QMessageBox::Yes;
  const QMessageBox::StandardButton no = okCancel ? QMessageBox::Cancel : QMessageBox::No;
  QMessageBox box(BoxIcon(report.icon), QString::fromStdString(report.caption),
                  QString::fromStdString(MessageBoxText(report)), yes | no, Owner());
  box.setDefaultButton(DefaultAnswerIsNo(report.id) ? no : yes);
  // Escape gives No or Cancel even when Yes or OK is the default button.
  box.setEscapeButton(no);
  return box.exec() == yes;
}

void InstallMessageBoxSink() {
  // A second installation would record gSink as its own predecessor, and removal could then not
  // restore the earlier sink.
  if (gInstalled) return;
  gPrevious = SetMessageSink(&gSink);
  gInstalled = true;
}

void RemoveMessageBoxSink() {
  if (!gInstalled) return;
  // A sink installed over this one (a test's recorder) stays in place.
  MessageSink* current = SetMessageSink(gPrevious);
  if (current != &gSink) SetMessageSink(current);
  gPrevious = nullptr;
  gInstalled = false;
}

}  // namespace tessera
