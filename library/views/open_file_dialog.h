// OPENFILE_DLG, the one file dialog of the file commands, built from its
// template: the name edit, the directory text, the file and directory lists,
// the type radios, and OK's reading of the typed text. The dialog keeps its
// own directory; the process's current directory never changes.
#pragma once

#include <QObject>
#include <optional>
#include <string>

#include "files/file_dialog_model.h"

class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace tessera {

inline constexpr int kNameEditId = 401;
inline constexpr int kDirectoryTextId = 402;
inline constexpr int kFileListId = 403;
inline constexpr int kDirectoryListId = 404;
inline constexpr int kDialogOkId = 405;
inline constexpr int kDialogCancelId = 406;

class OpenFileDialog : public QObject {
  Q_OBJECT

 public:
  // The lists start in `directory`, or in the preset path's own directory.
  OpenFileDialog(const FileDialogRequest& request, const std::string& directory,
                 QWidget* parent = nullptr);
  ~OpenFileDialog() override;

  bool Valid() const { return dialog_ != nullptr; }
  QDialog* Dialog() const { return dialog_; }
  QLineEdit* NameEdit() const { return name_; }
  QLabel* DirectoryText() const { return directoryText_; }
  QListWidget* FileList() const { return files_; }
  QListWidget* DirectoryList() const { return directories_; }
  QPushButton* OkButton() const { return ok_; }
  QRadioButton* TypeRadio(int type) const;

  // Runs the dialog; the choice, or nothing for Cancel.
  std::optional<FileDialogChoice> Run();
  // OK's rules on the edit's text; accepts the dialog when they name a file.
  void PressOk();
  const std::optional<FileDialogChoice>& Choice() const { return choice_; }
  const std::string& Directory() const { return directory_; }
  const std::string& Wildcard() const { return wildcard_; }
  int16_t Type() const { return type_; }
  int Beeps() const { return beeps_; }

 private:
  void Refresh();
  void ChooseType(int16_t type);
  void FileClicked(QListWidgetItem* item, bool pressOk);
  void DirectoryClicked(QListWidgetItem* item);
  void DirectoryDoubleClicked(QListWidgetItem* item);
  void Accept(FileDialogChoice choice);
  void Beep();

  FileDialogRequest request_;
  QDialog* dialog_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* directoryText_ = nullptr;
  QListWidget* files_ = nullptr;
  QListWidget* directories_ = nullptr;
  QPushButton* ok_ = nullptr;
  std::string directory_;
  std::string wildcard_;
  int16_t type_;
  std::optional<FileDialogChoice> choice_;
  int beeps_ = 0;
};

// Runs the dialog from `directory` and leaves there the directory it ended in.
std::optional<FileDialogChoice> RunFileDialog(const FileDialogRequest& request,
                                              std::string& directory, QWidget* parent);

}  // namespace tessera
