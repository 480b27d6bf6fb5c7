// A real melody of another program (the first corpus MIDI file that
// `tessera-cli score` lays out) in the score window: the window's page view
// counts the pages the command writes, and printing it from the window
// gives a PDF of that many pages. Skips when the corpus is absent.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <vector>

#include "files/midi_import.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/patterns.h"
#include "model/song.h"
#include "score/score_window.h"
#include "shell/window_manager.h"
#include "support/test_support.h"

namespace tessera {
namespace {

struct ProcessRun {
  int exit = -1;
  QString out;
};

ProcessRun Start(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  process.waitForFinished(60000);
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput())};
}

int PdfPages(const QString& pdf) {
  QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Start("pdfinfo", {pdf}).out);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class ScoreCorpusTest : public test::ShellTest {
 protected:
  void TearDown() override {
    SetScorePrintDialogs({});
    TheScorePrinter().setOutputFileName(QString());
    TheScorePrinter().setOutputFormat(QPrinter::NativeFormat);
    ShellTest::TearDown();
  }
};

TEST_F(ScoreCorpusTest, APageViewCountsThePagesTheCommandAndThePrinterMake) {
  QDir corpus(QStringLiteral(TESSERA_CORPUS "/midi"));
  if (!corpus.exists()) GTEST_SKIP() << "no corpus at " << corpus.path().toStdString();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The command's choice: the first file it lays out, and its page count.
  QString melody;
  int cliPages = -1;
  QRegularExpression report(QStringLiteral("pages \\d+-\\d+ of (\\d+)"));
  for (const QString& name : corpus.entryList({"*.mid", "*.midi"}, QDir::Files, QDir::Name)) {
    ProcessRun run =
        Start(QStringLiteral(TESSERA_CLI_PATH),
              {QStringLiteral("score"), corpus.filePath(name), dir.filePath("cli.pdf")});
    QRegularExpressionMatch m = report.match(run.out);
    if (run.exit == 0 && m.hasMatch()) {
      melody = corpus.filePath(name);
      cliPages = m.captured(1).toInt();
      break;
    }
  }
  if (melody.isEmpty()) GTEST_SKIP() << "no corpus melody laid out";
  ASSERT_EQ(PdfPages(dir.filePath("cli.pdf")), cliPages);

  QFile file(melody);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  Song& song = TheSong();
  test::MessageRecorder quiet;
  ImportMidiFile(song, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()),
                 true);
  // The command's pattern: the record track's first.
  int16_t track = song.selection.recordTrack >= 0 ? song.selection.recordTrack : 0;
  int16_t pattern = song.tracks[size_t(track)].patterns[0];
  ASSERT_GE(pattern, 0);
  ClearPatternSelection(song);
  SelectPattern(song, pattern);
  TheScorePrinter().setPageSize(QPageSize(QPageSize::A4));  // the command's paper
  ASSERT_EQ(OpenWindow(kScoreWindow), OpenResult::Opened);
  ScoreView* view = TheScoreView();
  view->SubWindow()->resize(900, 700);
  view->Command(kCmdScorePageToggle);
  EXPECT_EQ(view->PageCount(), cliPages) << melody.toStdString();

  QString pdf = dir.filePath("window.pdf");
  ScorePrintDialogs dialogs;
  dialogs.print = [pdf](QPrinter& printer, ScorePrintOptions& options) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    options = ScorePrintOptions{};
    return true;
  };
  SetScorePrintDialogs(dialogs);
  view->RunPrint();
  EXPECT_EQ(PdfPages(pdf), cliPages);
  if (const char* keep = std::getenv("TESSERA_SCORE_CORPUS_PDF")) {
    QFile::remove(QString::fromLocal8Bit(keep));
    QFile::copy(pdf, QString::fromLocal8Bit(keep));
  }
}

}  // namespace
}  // namespace tessera
