// The About box (ABOUT_DLG, "About Tessera Pro"): the program's picture and
// title; OK or closing ends it. Start-up shows it as the greeting too.
#pragma once

class QDialog;
class QWidget;

namespace tessera {

inline constexpr int kAboutOk = 101;
inline constexpr int kAboutPicture = 102;
inline constexpr int kAboutTitle = 103;
inline constexpr int kAboutPictureWidth = 377;
inline constexpr int kAboutPictureHeight = 230;

// Filled and wired, not yet shown; nullptr without the template.
QDialog* MakeAboutDialog(QWidget* parent = nullptr);
// Command 65: the box, modal on the frame.
void RunAboutDialog();

}  // namespace tessera
