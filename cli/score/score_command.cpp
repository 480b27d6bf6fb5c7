/*
 * Turns the words after the score command into a ScoreArgs, then writes the pages of one pattern's
 * score as an A4 PDF. ParseScoreArgs comes first, and RunScore relies on the ranges it has
 * checked. RunScore loads the song, picks the pattern, lays it out and paginates it before it
 * creates a Qt object, so a refused request never opens the output. The one layout and page list
 * then serve every page drawn.
 */
#include "score/score_command.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "commands.h"
#include "editing/score_layout.h"
#include "load.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "score/score_page.h"

namespace tessera::cli {
namespace {

// Accepts one to six digits and nothing else, so the largest value is 999999, atoi cannot overflow
// and a sign is refused. On failure out keeps its value.
bool ParseInt(const std::string& text, int& out) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  out = std::atoi(text.c_str());
  return true;
}

// An out-of-range record track falls back to track 0. Only the track's first entry is considered,
// and -1 means there is no pattern to use.
int16_t DefaultPattern(const Song& song) {
  int16_t track = song.selection.recordTrack;
  if (track < 0 || track >= kTrackCount) track = 0;
  int16_t first = song.tracks[size_t(track)].patterns[0];
  return first >= 0 && first < kPatternCount ? first : -1;
}

// Cuts at the first dot, not the last: "song.v2.mid" becomes "song", and ".mid" leaves nothing and
// becomes "(Untitled)".
std::string TitleOf(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name.empty() ? "(Untitled)" : name;
}

}  // namespace

std::string ParseScoreArgs(const std::vector<std::string>& args, ScoreArgs& out) {
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--pattern" || a == "--pages") {
      if (i + 1 >= args.size()) return a + " needs a value";
      // Stepping i here consumes the value, so the loop does not read it again as a file name or
      // option.
      const std::string& v = args[++i];
      if (a == "--pattern") {
        if (!ParseInt(v, out.pattern) || out.pattern >= kPatternCount)
          return "--pattern takes a pattern index 0.." + std::to_string(kPatternCount - 1);
      } else {
        // A single number is a one-page range: "3" gives 3 to 3. "4-" fails because its second
        // half is empty.
        size_t dash = v.find('-');
        std::string from = dash == std::string::npos ? v : v.substr(0, dash);
        std::string to = dash == std::string::npos ? v : v.substr(dash + 1);
        if (!ParseInt(from, out.fromPage) || !ParseInt(to, out.toPage) || out.fromPage < 1 ||
            out.toPage < out.fromPage)
          return "--pages takes A-B with 1 <= A <= B";
      }
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option: " + a;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return "score takes an input and an output file name";
  out.in = files[0];
  out.out = files[1];
  return "";
}

int RunScore(const ScoreArgs& args, CollectingSink&) {
  LoadedFile loaded = LoadSongFromFile(args.in);
  if (loaded.exitCode != kExitDone) return loaded.exitCode;
  const Song& song = *loaded.song;
  int16_t pattern = args.pattern >= 0 ? int16_t(args.pattern) : DefaultPattern(song);
  ScoreInput input;
  if (pattern < 0 || !ScoreInputFromPattern(song, pattern, input)) {
    Complain(args.pattern >= 0 ? "no pattern " + std::to_string(args.pattern)
                               : std::string("the record track holds no pattern"));
    return kExitRefused;
  }
  ScorePageSetup setup;
  // Must precede ChooseClef and LayOutScore, which both take these settings.
  ClampScoreSettings(setup.settings);
  ScoreLayout layout = LayOutScore(input, setup.settings, ChooseClef(input, setup.settings));
  setup.title = TitleOf(args.in);
  const PatternRecord& record = song.patterns[size_t(pattern)];
  setup.patternName = NameText(record.name);
  setup.trackName = NameText(song.tracks[size_t(record.track)].name);
  std::vector<int> pages = PaginateScore(setup, layout);
  if (pages.empty()) {
    ShowMessage(msg::kCouldNotPrint, "Tessera Pro", MessageIcon::Warning);
    return kExitRefused;
  }
  int last = int(pages.size());
  // The end is cut to the last page but the start is not: of 4 pages, 2-9 prints 2 to 4, while 6-9
  // is refused below.
  int from = args.fromPage, to = args.toPage == 0 ? last : std::min(args.toPage, last);
  if (from > last) {
    Complain("the score has " + std::to_string(last) + " pages");
    return kExitRefused;
  }

  // Qt GUI for the drawing only: no display is needed.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QGuiApplication keeps references to argc and argv, so they must outlive app.
  int argc = 1;
  char name[] = "tessera-cli";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QPdfWriter writer(QString::fromStdString(args.out));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setResolution(600);
  writer.setTitle(QString::fromStdString(setup.title));
  writer.setCreator(QStringLiteral("Tessera Pro"));
  QPainter painter;
  if (!painter.begin(&writer)) {
    ShowMessage(msg::kCouldNotPrint, "Tessera Pro", MessageIcon::Warning);
    return kExitInputOutput;
  }
  // Lets the page be drawn in units of 1/96 inch: 600 / 96 = 6.25 dots each.
  painter.scale(writer.resolution() / 96.0, writer.resolution() / 96.0);
  for (int page = from; page <= to; ++page) {
    // The writer starts with a page open, so pages 2 to 4 need only two calls.
    if (page > from) writer.newPage();
    DrawScorePage(&painter, setup, layout, pages[size_t(page - 1)], page);
  }
  painter.end();
  std::printf("%s: pages %d-%d of %d, pattern %d (%zu bars)\n", args.out.c_str(), from, to, last,
              int(pattern), layout.bars.size());
  return kExitDone;
}

}  // namespace tessera::cli
