#pragma once
// Private to platform/ui: lines of text shaped once and kept between paints.
//
// Shaping a line (finding its glyphs and their places) costs more than
// drawing the glyphs, and a quote board or a chart writes the same texts on
// every repaint. A kept line holds the glyph runs of one text in one font,
// placed from the line's top-left, its advance (exactly what
// QFontMetrics::horizontalAdvance gives) and the box of its glyphs, all from
// a single shaping: measuring and drawing a line costs one shaping the first
// time and none after. Glyph runs drawn by the painter give the same pixels
// as the painter's own text. Lines of only a font's plain glyphs (figures,
// and amounts in 万 and 亿 where the font has those) are put together from a per-font table instead, afresh each time and not
// kept: that costs less than finding them among the kept lines, and a
// board's figures change on every push.
//
// Threads: the kept lines are per thread (canvases on images paint on any
// thread); font identities are shared by all.

#include <vector>

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QRectF>
#include <QString>

namespace plat::detail {

struct ShapedLine {
    int width = 0;          // the line's advance, trailing spaces included
    QRectF ink;             // the glyphs' box from the line's top-left; empty for blanks
    bool again = false;     // asked for again since it was shaped: a line that recurs
    bool plain = false;     // one run from the font's plain-glyph table, glyphs left to right

    // A plain line's glyphs, their places from the line's top-left (x each,
    // the baseline's y for all) and their font. Pictures of glyphs are put
    // together from these; a figure written that way needs no glyph run.
    std::vector<quint32> glyphs;
    std::vector<qreal> places;
    qreal baseline = 0;
    const QRawFont* font = nullptr;  // valid while the line is
    QGlyphRun::GlyphRunFlags flags;

    // The glyph runs, positioned from the line's top-left; a plain line's
    // one run is made the first time the painter needs it.
    const QList<QGlyphRun>& glyphRuns() const;

    mutable QList<QGlyphRun> runs;
    mutable bool runsMade = true;
};

// A number for the font's identity among kept lines: fonts that lay text
// out alike get the same number; numbers are never reused.
int shapedFontId(const QFont& font);

// Whether kept lines serve `text` in `font`: one line without control
// characters (breaks and tabs), in a font without underline or strike-out.
bool servesAsShapedLine(const QFont& font, const QString& text);

// The line of `text` in `font` (whose identity is `fontId`), shaped now
// unless kept. Requires servesAsShapedLine. The reference is valid until
// the next call on this thread.
const ShapedLine& shapedLine(const QFont& font, int fontId, const QString& text);

// Text is written in the pen's colour, whatever the pen's width; every
// other drawing sets its own pen. The painter's pen is set only when its
// colour differs: setting one builds and compares a whole pen, which costs
// more than putting a figure together from its glyphs' pictures.
inline void useTextPen(QPainter& p, const QColor& colour) {
    const QPen& pen = p.pen();
    if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern || pen.color() != colour)
        p.setPen(colour);
}

// Writes the line's glyph runs with the line's top-left at `topLeft`.
inline void drawShaped(QPainter& p, const ShapedLine& line, QPointF topLeft) {
    for (const QGlyphRun& run : line.glyphRuns()) p.drawGlyphRun(topLeft, run);
}

}  // namespace plat::detail
