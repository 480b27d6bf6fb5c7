/*
 * Connects the score settings dialog, loaded from a resource, to a ScoreSettings. Find collects
 * the controls by id, Fill writes the current settings into them, and Gather reads them back and
 * clamps them when OK is pressed. Until then the caller's settings stay untouched, so Cancel has
 * nothing to undo.
 */
#include "score/score_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <charconv>
#include <string>

#include "editing/score_layout.h"
#include "frame/resources.h"
#include "model/message_ids.h"
#include "model/midi_names.h"
#include "model/string_table.h"

namespace tessera {
namespace {

// Plain pointers into the loaded dialog, which owns the widgets. The struct can therefore be
// copied into the button handlers.
struct Controls {
  QLineEdit* numbers[8] = {};  // margins 1501..1504, then 1505..1508
  QLineEdit* split = nullptr;
  QLineEdit* maxStaves = nullptr;
  QComboBox* clef = nullptr;
  QCheckBox* detect = nullptr;
  QCheckBox* pageNumbers = nullptr;
  QCheckBox* slopingScreen = nullptr;
  QCheckBox* slopingPrinter = nullptr;
  QCheckBox* barNumbers = nullptr;
  QPushButton* detectNow = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;

  bool Complete() const {
    for (QLineEdit* e : numbers)
      if (!e) return false;
    return split && maxStaves && clef && detect && pageNumbers && slopingScreen && slopingPrinter &&
           barNumbers && detectNow && ok && cancel;
  }
};

Controls Find(QWidget* d) {
  Controls c;
  // Relies on eight consecutive ids in the same order as the list in NumberField.
  for (int i = 0; i < 8; ++i) c.numbers[i] = FindControlAs<QLineEdit>(d, kScoreDialogMargin + i);
  c.split = FindControlAs<QLineEdit>(d, kScoreDialogSplit);
  c.maxStaves = FindControlAs<QLineEdit>(d, kScoreDialogMaxStaves);
  c.clef = FindControlAs<QComboBox>(d, kScoreDialogClef);
  c.detect = FindControlAs<QCheckBox>(d, kScoreDialogDetect);
  c.pageNumbers = FindControlAs<QCheckBox>(d, kScoreDialogPageNumbers);
  c.slopingScreen = FindControlAs<QCheckBox>(d, kScoreDialogSlopingScreen);
  c.slopingPrinter = FindControlAs<QCheckBox>(d, kScoreDialogSlopingPrinter);
  c.barNumbers = FindControlAs<QCheckBox>(d, kScoreDialogBarNumbers);
  c.detectNow = FindControlAs<QPushButton>(d, kScoreDialogDetectNow);
  c.ok = FindControlAs<QPushButton>(d, 1);
  c.cancel = FindControlAs<QPushButton>(d, 2);
  return c;
}

// A typed number; what does not read as one counts as 0 (the ranges lift it).
int Number(const QLineEdit* edit) {
  std::string text = edit->text().trimmed().toStdString();
  int value = 0;
  const char* begin = text.data();
  // from_chars accepts a minus sign but no plus. It stops at the first character that is not a
  // digit, so "12abc" reads as 12, while an empty field gives 0.
  if (!text.empty() && *begin == '+') ++begin;
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  // Too many digits for an int still give a large number of the right sign for the clamping to cut
  // back, instead of 0.
  if (error == std::errc::result_out_of_range) return text[0] == '-' ? -32768 : 32767;
  return error == std::errc() ? value : 0;
}

int* NumberField(ScoreSettings& s, int i) {
  int* fields[8] = {&s.leftMargin, &s.rightMargin, &s.topMargin, &s.bottomMargin,
                    &s.interNote,  &s.interStave,  &s.titleSize, &s.namesSize};
  return fields[i];
}

void Fill(const Controls& c, ScoreSettings s) {
  for (int i = 0; i < 8; ++i) c.numbers[i]->setText(QString::number(*NumberField(s, i)));
  // The list's index is used as the Clef value here and in Gather, so entries already there must
  // go and the names must follow the enum's order.
  c.clef->clear();
  for (int i = 0; i < kClefCount; ++i)
    c.clef->addItem(QString::fromUtf8(TableText(msg::kClefNameFirst + i)));
  c.clef->setCurrentIndex(int(s.clef));
  c.split->setMaxLength(4);
  c.split->setText(QString::fromStdString(PitchName(s.splitPoint)));
  c.detect->setChecked(s.detectClef);
  c.pageNumbers->setChecked(s.pageNumbers);
  c.maxStaves->setText(QString::number(s.maxStaves));
  c.slopingScreen->setChecked(s.slopingScreen);
  c.slopingPrinter->setChecked(s.slopingPrinter);
  c.barNumbers->setChecked(s.barNumbers);
}

void Gather(const Controls& c, ScoreSettings& s) {
  for (int i = 0; i < 8; ++i) *NumberField(s, i) = Number(c.numbers[i]);
  // A combo box without a selection reports -1, which becomes the first clef.
  s.clef = Clef(std::max(0, c.clef->currentIndex()));
  std::string split = c.split->text().toStdString();
  s.splitPoint = ParsePitchName(split);
  s.detectClef = c.detect->isChecked();
  s.pageNumbers = c.pageNumbers->isChecked();
  s.maxStaves = Number(c.maxStaves);
  s.slopingScreen = c.slopingScreen->isChecked();
  s.slopingPrinter = c.slopingPrinter->isChecked();
  s.barNumbers = c.barNumbers->isChecked();
  // Has to come last: the numbers above are taken as typed and may be out of range.
  ClampScoreSettings(s);
}

}  // namespace

// `settings` is held by reference for the OK button, so it must outlive the dialog. The result is
// null when the resource is not a dialog or lacks one of the controls.
QDialog* MakeScoreSettingsDialog(ScoreSettings& settings, int lowest, int highest,
                                 QWidget* parent) {
  QWidget* loaded = LoadUiDialog("SCORE_DLG", parent);
  auto* dialog = qobject_cast<QDialog*>(loaded);
  Controls c = Find(loaded);
  if (!dialog || !c.Complete()) {
    delete loaded;
    return nullptr;
  }
  Fill(c, settings);
  // Works from the split point as typed, not yet accepted, limited to 48 to 72. It changes the
  // clef shown in the list and nothing in the settings.
  QObject::connect(c.detectNow, &QPushButton::clicked, dialog, [c, lowest, highest] {
    std::string split = c.split->text().toStdString();
    int point = std::clamp(ParsePitchName(split), 48, 72);
    c.clef->setCurrentIndex(int(DetectClef(lowest, highest, point)));
  });
  QObject::connect(c.ok, &QPushButton::clicked, dialog, [dialog, c, &settings] {
    // Stored before accept, so whoever waits for the dialog to be accepted finds the new values in
    // place.
    Gather(c, settings);
    dialog->accept();
  });
  QObject::connect(c.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return dialog;
}

}  // namespace tessera
