/*
 * Starts the application through the ShellTest fixture and checks the state this leaves: measured
 * fonts, an empty song and drum kit, and drawing objects. The next two tests pass a file name as
 * the command line would and check whether the song changed. The last releases the application,
 * checks that frame and song are gone, and starts it again in the same process.
 */
#include "shell/dll_entry.h"

#include <QFile>
#include <QFontInfo>

#include <gtest/gtest.h>

#include "gui/gui_fixture.h"
#include "model/patterns.h"
#include "shell/child_window.h"
#include "shell/drawing_objects.h"
#include "shell/shell_state.h"

namespace tessera {
namespace {

using StartupTest = test::ShellTest;

TEST_F(StartupTest, FontsAreMeasuredAndMissingFacesSubstituted) {
  for (int i = 0; i < kFontCount; ++i) {
    EXPECT_GT(MetricsOf(i).charWidth, 0) << i;
    EXPECT_GT(MetricsOf(i).charHeight, 0) << i;
    EXPECT_EQ(FontOf(i).pixelSize(), FontTableRow(i).height) << i;
    // A machine without the requested face passes when Qt resolves the font to a family with a
    // name.
    EXPECT_TRUE(QFontInfo(FontOf(i)).exactMatch() || !QFontInfo(FontOf(i)).family().isEmpty()) << i;
  }
  EXPECT_TRUE(FontOf(1).bold());
  EXPECT_GT(MetricsOf(3).charHeight, MetricsOf(0).charHeight);
  EXPECT_TRUE(QFontInfo(FontOf(4)).fixedPitch());
  // The transport row is measured in font 0.
  EXPECT_EQ(DescriptorRect(kTransportWindow).width, 99 * MetricsOf(0).charWidth - 1 + 2);
}

TEST_F(StartupTest, TheSongAndDrumKitStartEmpty) {
  EXPECT_EQ(NameText(TheDrumKit().name), "(Untitled)");
  EXPECT_EQ(CountUsedPatterns(TheSong()), 0);
  EXPECT_EQ(TheSong().selection.openPattern, -1);
  EXPECT_EQ(Drawing().lightGrey.color(), QColor(192, 192, 192));
  EXPECT_EQ(Drawing().dottedBlackPen.style(), Qt::DotLine);
}

// A format 0 file of one note.
QByteArray SmallMidiFile() {
  const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60,
                                 'M', 'T', 'r', 'k', 0, 0, 0, 12, 0, 0x90, 0x3C, 0x64,
                                 0x60, 0x80, 0x3C, 0, 0, 0xFF, 0x2F, 0};
  // The length is passed because the bytes contain zeros; without it the array would end at the
  // first one, after "MThd".
  return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(StartupTest, ACommandLineMidiFileIsOpenedAsTheSong) {
  QString path = config_.filePath("tune.mid");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(SmallMidiFile());
  // Closing flushes the buffered bytes, so the load below finds the whole file.
  file.close();
  LoadCommandLineFile(path.toStdString());
  EXPECT_EQ(CountUsedPatterns(TheSong()), 1);
  EXPECT_EQ(Shell().songFileName, "tune.SNG");
  EXPECT_EQ(OpenView(kTrackWindow)->windowTitle().toStdString(), "Track - tune.SNG");
  EXPECT_FALSE(Shell().quiet);
}

TEST_F(StartupTest, OtherOrMissingCommandLineFilesChangeNothing) {
  QString text = config_.filePath("tune.txt");
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(SmallMidiFile());
  file.close();
  // The first file holds valid MIDI bytes under a .txt name, so the name alone decides that it is
  // not loaded.
  for (QString name : {text, config_.filePath("missing.MID"), QStringLiteral("")}) {
    LoadCommandLineFile(name.toStdString());
    EXPECT_EQ(CountUsedPatterns(TheSong()), 0) << name.toStdString();
    EXPECT_EQ(Shell().songFileName, "");
  }
}

TEST_F(StartupTest, ReleasingLeavesNothingBehindAndAStartCanFollow) {
  ReleaseApplication();
  EXPECT_EQ(Frame(), nullptr);
  EXPECT_EQ(Shell().song, nullptr);
  EXPECT_EQ(Descriptor(kTrackWindow).open, 0);
  // Asked while no frame exists, so the answer must not depend on one.
  EXPECT_FALSE(CommandEnabled(kCmdCascade, CommandContext{}));
  StartupOptions options;
  ASSERT_EQ(StartApplication(options), StartupResult::Ready);
  EXPECT_EQ(Descriptor(kTrackWindow).open, 1);
}

}  // namespace
}  // namespace tessera
