/*
 * Runs a modal file dialog for opening and saving, with a name field, a file list, a directory
 * list and radio buttons for the file type. Clicks mostly just fill the name field; PressOk then
 * interprets its text as a pattern, a directory or a file, and either refreshes the lists or
 * accepts a choice. The directory, the wildcard and the type are the shared state that Refresh
 * lists from. Run returns the accepted choice, and RunFileDialog hands the last directory back to
 * its caller.
 */
#include "views/open_file_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "frame/resources.h"

namespace tessera {
namespace fs = std::filesystem;
namespace {

// Names pass through Qt's file name encoding in both directions, so text taken from a list leads
// back to the same file.
QString ToQString(const std::string& text) {
  return QFile::decodeName(QByteArray::fromStdString(text));
}
std::string FromQString(const QString& text) { return QFile::encodeName(text).toStdString(); }

bool IsWildcardText(const std::string& text) {
  return text.find_first_of("*?") != std::string::npos;
}

}  // namespace

// If the form or one of its required controls cannot be found, dialog_ is left null and Run
// returns no choice.
OpenFileDialog::OpenFileDialog(const FileDialogRequest& request, const std::string& directory,
                               QWidget* parent)
    : QObject(parent), request_(request), directory_(directory), type_(request.type) {
  dialog_ = qobject_cast<QDialog*>(LoadUiDialog("OPENFILE_DLG", parent));
  if (!dialog_) return;
  name_ = FindControlAs<QLineEdit>(dialog_, kNameEditId);
  directoryText_ = FindControlAs<QLabel>(dialog_, kDirectoryTextId);
  files_ = FindControlAs<QListWidget>(dialog_, kFileListId);
  directories_ = FindControlAs<QListWidget>(dialog_, kDirectoryListId);
  ok_ = FindControlAs<QPushButton>(dialog_, kDialogOkId);
  auto* cancel = FindControlAs<QPushButton>(dialog_, kDialogCancelId);
  if (!name_ || !directoryText_ || !files_ || !directories_ || !ok_ || !cancel) {
    delete dialog_;
    dialog_ = nullptr;
    return;
  }
  dialog_->setWindowTitle(QString::fromUtf8(DialogCaption(request.mode)));
  ok_->setText(QString::fromUtf8(DialogOkText(request.mode)));
  ok_->setDefault(true);
  name_->setMaxLength(kDialogNameLength);

  // An unknown type falls back to the song type before TypeInfo is asked about it.
  if (!IsFileType(type_)) type_ = kSongType;
  wildcard_ = TypeInfo(type_).wildcard;
  std::string preset = request.preset;
  // The preset can be a pattern, which replaces the type's wildcard, a full path, or a plain name.
  // For example /songs/tune.abc opens the dialog in /songs, if that exists, with tune.abc in the
  // name field.
  if (IsWildcardText(preset)) {
    wildcard_ = preset;
  } else if (fs::path(preset).is_absolute()) {
    // A kept path opens the dialog in its own directory.
    std::error_code error;
    fs::path place = fs::path(preset).parent_path();
    if (fs::is_directory(place, error)) directory_ = place.string();
    preset = fs::path(preset).filename().string();
  }
  std::error_code error;
  // The checks take an error code so that an unreadable path does not throw; an empty or missing
  // directory becomes the current one.
  if (directory_.empty() || !fs::is_directory(directory_, error))
    directory_ = fs::current_path(error).string();
  name_->setText(ToQString(preset.empty() ? wildcard_ : preset));

  for (const FileTypeInfo& info : FileTypes()) {
    QRadioButton* radio = TypeRadio(info.type);
    if (!radio) continue;
    radio->setEnabled(TypeEnabled(request.enabled, info.type));
    // Setting the check mark from code does not emit clicked, so ChooseType runs only for the
    // user's own clicks.
    radio->setChecked(info.type == type_);
    int16_t type = info.type;
    connect(radio, &QRadioButton::clicked, this, [this, type] { ChooseType(type); });
  }
  connect(ok_, &QPushButton::clicked, this, &OpenFileDialog::PressOk);
  connect(cancel, &QPushButton::clicked, dialog_, &QDialog::reject);
  connect(files_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { FileClicked(item, false); });
  connect(files_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { FileClicked(item, true); });
  connect(directories_, &QListWidget::itemClicked, this, &OpenFileDialog::DirectoryClicked);
  connect(directories_, &QListWidget::itemDoubleClicked, this,
          &OpenFileDialog::DirectoryDoubleClicked);
  Refresh();
}

OpenFileDialog::~OpenFileDialog() { delete dialog_; }

QRadioButton* OpenFileDialog::TypeRadio(int type) const {
  return dialog_ ? FindControlAs<QRadioButton>(dialog_, type) : nullptr;
}

std::optional<FileDialogChoice> OpenFileDialog::Run() {
  if (!dialog_) return std::nullopt;
  // An earlier choice is cleared first, so a cancelled run returns nothing.
  choice_.reset();
  dialog_->exec();
  return choice_;
}

void OpenFileDialog::Refresh() {
  directoryText_->setText(ToQString(directory_));
  files_->clear();
  for (const std::string& name : ListDialogFiles(directory_, wildcard_, type_))
    files_->addItem(ToQString(name));
  directories_->clear();
  for (const std::string& name : ListSubdirectories(directory_)) {
    // The brackets are for display only; the bare name is kept as item data, and the click
    // handlers read it from there.
    auto* item = new QListWidgetItem(QStringLiteral("[%1]").arg(ToQString(name)), directories_);
    item->setData(Qt::UserRole, ToQString(name));
  }
}

void OpenFileDialog::ChooseType(int16_t type) {
  if (!TypeEnabled(request_.enabled, type)) return;
  type_ = type;
  wildcard_ = TypeInfo(type).wildcard;
  // With the wildcard in the name field, PressOk takes the same way as for a typed pattern and
  // refreshes the lists.
  name_->setText(ToQString(wildcard_));
  PressOk();
}

void OpenFileDialog::FileClicked(QListWidgetItem* item, bool pressOk) {
  if (!item) return;
  name_->setText(item->text());
  if (pressOk) PressOk();
}

void OpenFileDialog::DirectoryClicked(QListWidgetItem* item) {
  if (!item) return;
  name_->setText(item->data(Qt::UserRole).toString() + QLatin1Char('/') + ToQString(wildcard_));
}

void OpenFileDialog::DirectoryDoubleClicked(QListWidgetItem* item) {
  if (!item) return;
  // The double-clicked name is interpreted like typed text, and anything that does not come out as
  // a directory beeps and changes nothing.
  DialogEntry entry =
      InterpretDialogText(directory_, FromQString(item->data(Qt::UserRole).toString()), wildcard_);
  if (entry.kind != DialogEntryKind::Directory) return Beep();
  directory_ = entry.directory;
  name_->setText(ToQString(wildcard_));
  Refresh();
}

void OpenFileDialog::PressOk() {
  DialogEntry entry = InterpretDialogText(directory_, FromQString(name_->text()), wildcard_);
  const std::string extension = TypeInfo(type_).extension;
  switch (entry.kind) {
    case DialogEntryKind::Invalid:
      return Beep();
    case DialogEntryKind::Wildcard:
      // A pattern also carries a directory, so after the new wildcard is kept the case goes on to
      // change the directory. The dialog stays open in both cases.
      wildcard_ = entry.pattern;
      [[fallthrough]];
    case DialogEntryKind::Directory:
      directory_ = entry.directory;
      name_->setText(ToQString(wildcard_));
      return Refresh();
    case DialogEntryKind::File:
      break;
  }
  // Saving completes the name with the type's extension before looking for the file. An existing
  // file is accepted and reported through the last field, so the caller can tell it will be
  // replaced; a new one must be possible to create.
  if (IsSaveMode(request_.mode)) {
    std::string path = WithTypeExtension(entry.path, extension);
    std::error_code error;
    bool exists = fs::is_regular_file(path, error);
    if (!exists && !CanCreateFile(path)) return Beep();
    return Accept({path, type_, exists});
  }
  // Opening needs a file that can be found; an empty result beeps and keeps the dialog open.
  std::string found = ResolveOpenFile(entry.path, extension);
  if (found.empty()) return Beep();
  Accept({found, type_, false});
}

void OpenFileDialog::Accept(FileDialogChoice choice) {
  // The dialog's directory follows the chosen file, for the next dialog.
  directory_ = fs::path(choice.path).parent_path().string();
  choice_ = std::move(choice);
  dialog_->accept();
}

void OpenFileDialog::Beep() {
  // The count makes refused input observable apart from the sound.
  ++beeps_;
  QApplication::beep();
}

std::optional<FileDialogChoice> RunFileDialog(const FileDialogRequest& request,
                                              std::string& directory, QWidget* parent) {
  OpenFileDialog dialog(request, directory, parent);
  std::optional<FileDialogChoice> choice = dialog.Run();
  // The directory is written back after a cancel too, so the next dialog starts where the user
  // last browsed.
  directory = dialog.Directory();
  return choice;
}

}  // namespace tessera
