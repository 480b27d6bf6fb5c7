/*
 * Types hex text into the system exclusive editor and checks what reaches the song's edit buffer.
 * SetUp builds a pattern with the message between two notes, opens it for editing and shows the
 * editor on that event. The tests then retype the text, press a button and compare the whole
 * buffer, so damage to the neighbouring events would show as well.
 */
#include "instruments/sysex_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "frame/resources.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "support/event_bytes.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using test::Bytes;

class SysexDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    song = MakeSong();
    SetRecordTrack(*song, 0);
    // The message sits at tick 48 between notes at 0 and 96, and the end event at 192 matches the
    // pattern length given below.
    Bytes events = test::Cat({test::NoteEvent(0, 0x90, 60),
                              test::Event(48, 0xF0, {0x41, 0x10, 0x42, 0x12, 0xF7}),
                              test::NoteEvent(96, 0x90, 62), test::End(192)});
    uint8_t* block = NewPattern(*song, uint32_t(events.size()), 0, 192, false, &pattern);
    ASSERT_NE(block, nullptr);
    std::copy(events.begin(), events.end(), block);
    ASSERT_TRUE(OpenPatternForEdit(*song, pattern));
    // The first note takes eight bytes, so the message starts at offset 8. The pattern must be
    // open by now, because the dialog edits the event in the edit buffer and not in the stored
    // pattern.
    event = song->edit.buffer.get() + 8;
    dialog.reset(MakeSysexDialog(*song, event));
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    text = FindControlAs<QPlainTextEdit>(dialog.get(), kSysexText);
    ASSERT_NE(text, nullptr);
  }
  // Clears the editor before typing, so it also works when a refused text has left some characters
  // selected.
  void Retype(const QString& typed) {
    QTest::mouseClick(text->viewport(), Qt::LeftButton);
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Delete);
    QTest::keyClicks(text, typed);
  }
  void Click(int id) {
    QTest::mouseClick(FindControlAs<QPushButton>(dialog.get(), id), Qt::LeftButton);
  }
  // Returns a copy that includes the end event, so a snapshot taken before an edit stays
  // comparable and any change of length shows.
  Bytes Buffer() const {
    return Bytes(song->edit.buffer.get(), song->edit.buffer.get() + song->edit.endOffset);
  }

  // Declared before the dialog, so the dialog is destroyed while the song still exists.
  std::unique_ptr<Song> song;
  int16_t pattern = -1;
  uint8_t* event = nullptr;
  std::unique_ptr<QDialog> dialog;
  QPlainTextEdit* text = nullptr;
  test::MessageRecorder messages;
};

TEST_F(SysexDialogTest, OpensWithTheMessageAsHexAndTheCaretAtTheStart) {
  EXPECT_EQ(dialog->windowTitle(), "System Exclusive Editor");
  EXPECT_EQ(text->toPlainText(), "F0,41,10,42,12,F7");
  EXPECT_EQ(text->textCursor().position(), 0);
  // Only a system exclusive event of the open pattern opens the editor.
  EXPECT_EQ(MakeSysexDialog(*song, song->edit.buffer.get()), nullptr);
}

// The new message is two bytes shorter than the old one. The comparison therefore also checks that
// the later note and the end event follow it intact, with the message still at tick 48.
TEST_F(SysexDialogTest, OkReplacesTheEventAtItsTime) {
  Retype("F0,43,10,F7");
  Click(kSysexOk);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_TRUE(messages.Ids().empty());
  Bytes expected =
      test::Cat({test::NoteEvent(0, 0x90, 60), test::Event(48, 0xF0, {0x43, 0x10, 0xF7}),
                 test::NoteEvent(96, 0x90, 62), test::End(192)});
  EXPECT_EQ(Buffer(), expected);
}

TEST_F(SysexDialogTest, BadTextIsRefusedWithTheCharactersSelectedAndTheDialogStays) {
  struct Case {
    const char* typed;
    int message;
    const char* selected;
  };
  // Message 34 marks a bad character or value: a lower-case digit, an empty place between commas,
  // or 90, which is above 7F, the highest MIDI data byte. Message 33 is for a missing F7 at the
  // end and 32 for a missing F0 at the start. An empty third field means the selection is not
  // checked.
  const Case cases[] = {
      {"f0,43,f7", 34, "f"}, {"F0,,F7", 34, ","}, {"F0,43,90,F7", 34, "90"},
      {"F0,43,10", 33, ""},  {"43,F7", 32, ""},
  };
  Bytes before = Buffer();
  for (const Case& c : cases) {
    messages.reports.clear();
    // All cases run in one dialog, so each also shows that the editor still works after the
    // refusal before it.
    Retype(c.typed);
    Click(kSysexOk);
    EXPECT_TRUE(dialog->isVisible()) << c.typed;
    EXPECT_EQ(messages.Ids(), std::vector<int>{c.message}) << c.typed;
    if (*c.selected) {
      EXPECT_EQ(text->textCursor().selectedText(), c.selected) << c.typed;
    }
    EXPECT_EQ(Buffer(), before) << c.typed;
  }
  // The reports are cleared on every round, so back() is the last case's message. The assertion
  // keeps it from being called on an empty list.
  ASSERT_FALSE(messages.reports.empty());
  EXPECT_EQ(messages.reports.back().icon, MessageIcon::Warning);
}

TEST_F(SysexDialogTest, CancelChangesNothing) {
  Bytes before = Buffer();
  // This text has the F0, the F7 and a data byte within range, so only Cancel keeps it out of the
  // buffer.
  Retype("F0,7F,F7");
  Click(kSysexCancel);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(Buffer(), before);
}

}  // namespace
}  // namespace tessera
