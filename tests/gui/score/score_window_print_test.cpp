// Print and Print Setup from the score window, with the dialogs' answers
// given in their place: the chosen pages, copies and collation reach the
// PDF in that order, a cancelled dialog prints nothing, a page size that
// holds no bar fails with "Could not print", and Print Setup's page size
// lays the page view out again from page 1, turned with Page Up and Down.
#include <gtest/gtest.h>

#include <QFile>
#include <QMdiSubWindow>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "model/song.h"
#include "score/score_window.h"
#include "shell/window_manager.h"
#include "support/pattern_builder.h"
#include "support/test_support.h"

namespace tessera {
namespace {

QString Run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  process.waitForFinished(30000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfPages(const QString& pdf) {
  QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Run("pdfinfo", {pdf}));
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
    out.push_back(lines.isEmpty() ? -1 : lines.last().toInt());
  }
  return out;
}

class ScoreWindowPrintTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    TheScorePrinter().setPageSize(QPageSize(QPageSize::A4));
    TheScorePrinter().setOutputFileName(QString());
    Song& song = TheSong();
    song.tracks[0].inUse = 1;
    test::Bytes events;
    for (int i = 0; i < 40 * 4; ++i) {  // forty bars of quarters
      test::Bytes note = test::NoteEvent(uint32_t(i * 192), 0x90, uint8_t(62 + i % 12), 100, 180);
      events.insert(events.end(), note.begin(), note.end());
    }
    int16_t pattern = test::AddPattern(song, 0, 0, 40 * 768, events);
    ASSERT_GE(pattern, 0);
    ClearPatternSelection(song);
    SelectPattern(song, pattern);
  }
  void TearDown() override {
    SetScorePrintDialogs({});
    TheScorePrinter().setPageSize(QPageSize(QPageSize::A4));
    TheScorePrinter().setOutputFileName(QString());
    TheScorePrinter().setOutputFormat(QPrinter::NativeFormat);
    ShellTest::TearDown();
  }
  ScoreView* Open() {
    if (OpenWindow(kScoreWindow) != OpenResult::Opened) return nullptr;
    ScoreView* view = TheScoreView();
    view->SubWindow()->resize(700, 700);
    test::ProcessQueuedEvents();
    return view;
  }
  // The print dialog's answer: these options, the output into `name`.
  void Answer(const ScorePrintOptions& options, const QString& name, bool ok = true) {
    pdf_ = dir_.filePath(name);
    ScorePrintDialogs dialogs;
    dialogs.print = [this, options, ok](QPrinter& printer, ScorePrintOptions& chosen) {
      ++asked_;
      shown_ = chosen;
      if (!ok) return false;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf_);
      chosen = options;
      return true;
    };
    SetScorePrintDialogs(dialogs);
  }
  QTemporaryDir dir_;
  QString pdf_;
  int asked_ = 0;
  ScorePrintOptions shown_;
};

TEST_F(ScoreWindowPrintTest, ThePrintDialogsChoicesReachThePdf) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  int pages = view->PageCount();
  ASSERT_GE(pages, 4);
  struct Case {
    ScorePrintOptions options;
    std::vector<int> printed;
  };
  const Case cases[] = {
      {{2, 3, 1, true, false}, {2, 3}},
      {{2, 3, 2, true, true}, {2, 3, 2, 3}},
      {{2, 3, 2, true, false}, {2, 2, 3, 3}},
      {{pages, 999, 1, true, false}, {pages}},  // a range past the end stops at the last page
  };
  int n = 0;
  for (const Case& c : cases) {
    Answer(c.options, QStringLiteral("print%1.pdf").arg(n++));
    test::MessageRecorder recorder;
    view->RunPrint();
    EXPECT_TRUE(recorder.Ids().empty());
    EXPECT_EQ(PrintedNumbers(pdf_), c.printed) << c.options.fromPage << " " << c.options.copies;
    // The next dialog starts from the stored choices.
    Answer(c.options, QStringLiteral("print%1.pdf").arg(n++), false);
    view->RunPrint();
    EXPECT_EQ(shown_.fromPage, c.options.fromPage);
    EXPECT_EQ(shown_.copies, c.options.copies);
    EXPECT_EQ(shown_.collate, c.options.collate);
    EXPECT_FALSE(QFile::exists(pdf_));  // a cancelled dialog prints nothing
  }
  // All pages, once.
  Answer({1, 1, 1, false, false}, QStringLiteral("all.pdf"));
  view->RunPrint();
  EXPECT_EQ(PdfPages(pdf_), pages);
}

TEST_F(ScoreWindowPrintTest, APageThatHoldsNoBarFailsWithCouldNotPrint) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  ScorePrintDialogs dialogs;
  dialogs.setup = [](QPrinter& printer) {
    printer.setPageSize(QPageSize(QPageSize::A10));  // narrower than one bar
    return true;
  };
  SetScorePrintDialogs(dialogs);
  view->RunPrintSetup();
  EXPECT_EQ(view->PageCount(), 0);
  Answer({1, 1, 1, false, false}, QStringLiteral("none.pdf"));
  ScorePrintDialogs both;
  both.print = [this](QPrinter& printer, ScorePrintOptions&) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf_);
    return true;
  };
  SetScorePrintDialogs(both);
  test::MessageRecorder recorder;
  view->RunPrint();
  EXPECT_EQ(recorder.Ids(), std::vector<int>{msg::kCouldNotPrint});
}

TEST_F(ScoreWindowPrintTest, PrintSetupLaysThePagesOutAgainFromPageOne) {
  ScoreView* view = Open();
  ASSERT_NE(view, nullptr);
  view->Command(kCmdScorePageToggle);
  int a4 = view->PageCount();
  QTest::keyClick(view, Qt::Key_PageDown);
  QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_EQ(view->CurrentPage(), 3);
  QTest::keyClick(view, Qt::Key_PageUp);
  EXPECT_EQ(view->CurrentPage(), 2);
  for (int i = 0; i < a4 + 2; ++i) QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_EQ(view->CurrentPage(), a4);  // the last page stops the keys
  bool cancel = true;
  ScorePrintDialogs dialogs;
  dialogs.setup = [&cancel](QPrinter& printer) {
    if (cancel) return false;
    printer.setPageSize(QPageSize(QPageSize::A5));
    return true;
  };
  SetScorePrintDialogs(dialogs);
  view->Command(kCmdScorePrintSetup);
  EXPECT_EQ(view->CurrentPage(), a4);  // Cancel keeps everything
  EXPECT_EQ(view->PageCount(), a4);
  cancel = false;
  view->Command(kCmdScorePrintSetup);
  EXPECT_EQ(view->CurrentPage(), 1);
  EXPECT_GT(view->PageCount(), a4);  // a smaller page holds fewer bars
}

}  // namespace
}  // namespace tessera
