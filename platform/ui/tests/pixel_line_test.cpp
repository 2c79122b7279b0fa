// One-pixel solid lines drawn by the canvas must give exactly the pixels the
// painter's own stroker gives for the same line, pen, clip and mapping: each
// case is drawn both ways on equal images and compared pixel for pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QTransform>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "test_app.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/image_internal.h"

namespace plat {
namespace {

constexpr int kLineW = 160, kLineH = 120;
constexpr Color kLineInk = rgb(20, 200, 90);

struct LineSetup {
    const char* name;
    Image::Format format;
    // Canvas set-up and the painter state it stands for.
    std::function<void(Canvas&)> prepare;
    QTransform mapping;
    std::optional<QRegion> clip;  // device pixels
    PenStyle style = PenStyle::Solid;
    int alpha = 255;
};

// The painter's picture of the same lines: a cosmetic flat-capped pen, as the
// canvas asks of it for lines.
QImage painterLines(const LineSetup& setup, const std::vector<Point>& ends) {
    QImage ref(kLineW, kLineH, setup.format == Image::Format::Rgb32 ? QImage::Format_RGB32
                                                                     : QImage::Format_ARGB32_Premultiplied);
    ref.fill(QColor(255, 255, 255));
    QPainter p(&ref);
    if (setup.clip) p.setClipRegion(*setup.clip);
    p.setTransform(setup.mapping);
    QPen pen(QColor(20, 200, 90, setup.alpha));
    pen.setWidth(0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (setup.style) {
        case PenStyle::Dash: pen.setStyle(Qt::DashLine); break;
        case PenStyle::Dot: pen.setStyle(Qt::DotLine); break;
        case PenStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
        case PenStyle::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
        default: break;
    }
    p.setPen(pen);
    for (std::size_t i = 0; i + 1 < ends.size(); i += 2)
        p.drawLine(QPointF(ends[i].x, ends[i].y), QPointF(ends[i + 1].x, ends[i + 1].y));
    return ref;
}

Image canvasLines(const LineSetup& setup, const std::vector<Point>& ends, bool batched) {
    Image img(kLineW, kLineH, setup.format);
    img.fill(rgb(255, 255, 255));
    Canvas c(img);
    setup.prepare(c);
    c.setPen(Pen{setup.style, 1, kLineInk, setup.alpha});
    if (batched) {
        c.lines(ends);
    } else {
        for (std::size_t i = 0; i + 1 < ends.size(); i += 2) c.line(ends[i].x, ends[i].y, ends[i + 1].x, ends[i + 1].y);
    }
    return img;
}

// Empty when equal, else the first differing pixel.
std::string firstDifference(const QImage& want, const QImage& got) {
    for (int y = 0; y < want.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(got.constScanLine(y));
        for (int x = 0; x < want.width(); ++x)
            if (a[x] != b[x]) return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    return {};
}

std::string describe(const std::vector<Point>& ends) {
    std::string s;
    for (std::size_t i = 0; i + 1 < ends.size(); i += 2)
        s += "(" + std::to_string(ends[i].x) + "," + std::to_string(ends[i].y) + ")-(" + std::to_string(ends[i + 1].x) +
             "," + std::to_string(ends[i + 1].y) + ") ";
    return s;
}

std::vector<LineSetup> lineSetups() {
    const auto none = [](Canvas&) {};
    std::vector<LineSetup> all;
    all.push_back({"plain", Image::Format::Rgb32, none, QTransform(), std::nullopt});
    all.push_back({"premultiplied image", Image::Format::Argb32, none, QTransform(), std::nullopt});
    all.push_back({"clip rectangle", Image::Format::Rgb32, [](Canvas& c) { c.intersectClipRect(Rect{17, 11, 131, 97}); },
                   QTransform(), QRegion(17, 11, 131 - 17, 97 - 11)});
    // Two rectangles: the painter clips span by span.
    QRegion twoParts = QRegion(0, 0, 60, 50).united(QRegion(90, 70, 50, 40));
    all.push_back({"clip of two rectangles", Image::Format::Rgb32,
                   [](Canvas& c) {
                       c.setClipRegion(Region(Rect{0, 0, 60, 50}).combined(Region(Rect{90, 70, 140, 110}),
                                                                            Region::Combine::Or));
                   },
                   QTransform(), twoParts});
    all.push_back({"shifted mapping", Image::Format::Rgb32, [](Canvas& c) { c.setViewportOrg({-23, 14}); },
                   QTransform::fromTranslate(-23, 14), std::nullopt});
    all.push_back({"scaled mapping", Image::Format::Rgb32,
                   [](Canvas& c) {
                       c.setMapMode(MapMode::Anisotropic);
                       c.setWindowExt({3, 2});
                       c.setViewportExt({5, 3});
                       c.setViewportOrg({7, -4});
                   },
                   QTransform(5.0 / 3, 0, 0, 3.0 / 2, 7, -4), std::nullopt});
    all.push_back({"dotted pen", Image::Format::Rgb32, none, QTransform(), std::nullopt, PenStyle::Dot});
    all.push_back({"dashed pen", Image::Format::Rgb32, none, QTransform(), std::nullopt, PenStyle::Dash});
    all.push_back({"dash-dot pen, clipped", Image::Format::Rgb32,
                   [](Canvas& c) { c.intersectClipRect(Rect{9, 21, 150, 90}); }, QTransform(),
                   QRegion(9, 21, 150 - 9, 90 - 21), PenStyle::DashDot});
    all.push_back({"dash-dot-dot pen, scaled", Image::Format::Rgb32,
                   [](Canvas& c) {
                       c.setMapMode(MapMode::Anisotropic);
                       c.setWindowExt({4, 4});
                       c.setViewportExt({3, 5});
                   },
                   QTransform(3.0 / 4, 0, 0, 5.0 / 4, 0, 0), std::nullopt, PenStyle::DashDotDot});
    all.push_back({"translucent pen", Image::Format::Rgb32, none, QTransform(), std::nullopt, PenStyle::Solid, 120});
    return all;
}

// Ends from well outside the image to well inside, in every direction.
std::vector<Point> randomSegment(std::mt19937& rng) {
    std::uniform_int_distribution<int> xs(-260, kLineW + 260), ys(-200, kLineH + 200), near(-8, 8), kind(0, 5);
    Point a{xs(rng), ys(rng)}, b{xs(rng), ys(rng)};
    switch (kind(rng)) {
        case 0: b = {a.x + near(rng), a.y + near(rng)}; break;  // short, often a single step
        case 1: b.y = a.y; break;                               // horizontal
        case 2: b.x = a.x; break;                               // vertical
        case 3: b = {a.x + (b.y - a.y), b.y}; break;            // exact diagonal
        default: break;
    }
    return {a, b};
}

TEST(PixelLineTest, RandomLinesMatchThePainterPixelForPixel) {
    test::app();
    for (const LineSetup& setup : lineSetups()) {
        std::mt19937 rng(1234);
        for (int i = 0; i < 400; ++i) {
            const std::vector<Point> ends = randomSegment(rng);
            const QImage want = painterLines(setup, ends);
            const Image got = canvasLines(setup, ends, false);
            const std::string diff = firstDifference(want, got.impl().image);
            ASSERT_TRUE(diff.empty()) << setup.name << ": " << describe(ends) << "differs at " << diff;
        }
    }
}

TEST(PixelLineTest, ListedLinesMatchThePainter) {
    test::app();
    const std::vector<std::vector<Point>> cases = {
        {{5, 5}, {5, 5}},                                   // no length: one pixel
        {{-3, -3}, {-3, -3}},                               // no length, outside
        {{0, 0}, {159, 119}},                               // corner to corner
        {{159, 0}, {0, 119}},                               // the other diagonal
        {{80, 60}, {81, 200}}, {{80, 60}, {200, 61}},       // steep and shallow leaving the image
        {{-500, 30}, {700, 90}}, {{30, -500}, {90, 700}},   // through, both ends far outside
        {{-50, -50}, {-10, 300}},                           // wholly left of the image
        {{161, 10}, {-1, 10}}, {{10, 121}, {10, -1}},       // just past the edges
        {{40, 40}, {41, 41}}, {{40, 40}, {39, 41}},         // single steps
        {{10, 100}, {150, 20}, {150, 20}, {10, 100}},       // a line and its reverse
    };
    for (const LineSetup& setup : lineSetups()) {
        for (const auto& ends : cases) {
            const QImage want = painterLines(setup, ends);
            for (bool batched : {false, true}) {
                const Image got = canvasLines(setup, ends, batched);
                EXPECT_EQ(firstDifference(want, got.impl().image), "")
                    << setup.name << (batched ? " (batched): " : ": ") << describe(ends);
            }
        }
    }
}

TEST(PixelLineTest, ManyLinesInOneBatchMatchThePainter) {
    test::app();
    std::mt19937 rng(99);
    std::vector<Point> ends;
    for (int i = 0; i < 200; ++i) {
        const auto seg = randomSegment(rng);
        ends.insert(ends.end(), seg.begin(), seg.end());
    }
    for (const LineSetup& setup : lineSetups()) {
        const QImage want = painterLines(setup, ends);
        const Image got = canvasLines(setup, ends, true);
        EXPECT_EQ(firstDifference(want, got.impl().image), "") << setup.name;
    }
}

}  // namespace
}  // namespace plat
