/*
 * Routes numbered menu commands to registered actions and answers the frame's questions about
 * greying, help contexts, quitting and free memory. The Register functions fill one map keyed by
 * command and window type. CommandEnabled and RunCommand both look actions up through
 * ChooseAction, so what is greyed and what runs follow the same choice. The help, quit and memory
 * functions don't use the map.
 */
#include "shell/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <utility>

#include "engine/play_state.h"
#include "model/message_ids.h"
#include "model/string_table.h"

namespace tessera {
namespace {

struct CommandAction {
  CommandHandler handler;
  CommandPredicate enabled;
};

constexpr int16_t kAnyWindow = -1;
std::map<std::pair<int, int16_t>, CommandAction> gActions;

// An entry for the active window hides the general one even when its predicate refuses: there is
// no second try with kAnyWindow. The pointer leads into gActions and is valid only until that
// entry is erased.
const CommandAction* ChooseAction(int command, int16_t activeWindow) {
  if (activeWindow != kAnyWindow) {
    auto it = gActions.find({command, activeWindow});
    if (it != gActions.end()) return &it->second;
  }
  auto it = gActions.find({command, kAnyWindow});
  return it == gActions.end() ? nullptr : &it->second;
}

struct ContextRange {
  int firstCommand;
  int lastCommand;
  int firstContext;
};

// Ranges include both ends and map one to one: command 23 lies in {20, 27, 500} and gives 500 + 23
// - 20 = 503. Numbers in the gaps, such as 18, give -1.
constexpr ContextRange kHelpContexts[] = {
    {1, 9, 300},   {10, 17, 400}, {20, 27, 500}, {30, 33, 600}, {40, 40, 700},
    {42, 46, 701}, {50, 54, 800}, {60, 60, 8},   {61, 63, 40},  {64, 66, 900},
};

}  // namespace

bool IsEventEditorType(int16_t windowType) {
  return windowType == 1 || windowType == 2 || windowType == 4 || windowType == 7;
}

bool TrackWindowFree(const CommandContext& context) {
  return context.activeWindow == 0 && !context.patternOpen;
}

void RegisterCommand(int command, CommandHandler handler, CommandPredicate enabled) {
  gActions[{command, kAnyWindow}] = {std::move(handler), std::move(enabled)};
}

void RegisterWindowCommand(int command, int16_t windowType, CommandHandler handler,
                           CommandPredicate enabled) {
  gActions[{command, windowType}] = {std::move(handler), std::move(enabled)};
}

void ClearCommandRegistry() { gActions.clear(); }

bool GreyedWhileTransportRuns(int command) {
  return command == kCmdNew || command == kCmdOpen || command == kCmdMergeSong ||
         command == kCmdMergeMidi || command == kCmdQuit;
}

bool CommandEnabled(int command, const CommandContext& context) {
  // Tested before the lookup, so no registered predicate can enable these commands while the
  // transport runs.
  if (GreyedWhileTransportRuns(command) &&
      context.transport.activeState != engine::ActiveState::Stopped)
    return false;
  const CommandAction* action = ChooseAction(command, context.activeWindow);
  if (!action || !action->handler) return false;
  return !action->enabled || action->enabled(context);
}

bool RunCommand(int command, const CommandContext& context) {
  if (!CommandEnabled(command, context)) return false;
  // Copied: the action may register or clear commands while it runs.
  CommandHandler handler = ChooseAction(command, context.activeWindow)->handler;
  handler(context);
  return true;
}

int HelpContextOf(int command) {
  for (const ContextRange& r : kHelpContexts)
    if (command >= r.firstCommand && command <= r.lastCommand)
      return r.firstContext + command - r.firstCommand;
  return -1;
}

bool QuitAllowed(const TransportStates& transport) {
  return transport.activeState == engine::ActiveState::Stopped;
}

bool CloseRequestActsAsQuit(const TransportStates& transport) { return QuitAllowed(transport); }

std::string FormatMemoryCheck(uint64_t freeBytes) {
  // Rounds down, so 2047 bytes count as 1 K; the cap keeps the later cast to unsigned from
  // wrapping.
  uint64_t kilobytes = std::min<uint64_t>(freeBytes / 1024, std::numeric_limits<unsigned>::max());
  const char* format = StringText(msg::kMemoryFreeFormat);
  std::string text = format ? format : "%7u K free";
  // Only the placeholder is replaced, so other percent signs in the loaded text stay literal.
  size_t at = text.find("%7u");
  if (at == std::string::npos) return text;
  char number[16];
  std::snprintf(number, sizeof number, "%7u", unsigned(kilobytes));
  return text.replace(at, 3, number);
}

uint64_t FreeMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    unsigned long long kilobytes = 0;
    if (std::sscanf(line.c_str(), "MemAvailable: %llu kB", &kilobytes) == 1)
      return kilobytes * 1024;
  }
  // Reached when meminfo can't be opened or has no matching line; sysconf reports failure as -1,
  // which ends as 0 here.
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}

}  // namespace tessera
