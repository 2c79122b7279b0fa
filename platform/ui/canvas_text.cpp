// Text of Canvas: TextOut and DrawText with alignment, word break, ellipsis
// and line limits.
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QStaticText>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

#include "canvas.h"
#include "canvas_internal.h"
#include "qt_convert.h"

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

// Laid-out text kept between paints: charts write the same labels on every
// repaint, and shaping them again costs more than drawing their glyphs.
// Keyed by the font and the text; bounded by starting over when full.
// Per thread, as canvases on images paint on any thread. Layouts hold
// font engines, which must not be released once the application is gone
// (a program's static objects end after it): then they are left to the
// system.
struct ShapedTextCache {
    QHash<QString, QStaticText>* texts = new QHash<QString, QStaticText>;
    ~ShapedTextCache() {
        if (QCoreApplication::instance()) delete texts;
    }
};

const QStaticText& shapedText(const QString& text, const QFont& font) {
    thread_local ShapedTextCache kept;
    QHash<QString, QStaticText>& cache = *kept.texts;
    constexpr qsizetype kShapedTextLimit = 2048;
    QString key = font.key();
    key += QChar(0);
    key += text;
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    if (cache.size() >= kShapedTextLimit) cache.clear();
    QStaticText shaped(text);
    shaped.setTextFormat(Qt::PlainText);
    shaped.setPerformanceHint(QStaticText::AggressiveCaching);
    shaped.prepare(QTransform(), font);
    return *cache.insert(key, shaped);
}

}  // namespace

void Canvas::textOut(int x, int y, const std::wstring& text) {
    auto* p = impl_->painter.get();
    if (!p) return;
    QString s = qt::str(text);
    QFontMetrics fm(impl_->qfont);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (impl_->s.bkMode == BkMode::Opaque) {
        p->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), qt::color(impl_->s.bkColor));
    }
    p->setPen(qt::color(impl_->s.textColor));
    // Kept layouts serve one plain line; breaks, tabs and decorated fonts
    // are laid out anew each time.
    const bool plainLine = std::none_of(s.cbegin(), s.cend(), [](QChar ch) { return ch.unicode() < 0x20; });
    if (plainLine && !impl_->qfont.underline() && !impl_->qfont.strikeOut())
        p->drawStaticText(QPointF(x, y), shapedText(s, impl_->qfont));
    else
        p->drawText(QPointF(x, y + fm.ascent()), s);
}

int Canvas::drawText(const std::wstring& text, Rect& r, unsigned flags) {
    QString s = qt::str(text);
    if (!(flags & DT_NOPREFIX)) s = stripPrefix(s);
    s.remove(u'\r');
    const QFontMetrics fm(impl_->qfont);
    const int lineH = fm.height();
    const int width = r.width();

    QStringList lines;
    if (flags & DT_SINGLELINE) {
        lines << QString(s).replace(u'\n', u' ');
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
    const QFontMetrics fm(impl_->qfont);
    return {fm.horizontalAdvance(qt::str(text)), fm.height()};
}

FontMetrics Canvas::fontMetrics() const {
    const QFontMetrics fm(impl_->qfont);
    return {fm.height(), fm.ascent(), fm.descent(), fm.averageCharWidth()};
}

}  // namespace plat
