// The position line of `play`: bar:beat:tick and the song time, rewritten
// in place on a terminal, one line per bar otherwise (a log or a pipe).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tessera::cli {

// "m:ss.mmm", or "h:mm:ss.mmm" from an hour on; negative times read as 0.
std::string SongTimeText(int64_t micros);
// "   5:03:096  0:08.750": the bar modulo 10000, as the transport shows it.
std::string PositionText(int32_t bar, int32_t beat, int32_t tick, int64_t micros);

class PositionLine {
 public:
  // In place, the line is redrawn when its text changed and at least
  // `minIntervalMicros` of wall time passed since the last redraw.
  PositionLine(std::FILE* out, bool inPlace, int64_t minIntervalMicros = 50'000);
  // `wallMicros`: any steady clock, for the redraw interval.
  void Show(int32_t bar, int32_t beat, int32_t tick, int64_t songMicros, int64_t wallMicros);
  // In place: the final position is drawn and the line ended.
  void Finish(int32_t bar, int32_t beat, int32_t tick, int64_t songMicros);

 private:
  std::FILE* out_;
  bool inPlace_;
  int64_t minInterval_;
  int32_t lastBar_ = -1;
  int64_t lastDraw_ = 0;
  bool drawn_ = false;
  std::string lastText_;
};

}  // namespace tessera::cli
