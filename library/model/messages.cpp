/*
 * Turns a message id and its arguments into a finished report and hands it to the one installed
 * sink. ShowMessage and the two questions build the report through MakeReport, which gets the text
 * from FormatMessage, so a sink receives both the ready text and the separate arguments. The sink
 * is a global pointer that starts at the stderr sink and is never null.
 */
#include "model/messages.h"

#include <cstdio>

#include "model/string_table.h"

namespace tessera {
namespace {

class StderrSink : public MessageSink {
 public:
  void Show(const MessageReport& r) override {
    std::fprintf(stderr, "%s: %s\n", r.caption.c_str(), r.text.c_str());
  }
  bool Ask(const MessageReport& r) override {
    std::fprintf(stderr, "%s: %s (answered No)\n", r.caption.c_str(), r.text.c_str());
    return false;
  }
};

StderrSink gStderrSink;
MessageSink* gSink = &gStderrSink;

MessageReport MakeReport(int id, std::string_view caption, MessageIcon icon,
                         std::vector<std::string> args) {
  MessageReport r;
  r.id = id;
  r.caption = caption.empty() ? std::string(kAppTitle) : std::string(caption);
  r.icon = icon;
  // The text has to be formatted before the next line moves args away.
  r.text = FormatMessage(id, args);
  r.args = std::move(args);
  return r;
}

}  // namespace

MessageSink* SetMessageSink(MessageSink* sink) {
  // The default sink is returned as nullptr, so a caller can pass the result back later and
  // restore whatever was installed before.
  MessageSink* previous = gSink == &gStderrSink ? nullptr : gSink;
  gSink = sink ? sink : &gStderrSink;
  return previous;
}

void ShowMessage(int id, std::string_view caption, MessageIcon icon,
                 std::vector<std::string> args) {
  gSink->Show(MakeReport(id, caption, icon, std::move(args)));
}

bool AskYesNo(int id, std::string_view caption, std::vector<std::string> args) {
  return gSink->Ask(MakeReport(id, caption, MessageIcon::Question, std::move(args)));
}

bool AskOkCancel(int id, std::string_view caption, std::vector<std::string> args) {
  MessageReport report = MakeReport(id, caption, MessageIcon::Question, std::move(args));
  report.buttons = AnswerButtons::OkCancel;
  return gSink->Ask(report);
}

std::string FormatMessage(int id, const std::vector<std::string>& args) {
  const char* text = StringText(id);
  if (!text) return "Message " + std::to_string(id);
  std::string out;
  size_t next = 0;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
      // A place without an argument is dropped from the text and surplus arguments are ignored:
      // "%d of %d" with only "3" gives "3 of ".
      if (next < args.size()) out += args[next];
      ++next;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace tessera
