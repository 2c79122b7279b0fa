// Text written by the canvas is laid out once and kept (figures put together
// from a font's table of plain glyphs); what it writes must be exactly what
// the painter writes for the same text, font, colour and place, the first
// time and every time after, and what it measures exactly what the painter's
// metrics give.
#include <string>
#include <vector>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "test_app.h"
#include "ui/canvas.h"
#include "ui/font_internal.h"
#include "ui/image.h"
#include "ui/image_internal.h"

namespace plat {
namespace {

constexpr int kTextW = 220, kTextH = 60;

QImage painterText(const Font& font, Color color, const std::wstring& text, int x, int y, Point origin) {
    QImage ref(kTextW, kTextH, QImage::Format_RGB32);
    ref.fill(QColor(16, 16, 24));
    QPainter p(&ref);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont qfont = detail::toQFont(font);
    p.setFont(qfont);
    p.setTransform(QTransform::fromTranslate(origin.x, origin.y));
    p.setPen(QColor(redOf(color), greenOf(color), blueOf(color)));
    p.drawText(QPointF(x, y + QFontMetrics(qfont).ascent()), QString::fromStdWString(text));
    return ref;
}

Image canvasText(const Font& font, Color color, const std::wstring& text, int x, int y, Point origin) {
    Image img(kTextW, kTextH, Image::Format::Rgb32);
    img.fill(rgb(16, 16, 24));
    Canvas c(img);
    c.setViewportOrg(origin);
    c.setFont(font);
    c.setTextColor(color);
    c.setBkMode(BkMode::Transparent);
    c.textOut(x, y, text);
    return img;
}

TEST(ShapedTextTest, KeptTextWritesThePaintersPixels) {
    test::app();
    struct Case {
        Font font;
        Color color;
        std::wstring text;
        int x, y;
        Point origin;
    };
    const Font bold{L"宋体", 14, FW_BOLD};
    const std::vector<Case> cases = {
        {Font{L"宋体", 12}, rgb(255, 215, 0), L"61.8% 1234.56", 3, 4, {0, 0}},
        {Font{L"宋体", 12}, rgb(255, 215, 0), L"61.8% 1234.56", 40, 21, {0, 0}},  // same text elsewhere
        {Font{L"宋体", 12}, rgb(0, 200, 255), L"61.8% 1234.56", 3, 4, {0, 0}},    // same text, other colour
        {Font{L"宋体", 12}, rgb(255, 255, 255), L"周期:21 黄金分割", -7, 30, {0, 0}},
        {bold, rgb(255, 80, 80), L"61.8% 1234.56", 5, 8, {0, 0}},                  // same text, other font
        {Font{L"宋体", 9}, rgb(200, 200, 200), L"0.0% -0.37", 10, 10, {-4, 13}},  // shifted mapping
        {Font{L"宋体", 12}, rgb(200, 200, 200), L"", 10, 10, {0, 0}},
    };
    for (int pass = 0; pass < 2; ++pass) {  // laid out, then kept
        for (const Case& c : cases) {
            const QImage want = painterText(c.font, c.color, c.text, c.x, c.y, c.origin);
            const Image got = canvasText(c.font, c.color, c.text, c.x, c.y, c.origin);
            EXPECT_TRUE(want == got.impl().image)
                << "pass " << pass << ", text of " << c.text.size() << " characters at " << c.x << "," << c.y;
        }
    }
}

// One line in a rectangle as the painter writes it: measured, aligned,
// clipped to the rectangle unless asked not to, on its background in
// opaque mode.
QImage painterLine(const Font& font, const std::wstring& text, const Rect& r, unsigned flags, bool opaque,
                   Point origin) {
    QImage ref(kTextW, kTextH, QImage::Format_RGB32);
    ref.fill(QColor(16, 16, 24));
    QPainter p(&ref);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont qfont = detail::toQFont(font);
    const QFontMetrics fm(qfont);
    const QString s = QString::fromStdWString(text);
    p.setFont(qfont);
    p.setTransform(QTransform::fromTranslate(origin.x, origin.y));
    const int w = fm.horizontalAdvance(s), h = fm.height();
    int x = r.left, y = r.top;
    if (flags & DT_CENTER) x = r.left + (r.width() - w) / 2;
    if (flags & DT_RIGHT) x = r.right - w;
    if (flags & DT_VCENTER) y = r.top + (r.height() - h) / 2;
    if (flags & DT_BOTTOM) y = r.bottom - h;
    if (!(flags & DT_NOCLIP)) p.setClipRect(QRect(r.left, r.top, r.width(), r.height()));
    if (opaque) p.fillRect(QRect(x, y, w, h), QColor(40, 60, 90));
    p.setPen(QColor(230, 230, 230));
    p.drawText(QPointF(x, y + fm.ascent()), s);
    return ref;
}

TEST(ShapedTextTest, KeptLinesInRectanglesWriteThePaintersPixels) {
    test::app();
    struct Case {
        Font font;
        std::wstring text;
        Rect r;
        unsigned flags;
        bool opaque;
        Point origin;
    };
    const Font song{L"宋体", 12}, bold{L"宋体", 14, FW_BOLD};
    constexpr unsigned kCell = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
    const std::vector<Case> cases = {
        {song, L"1234.56", {10, 5, 120, 30}, kCell, false, {0, 0}},       // a quote cell
        {song, L"1234.56", {10, 5, 120, 30}, kCell, true, {0, 0}},        // on its background
        {song, L"-0.37%", {10, 5, 40, 30}, kCell, false, {0, 0}},         // wider than its cell: cut at the left
        {song, L"浦发银行", {10, 5, 150, 30}, DT_CENTER | DT_VCENTER | DT_SINGLELINE, false, {0, 0}},
        {bold, L"W.W 600000", {0, 0, 200, 60}, DT_BOTTOM | DT_SINGLELINE, false, {0, 0}},
        {song, L"12.34", {50, 20, 110, 28}, kCell, false, {0, 0}},        // lower than a line: cut at top and bottom
        {song, L"12.34", {50, 20, 60, 28}, kCell | DT_NOCLIP, true, {0, 0}},  // written whole past its box
        {song, L"栏目 7", {5, 5, 100, 25}, DT_LEFT | DT_VCENTER | DT_SINGLELINE, false, {-3, 11}},  // shifted mapping
        {song, L"短", {5, 5, 100, 25}, DT_LEFT, true, {0, 0}},               // no single-line flag, one line
        {song, L"123.45", {5, 5, 100, 25}, kCell | DT_END_ELLIPSIS, false, {0, 0}},  // fits: no ellipsis
        {song, L"1918.45亿", {5, 5, 100, 25}, kCell, false, {0, 0}},       // figures with a unit
        {bold, L"+1,234.50 7/7", {5, 5, 150, 25}, kCell, true, {2, 3}},
        {Font{L"宋体", 9}, L"0.00%", {5, 5, 100, 25}, DT_CENTER | DT_VCENTER | DT_SINGLELINE, false, {0, 0}},
    };
    for (int pass = 0; pass < 2; ++pass) {  // shaped, then kept
        for (const Case& c : cases) {
            const QImage want = painterLine(c.font, c.text, c.r, c.flags, c.opaque, c.origin);
            Image got(kTextW, kTextH, Image::Format::Rgb32);
            got.fill(rgb(16, 16, 24));
            {
                Canvas canvas(got);
                canvas.setViewportOrg(c.origin);
                canvas.setFont(c.font);
                canvas.setTextColor(rgb(230, 230, 230));
                canvas.setBkColor(rgb(40, 60, 90));
                canvas.setBkMode(c.opaque ? BkMode::Opaque : BkMode::Transparent);
                canvas.drawText(c.text, c.r, c.flags);
            }
            EXPECT_TRUE(want == got.impl().image) << "pass " << pass << ", text of " << c.text.size()
                                                  << " characters, flags " << c.flags;
        }
    }
}

TEST(ShapedTextTest, KeptLinesMeasureAsThePainter) {
    test::app();
    const std::vector<std::wstring> texts = {L"12.34", L"W.W", L"a b  ", L"  x", L"ffi fj", L"浦发银行12",
                                             L"中国 平安 ", L"-0.37%", L"", L"1:1000", L"1918.45亿",
                                             L"+0.35", L" 12.50 ", L"3,146.00", L"10/28", L"1111", L"7.7.7"};
    for (const Font& font : {Font{L"宋体", 12}, Font{L"宋体", 14, FW_BOLD}, Font{L"宋体", 9, FW_NORMAL, true}}) {
        const QFontMetrics fm(detail::toQFont(font));
        Image img(8, 8);
        Canvas c(img);
        c.setFont(font);
        for (int pass = 0; pass < 2; ++pass)
            for (const std::wstring& t : texts) {
                EXPECT_EQ(c.textExtent(t).cx, fm.horizontalAdvance(QString::fromStdWString(t))) << t.size();
                EXPECT_EQ(c.textExtent(t).cy, fm.height());
                Rect calc{0, 0, 1, 1};
                EXPECT_EQ(c.drawText(t, calc, DT_SINGLELINE | DT_CALCRECT), fm.height());
                EXPECT_EQ(calc.width(), fm.horizontalAdvance(QString::fromStdWString(t)));
            }
    }
}

// A line written again on the ground it was first written on is copied from
// its kept picture; on any other ground (another colour, a line across it,
// a clip through it) it is written anew: the painter's pixels every time.
TEST(ShapedTextTest, KeptPicturesOnlyOnTheSameGround) {
    test::app();
    const Font font{L"宋体", 14};
    const std::wstring text = L"2351.18";
    struct Ground {
        const char* name;
        Color colour;
        bool stripe;  // a line across the text's place
        bool clipped;
    };
    const Ground grounds[] = {
        {"plain", rgb(16, 16, 24), false, false}, {"plain again", rgb(16, 16, 24), false, false},
        {"other colour", rgb(40, 0, 0), false, false}, {"striped", rgb(16, 16, 24), true, false},
        {"clipped", rgb(16, 16, 24), false, true},   {"plain at last", rgb(16, 16, 24), false, false},
    };
    const Rect cell{10, 10, 120, 40};
    for (const Ground& g : grounds) {
        QImage want(kTextW, kTextH, QImage::Format_RGB32);
        want.fill(QColor(redOf(g.colour), greenOf(g.colour), blueOf(g.colour)));
        {
            QPainter p(&want);
            if (g.stripe) p.fillRect(QRect(0, 24, kTextW, 1), QColor(90, 90, 90));
            const QFont qfont = detail::toQFont(font);
            const QFontMetrics fm(qfont);
            const QString s = QString::fromStdWString(text);
            p.setFont(qfont);
            if (g.clipped) p.setClipRect(QRect(0, 0, 100, kTextH));
            p.setPen(QColor(255, 80, 80));
            p.drawText(QPointF(cell.right - fm.horizontalAdvance(s), cell.top + (cell.height() - fm.height()) / 2 + fm.ascent()),
                       s);
        }
        Image got(kTextW, kTextH, Image::Format::Rgb32);
        got.fill(g.colour);
        {
            Canvas c(got);
            if (g.stripe) c.fillRect(Rect{0, 24, kTextW, 25}, rgb(90, 90, 90));
            if (g.clipped) c.setClipRect(Rect{0, 0, 100, kTextH});
            c.setFont(font);
            c.setTextColor(rgb(255, 80, 80));
            c.setBkMode(BkMode::Transparent);
            c.drawText(text, cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
        EXPECT_TRUE(want == got.impl().image) << g.name;
    }
}

// One line in a cell on a plain ground as the painter writes it: aligned
// as `align` says (DT_LEFT, DT_CENTER or DT_RIGHT), centred in height, cut
// to the cell.
QImage painterInCell(const Font& font, Color colour, Color ground, const std::wstring& text, const Rect& cell,
                     unsigned align) {
    QImage want(kTextW, kTextH, QImage::Format_RGB32);
    want.fill(QColor(redOf(ground), greenOf(ground), blueOf(ground)));
    {
        QPainter p(&want);
        const QFont qfont = detail::toQFont(font);
        const QFontMetrics fm(qfont);
        const QString s = QString::fromStdWString(text);
        const int w = fm.horizontalAdvance(s);
        const int x = align == DT_LEFT     ? cell.left
                      : align == DT_CENTER ? cell.left + (cell.width() - w) / 2
                                           : cell.right - w;
        p.setFont(qfont);
        p.setClipRect(QRect(cell.left, cell.top, cell.width(), cell.height()));
        p.setPen(QColor(redOf(colour), greenOf(colour), blueOf(colour)));
        p.drawText(QPointF(x, cell.top + (cell.height() - fm.height()) / 2 + fm.ascent()), s);
    }
    return want;
}

// The same line written by the canvas.
Image canvasInCell(const Font& font, Color colour, Color ground, const std::wstring& text, const Rect& cell,
                   unsigned align) {
    Image got(kTextW, kTextH, Image::Format::Rgb32);
    got.fill(ground);
    {
        Canvas canvas(got);
        canvas.setFont(font);
        canvas.setTextColor(colour);
        canvas.setBkMode(BkMode::Transparent);
        canvas.drawText(text, cell, align | DT_VCENTER | DT_SINGLELINE);
    }
    return got;
}

// Figures and amounts never written before are put together from pictures
// of their glyphs on the ground: at every place within a pixel, in every font, colour
// and ground, cut by their cell or not, the painter's pixels.
TEST(ShapedTextTest, NewFiguresWriteThePaintersPixels) {
    test::app();
    struct Case {
        Font font;
        Color colour, ground;
        Rect cell;
    };
    const std::vector<Case> cases = {
        {Font{L"宋体", 12}, rgb(255, 80, 80), rgb(16, 16, 24), {10, 10, 200, 40}},
        {Font{L"宋体", 14, FW_BOLD}, rgb(0, 230, 0), rgb(0, 0, 0), {10, 10, 200, 40}},
        {Font{L"宋体", 9}, rgb(230, 230, 230), rgb(40, 60, 90), {10, 10, 200, 40}},
        {Font{L"宋体", 22}, rgb(255, 215, 0), rgb(16, 16, 24), {10, 10, 200, 50}},
        {Font{L"宋体", 12}, rgb(255, 80, 80), rgb(255, 255, 255), {10, 10, 200, 40}},
        {Font{L"宋体", 12}, rgb(0, 200, 255), rgb(16, 16, 24), {10, 20, 60, 30}},  // cut at every side
    };
    for (const Case& c : cases) {
        // Each figure moves the next one's start by a fraction of a pixel.
        std::wstring text;
        for (int i = 0; i < 60; ++i) {
            const wchar_t* unit = i % 6 == 1 ? L"万" : i % 6 == 3 ? L"亿" : i % 12 == 5 ? L"万亿" : L"";
            text = std::to_wstring(i * 7919 % 100003) + (i % 3 ? L"." : L",") + std::to_wstring(i % 100) + unit +
                   (i % 4 ? L"" : L"%") + (i % 5 ? L"" : L"-1:2/3+ ");
            const Rect cell = Rect::fromSize(c.cell.left + i % 7, c.cell.top, c.cell.width() - i * 3 % 11, c.cell.height());
            const QImage want = painterInCell(c.font, c.colour, c.ground, text, cell, DT_RIGHT);
            const Image got = canvasInCell(c.font, c.colour, c.ground, text, cell, DT_RIGHT);
            EXPECT_TRUE(want == got.impl().image) << "figure " << i << ", cell at " << cell.left << "," << cell.top;
        }
    }
}

// Names written again (a board's rows change members, and each member
// comes back) are put together from pictures of their glyphs, which the
// names share: at any place, in any colour, on any ground, cut by their
// cell or not, the painter's pixels, and the same after other names and
// grounds came between.
TEST(ShapedTextTest, RecurringNamesWriteThePaintersPixels) {
    test::app();
    const std::vector<std::wstring> names = {L"浦发银行", L"万科A",    L"*ST海润", L"中国平安", L"贵州茅台",
                                             L"N华康",    L"XD工商银", L"平安银行 ", L"ST康美",  L"中芯国际-U"};
    struct Look {
        Font font;
        Color colour, ground;
        unsigned align;
    };
    const std::vector<Look> looks = {
        {Font{L"宋体", 14}, rgb(230, 230, 230), rgb(16, 16, 24), DT_LEFT},
        {Font{L"宋体", 14}, rgb(255, 215, 0), rgb(60, 40, 0), DT_CENTER},
        {Font{L"宋体", 12, FW_BOLD}, rgb(255, 80, 80), rgb(0, 0, 0), DT_RIGHT},
    };
    for (int round = 0; round < 3; ++round)  // written once, then twice more over other names and grounds
        for (const Look& look : looks)
            for (std::size_t n = 0; n < names.size(); ++n) {
                const std::wstring& text = names[n];
                // Cells at several places, the last ones narrower than some names.
                const Rect cell = Rect::fromSize(7 + static_cast<int>(n) % 5, 12, n < 7 ? 150 : 44, 24);
                const QImage want = painterInCell(look.font, look.colour, look.ground, text, cell, look.align);
                const Image got = canvasInCell(look.font, look.colour, look.ground, text, cell, look.align);
                EXPECT_TRUE(want == got.impl().image) << "round " << round << ", name " << n << ", colour " << look.colour;
            }
}

// A line cut to its rectangle leaves the canvas's own clip as it was.
TEST(ShapedTextTest, CutLineKeepsTheCanvasClip) {
    test::app();
    Image img(100, 40, Image::Format::Rgb32);
    img.fill(0);
    Canvas c(img);
    c.setClipRect(Rect{0, 0, 50, 40});
    c.setFont(Font{L"宋体", 12});
    c.drawText(L"88888888", Rect{0, 0, 20, 20}, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    c.fillRect(Rect{0, 30, 100, 40}, rgb(255, 255, 255));
    EXPECT_EQ(c.getPixel(49, 35), rgb(255, 255, 255));
    EXPECT_EQ(c.getPixel(50, 35), 0u);
}

}  // namespace
}  // namespace plat
