// The one path by which core reports to the user: a message id from the
// string table, a caption, an icon and the values for its %s/%d places.
// The gui shows a message box, the command-line tool prints, tests record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessera {

inline constexpr const char* kAppTitle = "Tessera Pro";

enum class MessageIcon { None, Information, Warning, Error, Question };
// The two answers a question offers; the first is the one that goes ahead.
enum class AnswerButtons { YesNo, OkCancel };

struct MessageReport {
  int id = 0;
  std::string caption;  // the application title unless the caller named one
  MessageIcon icon = MessageIcon::None;
  std::vector<std::string> args;
  std::string text;  // the formatted text
  AnswerButtons buttons = AnswerButtons::YesNo;
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void Show(const MessageReport& report) = 0;
  // A question; returns true for Yes (or OK).
  virtual bool Ask(const MessageReport& report) = 0;
};

// Installs the sink (nullptr restores the default, which writes to stderr
// and answers No). Returns the previous sink.
MessageSink* SetMessageSink(MessageSink* sink);

void ShowMessage(int id, std::string_view caption, MessageIcon icon,
                 std::vector<std::string> args = {});
bool AskYesNo(int id, std::string_view caption, std::vector<std::string> args = {});
// The same question with OK and Cancel; true for OK.
bool AskOkCancel(int id, std::string_view caption, std::vector<std::string> args = {});

// The message's text with %s and %d filled from args in order.
std::string FormatMessage(int id, const std::vector<std::string>& args = {});

}  // namespace tessera
