// The windows' message sink: shows each reported message in a message box
// with the string table's text, the caption and icon the caller chose, and
// nothing while the quiet flag is set.
#pragma once

#include "model/messages.h"

class QWidget;

namespace tessera {

class MessageBoxSink : public MessageSink {
 public:
  void Show(const MessageReport& report) override;
  bool Ask(const MessageReport& report) override;
};

// The text a box shows: the resource table's text with its values, or the
// core's formatted text when the resource has none.
std::string MessageBoxText(const MessageReport& report);
// Questions whose safe answer, No, is the default button.
bool DefaultAnswerIsNo(int id);

void InstallMessageBoxSink();
void RemoveMessageBoxSink();

}  // namespace tessera
