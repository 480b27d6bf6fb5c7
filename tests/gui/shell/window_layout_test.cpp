/*
 * Follows a window layout through its whole life: gathered from the open windows and their
 * descriptors, applied to them again, saved as a file and read at start-up or when opened later.
 * Descriptors, track settings and the current layout are shared by the process, so tests that
 * change them put them back or rely on the fixture. Changes often take effect only after queued
 * events have run or the track window has been painted, which fixes the order of steps in the
 * tests.
 */
#include "shell/window_layout.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QMdiSubWindow>
#include <QPushButton>
#include <filesystem>

#include "editing/piano_roll_options.h"
#include "frame/child_view.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "shell/dll_entry.h"
#include "shell/file_commands.h"
#include "shell/menu_resource.h"
#include "shell/window_manager.h"
#include "views/drum_window.h"
#include "views/fast_menu_window.h"
#include "views/track_window.h"

namespace tessera {
namespace {

TEST(LayoutPlacesTest, EachBlockNamesItsWindow) {
  const std::pair<LayoutWindow, int> cases[] = {
      {LayoutWindow::Track, kTrackWindow},         {LayoutWindow::PianoRoll, kPianoRollWindow},
      {LayoutWindow::EventList, kEventWindow},     {LayoutWindow::Score, kScoreWindow},
      {LayoutWindow::Drum, kDrumWindow},           {LayoutWindow::Conductor, kConductorWindow},
      {LayoutWindow::Notepad, kNotepadWindow},     {LayoutWindow::Mixer, kMixerWindow},
      {LayoutWindow::Transport, kTransportWindow}, {LayoutWindow::FastMenu, kFastMenuWindow},
      {LayoutWindow::EditorsBar, kEditorsWindow},
  };
  for (auto [window, type] : cases) EXPECT_EQ(WindowTypeOfLayout(window), type);
}

TEST(LayoutPlacesTest, StoredRectanglesReachTheDescriptorsInsideTheClient) {
  // The descriptors outlive a single test, so they are reset both before and after.
  ResetDescriptors();
  StoreDescriptorRect(kDrumWindow, {1, 2, 3, 4});
  WindowLayout layout;
  // The values are left, top, width and height, then state: the sixth is maximised, the seventh
  // the title bar and the eighth open.
  layout.Placement(LayoutWindow::PianoRoll) = {30, 300, 700, 200, 0, 0, 0, 0, 0, 0};
  layout.Placement(LayoutWindow::Mixer) = {3000, 2000, 300, 200, 0,
                                           0,    1,    0,   0,   0};  // saved on a larger screen
  layout.Placement(LayoutWindow::Score) = {-500, -20, 300, 200, 0, 0, 1, 0, 0, 0};
  layout.Placement(LayoutWindow::Drum) = {10, 10, 0, 0, 0, 0, 1, 0, 0, 0};  // nothing stored
  StoreLayoutPlaces(layout, 1000, 700);
  EXPECT_EQ(DescriptorRect(kPianoRollWindow), (Rect16{30, 300, 700, 200}));
  EXPECT_EQ(Descriptor(kPianoRollWindow).caption, 0);
  // The place is pulled in until a strip remains visible: 1000 - 40 = 960 across and 700 - 20 =
  // 680 down. The size is kept.
  EXPECT_EQ(DescriptorRect(kMixerWindow), (Rect16{960, 680, 300, 200}));
  // To the left the same 40 pixels remain, as -260 + 300 = 40, while the top is never above 0, so
  // that the title bar can be reached.
  EXPECT_EQ(DescriptorRect(kScoreWindow), (Rect16{-260, 0, 300, 200}));
  // A stored width and height of 0 mean no place, so the descriptor keeps the rectangle it had.
  EXPECT_EQ(DescriptorRect(kDrumWindow), (Rect16{1, 2, 3, 4}));
  ResetDescriptors();
}

using LayoutWindowsTest = test::ShellTest;

TEST_F(LayoutWindowsTest, GatheringRecordsOpenWindowsStatesAndClosedOnesPlainly) {
  // A plain ChildView is enough here, because only the state of its window is gathered.
  RegisterViewFactory(kMixerWindow, [] { return new ChildView(kMixerWindow); });
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  OpenView(kMixerWindow)->SubWindow()->showMinimized();
  OpenView(kTrackWindow)->SetScrollPosition(Qt::Vertical, 7);
  // The piano roll is not open, so its descriptor is the source of the place gathered for it
  // below.
  StoreDescriptorRect(kPianoRollWindow, {5, 6, 300, 200});
  WindowLayout layout;
  GatherWindowLayout(layout);
  const WindowPlacement& mixer = layout.Placement(LayoutWindow::Mixer);
  EXPECT_EQ(mixer.open, 1);
  EXPECT_EQ(mixer.minimised, 1);
  const WindowPlacement& track = layout.Placement(LayoutWindow::Track);
  EXPECT_EQ(track.open, 1);
  EXPECT_EQ(track.vScroll, 7);
  EXPECT_EQ(track.top, TransportRowBottom());
  const WindowPlacement& piano = layout.Placement(LayoutWindow::PianoRoll);
  EXPECT_EQ(piano.open, 0);
  EXPECT_EQ((std::vector<int>{piano.left, piano.top, piano.width, piano.height}),
            (std::vector<int>{5, 6, 300, 200}));
  EXPECT_EQ(piano.titleBar, 1);
  EXPECT_EQ(layout.Placement(LayoutWindow::EditorsBar).open, 1);
}

TEST_F(LayoutWindowsTest, ALayoutOpensTheMixerAndShowsWindowsAsStored) {
  RegisterViewFactory(kMixerWindow, [] { return new ChildView(kMixerWindow); });
  WindowLayout layout;
  // Starting from the present state leaves the windows that are not changed below where they are.
  GatherWindowLayout(layout);
  layout.Placement(LayoutWindow::Mixer) = {40, 150, 300, 200, 0, 1, 1, 1, 0, 0};
  layout.Placement(LayoutWindow::PianoRoll) = {5, 6, 300, 200, 0,
                                               0, 1, 1,   0,   0};  // needs a pattern: stays closed
  layout.Placement(LayoutWindow::Track).titleBar = 0;
  ApplyWindowLayout(layout);
  test::ProcessQueuedEvents();
  ASSERT_NE(OpenView(kMixerWindow), nullptr);
  EXPECT_TRUE(OpenView(kMixerWindow)->SubWindow()->isMaximized());
  EXPECT_EQ(Descriptor(kPianoRollWindow).open, 0);
  // The window stays closed, but its place is stored all the same, ready for when it is opened.
  EXPECT_EQ(DescriptorRect(kPianoRollWindow), (Rect16{5, 6, 300, 200}));
  // A title bar value of 0 shows up in Qt as a frameless subwindow.
  EXPECT_TRUE(OpenView(kTrackWindow)->SubWindow()->windowFlags().testFlag(Qt::FramelessWindowHint));
}

// A layout unlike the built-in one in every field the windows show.
WindowLayout ChangedLayout() {
  // Starts from the layout in force, so parts not set below, such as the fast menu, keep valid
  // values. It needs a running application, since the open windows are gathered.
  WindowLayout layout = TheWindowLayout();
  GatherWindowLayout(layout);
  layout.Placement(LayoutWindow::Track) = {20, 60, 700, 300, 0, 0, 1, 1, 0, 0};
  layout.Placement(LayoutWindow::Mixer) = {40, 150, 300, 200, 0, 0, 1, 1, 0, 0};
  layout.Placement(LayoutWindow::Notepad) = {300, 100, 250, 180, 0, 0, 0, 1, 0, 0};
  layout.Placement(LayoutWindow::PianoRoll) = {5, 6, 300, 200, 0, 0, 1, 0, 0, 0};
  layout.track.columnShown = {1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
  layout.track.zoom = 13;
  // The first option is the snap, as an index into the combo box, and the second is multitrack
  // recording.
  layout.track.options = {2, 0};
  return layout;
}

// Adds plain views for the mixer and the notepad, so that a layout can open them, to the running
// application that the shell fixture provides.
class LayoutAppliedTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    for (int type : {kMixerWindow, kNotepadWindow})
      RegisterViewFactory(type, [type] { return new ChildView(type); });
  }
  void TearDown() override {
    // The track settings are global, so columns and splitter changed by one test would otherwise
    // show up in the next. They are reset before the shell is taken down.
    TrackSettings() = TrackWindowSettings();
    ShellTest::TearDown();
  }
  // Paints the view at once into an image. For the track window this is more than drawing:
  // settings changed directly reach the stored layout in the course of it, so the tests call this
  // before they compare.
  void Render(ChildView* view) {
    QImage image(view->size(), QImage::Format_RGB32);
    view->render(&image);
  }
};

TEST_F(LayoutAppliedTest, GatheringAnAppliedLayoutGivesItBack) {
  const WindowLayout layout = ChangedLayout();
  ApplyWindowLayout(layout);
  test::ProcessQueuedEvents();
  ASSERT_NE(OpenView(kMixerWindow), nullptr);
  ASSERT_NE(OpenView(kNotepadWindow), nullptr);
  // The track window shows what the layout says.
  TrackWindowView* track = TrackWindow();
  ASSERT_NE(track, nullptr);
  Render(track);
  EXPECT_EQ(track->SubWindow()->geometry(), QRect(20, 60, 700, 300));
  for (int i = 0; i < kTrackColumnCount; ++i)
    EXPECT_EQ(TrackSettings().columns[size_t(i)].shown, layout.track.columnShown[size_t(i)]) << i;
  EXPECT_EQ(TrackZoom(TheSong()), 13);
  EXPECT_EQ(track->SnapBox()->currentIndex(), 2);
  EXPECT_EQ(TrackSettings().patternSnap, 2);
  EXPECT_EQ(OpenView(kNotepadWindow)->SubWindow()->geometry().topLeft(), QPoint(300, 100));

  // This layout starts from the built-in values, so whatever ChangedLayout altered can only get
  // here from the live windows and settings.
  WindowLayout back;
  GatherWindowLayout(back);
  // The placements are compared one by one first, so that a failure names the window; the
  // comparison of the whole layout at the end covers the rest.
  for (int i = 0; i < kLayoutWindowCount; ++i)
    EXPECT_EQ(back.placements[size_t(i)], layout.placements[size_t(i)]) << i;
  EXPECT_EQ(back.track, layout.track);
  EXPECT_EQ(back, layout);
}

TEST_F(LayoutAppliedTest, TheTrackWindowWritesItsChangesIntoTheLayout) {
  TrackWindowView* track = TrackWindow();
  ASSERT_NE(track, nullptr);
  track->SubWindow()->showNormal();
  track->SubWindow()->resize(900, 400);
  Render(track);
  // A reference, so each check below sees what the window has written since.
  TrackViewOptions& stored = TheWindowLayout().track;
  // Resizing and painting alone must not write anything: the options still equal the built-in
  // ones.
  EXPECT_EQ(stored, TrackViewOptions{});
  // Snap from the combo box.
  track->SnapBox()->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
  // test emits it itself.
  Q_EMIT track->SnapBox()->activated(1);
  EXPECT_EQ(stored.options[kTrackOptionSnap], 1);
  // A column, the zoom and a splitter that cuts the columns.
  TrackSettings().columns[kColumnPan].shown = 1;
  TheSong().settings.trackZoom = 20;
  TrackSettings().splitter = 30;
  Render(track);
  EXPECT_EQ(stored.columnShown[kColumnPan], 1);
  EXPECT_EQ(stored.zoom, 20);
  EXPECT_EQ(stored.listWidth, 30);
  // The splitter at the columns' end is kept as "natural", so that the
  // automatic widths of the next song are not cut.
  TrackSettings().splitter = kSplitterNatural;
  Render(track);
  EXPECT_EQ(stored.listWidth, kTrackListNatural);
  // Multitrack recording.
  track->ToggleButton(kCmdMultitrackRecording)->click();
  // The click is written through at once; no painting is needed in between.
  EXPECT_EQ(stored.options[kTrackOptionMultitrack], 1);
}

TEST_F(LayoutAppliedTest, StartUpOpensTheWindowsAsTheDefaultLayoutSays) {
  WindowLayout layout = ChangedLayout();
  layout.track.listWidth = 40;  // cuts the columns
  // The fixture has already started the application. It must be down before the file is written
  // and a second start reads it.
  ReleaseApplication();
  test::ProcessQueuedEvents();
  const std::filesystem::path directory =
      std::filesystem::path(config_.path().toStdString()) / "tessera-pro";
  std::filesystem::create_directories(directory);
  // The file goes into the tessera-pro folder of the test's configuration directory, where
  // start-up looks for its default files.
  ASSERT_TRUE(SaveLayoutFile((directory / "DEFAULT.WND").string(), layout));
  StartupOptions options;
  options.greeting = false;
  ASSERT_EQ(StartApplication(options), StartupResult::Ready);
  test::ProcessQueuedEvents();
  EXPECT_EQ(TheWindowLayout().fastMenu, layout.fastMenu);
  // The built-in mixer and notepad are opened by the layout too.
  EXPECT_EQ(Descriptor(kMixerWindow).open, 1);
  EXPECT_EQ(Descriptor(kNotepadWindow).open, 1);
  EXPECT_EQ(Descriptor(kNotepadWindow).caption, 0);
  TrackWindowView* track = TrackWindow();
  ASSERT_NE(track, nullptr);
  Render(track);
  EXPECT_EQ(track->SubWindow()->geometry(), QRect(20, 60, 700, 300));
  EXPECT_EQ(TrackSettings().columns[kColumnVol].shown, 1);
  EXPECT_EQ(TrackSettings().columns[kColumnProg].shown, 0);
  // The stored list width comes back as the splitter, which cuts the column area at 40.
  EXPECT_EQ(track->ColumnAreaWidth(), 40);
  EXPECT_EQ(TrackZoom(TheSong()), 13);
  EXPECT_EQ(track->SnapBox()->currentIndex(), 2);
  // ChangedLayout leaves the piano roll closed, yet its stored place arrives in the descriptor.
  EXPECT_EQ(DescriptorRect(kPianoRollWindow), (Rect16{5, 6, 300, 200}));
}

// The fast menu starts as an icon only when no layout says otherwise: the
// stored title bar, place and state come back at the next start.
TEST_F(LayoutAppliedTest, StartUpShowsTheFastMenuAsTheDefaultLayoutLeftIt) {
  const std::filesystem::path directory =
      std::filesystem::path(config_.path().toStdString()) / "tessera-pro";
  std::filesystem::create_directories(directory);
  // Each pass saves a layout and starts the application again, so the second pass gathers from the
  // application that the first one left running.
  for (bool minimised : {false, true}) {
    SCOPED_TRACE(minimised ? "as an icon" : "shown");
    WindowLayout layout = TheWindowLayout();
    GatherWindowLayout(layout);
    WindowPlacement& stored = layout.Placement(LayoutWindow::FastMenu);
    stored.left = 250;
    stored.top = 120;
    stored.titleBar = 0;
    stored.minimised = minimised ? 1 : 0;
    ReleaseApplication();
    test::ProcessQueuedEvents();
    ASSERT_TRUE(SaveLayoutFile((directory / "DEFAULT.WND").string(), layout));
    StartupOptions options;
    options.greeting = false;
    ASSERT_EQ(StartApplication(options), StartupResult::Ready);
    test::ProcessQueuedEvents();
    FastMenuWindow* menu = TheFastMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Minimised(), minimised);
    EXPECT_FALSE(menu->CaptionShown());
    // The column's own place (an icon lies in the client's corner).
    EXPECT_EQ(DescriptorRect(kFastMenuWindow).x, 250);
    EXPECT_EQ(DescriptorRect(kFastMenuWindow).y, 120);
    if (!minimised) {
      EXPECT_EQ(menu->pos(), QPoint(250, 120));
    }
    // And Quit writes the same back.
    WindowLayout back;
    GatherWindowLayout(back);
    const WindowPlacement& p = back.Placement(LayoutWindow::FastMenu);
    EXPECT_EQ((std::vector<int>{p.left, p.top, p.minimised, p.titleBar, p.open}),
              (std::vector<int>{250, 120, minimised ? 1 : 0, 0, 1}));
    // The size of the full column is stored even for the icon, so that restoring it later gives
    // the right size.
    EXPECT_EQ(QSize(p.width, p.height), menu->ColumnSize());
  }
}

TEST_F(LayoutAppliedTest, AnOpenedLayoutFileChangesTheOpenTrackWindow) {
  TrackWindowView* track = TrackWindow();
  ASSERT_NE(track, nullptr);
  Render(track);
  WindowLayout layout = ChangedLayout();
  layout.track.options = {0, 1};  // snap "Off", multitrack recording on
  const std::string path =
      (std::filesystem::path(config_.path().toStdString()) / "STUDIO.WND").string();
  ASSERT_TRUE(SaveLayoutFile(path, layout));
  // Unlike the start-up tests, this loads the layout into a running application whose track window
  // is already open and painted.
  ASSERT_TRUE(LoadFileOfTypeQuietly(kLayoutType, path));
  test::ProcessQueuedEvents();
  Render(track);
  EXPECT_EQ(track->SubWindow()->geometry(), QRect(20, 60, 700, 300));
  EXPECT_EQ(TrackSettings().columns[kColumnPan].shown, 1);
  EXPECT_EQ(TrackSettings().columns[kColumnProg].shown, 0);
  EXPECT_EQ(TrackZoom(TheSong()), 13);
  EXPECT_EQ(track->SnapBox()->currentIndex(), 0);
  EXPECT_TRUE(TrackSettings().multitrackRecording);
  EXPECT_EQ(track->ToggleButton(kCmdMultitrackRecording)->text(), QStringLiteral("On"));
  ASSERT_NE(OpenView(kMixerWindow), nullptr);
  // Compared only after the painting, which writes the window's state back: what was loaded must
  // survive that.
  EXPECT_EQ(TheWindowLayout().track, layout.track);
}

// A built-in layout (no DEFAULT.WND yet) holds for each editor the view it
// would take by itself: the drum editor's columns, the piano roll's bytes as
// it writes them for its own defaults.
TEST(LayoutDefaultsTest, TheBuiltInEditorBytesAreTheEditorsOwnFirstView) {
  // Built without reading a file, so it holds exactly the built-in values.
  const WindowLayout layout;
  DrumGridPanel panel(nullptr);
  for (int i = 0; i < kDrumColumnCount; ++i)
    EXPECT_EQ(layout.drum.columnShown[size_t(i)] != 0, panel.columns[size_t(i)].shown) << i;
  editing::PianoRollLayoutBytes written{};
  editing::WritePianoRollOptions(editing::PianoRollOptions{}, written);
  // Both directions are checked: the default options write exactly these bytes, and these bytes
  // read back as the default options.
  EXPECT_EQ(layout.pianoRoll, written);
  EXPECT_EQ(editing::ReadPianoRollOptions(layout.pianoRoll), editing::PianoRollOptions{});
  // Nothing of it is taken for a stored value out of range.
  WindowLayout limited = layout;
  // LimitLayout corrects values out of range in place, so an unchanged copy shows that each
  // default lies within its limits.
  LimitLayout(limited);
  EXPECT_EQ(limited, layout);
}

// The fast menu accepts from a layout file exactly the commands the main
// menu offers.
TEST(LayoutMenuCommandsTest, TheAcceptedCommandsAreTheMainMenusItems) {
  QFile file(QStringLiteral(":/menus/MAIN_MENU"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  std::string error;
  // The parser gets a view into bytes, which therefore has to stay alive during the call.
  std::vector<MenuPopupRecord> menu =
      ParseMenuResource(std::string_view(bytes.constData(), size_t(bytes.size())), &error);
  ASSERT_FALSE(menu.empty()) << error;
  int items = 0;
  for (const MenuPopupRecord& popup : menu)
    for (const MenuItemRecord& item : popup.items) {
      // Separators carry no command and are left out of the count.
      if (item.separator) continue;
      ++items;
      EXPECT_TRUE(IsMainMenuCommand(uint16_t(item.command))) << item.text;
    }
  int accepted = 0;
  // Tries all 65536 numbers a 16-bit command can have. The counter is an int because a uint16_t
  // would wrap to 0 after 0xFFFF and the loop would not end.
  for (int number = 0; number <= 0xFFFF; ++number) accepted += IsMainMenuCommand(uint16_t(number));
  EXPECT_EQ(items, 47);
  // The loop above showed that the menu's items are accepted; with no command listed twice, equal
  // counts mean that nothing else is.
  EXPECT_EQ(accepted, items);
}

}  // namespace
}  // namespace tessera
