/*
 * Builds the dialogs that edit the settings of a track, a pattern or a drum, and runs them
 * modally. Each Make function loads a template, looks up its controls by id, fills them with texts
 * and connects OK to a handler that reads the texts back and stores them before accepting. The
 * track and pattern dialogs share one set of controls and a patch button whose caption follows the
 * port, channel and program now in the fields. The handlers keep references to the song or kit,
 * which must outlive the dialog. The Run functions refresh the rest of the program only after OK.
 */
#include "views/info_dialogs.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "editing/info_settings.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "instruments/patch_dialog.h"
#include "model/drum_kit.h"
#include "model/patch_list.h"
#include "model/song.h"
#include "views/info_patch_chooser.h"
#include "views/track_window.h"

namespace tessera {
namespace {

using editing::InfoTexts;

// Counted in characters, which equal bytes in the gathered strings because the texts are converted
// as Latin-1.
constexpr int kNameLength = 20;
constexpr int kNumberLength = 4;

// The control ids of the ten number fields, in InfoNumber order.
constexpr std::array<int, editing::kInfoNumberCount> kTrackNumberIds = {452, 453, 454, 456, 457,
                                                                        458, 459, 460, 461, 462};
// The position in either id array is also the index into InfoTexts::numbers, so both must keep the
// same order. For example, the program is entry 0 (452 and 1702) and the channel entry 2 (454 and
// 1704). The track's ids skip 455, which is its port box.
constexpr std::array<int, editing::kInfoNumberCount> kPatternNumberIds = {
    1702, 1703, 1704, 1705, 1706, 1707, 1708, 1709, 1710, 1711};

// The length is passed explicitly, so a zero byte inside the text does not end it early.
QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
// One byte per character; a character outside Latin-1 cannot survive the conversion.
std::string Latin1(const QString& text) { return text.toLatin1().toStdString(); }

// The fields and buttons shared by the track and pattern dialogs.
struct SettingsControls {
  QLineEdit* name = nullptr;
  std::array<QLineEdit*, editing::kInfoNumberCount> numbers{};
  // Stays null in the pattern dialog, so shared code must not use it.
  QComboBox* port = nullptr;  // the track's only
  QPushButton* patch = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
};

// Returns false at the first gap, possibly with `c` partly filled; the callers then delete the
// dialog and drop `c`. The port box is not looked up here because the pattern dialog has none.
bool FindSettingsControls(QDialog* dialog, int nameId,
                          const std::array<int, editing::kInfoNumberCount>& numberIds, int patchId,
                          int okId, int cancelId, SettingsControls& c) {
  c.name = FindControlAs<QLineEdit>(dialog, nameId);
  c.patch = FindControlAs<QPushButton>(dialog, patchId);
  c.ok = FindControlAs<QPushButton>(dialog, okId);
  c.cancel = FindControlAs<QPushButton>(dialog, cancelId);
  if (!c.name || !c.patch || !c.ok || !c.cancel) return false;
  for (size_t i = 0; i < numberIds.size(); ++i) {
    c.numbers[i] = FindControlAs<QLineEdit>(dialog, numberIds[i]);
    if (!c.numbers[i]) return false;
  }
  return true;
}

// A text longer than its limit is cut by the line edit, and OK would then store the shortened
// text.
void FillSettings(const SettingsControls& c, const InfoTexts& texts) {
  c.name->setMaxLength(kNameLength);
  c.name->setText(Latin1(texts.name));
  for (size_t i = 0; i < c.numbers.size(); ++i) {
    c.numbers[i]->setMaxLength(kNumberLength);
    c.numbers[i]->setText(Latin1(texts.numbers[i]));
  }
}

// Leaves `port` at its default; the track dialog's OK handler sets it before storing.
InfoTexts GatherSettings(const SettingsControls& c) {
  InfoTexts texts;
  texts.name = Latin1(c.name->text());
  for (size_t i = 0; i < c.numbers.size(); ++i) texts.numbers[i] = Latin1(c.numbers[i]->text());
  return texts;
}

// The patch button's text and its chooser, for the port and channel that
// `where` answers (channel 1..16, 0 for none).
struct PatchButtonLink {
  // A plain pointer, kept valid by `where`, whose lambda holds a shared pointer to the same
  // controls.
  const SettingsControls* c;
  // May be null, in which case the button stays without text.
  const PatchListTable* lists;
  // Asked again at each use, so the answer follows the fields as they stand and not as they were
  // when the dialog opened.
  std::function<std::pair<int16_t, int>()> where;

  // Takes the program from the field and not from the song, so the button names a choice that has
  // not been stored yet.
  void Refresh() const {
    auto [port, channel] = where();
    int16_t program = editing::ReadInfoNumber(editing::kInfoProgram,
                                              Latin1(c->numbers[editing::kInfoProgram]->text()));
    std::string text = lists ? ProgramDisplayName(*lists, port, channel, program) : std::string();
    c->patch->setText(Latin1(text));
  }
  // Writes the chosen program into the field only; the song changes on OK.
  void Choose() const {
    auto [port, channel] = where();
    if (channel < 1 || channel > 16) return;  // nothing without a channel
    QLineEdit* programField = c->numbers[editing::kInfoProgram];
    int program = editing::ReadInfoNumber(editing::kInfoProgram, Latin1(programField->text()));
    // The fields count channels from 1 and the chooser from 0, so channel 10 is passed as 9.
    int chosen = InfoPatchChooser()(port, channel - 1, program);
    // Must be tested before the result is formatted, since this value means "no choice" and is not
    // a program. The field then keeps its text.
    if (chosen == kPatchCancelled) return;
    programField->setText(
        Latin1(editing::FormatInfoNumber(editing::kInfoProgram, int16_t(chosen))));
    // Setting the text from code does not emit editingFinished, so the button has to be updated
    // here.
    Refresh();
  }
};

// Leaving the program or channel field shows what it will store and updates the button.
void WirePatchButton(QDialog* dialog, const SettingsControls& c,
                     std::shared_ptr<PatchButtonLink> link) {
  // Only these two of the number fields affect the button, so the others are not rewritten when
  // the user leaves them.
  for (int field : {editing::kInfoProgram, editing::kInfoChannel}) {
    QLineEdit* edit = c.numbers[size_t(field)];
    QObject::connect(edit, &QLineEdit::editingFinished, dialog, [edit, field, link] {
      // Reading and formatting back replaces what was typed with the value as the editing layer
      // understands it. The setText call does not emit editingFinished again, so the handler does
      // not call itself.
      int16_t value = editing::ReadInfoNumber(field, Latin1(edit->text()));
      edit->setText(Latin1(editing::FormatInfoNumber(field, value)));
      link->Refresh();
    });
  }
  QObject::connect(c.patch, &QPushButton::clicked, dialog, [link] { link->Choose(); });
  // Gives the button its first text; this needs the fields filled and `where` set beforehand.
  link->Refresh();
}

// Falls back to `first` both for id 0 and for an id the dialog does not contain.
QWidget* FieldToFocus(QDialog* dialog, int field, QWidget* first) {
  QWidget* control = field > 0 ? FindControl(dialog, field) : nullptr;
  return control ? control : first;
}

// Call this after the controls are filled, because placing adjusts the dialog to its contents.
void Place(QDialog* dialog, const InfoPlacement& place, QWidget* first) {
  QWidget* field = FieldToFocus(dialog, place.field, first);
  if (place.atPointer) {
    QScreen* screen = QGuiApplication::screenAt(place.pointer);
    // The pointer can lie on no screen. If there is no primary screen either, the empty rectangle
    // passed below turns the clamping off.
    if (!screen) screen = QGuiApplication::primaryScreen();
    PlaceDialogAtField(dialog, field, place.pointer,
                       screen ? screen->availableGeometry() : QRect());
  }
  // Runs whether or not the dialog was moved. Selecting the text lets the first key typed replace
  // the old value.
  field->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

}  // namespace

// Puts the field's centre on the pointer: with the centre at (100, 50) in the dialog and the
// pointer at (900, 400), the corner goes to (800, 350). A dialog 300 wide would then end at 1099;
// on a screen whose right edge is 1023 it is shifted so that its left edge is 724.
void PlaceDialogAtField(QDialog* dialog, QWidget* field, QPoint pointer, const QRect& screen) {
  // Has to come first, since the field's position and the dialog's size are both read below.
  dialog->adjustSize();
  // Without a field the dialog's top left corner goes to the pointer.
  QPoint fieldCentre = field ? field->mapTo(dialog, field->rect().center()) : QPoint();
  QRect frame(pointer - fieldCentre, dialog->size());
  if (screen.isValid()) {
    frame.moveRight(std::min(frame.right(), screen.right()));
    frame.moveBottom(std::min(frame.bottom(), screen.bottom()));
    // Left and top are limited after right and bottom, so a dialog larger than the screen keeps
    // its top left corner visible.
    frame.moveLeft(std::max(frame.left(), screen.left()));
    frame.moveTop(std::max(frame.top(), screen.top()));
  }
  dialog->move(frame.topLeft());
}

QDialog* MakeTrackInfoDialog(Song& song, int16_t track, const std::vector<PortChoice>& ports,
                             const PatchListTable* patchLists, const InfoPlacement& place,
                             QWidget* parent) {
  // The track indexes song.tracks in the handlers below, so it is checked before anything is
  // built.
  if (track < 0 || track >= kTrackCount) return nullptr;
  auto* dialog = qobject_cast<QDialog*>(LoadUiDialog("TRACK_INFO_DLG", parent));
  if (!dialog) return nullptr;
  auto c = std::make_shared<SettingsControls>();
  c->port = FindControlAs<QComboBox>(dialog, kTrackInfoPort);
  if (!c->port || !FindSettingsControls(dialog, kTrackInfoName, kTrackNumberIds, kTrackInfoPatch,
                                        kTrackInfoOk, kTrackInfoCancel, *c)) {
    delete dialog;
    return nullptr;
  }
  InfoTexts texts = editing::TrackInfoTexts(song, track);
  FillSettings(*c, texts);
  for (const PortChoice& choice : ports) {
    // The port number travels as item data, because the position in the list need not equal it.
    c->port->addItem(Latin1(choice.name), int(choice.port));
    if (choice.port == texts.port) c->port->setCurrentIndex(c->port->count() - 1);
  }
  auto link = std::make_shared<PatchButtonLink>();
  link->c = c.get();
  link->lists = patchLists;
  // Holding `c` by value here is what keeps link->c alive for as long as the link exists.
  link->where = [c, track, &song] {
    // The index is -1 when no ports were offered; the track's own port then serves for the patch
    // names.
    int16_t port = c->port->currentIndex() >= 0 ? int16_t(c->port->currentData().toInt())
                                                : song.tracks[size_t(track)].port;
    int channel = editing::ReadInfoNumber(editing::kInfoChannel,
                                          Latin1(c->numbers[editing::kInfoChannel]->text()));
    return std::pair<int16_t, int>(port, channel);
  };
  WirePatchButton(dialog, *c, link);
  // The same program number can have another name on another port. The signal comes only from a
  // choice by the user.
  QObject::connect(c->port, &QComboBox::activated, dialog, [link] { link->Refresh(); });
  // Stores before accepting, so the caller of exec() finds the new values in the song.
  QObject::connect(c->ok, &QPushButton::clicked, dialog, [dialog, c, &song, track] {
    InfoTexts gathered = GatherSettings(*c);
    // Without an open port to choose from, the track keeps its port.
    gathered.port = c->port->currentIndex() >= 0 ? int16_t(c->port->currentData().toInt())
                                                 : song.tracks[size_t(track)].port;
    editing::StoreTrackInfo(song, track, gathered);
    dialog->accept();
  });
  QObject::connect(c->cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  Place(dialog, place, c->name);
  return dialog;
}

QDialog* MakePatternInfoDialog(Song& song, int16_t pattern, const PatchListTable* patchLists,
                               const InfoPlacement& place, QWidget* parent) {
  // A slot that is not in use gets no dialog, just like an index out of range.
  if (pattern < 0 || pattern >= kPatternCount || !song.patterns[size_t(pattern)].inUse)
    return nullptr;
  auto* dialog = qobject_cast<QDialog*>(LoadUiDialog("PATTERN_INFO_DLG", parent));
  if (!dialog) return nullptr;
  auto c = std::make_shared<SettingsControls>();
  if (!FindSettingsControls(dialog, kPatternInfoName, kPatternNumberIds, kPatternInfoPatch,
                            kPatternInfoOk, kPatternInfoCancel, *c)) {
    delete dialog;
    return nullptr;
  }
  FillSettings(*c, editing::PatternInfoTexts(song, pattern));
  auto link = std::make_shared<PatchButtonLink>();
  link->c = c.get();
  link->lists = patchLists;
  link->where = [c, pattern, &song] {
    // A pattern has no port of its own, so port and default channel come from its track. With 0 in
    // the channel field and a track on port 2, channel 10, the answer is (2, 10). Without a valid
    // track it is (0, 0), and the patch button then does nothing.
    int16_t trackIndex = song.patterns[size_t(pattern)].track;
    const TrackRecord* track =
        trackIndex >= 0 && trackIndex < kTrackCount ? &song.tracks[size_t(trackIndex)] : nullptr;
    int channel = editing::ReadInfoNumber(editing::kInfoChannel,
                                          Latin1(c->numbers[editing::kInfoChannel]->text()));
    // Channel 0 plays on the track's channel.
    if (channel == 0 && track) channel = track->channel;
    return std::pair<int16_t, int>(track ? track->port : int16_t(0), channel);
  };
  WirePatchButton(dialog, *c, link);
  QObject::connect(c->ok, &QPushButton::clicked, dialog, [dialog, c, &song, pattern] {
    editing::StorePatternInfo(song, pattern, GatherSettings(*c));
    dialog->accept();
  });
  QObject::connect(c->cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  Place(dialog, place, c->name);
  return dialog;
}

QDialog* MakeDrumInfoDialog(DrumKit& kit, int16_t drum, const InfoPlacement& place,
                            QWidget* parent) {
  if (drum < 0 || drum >= kDrumCount) return nullptr;
  auto* dialog = qobject_cast<QDialog*>(LoadUiDialog("DRUM_INFO_DLG", parent));
  if (!dialog) return nullptr;
  // `fields`, `ids`, `values` and `into` all run in one order, kit name first and length last; a
  // change to one must be made in all four.
  std::array<QLineEdit*, 6> fields{};
  const std::array<int, 6> ids = {kDrumInfoKitName, kDrumInfoDrumName, kDrumInfoChannel,
                                  kDrumInfoKey,     kDrumInfoVelocity, kDrumInfoLength};
  for (size_t i = 0; i < ids.size(); ++i) fields[i] = FindControlAs<QLineEdit>(dialog, ids[i]);
  auto* ok = FindControlAs<QPushButton>(dialog, kDrumInfoOk);
  auto* cancel = FindControlAs<QPushButton>(dialog, kDrumInfoCancel);
  if (!ok || !cancel || std::count(fields.begin(), fields.end(), nullptr) > 0) {
    delete dialog;
    return nullptr;
  }
  editing::DrumInfoTexts texts = editing::DrumInfoTextsOf(kit, drum);
  const std::array<std::string*, 6> values = {&texts.kitName, &texts.drumName, &texts.channel,
                                              &texts.key,     &texts.velocity, &texts.length};
  for (size_t i = 0; i < fields.size(); ++i) {
    // The first two entries are the names, the other four are numbers.
    fields[i]->setMaxLength(i < 2 ? kNameLength : kNumberLength);
    fields[i]->setText(Latin1(*values[i]));
  }
  // The array of pointers is copied into the handler, as the local one is gone by the time OK is
  // clicked.
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, fields, &kit, drum] {
    editing::DrumInfoTexts typed;
    std::array<std::string*, 6> into = {&typed.kitName, &typed.drumName, &typed.channel,
                                        &typed.key,     &typed.velocity, &typed.length};
    for (size_t i = 0; i < fields.size(); ++i) *into[i] = Latin1(fields[i]->text());
    editing::StoreDrumInfo(kit, drum, typed);
    dialog->accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  Place(dialog, place, fields[0]);
  return dialog;
}

bool RunTrackSettings(int16_t track, int field, QPoint pointer) {
  ShellState& shell = Shell();
  if (!shell.song) return false;
  // The hook may be unset; the dialog then has an empty port list and the track keeps its port.
  std::vector<PortChoice> ports =
      TrackLinks().openOutputPorts ? TrackLinks().openOutputPorts() : std::vector<PortChoice>{};
  // Remembered before the dialog runs, because OK overwrites it in the song. The index is checked
  // here since the dialog's own check comes later.
  int16_t portBefore =
      track >= 0 && track < kTrackCount ? shell.song->tracks[size_t(track)].port : 0;
  std::unique_ptr<QDialog> dialog(MakeTrackInfoDialog(
      *shell.song, track, ports, shell.patchLists.get(), {field, true, pointer}, MainWindow()));
  // A null dialog also covers a track out of range, so the indexing below is reached only with a
  // valid one.
  if (!dialog || dialog->exec() != QDialog::Accepted) return false;
  int16_t port = shell.song->tracks[size_t(track)].port;
  // Reported only when the port really differs, not after every OK.
  if (port != portBefore) TrackPortChanged(track, port);
  RecordRoutingChanged(TrackSettings().multitrackRecording);
  if (TrackWindowView* window = TrackWindow()) {
    window->RefitColumns();
    window->update();
  }
  return true;
}

bool RunPatternSettings(int16_t pattern, int field, QPoint pointer) {
  ShellState& shell = Shell();
  if (!shell.song) return false;
  std::unique_ptr<QDialog> dialog(MakePatternInfoDialog(
      *shell.song, pattern, shell.patchLists.get(), {field, true, pointer}, MainWindow()));
  // Leaving without OK returns before the repaint, since nothing was stored.
  if (!dialog || dialog->exec() != QDialog::Accepted) return false;
  RepaintAllWindows();
  return true;
}

bool RunDrumSettings(int16_t drum, int field, QPoint pointer) {
  ShellState& shell = Shell();
  // The drum dialog depends on the kit alone, so it can run without a song.
  if (!shell.drumKit) return false;
  std::unique_ptr<QDialog> dialog(
      MakeDrumInfoDialog(*shell.drumKit, drum, {field, true, pointer}, MainWindow()));
  if (!dialog || dialog->exec() != QDialog::Accepted) return false;
  RepaintAllWindows();
  return true;
}

}  // namespace tessera
