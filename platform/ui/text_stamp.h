#pragma once
// Private to platform/ui: pictures of written lines kept by the ground they
// were written on.
//
// Blending a line's glyphs into an image costs several times more than
// copying the pixels they give, and a quote board writes the same figures
// in the same colours on the same plain ground again and again. Where every
// pixel around a line's glyphs is one colour, the pixels the painter writes
// there depend only on that colour, the text, the font and the text colour:
// they are kept after the first time and copied the next time, the same
// pixels as the painter's.
//
// Figures change on every push, so a line of plain glyphs (shaped_text.h)
// is put together from pictures of its glyphs instead, each written alone
// on that ground at its place within a pixel: where no two glyphs' pixels
// meet, each pixel the painter writes depends on one glyph only, and a
// figure never written before costs a few row copies. A line that recurs
// (a board's names) is put together the same way from its shaped runs'
// glyphs, which thousands of names share; only a line whose glyphs' pixels
// meet keeps a picture of its own.
//
// Threads: the kept pictures are per thread, as the kept lines.

#include <optional>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>

#include "shaped_text.h"

namespace plat::detail {

// Writes `line` (the text `text` in the font `fontId`) with its top-left at
// `at` (logical, mapped by the painter) in `colour`, cut to
// the canvas's clip (`clip` within `limit`, device pixels; none is no clip)
// and to `cut` (logical; null: not cut), by copying its kept picture where
// the ground it covers is one colour (keeping the picture the first time).
// False, with nothing written: the line is new (not asked for again since
// it was shaped) and not plain, the ground is not one colour, or the painter
// state or clip is one that pictures do not serve; the painter must write it.
// The painter's pen is set to `colour` only where the painter writes: a
// board's cells change colour from one to the next, and a pen costs more
// than putting a figure together.
bool writeStamped(QPainter& p, QImage& image, const std::optional<QRegion>& clip, const std::optional<QRegion>& limit,
                  const QRect* cut, int fontId, const QString& text, const ShapedLine& line, QPoint at,
                  const QColor& colour);

}  // namespace plat::detail
