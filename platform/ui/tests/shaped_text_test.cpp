// Text written by the canvas is laid out once and kept; what it writes must
// be exactly what the painter writes for the same text, font, colour and
// place, the first time and every time after.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace plat
