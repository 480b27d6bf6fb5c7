/*
 * Exercises the whole program from start-up to release: fonts, the empty song, files named on the
 * command line, the engine's link to the frame, recording from the input ports, and the default
 * files. The StartupTest cases work on the application the fixture has already started. The
 * DefaultFilesTest cases save settings, release the application and start it again, then compare
 * what came back. Frame, engine, song and views are reached through global accessors, and a
 * release ends their lives, so pointers and references must be fetched anew after a restart.
 */
#include "shell/dll_entry.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <thread>

#include "engine/host/midi_host.h"
#include "engine/host/virtual_midi.h"
#include "engine/input_rig.h"
#include "engine/metronome.h"
#include "engine/midi_settings.h"
#include "engine/play_state.h"
#include "engine/transport.h"
#include "files/definitions_file.h"
#include "files/drumkit_file.h"
#include "files/file_session.h"
#include "files/layout_file.h"
#include "frame/child_view.h"
#include "frame/drawing_objects.h"
#include "frame/engine_link.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/drum_kit.h"
#include "model/events.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/file_commands.h"
#include "shell/window_manager.h"
#include "support/test_support.h"
#include "views/track_window.h"

namespace tessera {
namespace {

using StartupTest = test::ShellTest;

TEST_F(StartupTest, FontsAreMeasuredAndMissingFacesSubstituted) {
  // The pixel size must equal the height in the font table whichever face was found; the family
  // itself may be a substitute, as long as it has a name.
  for (int i = 0; i < kFontCount; ++i) {
    EXPECT_GT(MetricsOf(i).charWidth, 0) << i;
    EXPECT_GT(MetricsOf(i).charHeight, 0) << i;
    EXPECT_EQ(FontOf(i).pixelSize(), FontTableRow(i).height) << i;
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
  const unsigned char bytes[] = {'M',  'T',  'h',  'd',  0,    0,   0, 6,    0,    0,  0, 1,
                                 0,    0x60, 'M',  'T',  'r',  'k', 0, 0,    0,    12, 0, 0x90,
                                 0x3C, 0x64, 0x60, 0x80, 0x3C, 0,   0, 0xFF, 0x2F, 0};
  // The length is passed explicitly because the data contains zero bytes, at which a constructor
  // taking a plain C string would stop.
  return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(StartupTest, ACommandLineMidiFileIsOpenedAsTheSong) {
  QString path = config_.filePath("tune.mid");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(SmallMidiFile());
  file.close();
  // The song takes the file's stem and gets a new extension, tune.mid giving tune.SNG, and the
  // track window's title follows it.
  LoadCommandLineFile(path.toStdString());
  EXPECT_EQ(CountUsedPatterns(TheSong()), 1);
  EXPECT_EQ(Shell().songFileName, "tune.SNG");
  EXPECT_EQ(OpenView(kTrackWindow)->windowTitle().toStdString(), "Track - tune.SNG");
  EXPECT_FALSE(Shell().quiet);
}

TEST_F(StartupTest, ACommandLineRiffMidiFileIsOpenedAsTheSong) {
  QString path = config_.filePath("Tune.RMI");
  ASSERT_TRUE(QFile::copy(QStringLiteral(TESSERA_TEST_DATA "/midi/riff_wrapped.rmi"), path));
  LoadCommandLineFile(path.toStdString());
  EXPECT_EQ(CountUsedPatterns(TheSong()), 3);  // the three tracks of the file it wraps
  EXPECT_EQ(CountUsedTracks(TheSong()), 3);
  EXPECT_EQ(Shell().songFileName, "Tune.SNG");
  // The MIDI name keeps the spelling of the file on disk, while the song name changes only the
  // extension.
  EXPECT_EQ(Shell().midiFileName, "Tune.RMI");
}

TEST_F(StartupTest, OtherOrMissingCommandLineFilesChangeNothing) {
  QString text = config_.filePath("tune.txt");
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The content is the same valid MIDI data that opens as tune.mid, so only the extension can be
  // the reason for refusing it.
  file.write(SmallMidiFile());
  file.close();
  for (QString name : {text, config_.filePath("missing.MID"), QStringLiteral("")}) {
    LoadCommandLineFile(name.toStdString());
    EXPECT_EQ(CountUsedPatterns(TheSong()), 0) << name.toStdString();
    EXPECT_EQ(Shell().songFileName, "");
  }
}

TEST_F(StartupTest, TheEngineIsOpenAndItsPositionMessageReachesTheFrame) {
  engine::Engine* e = TheEngine();
  ASSERT_NE(e, nullptr);
  int updates = 0;
  frame().SetUserInterfaceUpdate([&](bool positionMessage) { updates += positionMessage ? 1 : 0; });
  // Post only queues the message. The callback runs when the event loop delivers it, so the loop
  // below pumps events until one update is counted or 100 passes are over. Pending must be false
  // afterwards, or the message would still count as outstanding.
  EXPECT_TRUE(e->update.Post(5));
  for (int i = 0; i < 100 && updates == 0; ++i)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(updates, 1);
  EXPECT_FALSE(e->update.Pending());
  // While it plays, Quit and the file commands are greyed.
  e->active = engine::ActiveState::Playing;
  // The state was written straight into the engine, so the greying is recomputed by hand before
  // the menu action is read.
  frame().RefreshMenuGreying();
  EXPECT_FALSE(frame().MenuAction(kCmdQuit)->isEnabled());
  e->active = engine::ActiveState::Stopped;
  frame().RefreshMenuGreying();
  EXPECT_TRUE(frame().MenuAction(kCmdQuit)->isEnabled());
}

TEST_F(StartupTest, ReleasingLeavesNothingBehindAndAStartCanFollow) {
  // After the release the accessors give null, the track window's descriptor reads closed and the
  // command registry is empty. The second start has to rebuild all of this from nothing.
  ReleaseApplication();
  EXPECT_EQ(Frame(), nullptr);
  EXPECT_EQ(TheEngine(), nullptr);
  EXPECT_EQ(Shell().song, nullptr);
  EXPECT_EQ(Descriptor(kTrackWindow).open, 0);
  EXPECT_FALSE(CommandEnabled(kCmdCascade, CommandContext{}));
  StartupOptions options;
  ASSERT_EQ(StartApplication(options), StartupResult::Ready);
  EXPECT_EQ(Descriptor(kTrackWindow).open, 1);
}

// Notes of one status, key and velocity in the patterns of a track.
int NotesOnTrack(const Song& song, int16_t track, uint8_t status, uint8_t key, uint8_t velocity) {
  // The sum runs over every pattern of the track, so a result of 0 means the note is nowhere on
  // it, and 1 also rules out a duplicate in a second pattern.
  int notes = 0;
  for (int16_t p : test::PatternsOf(song, track))
    for (const test::EventView& v : test::EventsOf(song, p))
      if (v.status == status && v.data1 == key && v.data2 == velocity) ++notes;
  return notes;
}

host::VirtualMidiBackend* VirtualBackend() {
  engine::Engine* e = TheEngine();
  // Null means that there is no engine or that its first backend is of another kind, so callers
  // assert on the result before they inject anything.
  return e ? dynamic_cast<host::VirtualMidiBackend*>(e->midi->Backend(0)) : nullptr;
}

// The program's input ports reach the transport: a key played while it
// records becomes a pattern on the record track, and is heard through.
TEST_F(StartupTest, TheProgramRecordsWhatItsInputPortsPlay) {
  engine::Engine* e = TheEngine();
  ASSERT_NE(e, nullptr);
  auto* backend = dynamic_cast<host::VirtualMidiBackend*>(e->midi->Backend(0));
  ASSERT_NE(backend, nullptr);
  Song& song = TheSong();
  InitTrackRecord(song, 0, 1, 1);
  SetRecordTrack(song, 0);
  // Without count-in bars the transport is Recording as soon as RecordStart returns, which the
  // assertion below relies on.
  TheMetronome()->settings.countInBars = 0;
  engine::RecordStart(*TheTransport());
  ASSERT_EQ(e->active, engine::ActiveState::Recording);
  // Recording runs in real time; the pauses put the key press after the start of the take and give
  // the note a length.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_TRUE(backend->InjectShort(0, host::PackShort(0x90, 64, 99)));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_TRUE(backend->InjectShort(0, host::PackShort(0x80, 64, 0)));
  // The take is stopped before the song's patterns are searched for the recorded note.
  engine::Stop(*TheTransport());
  EXPECT_EQ(NotesOnTrack(song, 0, 0x90, 64, 99), 1);
  // Capture holds what was sent to the output. Exactly one match shows that the played note was
  // passed through, and not doubled.
  int heard = 0;
  for (const auto& m : backend->Capture())
    if (m.packed == host::PackShort(0x90, 64, 99)) ++heard;
  EXPECT_EQ(heard, 1);
}

// The track window's Multitrack Recording switch reaches the input: each
// channel's notes go to the first track that records that channel.
TEST_F(StartupTest, MultitrackRecordingSplitsTheTakeByChannel) {
  host::VirtualMidiBackend* backend = VirtualBackend();
  ASSERT_NE(backend, nullptr);
  Song& song = TheSong();
  // The third argument is the channel, counted from 1, while the low digit of a status byte counts
  // from 0. Track 0 on channel 1 therefore takes 0x90, and track 1 on channel 2 takes 0x91.
  InitTrackRecord(song, 0, 1, 1);
  InitTrackRecord(song, 1, 2, 1);
  SetRecordTrack(song, 0);
  TrackWindowView* view = TrackWindow();
  ASSERT_NE(view, nullptr);
  QPushButton* multi = view->ToggleButton(kCmdMultitrackRecording);
  ASSERT_NE(multi, nullptr);
  // Clicking the real button tests the path from the view to the setting and on to the recording
  // input; writing the setting directly would skip the first half.
  multi->click();
  ASSERT_TRUE(TrackSettings().multitrackRecording);
  song.tracks[1].record = 1;  // as its Rec cell does with multitrack on
  TheMetronome()->settings.countInBars = 0;
  engine::RecordStart(*TheTransport());
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_TRUE(backend->InjectShort(0, host::PackShort(0x90, 60, 91)));
  ASSERT_TRUE(backend->InjectShort(0, host::PackShort(0x91, 67, 92)));
  ASSERT_TRUE(backend->InjectShort(0, host::PackShort(0x92, 69, 93)));  // nobody records 3
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_TRUE(backend->InjectShort(0, host::PackShort(0x80, 60, 0)));
  ASSERT_TRUE(backend->InjectShort(0, host::PackShort(0x81, 67, 0)));
  engine::Stop(*TheTransport());
  EXPECT_EQ(NotesOnTrack(song, 0, 0x90, 60, 91), 1);
  EXPECT_EQ(NotesOnTrack(song, 1, 0x91, 67, 92), 1);
  // Without the split, the record track would hold the second channel's note too.
  EXPECT_EQ(NotesOnTrack(song, 0, 0x91, 67, 92), 0);
  EXPECT_EQ(NotesOnTrack(song, 0, 0x92, 69, 93) + NotesOnTrack(song, 1, 0x92, 69, 93), 0);
  // The second click checks that the switch also goes back, and leaves the setting off.
  multi->click();
  EXPECT_FALSE(TrackSettings().multitrackRecording);
}

// Adds paths inside the fixture's configuration directory and a full release and start. A failed
// assertion in Restart leaves only that helper, so the calling test carries on after it.
class DefaultFilesTest : public test::ShellTest {
 protected:
  QString DefaultsPath(const char* name) const {
    return config_.filePath(QStringLiteral("tessera-pro/") + name);
  }
  void Restart() {
    ReleaseApplication();
    StartupOptions options;
    ASSERT_EQ(StartApplication(options), StartupResult::Ready);
  }
};

TEST_F(DefaultFilesTest, WithoutDefaultsTheBuiltInOnesStayAndBothFilesAreWrittenAtExit) {
  EXPECT_FALSE(QFileInfo::exists(DefaultsPath("DEFAULT.DEF")));
  EXPECT_EQ(TheDefinitions().timebase, 192);
  SaveDefaults();
  // The exact sizes pin the binary formats: a field added to or dropped from either record shows
  // up here.
  EXPECT_EQ(QFileInfo(DefaultsPath("DEFAULT.DEF")).size(), 1895);
  EXPECT_EQ(QFileInfo(DefaultsPath("DEFAULT.WND")).size(), 800);
}

TEST_F(DefaultFilesTest, TheDefaultsGoToTheConfigurationDirectoryWhateverTheCurrentOne) {
  QTemporaryDir elsewhere;
  QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  SaveDefaults();
  // The current directory belongs to the process. It is put back before the checks, so that
  // neither they nor later tests run inside a temporary directory that is about to be deleted.
  QDir::setCurrent(before);
  EXPECT_TRUE(QFileInfo::exists(DefaultsPath("DEFAULT.DEF")));
  EXPECT_TRUE(QFileInfo::exists(DefaultsPath("DEFAULT.WND")));
  EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(DefaultFilesTest, TheLayoutComesBackAtTheNextStart) {
  RegisterViewFactory(kMixerWindow, [] { return new ChildView(kMixerWindow); });
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  OpenView(kMixerWindow)->SubWindow()->setGeometry(50, 200, 320, 180);
  OpenView(kTrackWindow)->SubWindow()->setGeometry(10, 80, 600, 240);
  // Pending move and resize events are handled first, so that SaveDefaults sees the final
  // geometry.
  test::ProcessQueuedEvents();
  SaveDefaults();
  // The release and the start are written out instead of calling Restart, because the mixer's
  // factory has to be registered between the two.
  ReleaseApplication();
  // A layout names windows by type; the mixer's view registers again at start-up.
  RegisterViewFactory(kMixerWindow, [] { return new ChildView(kMixerWindow); });
  StartupOptions options;
  ASSERT_EQ(StartApplication(options), StartupResult::Ready);
  ASSERT_NE(OpenView(kMixerWindow), nullptr);
  EXPECT_EQ(OpenView(kMixerWindow)->SubWindow()->geometry(), QRect(50, 200, 320, 180));
  EXPECT_EQ(OpenView(kTrackWindow)->SubWindow()->geometry(), QRect(10, 80, 600, 240));
}

TEST_F(DefaultFilesTest, DefaultNamesAreFoundWhateverTheirCase) {
  WindowLayout layout;
  // The first four values are left, top, width and height, as the geometry check at the end shows.
  layout.Placement(LayoutWindow::Track) = {20, 90, 500, 200, 0, 0, 1, 1, 0, 0};
  // Nothing has been saved yet in this test, so the directory is created before the file is
  // written into it.
  QDir().mkpath(config_.filePath("tessera-pro"));
  ASSERT_TRUE(SaveLayoutFile(DefaultsPath("default.wnd").toStdString(), layout));
  Restart();
  EXPECT_EQ(OpenView(kTrackWindow)->SubWindow()->geometry(), QRect(20, 90, 500, 200));
}

TEST_F(DefaultFilesTest, TheDrumKitComesFromTheDataDirectory) {
  QTemporaryDir data;
  DrumKit kit;
  InitDrumKit(kit);
  SetName(kit.name, "Studio Kit");
  ASSERT_TRUE(SaveDrumKitFile(data.filePath("GM.DRM").toStdString(), kit));
  // The variable must be set before the restart, since the kit is loaded during start-up. It is
  // removed straight afterwards, so that later starts in this process do not see it.
  qputenv("TESSERA_DATA_DIR", data.path().toLocal8Bit());
  Restart();
  qunsetenv("TESSERA_DATA_DIR");
  EXPECT_EQ(NameText(TheDrumKit().name), "Studio Kit");
  EXPECT_EQ(Shell().drumKitFileName, "GM.DRM");
}

TEST_F(DefaultFilesTest, ABrokenDefaultFileIsPassedOverSilently) {
  QDir().mkpath(config_.filePath("tessera-pro"));
  for (const char* name : {"DEFAULT.DEF", "DEFAULT.WND"}) {
    // Each file is closed when it goes out of scope at the end of the pass, so both are flushed to
    // disk before the restart reads them.
    QFile file(DefaultsPath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a settings file at all");
  }
  bool sawBox = false;
  // A message box would block the start in its own event loop. The watch closes it, so a failure
  // is reported instead of hanging the test.
  test::OnNextModal([&](QWidget* modal) {
    sawBox = true;
    modal->close();
  });
  Restart();
  // The watch refers to a local variable and must not outlive this test.
  test::CancelModalWatches();
  EXPECT_FALSE(sawBox);
  EXPECT_EQ(TheDefinitions().timebase, 192);
  EXPECT_EQ(OpenView(kTrackWindow)->SubWindow()->geometry().top(), TransportRowBottom());
}

// What the MIDI dialogs leave in the engine is written at exit and set
// again at the next start, not only what the definitions record held.
TEST_F(DefaultFilesTest, TheEnginesSettingsSurviveARestart) {
  engine::MetronomeDialog dialog = engine::MetronomeDialogOf(*TheMetronome(), *TheEngine());
  dialog.countInBars = 3;
  // The dialog counts channels from 1 and the settings from 0, so 5 here is stored and restored as
  // 4.
  dialog.channel = 5;
  dialog.barVelocity = 111;
  engine::ApplyMetronomeDialog(*TheMetronome(), *TheEngine(), dialog);
  TheEngine()->options.clockOutput = true;
  TheTransport()->sync.relocateDelayMs = 250;
  TheMidiSettings()->messageFilters[engine::kFilterControllers] = true;
  SaveDefaults();

  // The file is parsed on its own before the restart, so a failure tells whether a value was lost
  // in saving or in loading.
  QFile file(DefaultsPath("DEFAULT.DEF"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  Definitions stored;
  ASSERT_TRUE(ParseDefinitionsImage(
      std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), stored,
      "DEFAULT.DEF"));
  EXPECT_EQ(stored.countInBars, 3);
  EXPECT_EQ(stored.metronomeChannel, 4);
  EXPECT_EQ(stored.metronomeBarVelocity, 111);
  EXPECT_EQ(stored.sendMidiClock, 1);
  EXPECT_EQ(stored.relocateDelay, 250);
  EXPECT_EQ(stored.messageFilters[3], 1);  // after the note-off copy
  EXPECT_NE(stored.outputPorts[0][0], 0);

  // Recording begins just before the restart, so the empty list at the end speaks for the start-up
  // alone.
  test::MessageRecorder messages;
  Restart();
  const engine::MetronomeSettings& m = TheMetronome()->settings;
  EXPECT_EQ(m.countInBars, 3);
  EXPECT_EQ(m.channel, 4);
  EXPECT_EQ(m.barVelocity, 111);
  EXPECT_TRUE(TheEngine()->options.clockOutput);
  EXPECT_EQ(TheTransport()->sync.relocateDelayMs, 250);
  EXPECT_TRUE(TheMidiSettings()->messageFilters[engine::kFilterControllers]);
  EXPECT_TRUE(TheEngine()->ports.outputs[0].enabled);
  EXPECT_TRUE(messages.Ids().empty());
}

TEST_F(DefaultFilesTest, OpeningADefinitionsFileSetsTheEngineAndSavingOneGathersIt) {
  std::string path = config_.filePath("STUDIO.DEF").toStdString();
  TheMetronome()->settings.countInBars = 2;
  TheEngine()->options.timeCodeOutput = true;
  ASSERT_TRUE(SaveFileOfTypeQuietly(kDefinitionsType, path));
  // Both settings are moved away from the saved values, so only the load can bring back the 2 and
  // the true checked below.
  TheMetronome()->settings.countInBars = 0;
  TheEngine()->options.timeCodeOutput = false;
  ASSERT_TRUE(LoadFileOfTypeQuietly(kDefinitionsType, path));
  EXPECT_EQ(TheMetronome()->settings.countInBars, 2);
  EXPECT_TRUE(TheEngine()->options.timeCodeOutput);
}

}  // namespace
}  // namespace tessera
