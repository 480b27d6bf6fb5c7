/*
 * Works the mixer window inside the running shell: mouse presses, drags, header buttons and window
 * sizes go in, and the MIDI messages caught by a virtual backend are compared with what should
 * come out. Values live in the shared mixer, their ranges and types in the shared definitions, and
 * muting in the engine, so the tests look at all three. Data runs both ways: a user's move is sent
 * as MIDI, while a value coming from the song moves a strip without being sent back. One test also
 * records moves and follows them through a saved file, and the last group changes the control
 * definitions through their dialog.
 */
#include "views/mixer_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "engine/host/virtual_midi.h"
#include "engine/input_rig.h"
#include "engine/metronome.h"
#include "engine/play_state.h"
#include "engine/transport.h"
#include "files/song_file.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "gui/child_window_rig.h"
#include "gui/gui_fixture.h"
#include "model/play_change.h"
#include "model/tracks.h"
#include "shell/window_manager.h"
#include "views/mixdef_dialog.h"
#include "views/transport_window.h"

namespace tessera {
namespace {

using host::PackShort;

class MixerWindowTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    // The mixer's values and scroll position are shared by the program, not owned by the window,
    // so each test starts them afresh. With strip 0 first, strip numbers match positions in the
    // panel.
    ResetMixerFromDefinitions();
    TheMixer().firstVisible = 0;
    ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
    view_ = qobject_cast<MixerWindow*>(OpenView(kMixerWindow));
    ASSERT_NE(view_, nullptr);
    view_->SubWindow()->resize(700, 400);
    backend_ = dynamic_cast<host::VirtualMidiBackend*>(TheEngine()->midi->Backend(0));
    ASSERT_NE(backend_, nullptr);
    // Drops what was sent while the window opened, so Sent() holds only what the test causes.
    backend_->ClearCapture();
  }
  MixerStripPanel* panel() { return view_->Panel(); }
  std::vector<uint32_t> Sent() const {
    std::vector<uint32_t> out;
    for (const auto& m : backend_->Capture()) out.push_back(m.packed);
    return out;
  }
  // Offsets are real pixels from the control's top left corner, so they have to grow with the
  // display size.
  QPoint Inside(int strip, int slot, int dx, int dy) {
    return panel()->ControlPixels(strip, slot).topLeft() + QPoint(dx, dy);
  }
  // A drag with the button held, from `from` by `dy` pixels in steps of 4.
  void Drag(QPoint from, int dy, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(panel(), Qt::LeftButton, modifiers, from);
    int step = dy < 0 ? -4 : 4;
    // A `dy` of -120 gives 30 moves, from -4 to -120. The release uses `dy` itself, whatever the
    // last step reached.
    for (int moved = step; std::abs(moved) <= std::abs(dy); moved += step) {
      // A move is caused by no button, hence NoButton, but must report the left one as held to
      // count as part of the drag. sendEvent returns after the panel has handled it, which keeps
      // the steps in order.
      QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, moved)),
                       panel()->mapToGlobal(QPointF(from + QPoint(0, moved))), Qt::NoButton,
                       Qt::LeftButton, modifiers);
      QApplication::sendEvent(panel(), &move);
    }
    QTest::mouseRelease(panel(), Qt::LeftButton, modifiers, from + QPoint(0, dy));
  }

  MixerWindow* view_ = nullptr;
  host::VirtualMidiBackend* backend_ = nullptr;
};

TEST_F(MixerWindowTest, SixteenStripsThirtyNinePixelsApartAndNoWiderThanThem) {
  EXPECT_EQ(panel()->objectName(), "mc");
  // 16 strips of 39 pixels and one pixel more: 16 * 39 + 1 = 625.
  EXPECT_EQ(panel()->width(), 625);
  EXPECT_EQ(view_->PanelTop(), kMixerStripsTop);
  for (int strip = 1; strip < 16; ++strip)
    EXPECT_EQ(panel()->ControlPixels(strip, kSlotVolume).x() -
                  panel()->ControlPixels(strip - 1, kSlotVolume).x(),
              39);
  view_->SubWindow()->resize(2000, 400);
  EXPECT_LE(view_->width(), 16 * 39 + 4);
}

TEST_F(MixerWindowTest, AtTwiceTheSizeTheStripsGrowAndPressesLandOnTheSameControls) {
  ApplyDisplaySize(200);
  view_->SubWindow()->resize(1400, 800);
  EXPECT_EQ(panel()->ControlPixels(1, kSlotPan).x() - panel()->ControlPixels(0, kSlotPan).x(), 78);
  EXPECT_EQ(view_->PanelTop(), 2 * kMixerStripsTop);
  // Preset away from 64, so that the Ctrl+click has something to change. Its offset (20, 24) is
  // twice the (10, 12) used at normal size.
  TheMixer().values[2][kSlotPan] = 10;
  QTest::mouseClick(panel(), Qt::LeftButton, Qt::ControlModifier, Inside(2, kSlotPan, 20, 24));
  EXPECT_EQ(Sent(), std::vector<uint32_t>{PackShort(0xB2, 10, 64)});
  ApplyDisplaySize(100);
  EXPECT_EQ(panel()->ControlPixels(1, kSlotPan).x() - panel()->ControlPixels(0, kSlotPan).x(), 39);
}

TEST_F(MixerWindowTest, DraggingPanToTheTopSendsOneTwentySevenAndCtrlClickSixtyFour) {
  Drag(Inside(5, kSlotPan, 10, 3), -120);
  std::vector<uint32_t> sent = Sent();
  ASSERT_FALSE(sent.empty());
  // 0xB5 is a controller message on channel 6, and controller 10 is pan. Only the last message
  // counts, since the number of steps sent on the way is left open.
  EXPECT_EQ(sent.back(), PackShort(0xB5, 10, 127));
  EXPECT_FALSE(panel()->Dragging());
  backend_->ClearCapture();
  QTest::mouseClick(panel(), Qt::LeftButton, Qt::ControlModifier, Inside(5, kSlotPan, 10, 12));
  EXPECT_EQ(Sent(), std::vector<uint32_t>{PackShort(0xB5, 10, 64)});
}

// Muting sends controller 123, All Notes Off, once and turns the channel off in the engine. After
// that the fader still changes its stored value, but nothing is sent.
TEST_F(MixerWindowTest, AMutedStripsFaderMovesWithoutSending) {
  QTest::mouseClick(panel(), Qt::LeftButton, {}, Inside(2, kSlotMute, 10, 5));
  EXPECT_EQ(Sent(), std::vector<uint32_t>{PackShort(0xB2, 123, 0)});
  EXPECT_FALSE(TheEngine()->mixerChannelOn[2]);
  backend_->ClearCapture();
  Drag(Inside(2, kSlotVolume, 15, 9), 60);
  EXPECT_TRUE(Sent().empty());
  EXPECT_LT(TheMixer().values[2][kSlotVolume], 127);
  // The same drag on a sounding strip sends every step.
  Drag(Inside(3, kSlotVolume, 15, 9), 60);
  // The drag makes 15 moves of 4 pixels; more than 10 messages shows that they are not merged into
  // one.
  EXPECT_GT(Sent().size(), 10u);
}

TEST_F(MixerWindowTest, SendAllSettingsFromThePopupSendsSixtyFourInStripOrder) {
  QTest::mouseClick(view_, Qt::LeftButton, {},
                    view_->HeaderButtonRect(kControlMenuButton).center());
  QMenu* popup = view_->HeaderPopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->actions().size(), 3);
  EXPECT_EQ(popup->actions()[2]->text(), "&Send All Settings");
  popup->actions()[2]->trigger();
  popup->hide();
  std::vector<uint32_t> sent = Sent();
  ASSERT_EQ(sent.size(), 64u);
  // Four messages per strip, strip after strip: strip 2 fills places 8 to 11, with volume (7)
  // first and controller 93 last.
  for (int strip = 0; strip < 16; ++strip) {
    EXPECT_EQ(sent[size_t(strip * 4)], PackShort(uint8_t(0xB0 | strip), 7, 127));
    EXPECT_EQ(sent[size_t(strip * 4 + 3)], PackShort(uint8_t(0xB0 | strip), 93, 0));
  }
}

TEST_F(MixerWindowTest, TheStripsFollowWhatTheSongSends) {
  engine::TransportUpdate u;
  for (auto& channel : u.mixerValues) channel.fill(-1);
  u.mixerValues[4][kSlotPan] = 20;
  u.mixerChanged[4][kSlotPan] = true;
  u.mixerAnyChanged = true;
  view_->TransportUpdated(u);
  EXPECT_EQ(TheMixer().values[4][kSlotPan], 20);
  EXPECT_TRUE(Sent().empty());  // shown, not sent back
}

// The song's controller reaches the feed as the players offer it, and the
// user-interface update moves the strip.
TEST_F(MixerWindowTest, TheFeedThroughTheTransportUpdateMovesTheStrips) {
  engine::Engine* e = TheEngine();
  {
    // The guard lasts for the two offers only; it ends with the block, before the update reads the
    // feed.
    InterruptsOff off(TheSong());
    engine::OfferToMixer(e->mixer, PackShort(0xB3, 10, 21));
    engine::OfferToMixer(e->mixer, PackShort(0xB3, 7, 90));
  }
  ASSERT_NE(TheTransportWindow(), nullptr);
  TheTransportWindow()->RunUpdate(false);
  EXPECT_EQ(TheMixer().values[3][kSlotPan], 21);
  EXPECT_EQ(TheMixer().values[3][kSlotVolume], 90);
  EXPECT_EQ(TheMixer().values[3][kSlotMute], 127);  // Mute and Solo are not song data
}

TEST_F(MixerWindowTest, TheArrowsStepTheStripsWhileHeld) {
  view_->SubWindow()->resize(300, 400);
  QTest::mousePress(view_, Qt::LeftButton, {},
                    view_->HeaderButtonRect(kControlRightButton).center());
  EXPECT_EQ(view_->FirstVisible(), 1);
  QTest::qWait(700);  // the first repeat after 350 ms, then every 50 ms
  QTest::mouseRelease(view_, Qt::LeftButton, {},
                      view_->HeaderButtonRect(kControlRightButton).center());
  int reached = view_->FirstVisible();
  // About 8 repeats fit into the 700 ms (350, 400, up to 700). Asking only for more than 2 leaves
  // room for a slow machine.
  EXPECT_GT(reached, 2);
  // Longer than two repeat intervals, so a timer still running after the release would show.
  QTest::qWait(120);
  EXPECT_EQ(view_->FirstVisible(), reached);
  // Strip 0 is scrolled out: the panel's first strip is the first visible one.
  int strip = -1, slot = -1;
  ASSERT_TRUE(MixerHitTest(TheMixer(), 15, TheMixer().rects[kSlotPan].y + 3, strip, slot));
  EXPECT_EQ(strip, reached);
}

TEST_F(MixerWindowTest, AWindowLowerThanTheStripScrollsItByPixels) {
  view_->SubWindow()->resize(700, 200);
  const ScrollBarState& bar = view_->ScrollState(Qt::Vertical);
  // The part of the strip that does not fit under the header. It is also the scroll bar's maximum,
  // so one unit is one pixel.
  int hidden = TheMixer().stripHeight - (view_->ClientArea().height() - kMixerStripsTop);
  ASSERT_GT(hidden, 0);
  EXPECT_EQ(bar.maximum, hidden);
  QTest::mouseClick(view_, Qt::LeftButton, {},
                    view_->HeaderButtonRect(kControlBottomButton).center());
  EXPECT_EQ(view_->PanelTop(), kMixerStripsTop - 1);
  for (int page = 0; page < 10; ++page) view_->Scroll(Qt::Vertical, kScrollPageDown);
  EXPECT_EQ(view_->PanelTop(), kMixerStripsTop - hidden);
  // The fader's bottom is now in sight, and a press there still finds it.
  TheMixer().values[6][kSlotVolume] = 20;
  QRect fader = panel()->ControlPixels(6, kSlotVolume);
  QTest::mouseClick(panel(), Qt::LeftButton, Qt::ControlModifier, fader.center());
  EXPECT_EQ(TheMixer().values[6][kSlotVolume], 127);
  EXPECT_EQ(Sent(), std::vector<uint32_t>{PackShort(0xB6, 7, 127)});
  // Never higher than the strip needs.
  view_->SubWindow()->resize(700, 2000);
  EXPECT_LE(view_->ClientArea().height(), kMixerStripsTop + TheMixer().stripHeight);
}

// Only the pan was moved, yet reset sends all four values. The button stays drawn pressed for a
// while after the click, so the loop polls for up to 2 seconds and ends as soon as it is released.
TEST_F(MixerWindowTest, TheResetButtonSendsTheDefaultsAndShowsPressed) {
  TheMixer().values[1][kSlotPan] = 3;
  QTest::mouseClick(panel(), Qt::LeftButton, {}, Inside(1, kSlotFlat, 10, 10));
  EXPECT_TRUE(panel()->ResetShownPressed(1));
  EXPECT_EQ(Sent(), (std::vector<uint32_t>{PackShort(0xB1, 7, 127), PackShort(0xB1, 10, 64),
                                           PackShort(0xB1, 91, 0), PackShort(0xB1, 93, 0)}));
  for (int waited = 0; waited < 2000 && panel()->ResetShownPressed(1); waited += 20)
    QTest::qWait(20);
  EXPECT_FALSE(panel()->ResetShownPressed(1));
}

TEST_F(MixerWindowTest, TheFaderLabelIsTheTrackOnItsChannel) {
  Song& song = TheSong();
  // No other track may lend its name to a strip, so that the count under channel 5 is really 0.
  for (auto& t : song.tracks) t.inUse = 0;
  InitTrackRecord(song, 7, 2, 1);  // channel 2
  SetFieldText(song.tracks[7].name, "Bass");
  TheDefinitions().trackNamesUnderFaders = 1;
  QImage image(panel()->size(), QImage::Format_RGB32);
  panel()->render(&image);
  // Text is found by its light pixels in the band under the fader, from the first row below it
  // down to the label's height, so the test does not compare exact letter shapes.
  auto whiteUnder = [&](int strip) {
    QRect fader = panel()->ControlPixels(strip, kSlotVolume);
    int white = 0;
    for (int y = fader.bottom() + 1; y < fader.bottom() + TheMixer().labelHeight; ++y)
      for (int x = fader.left(); x <= fader.right(); ++x)
        if (image.pixelColor(x, y).lightness() > 200) ++white;
    return white;
  };
  EXPECT_GT(whiteUnder(1), 0);
  EXPECT_EQ(whiteUnder(4), 0);  // no track on channel 5: nothing
  // The knobs keep their labels.
  EXPECT_EQ(TheMixer().defs[kSlotPan].name, "Pan");
}

// The program records while the song plays on its own timer; a pan drag in
// the window goes into the take on the record track and into the saved song.
std::vector<test::EventView> PanEvents(const Song& song, int16_t track) {
  // Goes pattern by pattern and keeps controller 10 with status 0xB0, so two songs can be compared
  // as plain lists.
  std::vector<test::EventView> out;
  for (int16_t p : test::PatternsOf(song, track))
    for (const test::EventView& v : test::EventsOf(song, p))
      if (v.status == 0xB0 && v.data1 == 10) out.push_back(v);
  return out;
}

TEST_F(MixerWindowTest, MovementsRecordedWhileTheSongPlaysReachTheSavedSong) {
  Song& song = TheSong();
  ASSERT_GE(test::AddPattern(1, 0), 0);  // something to play
  InitTrackRecord(song, 0, 1, 1);
  SetRecordTrack(song, 0);
  // Without a count-in, recording starts at once and the drag falls into the take.
  TheMetronome()->settings.countInBars = 0;
  ASSERT_TRUE(TheDefinitions().recordMixerMovements);
  engine::RecordStart(*TheTransport());
  ASSERT_EQ(TheEngine()->active, engine::ActiveState::Recording);
  // The song runs on its own timer, so sleeping here lets song time pass before and after the
  // drag.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  Drag(Inside(0, kSlotPan, 10, 3), -120);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  engine::Stop(*TheTransport());
  std::vector<test::EventView> recorded = PanEvents(song, 0);
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.back().data2, 127);
  for (size_t i = 1; i < recorded.size(); ++i) EXPECT_GE(recorded[i].time, recorded[i - 1].time);

  QTemporaryDir dir;
  std::string path = dir.filePath("moves.sng").toStdString();
  ASSERT_TRUE(SaveSongFile(song, path, {}));
  std::unique_ptr<Song> loaded = MakeSong();
  ASSERT_TRUE(LoadSongFile(*loaded, path, false, {}));
  EXPECT_EQ(PanEvents(*loaded, 0), recorded);
}

// Builds on the mixer fixture, so the window is open and the capture empty when a dialog works on
// the shared mixer, definitions and engine.
class MixdefDialogTest : public MixerWindowTest {
 protected:
  void Open() {
    dialog.reset(MakeMixerDefinitionDialog(TheMixer(), TheDefinitions(), TheEngine()));
    ASSERT_NE(dialog, nullptr);
    dialog->show();
  }
  QLineEdit* Field(int id) { return FindControlAs<QLineEdit>(dialog.get(), id); }
  QComboBox* Combo(int id) { return FindControlAs<QComboBox>(dialog.get(), id); }
  QCheckBox* Box(int id) { return FindControlAs<QCheckBox>(dialog.get(), id); }
  // Backspace is needed for an empty `text`: with no keys to replace the selection, the old value
  // would stay.
  void Type(int id, const char* text) {
    Field(id)->selectAll();
    QTest::keyClick(Field(id), Qt::Key_Backspace);
    QTest::keyClicks(Field(id), text);
  }
  void Click(int id) { QTest::mouseClick(FindControl(dialog.get(), id), Qt::LeftButton); }
  void Toggle(int id) { QTest::keyClick(Box(id), Qt::Key_Space); }
  std::unique_ptr<QDialog> dialog;
};

TEST_F(MixdefDialogTest, OpensWithTheDefinitionsAndThePorts) {
  Open();
  EXPECT_EQ(dialog->windowTitle(), "Define Mixer Controls");
  EXPECT_EQ(Combo(kMixdefUser1Type)->count(), 14);
  EXPECT_EQ(Combo(kMixdefUser1Type)->currentText(), "Chorus Depth");
  EXPECT_EQ(Combo(kMixdefUser2Type)->currentText(), "Reverb Depth");
  EXPECT_EQ(Field(kMixdefUser1Maximum)->text(), "127");
  EXPECT_EQ(Field(kMixdefUser2Default)->text(), "0");
  EXPECT_GT(Combo(kMixdefPort)->count(), 0);
  EXPECT_TRUE(Box(kMixdefTrackNames)->isChecked());
  EXPECT_FALSE(Box(kMixdefMidiInput)->isChecked());
  EXPECT_TRUE(Box(kMixdefSongData)->isChecked());
}

TEST_F(MixdefDialogTest, OkLimitsTheRangesAsTheFileDoes) {
  struct Case {
    const char* minimum;
    const char* maximum;
    const char* initial;
    int16_t storedMin, storedMax, storedInitial;
  };
  // The minimum is limited to 126 to leave room above it, the maximum is at least one more, and
  // the default is pulled between them: 40, 10, 0 becomes 40, 41, 40. Text that is no number
  // counts as 0.
  const Case cases[] = {
      {"127", "127", "127", 126, 127, 127},
      {"40", "10", "0", 40, 41, 40},
      {"-5", "999", "64", 0, 127, 64},
      {"abc", "", "", 0, 1, 0},
  };
  for (const Case& c : cases) {
    Open();
    Type(kMixdefUser1Minimum, c.minimum);
    Type(kMixdefUser1Maximum, c.maximum);
    Type(kMixdefUser1Default, c.initial);
    Click(kMixdefOk);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const MixerControlDefinition& u1 = TheDefinitions().mixerControls[kSlotUser1];
    EXPECT_EQ(u1.minimum, c.storedMin) << c.minimum;
    EXPECT_EQ(u1.maximum, c.storedMax) << c.maximum;
    EXPECT_EQ(u1.initial, c.storedInitial) << c.initial;
    // OK has to update the running mixer too, not only the stored definitions.
    EXPECT_EQ(TheMixer().defs[kSlotUser1].minimum, c.storedMin);
  }
  EXPECT_TRUE(Sent().empty());  // no type changed
}

TEST_F(MixdefDialogTest, ANewTypeResetsItsFieldsAndSendsItsDefaultOnEveryStrip) {
  Open();
  // Typed first, so that the 127 below shows the new type overwriting it.
  Type(kMixdefUser2Maximum, "90");
  Combo(kMixdefUser2Type)->setFocus();
  QTest::keyClick(Combo(kMixdefUser2Type), Qt::Key_Home);
  QTest::keyClick(Combo(kMixdefUser2Type), Qt::Key_Down);  // "Pitch Bend"
  ASSERT_EQ(Combo(kMixdefUser2Type)->currentText(), "Pitch Bend");
  EXPECT_EQ(Field(kMixdefUser2Default)->text(), "64");
  EXPECT_EQ(Field(kMixdefUser2Maximum)->text(), "127");
  Toggle(kMixdefSongData);
  Click(kMixdefOk);
  std::vector<uint32_t> sent = Sent();
  ASSERT_EQ(sent.size(), 16u);
  // One message per strip, for the changed knob only. Pitch bend carries the low 7 bits first, so
  // 0, 64 is 64 * 128 = 8192, the centre.
  for (int strip = 0; strip < 16; ++strip)
    EXPECT_EQ(sent[size_t(strip)], PackShort(uint8_t(0xE0 | strip), 0, 64));
  EXPECT_EQ(TheDefinitions().userKnob2Type, 1);
  EXPECT_EQ(TheMixer().defs[kSlotUser2].name, "Bend");
  EXPECT_EQ(TheDefinitions().songDataToMixer, 0);
  EXPECT_FALSE(TheEngine()->mixer.songDataToMixer);
}

TEST_F(MixdefDialogTest, CancelChangesNothing) {
  Definitions before = TheDefinitions();
  auto values = TheMixer().values;
  Open();
  Type(kMixdefUser1Minimum, "50");
  Combo(kMixdefUser1Type)->setCurrentIndex(0);
  Toggle(kMixdefRecordMoves);
  // Makes sure that there is a change for Cancel to throw away.
  EXPECT_FALSE(Box(kMixdefRecordMoves)->isChecked());
  Click(kMixdefCancel);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_TRUE(TheDefinitions() == before);
  EXPECT_EQ(TheMixer().values, values);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace tessera
