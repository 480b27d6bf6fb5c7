/*
 * Turns the current pattern's start and end into bar:beat:tick text for two edits, and OK's text
 * back into song ticks for the track command. Start and end come fresh from the pattern at each
 * opening, while the blank bars and Keep Same Size come from the remembered edit settings and are
 * written back by OK. The run function tests the selection before it builds the dialog, so its two
 * refusals show a message; the maker itself just returns null.
 */
#include "views/pattern_dimensions_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "editing/track_commands.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/musical_time.h"
#include "model/song.h"
#include "views/edit_settings.h"
#include "views/metronome_dialog.h"

namespace tessera {

std::string FormatBarBeatTick(const Song& song, int32_t ticks) {
  BarBeatTick at = TicksToBarBeatTick(song, ticks);
  char text[32];
  std::snprintf(text, sizeof text, "%04d:%02d:%03d", int(at.bar), int(at.beat), int(at.tick));
  return text;
}

// Fields left out keep bar 1, beat 1, tick 0: "5" is the start of bar 5, "3:2" the second beat of
// bar 3. Text after a third colon is ignored.
int32_t ParseBarBeatTick(const Song& song, const std::string& text) {
  int fields[3] = {1, 1, 0};
  size_t begin = 0;
  for (int i = 0; i < 3 && begin <= text.size(); ++i) {
    size_t colon = text.find(':', begin);
    fields[i] = NumberField(
        text.substr(begin, colon == std::string::npos ? std::string::npos : colon - begin));
    if (colon == std::string::npos) break;
    // After a trailing colon this equals the text's size, which substr takes as an empty field
    // instead of throwing.
    begin = colon + 1;
  }
  BarStart bar = BarToTicks(song, std::max(fields[0], 1));
  // A beat past the bar's end runs on: with a beat length of 480, 1:6:10 gives bar 1's tick plus 5
  // * 480 + 10 = 2410. The 64-bit sum lets huge typed numbers reach the clamp without overflowing.
  int64_t ticks = int64_t(bar.tick) + int64_t(std::max(fields[1], 1) - 1) * bar.beatLength +
                  std::max(fields[2], 0);
  return int32_t(std::clamp<int64_t>(ticks, 0, 0x7FFFFF));
}

QDialog* MakePatternDimensionsDialog(Song& song, QWidget* parent) {
  int16_t pattern = song.selection.currentPattern;
  if (pattern < 0 || pattern >= kPatternCount) return nullptr;
  QWidget* loaded = LoadUiDialog("DIM_PAT_DLG", parent);
  auto* dialog = qobject_cast<QDialog*>(loaded);
  auto* start = FindControlAs<QLineEdit>(loaded, kDimensionsStart);
  auto* end = FindControlAs<QLineEdit>(loaded, kDimensionsEnd);
  auto* blank = FindControlAs<QLineEdit>(loaded, kDimensionsBlankBars);
  auto* keep = FindControlAs<QCheckBox>(loaded, kDimensionsKeepSize);
  auto* ok = FindControlAs<QPushButton>(loaded, kDimensionsOk);
  auto* cancel = FindControlAs<QPushButton>(loaded, kDimensionsCancel);
  // One missing control refuses the whole dialog, because the code below uses the pointers without
  // testing them.
  if (!dialog || !start || !end || !blank || !keep || !ok || !cancel) {
    delete loaded;
    return nullptr;
  }
  const PatternRecord& p = song.patterns[size_t(pattern)];
  DimensionsSettings& s = RememberedEditSettings().dimensions;
  start->setMaxLength(11);
  end->setMaxLength(11);
  blank->setMaxLength(4);
  start->setText(QString::fromStdString(FormatBarBeatTick(song, p.start)));
  end->setText(QString::fromStdString(FormatBarBeatTick(song, p.end)));
  blank->setText(QString::fromStdString(s.blankBars));
  keep->setChecked(s.keepSize);
  // The handler holds the song and the settings by reference, so both must outlive the dialog.
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, start, end, blank, keep, &song, &s] {
    // Stored ahead of the range check, so a refused OK keeps them too; Cancel leaves the old ones.
    s.blankBars = blank->text().toStdString();
    s.keepSize = keep->isChecked();
    int32_t a = ParseBarBeatTick(song, start->text().toStdString());
    int32_t b = ParseBarBeatTick(song, end->text().toStdString());
    // The command says why it refuses; End before Start leaves the dialog open.
    if (!s.keepSize && a >= b) {
      editing::ChangePatternDimensions(song, a, b, NumberField(s.blankBars), false);
      return;
    }
    // With Keep Same Size an end at or before the start gets through to here. A negative count of
    // blank bars becomes 0.
    editing::ChangePatternDimensions(song, a, b, std::max(NumberField(s.blankBars), 0), s.keepSize);
    dialog->accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return dialog;
}

void RunPatternDimensionsDialog() {
  Song& song = TheSong();
  const SelectionState& sel = song.selection;
  if (sel.currentPattern < 0) {
    ShowMessage(msg::kSelectPattern, "Change Pattern Dimensions", MessageIcon::Warning);
    return;
  }
  if (sel.currentPattern == sel.openPattern) {
    ShowMessage(msg::kMayNotChangeDimensions, {}, MessageIcon::Warning);
    return;
  }
  std::unique_ptr<QDialog> dialog(MakePatternDimensionsDialog(song, MainWindow()));
  if (!dialog) return;
  dialog->exec();
  RepaintAllWindows();
}

}  // namespace tessera
