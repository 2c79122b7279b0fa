// One-pixel solid lines drawn by the canvas must give exactly the pixels the
// painter's own stroker gives for the same line, pen, clip and mapping: each
// case is drawn both ways on equal images and compared pixel for pixel.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>
#include <gtest/gtest.h>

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

// The painter's picture of the same lines (or of one polyline through the
// points): a cosmetic flat-capped pen, as the canvas asks of it for lines.
QImage painterLines(const LineSetup& setup, const std::vector<Point>& ends, bool polyline = false) {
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
    if (polyline) {
        QPolygonF poly;
        for (Point pt : ends) poly << QPointF(pt.x, pt.y);
        p.drawPolyline(poly);
        return ref;
    }
    for (std::size_t i = 0; i + 1 < ends.size(); i += 2)
        p.drawLine(QPointF(ends[i].x, ends[i].y), QPointF(ends[i + 1].x, ends[i + 1].y));
    return ref;
}

enum class LineCall { OneByOne, Batched, Polyline };

Image canvasLines(const LineSetup& setup, const std::vector<Point>& ends, LineCall call) {
    Image img(kLineW, kLineH, setup.format);
    img.fill(rgb(255, 255, 255));
    Canvas c(img);
    setup.prepare(c);
    c.setPen(Pen{setup.style, 1, kLineInk, setup.alpha});
    if (call == LineCall::Polyline) {
        c.polyline(ends);
    } else if (call == LineCall::Batched) {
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
            if (a[x] != b[x])
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")" +
                       (a[x] == 0xffffffffu ? ", inked only by the canvas" : ", left out by the canvas");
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
            const Image got = canvasLines(setup, ends, LineCall::OneByOne);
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
                const Image got = canvasLines(setup, ends, batched ? LineCall::Batched : LineCall::OneByOne);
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
        const Image got = canvasLines(setup, ends, LineCall::Batched);
        EXPECT_EQ(firstDifference(want, got.impl().image), "") << setup.name;
    }
}

std::string describePolyline(const std::vector<Point>& pts) {
    std::string s;
    for (Point pt : pts) s += "(" + std::to_string(pt.x) + "," + std::to_string(pt.y) + ") ";
    return s;
}

// Polylines as the drawing tools make them: curves of short steps that turn
// a little at every point, zigzags that turn back, runs of repeated and
// one-pixel steps, and long jumps in and out of the image.
std::vector<Point> randomPolyline(std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 4), count(2, 40), xs(-200, kLineW + 200), ys(-150, kLineH + 150),
        step(-3, 3), far(-120, 120);
    std::vector<Point> pts{{xs(rng), ys(rng)}};
    const int n = count(rng), k = kind(rng);
    const double phase = std::uniform_real_distribution<double>(0, 6.3)(rng);
    for (int i = 1; i < n; ++i) {
        Point last = pts.back();
        switch (k) {
            case 0:  // a sampled curve
                pts.push_back({pts[0].x + i * 4, pts[0].y + static_cast<int>(std::lround(30 * std::sin(phase + i * 0.3)))});
                break;
            case 1: pts.push_back({last.x + step(rng), last.y + step(rng)}); break;  // tiny steps, some repeated
            case 2: pts.push_back({last.x + far(rng), last.y + far(rng)}); break;    // long zigzags
            case 3:                                                                 // a spiral
                pts.push_back({kLineW / 2 + static_cast<int>(std::lround(i * 2.5 * std::cos(phase + i * 0.4))),
                               kLineH / 2 + static_cast<int>(std::lround(i * 2.5 * std::sin(phase + i * 0.4)))});
                break;
            default: pts.push_back({xs(rng), ys(rng)}); break;
        }
    }
    if (k == 2 && n > 3) pts.push_back(pts[0]);  // closed
    return pts;
}

TEST(PixelLineTest, PolylinesMatchThePainterPixelForPixel) {
    test::app();
    const std::vector<std::vector<Point>> listed = {
        {{0, 80}, {-4, 47}, {6, 14}},                                 // out past the left edge and back
        {{156, 35}, {162, 67}, {155, 99}},                            // out past the right edge and back
        {{20, 100}, {40, 130}, {60, 100}, {80, -20}, {100, 60}},      // out below and above, and back
        {{10, 10}, {50, 10}, {50, 60}, {10, 60}, {10, 10}},          // a closed rectangle
        {{10, 10}, {60, 10}, {20, 10}},                               // back along the same row
        {{30, 80}, {30, 20}, {30, 90}},                               // back along the same column
        {{40, 40}, {41, 41}, {42, 41}, {42, 42}, {43, 44}},           // one-pixel steps
        {{40, 40}, {40, 40}, {40, 40}},                               // no length at all
        {{40, 40}, {40, 40}, {70, 50}},                               // a repeated first point
        {{20, 20}, {80, 50}, {140, 20}, {80, 110}, {20, 20}},         // sharp turns, closed
        {{-50, 60}, {80, 60}, {80, 300}, {200, 30}, {100, -40}},      // in and out of the image
        {{0, 0}, {159, 0}, {159, 119}, {0, 119}, {0, 0}},             // along the edges
        {{70, 20}, {71, 60}, {72, 20}, {73, 60}},                     // steep zigzag
    };
    for (const LineSetup& setup : lineSetups()) {
        if (setup.style != PenStyle::Solid) continue;  // dashed polylines are drawn segment by segment
        std::mt19937 rng(4321);
        std::vector<std::vector<Point>> cases = listed;
        for (int i = 0; i < 1000; ++i) {
            cases.push_back(randomPolyline(rng));
            // The same kinds wholly inside the image, where the canvas draws
            // them itself.
            std::vector<Point> inside = randomPolyline(rng);
            for (Point& pt : inside) pt = {std::clamp(pt.x, 0, kLineW - 1), std::clamp(pt.y, 0, kLineH - 1)};
            cases.push_back(inside);
        }
        for (const auto& pts : cases) {
            const QImage want = painterLines(setup, pts, true);
            const Image got = canvasLines(setup, pts, LineCall::Polyline);
            const std::string diff = firstDifference(want, got.impl().image);
            EXPECT_TRUE(diff.empty()) << setup.name << ": " << describePolyline(pts) << "differs at " << diff;
        }
    }
}

}  // namespace
}  // namespace plat
