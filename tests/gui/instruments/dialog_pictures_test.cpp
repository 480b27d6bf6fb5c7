// Every dialog of the instruments and settings parts drawn on the screen:
// each must lay out with its controls visible (not one flat colour). With
// TESSERA_SHOT_DIR set the pictures are kept there as PNG files, which is
// how the screenshots are taken under Xvfb (QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <functional>
#include <memory>

#include "instruments/patch_dialog.h"
#include "instruments/routing_dialog.h"
#include "instruments/sysex_dialog.h"
#include "model/drum_kit.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "support/event_bytes.h"
#include "views/about_dialog.h"
#include "views/info_dialogs.h"

namespace tessera {
namespace {

// Builds a table with all slots cleared and the first two filled, a melodic list and a drum list.
// Names come from the program number: 17 gives family 17 / 16 = 1 and number 17 % 16 + 1 = 2, so
// "Organ 2". The eight families cover 128 programs, and a larger kProgramCount would read past the
// array.
PatchListTable GeneralList() {
  PatchListTable table;
  InitPatchListTable(table);
  const char* families[] = {"Piano", "Organ", "Guitar", "Bass", "Strings", "Brass", "Lead", "Pad"};
  for (int slot = 0; slot < kPatchListSlotCount; ++slot) ClearPatchList(table.slots[slot]);
  for (int slot = 0; slot < 2; ++slot) {
    PatchList& list = table.slots[size_t(slot)];
    SetFieldText(list.fileName, slot == 0 ? "GM.PLS" : "GMDRUMS.PLS");
    SetInstrumentName(list, slot == 0 ? "General MIDI" : "General MIDI Drums");
    SetPatchPrefix(list, slot == 0 ? "GM" : "DR");
    for (int program = 0; program < kProgramCount; ++program)
      SetPatchName(list, program,
                   std::string(families[program / 16]) + " " + std::to_string(program % 16 + 1));
  }
  SetDefaultRouting(table.routing);
  return table;
}

// True when the picture holds more than one colour: something was drawn.
bool HasDrawing(const QImage& image) {
  // Also keeps pixel(0, 0) from being read on an empty image. The scan below samples every second
  // pixel each way, so a mark that falls between the samples does not count.
  if (image.isNull()) return false;
  QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (image.pixel(x, y) != first) return true;
  return false;
}

// Takes ownership of the dialog and destroys it before returning, so dialogs built on the test's
// local song and lists do not outlive them. A failed ASSERT leaves only this function, and the
// test goes on to the next picture.
void Picture(QDialog* dialog, const char* name) {
  ASSERT_NE(dialog, nullptr) << name;
  std::unique_ptr<QDialog> owned(dialog);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog)) << name;
  // Lets pending layout and paint events run before the picture is taken.
  QApplication::processEvents();
  QImage image = dialog->grab().toImage();
  EXPECT_TRUE(HasDrawing(image)) << name;
  EXPECT_GT(image.width(), 100) << name;
  // Without the variable nothing is written and only the checks above apply.
  QByteArray dir = qgetenv("TESSERA_SHOT_DIR");
  if (!dir.isEmpty()) {
    QDir().mkpath(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(image.save(QString::fromLocal8Bit(dir) + "/" + name + ".png")) << name;
  }
}

TEST(DialogPictures, EveryDialogIsDrawnWithItsControls) {
  auto song = MakeSong();
  PatchListTable lists = GeneralList();
  std::vector<PortChoice> ports = {{0, "A: Built-in Synth"}, {1, "B: Midi Through Port-0"}};
  TrackRecord& t = song->tracks[0];
  SetName(t.name, "Piano Left Hand");
  t.program = 2;
  t.volume = 100;
  t.pan = -10;
  Picture(MakeTrackInfoDialog(*song, 0, ports, &lists, {0, false, {}}), "track_info_dlg");

  SetRecordTrack(*song, 0);
  // A note at time 0, a system exclusive message at 96 and the end mark at 192, which matches the
  // length given to NewPattern. The order matters to the last dialog, which is opened on the
  // second event.
  test::Bytes events = test::Cat(
      {test::NoteEvent(0, 0x90, 60),
       test::Event(96, 0xF0, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}), test::End(192)});
  int16_t pattern = -1;
  // The block is requested at exactly the size of `events`, so the copy below fills it without
  // overrunning.
  uint8_t* block = NewPattern(*song, uint32_t(events.size()), 0, 192, false, &pattern);
  ASSERT_NE(block, nullptr);
  std::copy(events.begin(), events.end(), block);
  SetName(song->patterns[size_t(pattern)].name, "Verse");
  Picture(MakePatternInfoDialog(*song, pattern, &lists, {0, false, {}}), "pattern_info_dlg");

  DrumKit kit;
  InitDrumKit(kit);
  SetName(kit.drums[12].name, "Acoustic Snare");
  Picture(MakeDrumInfoDialog(kit, 12, {0, false, {}}), "drum_info_dlg");
  Picture(MakeAboutDialog(), "about_dlg");

  PatchDialogServices services;
  // A null result has to be caught before Dialog() is called on it; the routing dialog below
  // follows the same pattern.
  PatchDialog* patch = PatchDialog::Make(lists, 0, 0, 2, services);
  ASSERT_NE(patch, nullptr);
  Picture(patch->Dialog(), "patch_dlg");
  InstrumentPorts instrumentPorts = {{0, "A: Built-in Synth"}, {1, "B: Midi Through Port-0"}};
  RoutingDialog* routing = RoutingDialog::Make(lists, instrumentPorts, 0);
  ASSERT_NE(routing, nullptr);
  Picture(routing->Dialog(), "routing_dlg");

  // Must come first, because the next line points into the edit buffer that this call prepares.
  // The offset of 8 steps over the note event to the system exclusive one.
  ASSERT_TRUE(OpenPatternForEdit(*song, pattern));
  Picture(MakeSysexDialog(*song, song->edit.buffer.get() + 8), "sysex_dlg");
}

}  // namespace
}  // namespace tessera
