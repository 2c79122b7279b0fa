// Text of Canvas: TextOut and DrawText with alignment, word break, ellipsis
// and line limits.
#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTextOption>

#include "canvas.h"
#include "canvas_internal.h"
#include "qt_convert.h"
#include "shaped_text.h"
#include "text_stamp.h"

namespace plat {
namespace {

// DrawText's prefix processing: "&x" shows x (the underline is left out),
// "&&" shows one ampersand.
QString stripPrefix(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 < s.size()) out += s[++i];  // "&&" gives '&', "&x" gives 'x'
            continue;
        }
        out += s[i];
    }
    return out;
}

// Lines of a paragraph broken to `width` (word boundaries; CJK text breaks
// between characters).
void wrapParagraph(const QString& para, const QFont& font, int width, QStringList& out) {
    if (para.isEmpty()) {
        out << QString();
        return;
    }
    QTextLayout layout(para, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1, width));
        out << para.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
}

// Whether the glyphs of `line` written at `at` stay inside `r`, so that
// clipping to it changes no pixel. A pixel of margin around the glyphs'
// box covers their antialiased edges.
bool inkInside(const detail::ShapedLine& line, QPoint at, const Rect& r) {
    if (line.ink.isEmpty()) return true;
    const QRectF ink = line.ink.translated(at);
    return std::floor(ink.left()) - 1 >= r.left && std::ceil(ink.right()) + 1 <= r.right &&
           std::floor(ink.top()) - 1 >= r.top && std::ceil(ink.bottom()) + 1 <= r.bottom;
}

// An ellipsis leaves a kept line as it is only when the line fits.
constexpr unsigned kEllipsis = DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS;

}  // namespace

const Canvas::Impl::TextFace& Canvas::Impl::textFace() {
    if (face.fontId < 0) {
        const QFontMetrics fm(qfont);
        face.fontId = detail::shapedFontId(qfont);
        face.height = fm.height();
        face.ascent = fm.ascent();
    }
    return face;
}

void Canvas::textOut(int x, int y, const std::wstring& text) {
    auto* p = impl_->painter.get();
    if (!p) return;
    QString s = qt::str(text);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Kept lines serve one plain line; breaks, tabs and decorated fonts
    // are laid out anew each time.
    if (detail::servesAsShapedLine(impl_->qfont, s)) {
        const auto& face = impl_->textFace();
        const detail::ShapedLine& line = detail::shapedLine(impl_->qfont, face.fontId, s);
        if (impl_->s.bkMode == BkMode::Opaque) p->fillRect(QRect(x, y, line.width, face.height), qt::color(impl_->s.bkColor));
        const QColor colour = qt::color(impl_->s.textColor);
        if (detail::writeStamped(*p, *impl_->target, impl_->s.clip, impl_->baseClip, nullptr, face.fontId, s, line,
                                 QPoint(x, y), colour))
            return;
        detail::useTextPen(*p, colour);
        detail::drawShaped(*p, line, QPointF(x, y));
        return;
    }
    QFontMetrics fm(impl_->qfont);
    if (impl_->s.bkMode == BkMode::Opaque) {
        p->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), qt::color(impl_->s.bkColor));
    }
    p->setPen(qt::color(impl_->s.textColor));
    p->drawText(QPointF(x, y + fm.ascent()), s);
}

namespace {

// DrawText of one line from its kept shaping: the painter's own text with
// the same pixels, measured and drawn without shaping again. False: the
// text or flags need the general way (breaks, tabs, word breaks, line
// limits, an ellipsis that shortens the line), and nothing was done.
bool drawKeptLine(Canvas::Impl& impl, const QString& s, Rect& r, unsigned flags, int& height) {
    const bool single = flags & DT_SINGLELINE;
    if (!single && (flags & (DT_WORDBREAK | DT_LINELIMIT))) return false;
    if (!detail::servesAsShapedLine(impl.qfont, s)) return false;
    const auto& face = impl.textFace();
    const detail::ShapedLine& line = detail::shapedLine(impl.qfont, face.fontId, s);
    const int width = r.width();
    if ((flags & kEllipsis) && line.width > width) return false;
    height = face.height;
    if (flags & DT_CALCRECT) {
        r.right = r.left + line.width;
        r.bottom = r.top + face.height;
        return true;
    }
    auto* p = impl.painter.get();
    if (!p) return true;
    int y = r.top;
    if (single) {
        if (flags & DT_VCENTER) y = r.top + (r.height() - face.height) / 2;
        if (flags & DT_BOTTOM) y = r.bottom - face.height;
    }
    int x = r.left;
    if (flags & DT_CENTER) x = r.left + (width - line.width) / 2;
    if (flags & DT_RIGHT) x = r.right - line.width;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const Rect box = r.normalized();
    const bool clip = !(flags & DT_NOCLIP);
    if (impl.s.bkMode == BkMode::Opaque) {
        QRect back(x, y, line.width, face.height);
        if (clip) back &= qt::rect(box);
        if (!back.isEmpty()) p->fillRect(back, qt::color(impl.s.bkColor));
    }
    const QColor colour = qt::color(impl.s.textColor);
    const QRect cut = qt::rect(box);
    if (detail::writeStamped(*p, *impl.target, impl.s.clip, impl.baseClip, clip ? &cut : nullptr, face.fontId, s, line,
                             QPoint(x, y), colour))
        return true;
    detail::useTextPen(*p, colour);
    if (!clip || inkInside(line, QPoint(x, y), box)) {
        detail::drawShaped(*p, line, QPointF(x, y));
        return true;
    }
    p->setClipRect(qt::rect(box), Qt::IntersectClip);
    detail::drawShaped(*p, line, QPointF(x, y));
    impl.applyClip();  // back to the canvas's own clip
    return true;
}

}  // namespace

int Canvas::drawText(const std::wstring& text, Rect& r, unsigned flags) {
    QString s = qt::str(text);
    if (!(flags & DT_NOPREFIX) && s.contains(u'&')) s = stripPrefix(s);
    s.remove(u'\r');
    if (flags & DT_SINGLELINE) s.replace(u'\n', u' ');
    if (int height = 0; drawKeptLine(*impl_, s, r, flags, height)) return height;
    const QFontMetrics fm(impl_->qfont);
    const int lineH = fm.height();
    const int width = r.width();

    QStringList lines;
    if (flags & DT_SINGLELINE) {
        lines << s;
    } else {
        for (const QString& para : s.split(u'\n')) {
            if (flags & DT_WORDBREAK)
                wrapParagraph(para, impl_->qfont, width, lines);
            else
                lines << para;
        }
    }

    qsizetype visible = lines.size();
    if ((flags & DT_LINELIMIT) && !(flags & DT_SINGLELINE)) {
        visible = std::min<qsizetype>(visible, lineH > 0 ? std::max(0, r.height()) / lineH : 0);
    }
    const bool ellipsis = flags & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
    if (ellipsis) {
        const Qt::TextElideMode mode = (flags & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
        for (qsizetype i = 0; i < visible; ++i) {
            QString line = lines[i];
            // The last shown line stands for the text left out after it.
            if (i == visible - 1 && visible < lines.size()) {
                line += u'\x2026';
                if (fm.horizontalAdvance(line) <= width) {
                    lines[i] = line;
                    continue;
                }
            }
            lines[i] = fm.elidedText(line, mode, std::max(0, width));
        }
    }
    lines = lines.mid(0, visible);

    int maxWidth = 0;
    for (const QString& line : lines) maxWidth = std::max(maxWidth, fm.horizontalAdvance(line));
    const int height = static_cast<int>(lines.size()) * lineH;

    if (flags & DT_CALCRECT) {
        r.right = r.left + maxWidth;
        r.bottom = r.top + height;
        return height;
    }
    auto* p = impl_->painter.get();
    if (!p) return height;

    int y = r.top;
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER) y = r.top + (r.height() - lineH) / 2;
        if (flags & DT_BOTTOM) y = r.bottom - lineH;
    }
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!(flags & DT_NOCLIP)) p->setClipRect(qt::rect(r.normalized()), Qt::IntersectClip);
    const QColor textColor = qt::color(impl_->s.textColor);
    for (const QString& line : lines) {
        const int lw = fm.horizontalAdvance(line);
        int x = r.left;
        if (flags & DT_CENTER) x = r.left + (width - lw) / 2;
        if (flags & DT_RIGHT) x = r.right - lw;
        if (impl_->s.bkMode == BkMode::Opaque) p->fillRect(QRect(x, y, lw, lineH), qt::color(impl_->s.bkColor));
        p->setPen(textColor);
        p->drawText(QPointF(x, y + fm.ascent()), line);
        y += lineH;
    }
    p->restore();
    return height;
}

Size Canvas::textExtent(const std::wstring& text) const {
    const QString s = qt::str(text);
    if (detail::servesAsShapedLine(impl_->qfont, s)) {
        const auto& face = impl_->textFace();
        return {detail::shapedLine(impl_->qfont, face.fontId, s).width, face.height};
    }
    const QFontMetrics fm(impl_->qfont);
    return {fm.horizontalAdvance(s), fm.height()};
}

FontMetrics Canvas::fontMetrics() const {
    const QFontMetrics fm(impl_->qfont);
    return {fm.height(), fm.ascent(), fm.descent(), fm.averageCharWidth()};
}

}  // namespace plat
