/*
 * Formats song positions and writes them either over one terminal line or as one line per bar.
 * Show remembers what it last wrote and drops calls that would repeat it or come too soon; Finish
 * writes the closing position regardless.
 */
#include "position_line.h"

namespace tessera::cli {

// Microseconds are cut, not rounded: 8750999 reads "0:08.750".
std::string SongTimeText(int64_t micros) {
  int64_t ms = micros < 0 ? 0 : micros / 1000;
  int64_t hours = ms / 3'600'000;
  int64_t minutes = ms / 60'000 % 60;
  int64_t seconds = ms / 1000 % 60;
  char text[48];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", (long long)hours,
                  (long long)minutes, (long long)seconds, (long long)(ms % 1000));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", (long long)minutes, (long long)seconds,
                  (long long)(ms % 1000));
  }
  return text;
}

std::string PositionText(int32_t bar, int32_t beat, int32_t tick, int64_t micros) {
  char text[48];
  // The modulo keeps the bar within its four columns: bar 12345 shows as 2345.
  std::snprintf(text, sizeof text, "%4d:%02d:%03d  ", int(bar % 10000), int(beat), int(tick));
  return text + SongTimeText(micros);
}

PositionLine::PositionLine(std::FILE* out, bool inPlace, int64_t minIntervalMicros)
    : out_(out), inPlace_(inPlace), minInterval_(minIntervalMicros) {}

void PositionLine::Show(int32_t bar, int32_t beat, int32_t tick, int64_t songMicros,
                        int64_t wallMicros) {
  if (!inPlace_) {
    // Any change of bar prints, so a loop jumping back is logged again.
    if (bar == lastBar_) return;
    lastBar_ = bar;
    std::fprintf(out_, "%s\n", PositionText(bar, beat, tick, songMicros).c_str());
    std::fflush(out_);
    return;
  }
  // `drawn_` lets the first call through whatever the clock reads.
  if (drawn_ && wallMicros - lastDraw_ < minInterval_) return;
  std::string text = PositionText(bar, beat, tick, songMicros);
  if (drawn_ && text == lastText_) return;
  // Carriage return and erase to the end of the line: a shorter text leaves nothing behind.
  std::fprintf(out_, "\r%s\033[K", text.c_str());
  std::fflush(out_);
  lastText_ = text;
  // Set only on a real redraw, so skipped calls do not lengthen the wait.
  lastDraw_ = wallMicros;
  drawn_ = true;
}

// Ignores the interval, since Show may have held back the last position.
void PositionLine::Finish(int32_t bar, int32_t beat, int32_t tick, int64_t songMicros) {
  if (!inPlace_) return;
  std::fprintf(out_, "\r%s\033[K\n", PositionText(bar, beat, tick, songMicros).c_str());
  std::fflush(out_);
}

}  // namespace tessera::cli
