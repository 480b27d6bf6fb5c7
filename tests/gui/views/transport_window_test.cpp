/*
 * Drives the transport window with presses, key events and updates, and checks its pictures and
 * texts together with the engine state behind them. The first group of tests gives a window its
 * own engine and transport on a virtual clock: a test moves time with RunFor, then calls RunUpdate
 * to bring the window up to date. The second group uses the program's own window and transport to
 * check menu greying, keys and the frame's update. Positions are in ticks, 192 to a beat and 768
 * to a 4/4 bar.
 */
#include "views/transport_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <cstring>
#include <memory>

#include "engine/host/midi_host.h"
#include "engine/host/virtual_clock.h"
#include "engine/host/virtual_midi.h"
#include "engine/metronome.h"
#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "frame/drawing_objects.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/service_links.h"
#include "support/event_bytes.h"
#include "support/test_support.h"
#include "views/count_in_window.h"

namespace tessera {
namespace {

using engine::ActiveState;
using engine::RunState;

// A transport of its own on the virtual clock and the loopback, so that a
// test decides when time passes and reads what was sent.
struct TransportRig {
  // The backend pointer is taken before the move, since midi owns the object afterwards. Each
  // later step works on what the earlier ones made. The count-in is set to 0 so that Record starts
  // at once, and a record track of -1 means none is chosen; tests that need either set it
  // themselves.
  TransportRig() {
    host::VirtualMidiConfig config;
    auto made = host::MakeVirtualBackend(std::move(config), &clock);
    backend = made.get();
    midi.AddBackend(std::move(made));
    song = MakeSong();
    engine = std::make_unique<engine::Engine>(*song, midi, clock);
    engine::StartPorts(engine->ports, *song);
    metronome.settings.countInBars = 0;
    transport = std::make_unique<engine::Transport>(*engine, metronome);
    song->tracks[0].inUse = 1;
    song->tracks[0].channel = 1;
    song->selection.recordTrack = -1;
  }
  // Takes things down in the reverse order of their making: the transport was built on the engine,
  // and the timer has to stop while the engine still exists. The song, MIDI host and clock that
  // the engine was given go last, as members.
  ~TransportRig() {
    transport.reset();
    engine::StopTimer(*engine);
    engine.reset();
  }
  // A pattern on track 0 from 0 to `end` with a note at its start.
  void AddSong(int32_t end) {
    test::Bytes all = test::Cat({test::NoteEvent(0, 0x90, 60), test::End()});
    int16_t index = FindFreePattern(*song);
    BlockHandle handle = AllocBlock(uint32_t(all.size()));
    uint8_t* block = BlockAddress(handle);
    std::memcpy(block, all.data(), all.size());
    InitPatternRecord(*song, index, 0, 1, handle, block);
    PatternRecord& p = song->patterns[size_t(index)];
    // The record is completed before InsertPatternByTime puts it on track 0. The end is the
    // caller's choice and does not follow from the data: 4 * 192 * 4 = 3072 gives four bars
    // holding a single note.
    p.start = 0;
    p.end = end;
    p.dataSize = int32_t(all.size());
    p.track = 0;
    InsertPatternByTime(*song, 0, index);
  }
  // Masking with 0xF0 drops the channel. A note-on with velocity 0 is a note-off in MIDI, so it is
  // not counted.
  int NoteOns() const {
    int n = 0;
    for (const auto& m : backend->Capture())
      if (!m.isLong && (m.Status() & 0xF0) == 0x90 && m.Data2() > 0) ++n;
    return n;
  }

  host::VirtualClock clock;
  host::MidiHost midi;
  host::VirtualMidiBackend* backend = nullptr;
  std::unique_ptr<Song> song;
  std::unique_ptr<engine::Engine> engine;
  engine::Metronome metronome;
  std::unique_ptr<engine::Transport> transport;
};

class TransportWindowTest : public test::ShellTest {
 protected:
  // The shell fixture is set up first and taken down last, so this window exists only while the
  // shell does. It takes the rig's transport and is separate from the window that
  // TheTransportWindow returns.
  void SetUp() override {
    test::ShellTest::SetUp();
    window = std::make_unique<TransportWindow>(rig.transport.get());
    window->resize(DescriptorRect(kTransportWindow).width, DescriptorRect(kTransportWindow).height);
  }
  void TearDown() override {
    window.reset();
    test::ShellTest::TearDown();
  }
  void Click(TransportTarget target, Qt::MouseButton button = Qt::LeftButton) {
    window->Press(target, button, false, window->CentreOf(target));
    window->Release(target, button);
  }
  void ClickAt(TransportTarget target, QPoint at, Qt::MouseButton button, bool shift = false) {
    window->Press(target, button, shift, at);
    window->Release(target, button);
  }
  // A point inside a display's bar, beat or tick field, as drawn.
  QPoint FieldPoint(TransportTarget target, int field) {
    // The text ends 3 pixels inside the right edge, so a colon's x is that end less the width of
    // the text from the colon on. A field before a colon is hit 2 pixels to the colon's left, the
    // last field just inside the right end. For "1:01:000" n is 2, so field 1 uses the second
    // colon and field 2 the right end. The text must hold a colon, or field 0 would give an x of
    // -3.
    QString text = window->TextShown(target);
    const ControlRecord* c = ControlOf(window->Controls(), target);
    QRect r(c->x, c->y, c->width, c->height);
    QFontMetrics m(FontOf(1));
    int right = r.right() - 3;
    int colons[3] = {-1, -1, -1};
    int n = 0;
    for (int i = 0; i < text.size() && n < 3; ++i)
      if (text[i] == ':') colons[n++] = right - m.horizontalAdvance(text.mid(i));
    int y = r.center().y();
    if (field == 0) return {colons[0] - 2, y};
    if (field < n) return {colons[field] - 2, y};
    return {right - 1, y};
  }
  int32_t Position() { return engine::ReadPosition(*rig.engine).songPosition; }

  TransportRig rig;
  std::unique_ptr<TransportWindow> window;
};

TEST_F(TransportWindowTest, AtStartStopAndFollowAreLitAndEverythingElseIsOff) {
  TransportWindow* program = TheTransportWindow();
  ASSERT_NE(program, nullptr);
  for (TransportWindow* w : {program, window.get()}) {
    EXPECT_EQ(w->PictureShown(kPictureStop), "STOP_PRESSED");
    EXPECT_EQ(w->PictureShown(kPictureFollow), "FOLLOW_ON");
    for (TransportPicture off :
         {kPictureSync, kPictureMetronome, kPictureCycle, kPicturePunch, kPictureConductor,
          kPictureEditSolo, kPictureRewind, kPictureFastForward, kPicturePlay, kPictureRecord})
      EXPECT_FALSE(w->PictureShown(off).endsWith("_ON") || w->PictureShown(off).endsWith("PRESSED"))
          << w->PictureShown(off).toStdString();
    EXPECT_EQ(w->TextShown(TransportTarget::SongPositionDisplay), "1:01:000");
    EXPECT_EQ(w->TextShown(TransportTarget::TempoDisplay), "120");
    EXPECT_EQ(w->TextShown(TransportTarget::TimeSignatureDisplay), " 4 /  4");
    EXPECT_EQ(w->TextShown(TransportTarget::RecordMode), "Replace");
  }
  // The program's window replaced the placeholder and sits at the top left.
  EXPECT_TRUE(Descriptor(kTransportWindow).open);
  EXPECT_EQ(program->geometry().topLeft(), QPoint(0, 0));
}

TEST_F(TransportWindowTest, TextsAndTogglesFollowTheirClicks) {
  struct Case {
    TransportTarget target;
    TransportPicture picture;
    const char* on;
  } cases[] = {
      {TransportTarget::Metronome, kPictureMetronome, "METRO_ON"},
      {TransportTarget::EditSolo, kPictureEditSolo, "EDSOLO_ON"},
      {TransportTarget::Conductor, kPictureConductor, "CONDUCTOR_ON"},
      {TransportTarget::Follow, kPictureFollow, "FOLLOW_OFF"},
  };
  for (const Case& c : cases) {
    Click(c.target);
    EXPECT_EQ(window->PictureShown(c.picture), c.on);
  }
  EXPECT_TRUE(rig.engine->options.metronome);
  EXPECT_FALSE(rig.transport->follow);

  // Three clicks pass through the settings and end on Off. The padding blanks are part of the text
  // and are compared too.
  const char* autoReturn[] = {"    Zero    ", " Last Start ", "     Off      "};
  for (const char* text : autoReturn) {
    Click(TransportTarget::AutoReturn);
    EXPECT_EQ(window->TextShown(TransportTarget::AutoReturn), text);
  }
  Click(TransportTarget::RecordMode);
  EXPECT_EQ(window->TextShown(TransportTarget::RecordMode), "Overdub");
  // Cycle needs locators that enclose something; punch needs a record track.
  test::MessageRecorder messages;
  // The locators have not been set, so Cycle stays off, and it does so without a message: the
  // recorder afterwards holds only the one id that Punch raised.
  Click(TransportTarget::Cycle);
  EXPECT_EQ(window->PictureShown(kPictureCycle), "CYCLE_OFF");
  Click(TransportTarget::Punch);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoTrackSetToRecord});
  EXPECT_EQ(window->PictureShown(kPicturePunch), "PUNCH_OFF");
}

TEST_F(TransportWindowTest, PlayAndStopDriveTheTransportAndTheSongIsHeard) {
  rig.AddSong(4 * 192 * 4);
  Click(TransportTarget::Play);
  EXPECT_EQ(rig.transport->run.load(), RunState::Play);
  EXPECT_EQ(rig.engine->active, engine::ActiveState::Playing);
  EXPECT_EQ(window->PictureShown(kPicturePlay), "PLAY_PRESSED");
  EXPECT_EQ(window->PictureShown(kPictureStop), "STOP_BUT");
  // 1000 ms are two beats of 500 ms, so 2 * 192 = 384 ticks is the most the song may have moved.
  // The lower bound of 360 leaves room for a late timer tick.
  rig.clock.RunFor(1000);
  EXPECT_EQ(rig.NoteOns(), 1);
  window->RunUpdate(true);
  // About two beats at 120 bpm.
  EXPECT_GT(Position(), 360);
  EXPECT_LE(Position(), 384);
  EXPECT_EQ(window->TextShown(TransportTarget::SongPositionDisplay).toStdString(),
            engine::FormatPosition(*rig.song, Position()));
  Click(TransportTarget::Stop);
  EXPECT_EQ(rig.transport->run.load(), RunState::Stopped);
  EXPECT_EQ(rig.engine->active, engine::ActiveState::Stopped);
  EXPECT_EQ(window->PictureShown(kPictureStop), "STOP_PRESSED");
  int32_t stoppedAt = Position();
  // Another second would carry a running transport 384 ticks further, so an unchanged position
  // shows that it stands still.
  rig.clock.RunFor(1000);
  EXPECT_EQ(Position(), stoppedAt);
}

TEST_F(TransportWindowTest, PlayAtTheSongEndStartsNothingAndTheUpdateStopsAtTheEnd) {
  rig.AddSong(192);
  engine::Locate(*rig.transport, 192);
  Click(TransportTarget::Play);
  EXPECT_EQ(rig.transport->run.load(), RunState::Stopped);
  engine::Locate(*rig.transport, 0);
  Click(TransportTarget::Play);
  // From 0 this second covers 384 ticks, twice the song's 192, so the end is well past when
  // RunUpdate is called. The stop is checked only after that update.
  rig.clock.RunFor(1000);
  window->RunUpdate(false);
  EXPECT_EQ(rig.transport->run.load(), RunState::Stopped);
  EXPECT_EQ(window->PictureShown(kPictureStop), "STOP_PRESSED");
}

TEST_F(TransportWindowTest, RecordNeedsARecordTrackAndThenRecords) {
  rig.AddSong(4 * 192 * 4);
  test::MessageRecorder messages;
  Click(TransportTarget::Record);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoTrackSetToRecord});
  EXPECT_EQ(rig.transport->run.load(), RunState::Stopped);
  // Naming track 0 is enough to let Record through. With the rig's count-in of 0 the engine is
  // Recording right after the click, before any clock time passes.
  rig.song->selection.recordTrack = 0;
  Click(TransportTarget::Record);
  EXPECT_EQ(rig.transport->run.load(), RunState::Record);
  EXPECT_EQ(rig.engine->active, engine::ActiveState::Recording);
  EXPECT_EQ(window->PictureShown(kPictureRecord), "RECORD_PRESSED");
  // Play while recording ends the take and goes on playing.
  Click(TransportTarget::Play);
  EXPECT_EQ(rig.engine->active, engine::ActiveState::Playing);
  Click(TransportTarget::Stop);
  EXPECT_EQ(rig.transport->run.load(), RunState::Stopped);
}

TEST_F(TransportWindowTest, TheDisplaysShowThePositionAfterALocate) {
  // Bars and beats are shown from 1, ticks from 0. 768 * 2 + 192 + 5 = 1733 is two whole bars, one
  // beat and 5 ticks, hence 3:02:005. 191 is the last tick of a beat, so the third case is still
  // in beat 1.
  struct Case {
    int32_t tick;
    const char* shown;
  } cases[] = {{0, "1:01:000"}, {768 * 2 + 192 + 5, "3:02:005"}, {768 * 10 + 191, "11:01:191"}};
  for (const Case& c : cases) {
    engine::Locate(*rig.transport, c.tick);
    window->RunUpdate(false);
    EXPECT_EQ(window->TextShown(TransportTarget::SongPositionDisplay), c.shown) << c.tick;
  }
  engine::SetLeftLocator(*rig.transport, 768 + 192);
  window->RunUpdate(false);
  EXPECT_EQ(window->TextShown(TransportTarget::LeftLocatorDisplay), "2:02:000");
}

TEST_F(TransportWindowTest, SpinnersStepTheFieldThatWasPressed) {
  // The right button adds and the left subtracts. The field sets the unit, 768, 192 or 1, and
  // Shift takes ten of them, so a beat step with Shift is 1920. A locator does not go below 0,
  // which is why the fourth case stays put.
  struct Case {
    TransportTarget display;
    int field;
    Qt::MouseButton button;
    bool shift;
    int32_t before, after;
  } cases[] = {
      {TransportTarget::LeftLocatorDisplay, 0, Qt::RightButton, false, 0, 768},
      {TransportTarget::LeftLocatorDisplay, 1, Qt::RightButton, false, 0, 192},
      {TransportTarget::LeftLocatorDisplay, 2, Qt::RightButton, true, 0, 10},
      {TransportTarget::LeftLocatorDisplay, 2, Qt::LeftButton, false, 0, 0},
      {TransportTarget::RightLocatorDisplay, 0, Qt::LeftButton, false, 768 * 3, 768 * 2},
      {TransportTarget::RightLocatorDisplay, 1, Qt::RightButton, true, 0, 192 * 10},
  };
  for (const Case& c : cases) {
    bool left = c.display == TransportTarget::LeftLocatorDisplay;
    // The reference writes the song's setting directly, past the transport. Refresh must come
    // before FieldPoint, which measures the text that the window shows.
    int32_t& locator = left ? rig.song->settings.leftLocator : rig.song->settings.rightLocator;
    locator = c.before;
    window->Refresh();
    ClickAt(c.display, FieldPoint(c.display, c.field), c.button, c.shift);
    EXPECT_EQ(locator, c.after) << int(c.display) << " field " << c.field;
  }
}

TEST_F(TransportWindowTest, AReleaseThatNeverCameDoesNotMakeTheNextSpinnerStepTen) {
  // A press whose release went elsewhere (to the message box it opened).
  test::MessageRecorder messages;
  window->Press(TransportTarget::Record, Qt::LeftButton, false,
                window->CentreOf(TransportTarget::Record));
  // This goes through Qt's mouse events with only the right button down. Were the left button
  // still counted as held, both would be down and the step would be 10 * 768 = 7680 instead of
  // 768.
  QTest::mouseClick(window.get(), Qt::RightButton, Qt::NoModifier,
                    FieldPoint(TransportTarget::LeftLocatorDisplay, 0));
  EXPECT_EQ(rig.song->settings.leftLocator, 768);
}

TEST_F(TransportWindowTest, TheHeldPositionSpinnerShowsTheCueAndLocatesOnRelease) {
  // The point is measured before the press, while the text is still 1:01:000. During the hold only
  // the display moves on by a bar; the engine stays at 0 until Release locates to 768.
  QPoint bar = FieldPoint(TransportTarget::SongPositionDisplay, 0);
  window->Press(TransportTarget::SongPositionDisplay, Qt::RightButton, false, bar);
  EXPECT_EQ(window->TextShown(TransportTarget::SongPositionDisplay), "2:01:000");
  EXPECT_EQ(Position(), 0);
  window->Release(TransportTarget::SongPositionDisplay, Qt::RightButton);
  EXPECT_EQ(Position(), 768);
  // Tempo: the right button raises, Shift by ten, never past 250.
  ClickAt(TransportTarget::TempoDisplay, window->CentreOf(TransportTarget::TempoDisplay),
          Qt::RightButton, true);
  EXPECT_EQ(window->TextShown(TransportTarget::TempoDisplay), "130");
  // From 130, twenty steps of ten would reach 330, so the text can only read 250 if the limit
  // holds.
  for (int i = 0; i < 20; ++i)
    ClickAt(TransportTarget::TempoDisplay, window->CentreOf(TransportTarget::TempoDisplay),
            Qt::RightButton, true);
  EXPECT_EQ(window->TextShown(TransportTarget::TempoDisplay), "250");
}

TEST_F(TransportWindowTest, GoToEndAndWindingAreGreyedWhilePlaying) {
  rig.AddSong(4 * 192 * 4);
  EXPECT_FALSE(window->Greyed(TransportTarget::GoToEnd));
  Click(TransportTarget::Play);
  EXPECT_TRUE(window->Greyed(TransportTarget::GoToEnd));
  EXPECT_TRUE(window->Greyed(TransportTarget::Sync));
  // The clock is not run between the two readings, so a changed position could only come from the
  // greyed button.
  int32_t before = Position();
  Click(TransportTarget::GoToEnd);
  EXPECT_EQ(Position(), before);
  Click(TransportTarget::Stop);
  EXPECT_FALSE(window->Greyed(TransportTarget::GoToEnd));
  Click(TransportTarget::GoToEnd);
  EXPECT_EQ(Position(), 4 * 192 * 4);
  Click(TransportTarget::ReturnToZero);
  EXPECT_EQ(Position(), 0);
}

TEST_F(TransportWindowTest, FastForwardWindsWhileHeldAndLocatesOnRelease) {
  window->Press(TransportTarget::FastForward, Qt::LeftButton, false,
                window->CentreOf(TransportTarget::FastForward));
  EXPECT_EQ(window->PictureShown(kPictureFastForward), "FASTFWD_PRESSED");
  // Each wind period moves one beat: five give 5 * 192 = 960 ticks, which is bar 2, beat 2. The
  // engine's own position is checked only after Release.
  rig.clock.RunFor(5 * engine::kWindPeriodMs);
  window->RunUpdate(true);
  EXPECT_EQ(window->TextShown(TransportTarget::SongPositionDisplay), "2:02:000");
  window->Release(TransportTarget::FastForward, Qt::LeftButton);
  EXPECT_EQ(Position(), 5 * 192);
  EXPECT_EQ(window->PictureShown(kPictureFastForward), "FASTFWD_BUT");
}

TEST_F(TransportWindowTest, TheCountInWindowCountsTheBeatsDownAndCloses) {
  rig.AddSong(4 * 192 * 4);
  rig.song->selection.recordTrack = 0;
  rig.metronome.settings.countInBars = 1;
  Click(TransportTarget::Record);
  window->RunUpdate(false);
  ASSERT_NE(OpenCountInWindow(), nullptr);
  EXPECT_EQ(OpenCountInWindow()->Beats(), 4);
  EXPECT_TRUE(Descriptor(kCountInWindow).open);
  // 500 ms a beat at 120 bpm, the first tick a timer period late; the song
  // stands still meanwhile.
  rig.clock.RunFor(20);
  // The extra 20 ms put each check shortly after a beat: at 520, 1020 and 1520 ms the counts are
  // 3, 2 and 1, and at 2020 ms the window is gone. It is fetched anew on each pass, as an update
  // may close it.
  for (int beats : {3, 2, 1}) {
    rig.clock.RunFor(500);
    window->RunUpdate(true);
    ASSERT_NE(OpenCountInWindow(), nullptr);
    EXPECT_EQ(OpenCountInWindow()->Beats(), beats);
    EXPECT_EQ(Position(), 0);
  }
  rig.clock.RunFor(500);
  window->RunUpdate(true);
  EXPECT_EQ(OpenCountInWindow(), nullptr);
  EXPECT_FALSE(Descriptor(kCountInWindow).open);
  Click(TransportTarget::Stop);
}

TEST_F(TransportWindowTest, StopDuringTheCountInClosesItsWindow) {
  rig.AddSong(4 * 192 * 4);
  rig.song->selection.recordTrack = 0;
  rig.metronome.settings.countInBars = 2;
  Click(TransportTarget::Record);
  window->RunUpdate(false);
  ASSERT_NE(OpenCountInWindow(), nullptr);
  // Two bars of four beats. The clock never runs in this test, so the count-in cannot finish by
  // itself and Stop has to end it.
  EXPECT_EQ(OpenCountInWindow()->Beats(), 8);
  // Play is refused while the count-in runs.
  EXPECT_TRUE(window->Greyed(TransportTarget::Play));
  Click(TransportTarget::Stop);
  window->RunUpdate(false);
  EXPECT_EQ(OpenCountInWindow(), nullptr);
}

// Stands in for an editor window: what the update tells it.
class MarkerWatcher : public ChildView {
 public:
  MarkerWatcher() : ChildView(kPianoRollWindow) {}
  // Keeps the values of the latest call and counts the calls, so a test can tell one update from
  // two.
  void TransportUpdated(const engine::TransportUpdate& u) override {
    ++updates;
    moved = u.moveMarkers;
    marker = u.view.markerPosition;
    follow = u.view.followScrolls;
  }
  bool Dragging() const override { return dragging; }
  // A marker of -1 is no song position, so it shows that no update has come yet.
  int updates = 0;
  bool moved = false, follow = false, dragging = false;
  int32_t marker = -1;
};

TEST_F(TransportWindowTest, EveryWindowHearsTheMarkerAndFollowUnlessItDrags) {
  // As a child of the client viewport it is owned by the viewport in Qt terms. Deleting it by hand
  // at the end takes it out again before teardown.
  auto* watcher = new MarkerWatcher;
  watcher->setParent(frame().ClientViewport());
  rig.AddSong(4 * 192 * 4);
  engine::Locate(*rig.transport, 384);
  window->RunUpdate(false);
  EXPECT_EQ(watcher->updates, 1);
  EXPECT_TRUE(watcher->moved);
  EXPECT_EQ(watcher->marker, 384);
  EXPECT_FALSE(watcher->follow);  // stopped
  Click(TransportTarget::Play);
  // The follow flag needs both a running transport and the Follow switch, so it goes false, true,
  // false over these updates.
  window->RunUpdate(false);
  EXPECT_TRUE(watcher->follow);
  Click(TransportTarget::Follow);
  window->RunUpdate(false);
  EXPECT_FALSE(watcher->follow);
  watcher->dragging = true;
  window->RunUpdate(false);
  EXPECT_FALSE(watcher->moved);
  Click(TransportTarget::Stop);
  delete watcher;
}

// The program's own transport: the frame's update, its keys and its menu greying.
class ProgramTransportTest : public test::ShellTest {
 protected:
  // Writes a small standard MIDI file and loads it through the program's loader. It returns void
  // because ASSERT_TRUE cannot be used in a function that returns a value.
  void LoadSong() {
    // One note a bar for 16 bars, so that the song outlasts the test.
    QByteArray track;
    // Each pass adds a note-on for key 60 and its note-off after a delta of 86 00, which is 6 *
    // 128 = 768 ticks or one bar. Sixteen passes end at 12288, the start of bar 17.
    for (int bar = 0; bar < 16; ++bar)
      track.append(QByteArray::fromHex("00903c40")).append(QByteArray::fromHex("8600803c00"));
    track.append(QByteArray::fromHex("00ff2f00"));
    // The header says format 0, one track and 0xc0 = 192 ticks per quarter note. The track's tag
    // closes the string, so the track length must come next.
    QByteArray file = QByteArray::fromHex("4d546864000000060000000100c04d54726b");
    uint32_t size = uint32_t(track.size());
    // The length takes four bytes, highest first, and char keeps the low eight bits of each shift:
    // 16 * 9 + 4 = 148 bytes give 00 00 00 94.
    file.append(char(size >> 24))
        .append(char(size >> 16))
        .append(char(size >> 8))
        .append(char(size));
    file.append(track);
    QString path = config_.filePath("tune.mid");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    ASSERT_TRUE(LoadFileQuietly(DefaultFileKind::MidiFile, path.toStdString()));
    // Cleared after the load, so that Record finds no track whatever the load has set.
    TheSong().selection.recordTrack = -1;
  }
  void Key(int key, QEvent::Type type, Qt::KeyboardModifiers mods = Qt::NoModifier,
           bool repeat = false) {
    // sendEvent delivers at once to the track window, whatever has the focus, so a test can check
    // the effect as soon as it returns. The transport window is not sent the key.
    QKeyEvent event(type, key, mods, QString(), repeat);
    QApplication::sendEvent(OpenView(kTrackWindow), &event);
  }
  void Tap(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Key(key, QEvent::KeyPress, mods);
    Key(key, QEvent::KeyRelease, mods);
  }
};

TEST_F(ProgramTransportTest, PlayingGreysTheFileCommandsUntilItStops) {
  LoadSong();
  TransportWindow* w = TheTransportWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(TheTransport(), nullptr);
  // Goes through Qt's mouse events on the program's own window. Quit stands for the file commands
  // in the menu.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->CentreOf(TransportTarget::Play));
  EXPECT_EQ(TheTransport()->run.load(), RunState::Play);
  EXPECT_EQ(CurrentTransportStates().activeState, ActiveState::Playing);
  EXPECT_FALSE(frame().MenuAction(kCmdQuit)->isEnabled());
  EXPECT_TRUE(TheTransport()->fileCommandsGrayed);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->CentreOf(TransportTarget::Stop));
  EXPECT_EQ(TheTransport()->run.load(), RunState::Stopped);
  EXPECT_TRUE(frame().MenuAction(kCmdQuit)->isEnabled());
  EXPECT_FALSE(TheTransport()->fileCommandsGrayed);
}

TEST_F(ProgramTransportTest, TheTransportKeysWorkInEveryEditorWindow) {
  LoadSong();
  TransportWindow* w = TheTransportWindow();
  Tap(Qt::Key_Return);
  EXPECT_EQ(TheTransport()->run.load(), RunState::Play);
  Tap(Qt::Key_Space);
  EXPECT_EQ(TheTransport()->run.load(), RunState::Stopped);
  Tap(Qt::Key_M);
  EXPECT_EQ(w->PictureShown(kPictureMetronome), "METRO_ON");
  // An auto-repeated press does nothing; the plus of the main keys is no record key.
  Key(Qt::Key_M, QEvent::KeyPress, Qt::NoModifier, true);
  // A second toggle would have turned the metronome off again.
  EXPECT_EQ(w->PictureShown(kPictureMetronome), "METRO_ON");
  test::MessageRecorder messages;
  Tap(Qt::Key_Plus);
  EXPECT_TRUE(messages.Ids().empty());
  Tap(Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoTrackSetToRecord});
  // End goes to the song's end, Home back to zero.
  Tap(Qt::Key_End);
  // The 16 bars of 768 ticks end where bar 17 begins. The last digit of the tick is left open.
  EXPECT_TRUE(w->TextShown(TransportTarget::SongPositionDisplay).startsWith("17:01:00"));
  Tap(Qt::Key_Home);
  EXPECT_EQ(w->TextShown(TransportTarget::SongPositionDisplay), "1:01:000");
}

TEST_F(ProgramTransportTest, TheFramesUpdateRunsTheTransportsUpdate) {
  TransportWindow* w = TheTransportWindow();
  // 192 * 4 * 2 = 1536 ticks show as 3:01:000. The right locator is changed after the Refresh, so
  // its new text has to come from the frame's update.
  engine::Locate(*TheTransport(), 192 * 4 * 2);
  w->Refresh();
  engine::SetRightLocator(*TheTransport(), 192);
  frame().RunUserInterfaceUpdate(false);
  EXPECT_EQ(w->TextShown(TransportTarget::RightLocatorDisplay), "1:02:000");
  EXPECT_EQ(w->TextShown(TransportTarget::SongPositionDisplay), "3:01:000");
}

}  // namespace
}  // namespace tessera
