// The notepad ("Notepad"): the song's free text in a multi-line edit below a
// "Close" button. The song holds the text at every moment - each change of
// the edit is stored through SetNotepadText - so saving the song while the
// window is open, closing it, and New (which empties the song's text and
// closes the window) never lose or revive a text.
#pragma once

#include "frame/child_view.h"

class QPlainTextEdit;

namespace tessera {

inline constexpr int kCmdNotepadClose = 10026;
inline constexpr int kNotepadEditId = 10000;

void RegisterNotepadWindow();

class NotepadView : public ChildView {
  Q_OBJECT

 public:
  NotepadView();

  void Command(int number) override;
  QPlainTextEdit* Edit() const { return edit_; }
  // The song's text was replaced (a song was opened): the edit shows it.
  void ReloadFromSong();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void TextEdited();

  QPlainTextEdit* edit_ = nullptr;
  bool loading_ = false;
};

// The open notepad, or nullptr.
NotepadView* TheNotepad();

}  // namespace tessera
