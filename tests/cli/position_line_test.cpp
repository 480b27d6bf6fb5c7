/*
 * Checks the text of song times and positions, and when a PositionLine writes it to a log or
 * redraws it on a terminal. Output goes to an in-memory stream, and the tests pass in the clock
 * readings themselves, so no real time is involved.
 */
#include "position_line.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tessera::cli {
namespace {

// Microseconds are cut down to milliseconds, not rounded: 999 gives .000. Negative times show as
// zero, and the hours field appears from 3,600 seconds.
TEST(SongTimeText, MinutesSecondsAndMillisecondsThenHours) {
  struct Case {
    int64_t micros;
    const char* text;
  };
  for (const Case& c : {Case{0, "0:00.000"}, Case{999, "0:00.000"}, Case{61'234'567, "1:01.234"},
                        Case{3'599'999'000, "59:59.999"}, Case{3'600'000'000, "1:00:00.000"},
                        Case{-5'000, "0:00.000"}})
    EXPECT_EQ(SongTimeText(c.micros), c.text) << c.micros;
}

TEST(PositionText, BarBeatTickAsTheTransportShowsThem) {
  EXPECT_EQ(PositionText(5, 3, 96, 8'750'000), "   5:03:096  0:08.750");
  // The bar field is four characters wide, so bar 12345 keeps its last four digits.
  EXPECT_EQ(PositionText(12345, 1, 0, 0), "2345:01:000  0:00.000");
}

// Collects what a PositionLine writes.
class Written {
 public:
  Written() : file_(open_memstream(&data_, &size_)) {}
  ~Written() {
    std::fclose(file_);
    std::free(data_);
  }
  std::FILE* file() { return file_; }
  std::string Text() {
    // open_memstream updates the pointer and size on a flush or close, so they are stale before
    // this call.
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

// The first position shown in a bar is the one logged, even if it is past the bar's start, as with
// 2:01:003. Finish() adds nothing.
TEST(PositionLine, ALogGetsOneLinePerBar) {
  Written out;
  PositionLine line(out.file(), false);
  line.Show(1, 1, 0, 0, 0);
  line.Show(1, 2, 5, 600'000, 10);
  line.Show(2, 1, 3, 2'010'000, 20);
  line.Show(2, 4, 100, 3'900'000, 30);
  line.Finish(2, 4, 120, 3'950'000);
  EXPECT_EQ(out.Text(), "   1:01:000  0:00.000\n   2:01:003  0:02.010\n");
}

TEST(PositionLine, ATerminalLineIsRedrawnInPlaceAtMostSoOften) {
  Written out;
  PositionLine line(out.file(), true, 50'000);
  line.Show(1, 1, 0, 0, 0);
  line.Show(1, 1, 10, 26'000, 20'000);  // too soon
  line.Show(1, 1, 20, 52'000, 60'000);
  line.Show(1, 1, 20, 52'000, 200'000);  // nothing changed
  // The closing position is drawn with a newline.
  line.Finish(1, 2, 0, 500'000);
  EXPECT_EQ(out.Text(),
            "\r   1:01:000  0:00.000\033[K\r   1:01:020  0:00.052\033[K"
            "\r   1:02:000  0:00.500\033[K\n");
}

}  // namespace
}  // namespace tessera::cli
