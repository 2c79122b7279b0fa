#pragma once
// Drawing shared by the utility library's pop-ups: the dark caption band
// with its close box, and the tip icons. Plain functions over a canvas.

#include <string>

#include "ui/canvas.h"

namespace qvpopup {

inline constexpr int kCaptionHeight = 28;
inline constexpr int kCloseBoxSize = 16;

// The close box of a window of that client rectangle.
plat::Rect closeBoxRect(const plat::Rect& client);
// Background, one-pixel border, caption band with its text and the close
// box (highlighted while hovered).
void paintDialogFrame(plat::Canvas& canvas, const plat::Rect& client, const std::wstring& caption, bool closeHover);
// A round icon in the rectangle: 0 a check mark on green, 1 a cross on red.
void paintTipIcon(plat::Canvas& canvas, const plat::Rect& box, int icon);

}  // namespace qvpopup
