#pragma once
// Font resolution shared by Canvas and the controls. Private to platform/ui.

#include <QFont>

#include "font.h"

namespace plat::detail {

// Maps the Windows CJK face names to the installed CJK family and puts
// that family behind every face for Chinese glyphs. Called once at start.
void installFontSubstitutions();
// Waits for a reading of the font configuration that
// preloadFontConfiguration started, if one runs (UI thread).
void awaitFontConfiguration();
QFont toQFont(const Font& f);
// The layer's default UI font (宋体, 12 px).
QFont defaultQFont();

}  // namespace plat::detail
