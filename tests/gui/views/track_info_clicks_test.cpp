// The track window's ways into the settings dialogs: the "Info..." cell and
// a double click on a track's name (Track Settings), a double click on a
// pattern block (Pattern Settings), and what follows their OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "frame/resources.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "support/bracket_watch.h"
#include "support/test_support.h"
#include "views/info_dialogs.h"
#include "views/track_window.h"

namespace tessera {
namespace {

// Two ways to the same Track Settings dialog, so that one test body can run through both.
enum class Gesture { InfoClick, NameDoubleClick };

// Replaces the window's links to the engine with lambdas that record the calls and supply a
// transport state and position the test can set. Dialogs are answered by a watch armed before the
// click that opens them.
class TrackInfoClicksTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    view_ = TrackWindow();
    ASSERT_NE(view_, nullptr);
    view_->SubWindow()->showNormal();
    view_->SubWindow()->resize(900, 420);
    // Info is not shown by default, so it is switched on before the render at the end gives it a
    // place to click.
    TrackSettings().columns[kColumnInfo].shown = true;
    // Observed instead of the engine, so that the test sees what goes out.
    TrackLinks().transportRunning = [this] { return running_; };
    TrackLinks().songPosition = [this] { return position_; };
    TrackLinks().playerTrackRouting = [this](int16_t track, int16_t port, int16_t channel) {
      routed_.push_back({track, port, channel});
    };
    TrackLinks().sendTrackSettings = [this](int16_t track) { sentTracks_.push_back(track); };
    TrackLinks().sendPatternSettings = [this](int16_t p) { sentPatterns_.push_back(p); };
    test::ProcessQueuedEvents();
    Render();
  }
  void TearDown() override {
    test::CancelModalWatches();
    // The lambdas hold a pointer to this fixture and must be gone before it is destroyed.
    TrackLinks() = TrackWindowLinks();
    // The column setting would otherwise carry over into the next test.
    TrackSettings() = TrackWindowSettings();
    ShellTest::TearDown();
  }
  // A paint lays the window out and makes its boxes fresh for presses.
  void Render() {
    QImage image(view_->size(), QImage::Format_RGB32);
    view_->render(&image);
  }
  // Leaves the given track as the record track. Returns -1 when no block could be had.
  int16_t AddPattern(int16_t track, int32_t start, int32_t end) {
    Song& song = TheSong();
    SetRecordTrack(song, track);
    int16_t created = -1;
    uint8_t* block = NewPattern(song, 4, start, end, false, &created);
    if (!block) return -1;
    block[0] = block[1] = block[2] = 0;
    block[3] = 0xFC;
    return created;
  }
  // The middle of a cell. It reads the column's laid-out position and the row's top, so a render
  // must come first.
  QPoint CellOf(int column, int16_t track) const {
    const TrackColumn& c = TrackSettings().columns[size_t(column)];
    return QPoint(c.x + c.pixelWidth / 2,
                  TheSong().tracks[size_t(track)].rowTop + view_->Area().rowHeight / 2);
  }
  // Four pixels in from the left edge of the painted box, at half height.
  QPoint Inside(int16_t pattern) const {
    const auto& b = TheSong().patterns[size_t(pattern)].box;
    return QPoint(b[0] + 4, (b[1] + b[3]) / 2);
  }
  // Answers the next modal dialog: its caption is noted, then `fill` types
  // into it and `button` is clicked.
  void Answer(std::function<void(QDialog*)> fill, int button) {
    // The callback runs after this function has returned, so the filler and the button id are
    // captured by value. The caption stays empty when no dialog opens, and some tests check
    // exactly that.
    test::OnNextModal([this, fill, button](QWidget* modal) {
      auto* dialog = qobject_cast<QDialog*>(modal);
      if (!dialog) return;
      caption_ = dialog->windowTitle().toStdString();
      if (fill) fill(dialog);
      // Without the button the dialog is rejected, so that its loop ends and the test fails on a
      // check instead of hanging.
      if (auto* b = FindControlAs<QPushButton>(dialog, button))
        QTest::mouseClick(b, Qt::LeftButton);
      else
        dialog->reject();
    });
  }
  static void Type(QDialog* dialog, int id, const QString& text) {
    QLineEdit* field = FindControlAs<QLineEdit>(dialog, id);
    ASSERT_NE(field, nullptr) << id;
    // Selecting everything makes the typed text replace the old value instead of being added to
    // it.
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  void Do(Gesture gesture, int16_t track) {
    if (gesture == Gesture::InfoClick) {
      QTest::mouseClick(view_, Qt::LeftButton, {}, CellOf(kColumnInfo, track));
    } else {
      // A plain click goes before the double click. It opens no dialog of its own, as a separate
      // test shows, so the dialog comes from the double click.
      QTest::mouseClick(view_, Qt::LeftButton, {}, CellOf(kColumnName, track));
      QTest::mouseDClick(view_, Qt::LeftButton, {}, CellOf(kColumnName, track));
    }
  }
  // The defaulted comparison lets whole lists of calls be compared with an expected list.
  struct Routed {
    int16_t track, port, channel;
    bool operator==(const Routed&) const = default;
  };
  TrackWindowView* view_ = nullptr;
  bool running_ = false;
  int32_t position_ = 0;
  std::string caption_;
  std::vector<Routed> routed_;
  std::vector<int16_t> sentTracks_, sentPatterns_;
};

TEST_F(TrackInfoClicksTest, InfoAndANameDoubleClickRenameTheTrackAndUndoGivesTheNameBack) {
  for (Gesture gesture : {Gesture::InfoClick, Gesture::NameDoubleClick}) {
    SCOPED_TRACE(gesture == Gesture::InfoClick ? "Info..." : "Name");
    Song& song = TheSong();
    SetName(song.tracks[2].name, "Bass");
    // The caption and the list of sent tracks are cleared for each gesture, so the second round
    // cannot pass on what the first one left.
    caption_.clear();
    sentTracks_.clear();
    Answer([](QDialog* d) { Type(d, kTrackInfoName, "Lead"); }, kTrackInfoOk);
    Do(gesture, 2);
    EXPECT_EQ(caption_, "Track Settings");
    EXPECT_EQ(NameText(song.tracks[2].name), "Lead");
    EXPECT_EQ(sentTracks_, std::vector<int16_t>{2});
    EXPECT_TRUE(routed_.empty());  // the transport is stopped
    // The name returns to "Bass", which shows that each OK is its own undo step.
    frame().DispatchCommand(kCmdUndo);
    EXPECT_EQ(NameText(song.tracks[2].name), "Bass");
  }
}

TEST_F(TrackInfoClicksTest, CancelChangesAndSendsNothing) {
  Song& song = TheSong();
  SetName(song.tracks[1].name, "Keys");
  Answer([](QDialog* d) { Type(d, kTrackInfoName, "Other"); }, kTrackInfoCancel);
  Do(Gesture::InfoClick, 1);
  EXPECT_EQ(caption_, "Track Settings");
  EXPECT_EQ(NameText(song.tracks[1].name), "Keys");
  // Cancel drops the typed name, and nothing goes out to the engine.
  EXPECT_TRUE(sentTracks_.empty());
}

TEST_F(TrackInfoClicksTest, ASingleClickOnTheNameOpensNoDialog) {
  // Armed although no dialog is expected: if one did open, it would be cancelled and its caption
  // would fail the check.
  Answer(nullptr, kTrackInfoCancel);
  QTest::mouseClick(view_, Qt::LeftButton, {}, CellOf(kColumnName, 3));
  test::ProcessQueuedEvents();
  EXPECT_EQ(caption_, "");
  // The click still has its ordinary effect and makes the track current.
  EXPECT_EQ(TheSong().selection.currentTrack, 3);
}

// The input thread reads the recording channel: it changes inside the
// track bracket, and the player's copy takes the channel while it plays.
TEST_F(TrackInfoClicksTest, TheRecordTracksNewChannelReachesTheRecorderAndThePlayer) {
  Song& song = TheSong();
  SetRecordTrack(song, 4);
  song.tracks[4].channel = 3;
  // The recording channel counts from 0 and a track's channel from 1, so channel 3 pairs with 2
  // here, and the typed 9 must become 8.
  song.selection.recordChannel = 2;
  running_ = true;
  // Samples the recording channel at the start and end of each track bracket. The old 2 at the
  // start and the new 8 at the end show that the change was made inside.
  test::BracketWatch watch(song, [&] { return int(song.selection.recordChannel); });
  Answer([](QDialog* d) { Type(d, kTrackInfoChannel, "9"); }, kTrackInfoOk);
  Do(Gesture::InfoClick, 4);
  EXPECT_EQ(song.tracks[4].channel, 9);
  EXPECT_EQ(song.selection.recordChannel, 8);
  // Guards the reads of the last entries that follow.
  ASSERT_FALSE(watch.tracks.empty());
  EXPECT_EQ(watch.tracks.back(), 4);
  EXPECT_EQ(watch.atBegin.back(), 2);
  EXPECT_EQ(watch.atEnd.back(), 8);
  EXPECT_TRUE(watch.lockedAtEnd.back());
  // The player gets the track's own number, 9, not the recorder's 8, and gets it only because the
  // transport is running.
  EXPECT_EQ(routed_, (std::vector<Routed>{{4, song.tracks[4].port, 9}}));
  EXPECT_EQ(sentTracks_, std::vector<int16_t>{4});
}

TEST_F(TrackInfoClicksTest, AnotherTracksChannelLeavesTheRecordingChannel) {
  Song& song = TheSong();
  SetRecordTrack(song, 4);
  song.tracks[4].channel = 3;
  // Both tracks begin on channel 3, so a change wrongly matched by channel number instead of by
  // track would show up.
  song.tracks[5].channel = 3;
  // Called again because the channel was written directly to the track; this call brings the
  // recording channel to 2.
  SetRecordTrack(song, 4);
  Answer([](QDialog* d) { Type(d, kTrackInfoChannel, "12"); }, kTrackInfoOk);
  Do(Gesture::NameDoubleClick, 5);
  EXPECT_EQ(song.tracks[5].channel, 12);
  EXPECT_EQ(song.selection.recordChannel, 2);
}

TEST_F(TrackInfoClicksTest, APatternDoubleClickOpensItsSettingsAndSendsThemUnlessPlayedPast) {
  Song& song = TheSong();
  int16_t pattern = AddPattern(1, 768, 2304);
  ASSERT_GE(pattern, 0);
  // The new pattern has no box to click until it has been painted.
  Render();
  struct Case {
    bool running;
    int32_t position;
    bool sent;
  };
  // The pattern starts at 768, and that is the limit while playing: at 767 the settings are still
  // sent, at 768 they are not. A stopped transport sends them wherever the position is, as with
  // 3000.
  const Case cases[] = {
      {false, 3000, true},                      // stopped: always sent
      {true, 0, true},                          // playing before the pattern
      {true, 767, true},   {true, 768, false},  // playing at or past its start: the player sends it
      {true, 2000, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.running << " " << c.position);
    running_ = c.running;
    position_ = c.position;
    sentPatterns_.clear();
    caption_.clear();
    // Every round types a new name, so a name left from the round before cannot pass the check.
    std::string name = "Verse " + std::to_string(++n);
    Answer([name](QDialog* d) { Type(d, kPatternInfoName, QString::fromStdString(name)); },
           kPatternInfoOk);
    QTest::mouseDClick(view_, Qt::LeftButton, {}, Inside(pattern));
    EXPECT_EQ(caption_, "Pattern Settings");
    EXPECT_EQ(NameText(song.patterns[size_t(pattern)].name), name);
    EXPECT_EQ(sentPatterns_, c.sent ? std::vector<int16_t>{pattern} : std::vector<int16_t>{});
    // The rename may change what is drawn, so the boxes are refreshed before the next double
    // click.
    Render();
  }
  // Cancel sends nothing.
  Answer(nullptr, kPatternInfoCancel);
  QTest::mouseDClick(view_, Qt::LeftButton, {}, Inside(pattern));
  EXPECT_EQ(caption_, "Pattern Settings");
  // The last case sent nothing and left this list empty, so it needs no clearing here. A case
  // added at the end that does send would break this check.
  EXPECT_TRUE(sentPatterns_.empty());
  frame().DispatchCommand(kCmdUndo);
  // Five cases ran, so Undo turns "Verse 5" into "Verse 4". The cancelled dialog in between must
  // have added no undo step.
  EXPECT_EQ(NameText(song.patterns[size_t(pattern)].name), "Verse " + std::to_string(n - 1));
}

TEST_F(TrackInfoClicksTest, ADoubleClickOnEmptySpaceOpensNothing) {
  AddPattern(1, 768, 2304);
  Render();
  Answer(nullptr, kPatternInfoCancel);
  // Row 7 holds no pattern, the only one being on track 1, so the double click meets empty space.
  QTest::mouseDClick(view_, Qt::LeftButton, {},
                     QPoint(view_->Area().areaLeft + 3, TheSong().tracks[7].rowTop + 3));
  test::ProcessQueuedEvents();
  EXPECT_EQ(caption_, "");
}

}  // namespace
}  // namespace tessera
