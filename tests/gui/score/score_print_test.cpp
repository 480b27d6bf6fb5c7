// The score's print job through Qt's PDF output: a page range prints only
// its pages (and lays out only the pages up to it), collated and uncollated
// copies come out in their orders, and a page that holds no bar fails.
#include "score/score_print.h"

#include <gtest/gtest.h>

#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace tessera {
namespace {

// Forty bars of four notes each: starts are 192 ticks apart and a bar is 768, so the last note
// starts at 159 * 192 = 30528. The tests below count on this filling exactly five A4 pages.
ScoreLayout FivePages() {
  ScoreInput in;
  for (int i = 0; i < 40 * 4; ++i) in.notes.push_back({i * 192, 180, 69, i * 8, false});
  in.length = 40 * 768;
  return LayOutScore(in, ScoreSettings{}, Clef::Treble);
}

QString Run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  // Waits at most 30 seconds. If the tool is missing or too slow the output is empty or partial,
  // and the callers then see no match.
  process.waitForFinished(30000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfPages(const QString& pdf) {
  QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Run("pdfinfo", {pdf}));
  // No real page count equals -1, so a failed pdfinfo fails the comparison, and the loop in
  // PrintedNumbers does not run at all.
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The page number printed at the foot of each PDF page.
std::vector<int> PrintedNumbers(const QString& pdf) {
  std::vector<int> out;
  for (int p = 1; p <= PdfPages(pdf); ++p) {
    QString text = Run("pdftotext", {"-f", QString::number(p), "-l", QString::number(p), pdf, "-"});
    QStringList lines;
    for (const QString& line : text.remove('\f').split('\n'))
      if (!line.trimmed().isEmpty()) lines.push_back(line.trimmed());
    // The last non-blank line is taken as the footer. A blank page gives -1 and a line that is no
    // number gives 0, so neither passes for a page.
    out.push_back(lines.isEmpty() ? -1 : lines.last().toInt());
  }
  return out;
}

class ScorePrintTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  // Each call points pdf_ at its own file, so the checks after it read the latest print. The
  // printer lives only for the call.
  ScorePrintReport Print(const ScorePrintOptions& options, const ScoreLayout& layout,
                         const QString& name, const std::function<bool()>& cancelled = {}) {
    pdf_ = dir_.filePath(name);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf_);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    ScorePageSetup setup;
    setup.title = "FIVE";
    return PrintScore(printer, options, setup, layout, cancelled);
  }
  QTemporaryDir dir_;
  QString pdf_;
};

TEST_F(ScorePrintTest, PagesTwoToThreeOfFive) {
  ScoreLayout layout = FivePages();
  // With the fourth option false the range 1 to 1 is ignored and all five pages print.
  ScorePrintReport all = Print({1, 1, 1, false, false}, layout, "all.pdf");
  ASSERT_TRUE(all.ok);
  EXPECT_EQ(PdfPages(pdf_), 5);
  ScorePrintReport part = Print({2, 3, 1, true, false}, layout, "part.pdf");
  ASSERT_TRUE(part.ok);
  EXPECT_EQ(part.pagesSent, 2);
  // Page 1 is laid out although it is not sent, while pages 4 and 5 must not be touched.
  EXPECT_EQ(part.laidOut, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(PdfPages(pdf_), 2);
  EXPECT_EQ(PrintedNumbers(pdf_), (std::vector<int>{2, 3}));
}

TEST_F(ScorePrintTest, CopiesCollatedOrNot) {
  ScoreLayout layout = FivePages();
  ASSERT_TRUE(Print({1, 1, 2, false, true}, layout, "collated.pdf").ok);
  EXPECT_EQ(PrintedNumbers(pdf_), (std::vector<int>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
  ASSERT_TRUE(Print({4, 5, 2, true, false}, layout, "uncollated.pdf").ok);
  EXPECT_EQ(PrintedNumbers(pdf_), (std::vector<int>{4, 4, 5, 5}));
}

TEST_F(ScorePrintTest, CancelStopsBeforeTheNextPageAndEndsTheDocument) {
  int asked = 0;
  // The callback answers false twice and true on the third call. Asked once before each page, it
  // lets pages 1 and 2 out and stops page 3.
  ScorePrintReport report = Print({1, 1, 1, false, false}, FivePages(), "cancelled.pdf",
                                  [&asked] { return ++asked > 2; });
  EXPECT_TRUE(report.ok);  // no "Could not print" for a cancel
  EXPECT_TRUE(report.cancelled);
  EXPECT_EQ(report.pagesSent, 2);
  // Reading both numbers back also shows that the cancelled job left a complete, readable PDF.
  EXPECT_EQ(PrintedNumbers(pdf_), (std::vector<int>{1, 2}));
}

TEST_F(ScorePrintTest, APageWithoutRoomForABarFailsTheJob) {
  ScoreInput in;
  in.notes.push_back({0, 768, 69, 0, false});
  in.length = 768;
  ScoreSettings fine;
  fine.resolution = 0;  // 64 columns a bar: wider than an A4 row
  ScoreLayout wide = LayOutScore(in, fine, Clef::Treble);
  ScorePrintReport report = Print({1, 1, 1, false, false}, wide, "wide.pdf");
  EXPECT_FALSE(report.ok);
  // The job has to fail before the first page goes out, not after an empty one.
  EXPECT_EQ(report.pagesSent, 0);
}

}  // namespace
}  // namespace tessera
