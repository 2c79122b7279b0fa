/*
 * Draws small scenes through Canvas, mostly onto a 100 by 80 image, and checks the pixels that
 * result. One group of tests probes chosen pixels or measures against known colours and sizes.
 * Another draws the same input twice, in one batch call and piece by piece, onto two images with
 * the same ground, pen, mode and clip, and compares them pixel by pixel. XOR drawing is checked by
 * repeating it, since a second identical pass has to bring the old pixels back. Most canvases live
 * in an inner scope, so they are gone before the image is read.
 */
#include "ui/canvas.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_app.h"
#include "ui/image.h"
#include "ui/window.h"

namespace plat {
namespace {

// The fixture's ground: whatever differs from it counts as ink in `inkInsideOutside`.
constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kBlack = rgb(0, 0, 0);
constexpr Color kRed = rgb(255, 0, 0);

// gtest builds a new fixture object for each test, so every test starts on a blank white image and
// nothing drawn by one can reach the next.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before any drawing; the tests that do not use this fixture make the same call as
        // their first step.
        test::app();
        img = Image(100, 80, Image::Format::Rgb32);
        img.fill(kWhite);
    }
    // Pixels differing from white inside and outside a rectangle.
    std::pair<int, int> inkInsideOutside(const Rect& r) const {
        // The conditional below yields one of the two counters itself, not a copy, so the
        // increment lands on the one chosen by whether the pixel lies in `r`.
        int in = 0, out = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) != kWhite) (r.contains({x, y}) ? in : out)++;
        return {in, out};
    }
    Image img;
};

// A line covers its start but not its end: (2,5) to (10,5) inks x from 2 to 9 and leaves 10 white.
// Joined segments can therefore meet without inking the shared pixel twice, which matters in XOR
// mode.
TEST_F(CanvasTest, CosmeticLinesLeaveOutTheEndPixel) {
    {
        Canvas c(img);
        c.setPen(Pen{PenStyle::Solid, 0, kBlack});
        c.line(2, 5, 10, 5);
        c.line(20, 2, 20, 9);
        // The corner (40,30) is left out as the end of the first segment but inked as the start of
        // the second; only the last point, (40,40), stays white.
        c.polyline({{30, 30}, {40, 30}, {40, 40}});
    }
    struct Probe {
        Point p;
        Color c;
    };
    const Probe probes[] = {{{2, 5}, kBlack},   {{9, 5}, kBlack},   {{10, 5}, kWhite}, {{20, 2}, kBlack},
                            {{20, 8}, kBlack},  {{20, 9}, kWhite},  {{40, 30}, kBlack}, {{40, 39}, kBlack},
                            {{40, 40}, kWhite}, {{30, 30}, kBlack}};
    for (const auto& p : probes) EXPECT_EQ(img.pixelColor(p.p.x, p.p.y), p.c) << p.p.x << "," << p.p.y;
}

// A polyline is one stroke. Its pixels are those of its segments drawn one by
// one with lineTo, except at joints: there the segments may leave a pixel out
// or, in XOR, draw it twice (so it vanishes), where the stroke inks it once. Pens that restart a pattern or a cap at each
// segment (dashes, wide pens, antialiasing) keep segment-by-segment drawing.
TEST(CanvasPolylineTest, OneStrokeGivesTheSegmentsPixelsSaveMissedJoints) {
    test::app();
    // Neither black nor white, so that every pen below changes it. XOR with rgb(0, 255, 255), for
    // example, turns (20, 40, 60) into (20, 215, 195).
    constexpr Color kGround = rgb(20, 40, 60);
    struct Shape {
        const char* name;
        std::vector<Point> pts;
    };
    // Besides plain strokes these hold the awkward inputs: a start that is also the end, a segment
    // that runs back over the one before, a repeated point giving a zero-length segment, points
    // outside the image, and a single point that has no segment at all.
    const Shape shapes[] = {
        {"open zigzag", {{5, 5}, {60, 20}, {10, 40}, {70, 75}, {72, 3}}},
        {"closed box", {{10, 10}, {10, 50}, {60, 50}, {60, 10}, {10, 10}}},
        {"closed triangle", {{20, 60}, {50, 8}, {80, 60}, {20, 60}}},
        {"back over itself", {{10, 30}, {80, 30}, {30, 30}, {30, 70}, {30, 20}}},
        {"repeated and steep", {{40, 40}, {40, 40}, {41, 79}, {42, 0}, {99, 1}, {0, 2}}},
        {"leaves the image", {{-20, -10}, {50, 40}, {130, 20}, {60, 100}}},
        {"single point", {{33, 33}}},
    };
    struct Mode {
        const char* name;
        Pen pen;
        Rop2 rop;
        bool antialias;
        // True where the batch may differ from the segments at joints; false demands identical
        // pixels everywhere.
        bool oneStroke;
    };
    const Mode modes[] = {
        {"solid 0", Pen{PenStyle::Solid, 0, kRed}, Rop2::CopyPen, false, true},
        {"solid 1", Pen{PenStyle::Solid, 1, kBlack}, Rop2::CopyPen, false, true},
        {"solid xor", Pen{PenStyle::Solid, 1, rgb(0, 255, 255)}, Rop2::XorPen, false, true},
        {"solid not", Pen{PenStyle::Solid, 1, kBlack}, Rop2::Not, false, true},
        {"antialiased xor", Pen{PenStyle::Solid, 1, kRed}, Rop2::XorPen, true, true},
        {"dash", Pen{PenStyle::Dash, 1, kBlack}, Rop2::CopyPen, false, false},
        {"dot xor", Pen{PenStyle::Dot, 1, kRed}, Rop2::XorPen, false, false},
        {"wide", Pen{PenStyle::Solid, 3, kBlack}, Rop2::CopyPen, false, false},
        {"wide xor", Pen{PenStyle::Solid, 3, kRed}, Rop2::XorPen, false, false},
        {"antialiased", Pen{PenStyle::Solid, 1, kBlack}, Rop2::CopyPen, true, false},
    };
    for (const auto& shape : shapes)
        for (const auto& mode : modes) {
            const std::string what = std::string(shape.name) + " / " + mode.name;
            Image batched(100, 80, Image::Format::Rgb32), segments(100, 80, Image::Format::Rgb32);
            Point endBatched, endSegments;
            // Both images go through the same set-up, and the pointer comparison below only picks
            // the way of drawing, so a difference can come from nothing but the batching.
            for (Image* img : {&batched, &segments}) {
                img->fill(kGround);
                Canvas c(*img);
                c.setPen(mode.pen);
                c.setRop2(mode.rop);
                c.setAntialias(mode.antialias);
                if (img == &batched) {
                    c.polyline(shape.pts);
                    endBatched = c.currentPosition();
                } else {
                    // For the single point the loop after this does not run: nothing is drawn and
                    // the position stays at (33,33), which polyline has to report as well.
                    c.moveTo(shape.pts[0].x, shape.pts[0].y);
                    for (std::size_t i = 1; i < shape.pts.size(); ++i) c.lineTo(shape.pts[i].x, shape.pts[i].y);
                    endSegments = c.currentPosition();
                }
            }
            // Polyline must leave the current position where the last lineTo leaves it, so that a
            // caller can go on drawing from there.
            EXPECT_EQ(endBatched.x, endSegments.x) << what;
            EXPECT_EQ(endBatched.y, endSegments.y) << what;
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 100; ++x) {
                    const Color b = batched.pixelColor(x, y), seg = segments.pixelColor(x, y);
                    if (b == seg) continue;
                    // Only a joint may differ, and only where the stroke inks it
                    // and the segments left it as it was.
                    const bool joint = mode.oneStroke &&
                                       std::any_of(shape.pts.begin(), shape.pts.end() - 1,
                                                   [&](const Point& p) { return p.x == x && p.y == y; });
                    // Three things must hold at once: the pixel is a joint, the segments left the
                    // ground there, and the stroke inked it. The search for joints stops before
                    // the last point, because the end pixel is left out both ways. In a closed
                    // shape that pixel still counts, being the first point too.
                    EXPECT_TRUE(joint && seg == kGround && b != kGround) << what << " at " << x << "," << y;
                }
            if (mode.rop == Rop2::XorPen) {  // a rubber band drawn again is gone
                {
                    // A new canvas starts without the pen and mode of the first pass, so they are
                    // all set again. The second pass must hit exactly the same pixels with the
                    // same values: 40 XOR 255 is 215, and 215 XOR 255 is 40 again.
                    Canvas c(batched);
                    c.setPen(mode.pen);
                    c.setRop2(mode.rop);
                    c.setAntialias(mode.antialias);
                    c.polyline(shape.pts);
                }
                int left = 0;
                for (int y = 0; y < 80; ++y)
                    for (int x = 0; x < 100; ++x) left += batched.pixelColor(x, y) != kGround;
                EXPECT_EQ(left, 0) << what;
            }
        }
}

// Separate segments drawn in one call give exactly the pixels of drawing
// them one by one, with every pen (XOR ones twice leave nothing).
TEST(CanvasLinesTest, SegmentsInOneCallMatchOneByOne) {
    test::app();
    constexpr Color kGround = rgb(20, 40, 60);
    // Taken in pairs: 19 points make nine segments, and the leftover (70,75) must draw nothing.
    // Among the pairs are two of zero length, one that crosses the whole image from outside, and
    // one that lies wholly to its left.
    const std::vector<Point> ends = {{5, 5},   {60, 20}, {60, 20}, {10, 40}, {10, 10}, {10, 50}, {-30, 70},
                                     {130, 2}, {40, 40}, {40, 40}, {41, 79}, {42, 0},  {99, 1},  {0, 2},
                                     {-500, -20}, {-400, 100}, {50, 30}, {50, 30}, {70, 75}};  // odd last point
    struct Mode {
        const char* name;
        Pen pen;
        Rop2 rop;
        bool antialias;
    };
    const Mode modes[] = {
        {"solid 1", Pen{PenStyle::Solid, 1, kBlack}, Rop2::CopyPen, false},
        {"solid xor", Pen{PenStyle::Solid, 1, rgb(0, 255, 255)}, Rop2::XorPen, false},
        {"antialiased xor", Pen{PenStyle::Solid, 1, kRed}, Rop2::XorPen, true},
        {"dot", Pen{PenStyle::Dot, 1, kRed}, Rop2::CopyPen, false},
        {"wide xor", Pen{PenStyle::Solid, 3, kRed}, Rop2::XorPen, false},
        {"antialiased", Pen{PenStyle::Solid, 1, kBlack}, Rop2::CopyPen, true},
    };
    for (const auto& mode : modes) {
        Image batched(100, 80, Image::Format::Rgb32), single(100, 80, Image::Format::Rgb32);
        Point endBatched, endSingle;
        for (Image* img : {&batched, &single}) {
            img->fill(kGround);
            Canvas c(*img);
            c.setPen(mode.pen);
            c.setRop2(mode.rop);
            c.setAntialias(mode.antialias);
            // Cuts off the ten rightmost columns and the ten bottom rows, so the batch has to
            // respect a clip inside the image as well as the image's edges.
            c.intersectClipRect({0, 0, 90, 70});
            if (img == &batched) {
                c.lines(ends);
                endBatched = c.currentPosition();
            } else {
                // The bound `i + 1 < size` drops the odd last point, as the batch call must.
                for (std::size_t i = 0; i + 1 < ends.size(); i += 2) c.line(ends[i].x, ends[i].y, ends[i + 1].x, ends[i + 1].y);
                endSingle = c.currentPosition();
            }
        }
        // The end of the ninth pair, although that pair has zero length; the unpaired (70,75) must
        // not move the position.
        EXPECT_EQ(endBatched, (Point{50, 30})) << mode.name;
        EXPECT_EQ(endSingle, endBatched) << mode.name;
        // `differing` is the real test. `inked` guards it, since two images left blank would also
        // agree.
        int differing = 0, inked = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                differing += batched.pixelColor(x, y) != single.pixelColor(x, y);
                inked += batched.pixelColor(x, y) != kGround;
            }
        EXPECT_EQ(differing, 0) << mode.name;
        EXPECT_GT(inked, 100) << mode.name;
        if (mode.rop == Rop2::XorPen) {
            {
                Canvas c(batched);
                c.setPen(mode.pen);
                c.setRop2(mode.rop);
                c.setAntialias(mode.antialias);
                // The clip must be repeated too: without it the second pass would ink pixels
                // beyond column 90 that the first one left alone, such as those of the segment
                // starting at (99,1).
                c.intersectClipRect({0, 0, 90, 70});
                c.lines(ends);
            }
            int left = 0;
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 100; ++x) left += batched.pixelColor(x, y) != kGround;
            EXPECT_EQ(left, 0) << mode.name;
        }
    }
}

// Segments of their own colours in one call give the pixels of setting the
// pen's colour and drawing them one by one, in order (a later stick over an
// earlier one wins), with the direct path and with the painter's.
TEST(CanvasLinesTest, ColouredSegmentsInOneCallMatchOneByOne) {
    test::app();
    constexpr Color kGround = rgb(20, 40, 60);
    // Seven pairs. The first two share column 5: red runs from y 70 up to 11, then green covers it
    // from 70 up to 31. With the one-pixel pen, red must remain only in rows 11 to 30, so drawing
    // out of order or grouped by colour would show.
    const std::vector<Point> ends = {{5, 70}, {5, 10}, {5, 70}, {5, 30}, {6, 70}, {6, 50}, {7, 70},
                                     {7, 2},  {-3, 5}, {120, 60}, {40, 40}, {40, 40}, {60, 75}, {60, 20}};
    // One colour for each pair: `colours[i]` belongs to the points `2 * i` and `2 * i + 1`.
    const std::vector<Color> colours = {kRed, rgb(0, 200, 0), kRed, kBlack, rgb(0, 0, 255), kRed, rgb(9, 9, 9)};
    struct Mode {
        const char* name;
        Pen pen;
        bool antialias;  // the painter's path
    };
    const Mode modes[] = {{"direct", Pen{PenStyle::Solid, 0, kBlack}, false},
                          {"painter", Pen{PenStyle::Solid, 0, kBlack}, true},
                          {"wide", Pen{PenStyle::Solid, 3, kBlack}, false}};
    for (const auto& mode : modes) {
        Image batched(100, 80, Image::Format::Rgb32), single(100, 80, Image::Format::Rgb32);
        for (Image* img : {&batched, &single}) {
            img->fill(kGround);
            Canvas c(*img);
            c.setPen(mode.pen);
            c.setAntialias(mode.antialias);
            c.intersectClipRect({0, 0, 90, 70});
            if (img == &batched) {
                c.lines(ends, colours);
                // As with the single-colour call, the position ends at the last pair's second
                // point.
                EXPECT_EQ(c.currentPosition(), (Point{60, 20})) << mode.name;
            } else {
                for (std::size_t i = 0; i < colours.size(); ++i) {
                    // Only the colour is replaced in the copy; style and width stay those of the
                    // mode, as the batch call must keep them.
                    Pen pen = mode.pen;
                    pen.color = colours[i];
                    c.setPen(pen);
                    c.line(ends[2 * i].x, ends[2 * i].y, ends[2 * i + 1].x, ends[2 * i + 1].y);
                }
            }
        }
        int differing = 0, inked = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                differing += batched.pixelColor(x, y) != single.pixelColor(x, y);
                inked += batched.pixelColor(x, y) != kGround;
            }
        EXPECT_EQ(differing, 0) << mode.name;
        EXPECT_GT(inked, 100) << mode.name;
    }
}

// Float segments drawn in one call give exactly the pixels of lineF one
// by one (an indicator's line is drawn so), with the pens lines use.
TEST(CanvasLinesTest, FloatSegmentsInOneCallMatchOneByOne) {
    test::app();
    constexpr Color kGround = rgb(20, 40, 60);
    // Some ends lie on fractions of a pixel, where rounding done differently in the batch would
    // show. The fifth segment has zero length and the last lies wholly outside the image.
    const std::vector<Canvas::LineF> segments = {{5.5f, 5, 60, 20.5f}, {60, 20.5f, 10, 40}, {10, 40, 10.25f, 78},
                                                 {-30, 70, 130, 2},   {40, 40, 40, 40},    {41, 79, 42, 0},
                                                 {99, 1, 0, 2},       {-500, -20, -400, 100}};
    struct Mode {
        const char* name;
        Pen pen;
        Rop2 rop;
        bool antialias;
    };
    const Mode modes[] = {
        {"antialiased", Pen{PenStyle::Solid, 1, kRed}, Rop2::CopyPen, true},
        {"antialiased 2", Pen{PenStyle::Solid, 2, kBlack}, Rop2::CopyPen, true},
        {"antialiased dash", Pen{PenStyle::Dash, 1, kRed}, Rop2::CopyPen, true},
        {"solid", Pen{PenStyle::Solid, 1, kBlack}, Rop2::CopyPen, false},
        {"antialiased xor", Pen{PenStyle::Solid, 1, rgb(0, 255, 255)}, Rop2::XorPen, true},
    };
    for (const auto& mode : modes) {
        Image batched(100, 80, Image::Format::Rgb32), single(100, 80, Image::Format::Rgb32);
        for (Image* img : {&batched, &single}) {
            img->fill(kGround);
            Canvas c(*img);
            c.setPen(mode.pen);
            c.setRop2(mode.rop);
            c.setAntialias(mode.antialias);
            c.intersectClipRect({0, 0, 90, 70});
            // The order of segments matters here too: where antialiased lines cross, each one
            // blends with what is already drawn.
            if (img == &batched)
                c.linesF(segments);
            else
                for (const auto& l : segments) c.lineF(l.x1, l.y1, l.x2, l.y2);
        }
        int differing = 0, inked = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                differing += batched.pixelColor(x, y) != single.pixelColor(x, y);
                inked += batched.pixelColor(x, y) != kGround;
            }
        EXPECT_EQ(differing, 0) << mode.name;
        EXPECT_GT(inked, 100) << mode.name;
    }
}

// Points set in one call give the pixels of setPixel at each point, under
// every clip and mapping a pane draws with.
TEST(CanvasPixelsTest, PointsInOneCallMatchOneByOne) {
    test::app();
    constexpr Color kGround = rgb(20, 40, 60), kDot = rgb(200, 30, 90);
    // A grid with a step of 3 that runs past all four edges, x from -5 to 109 and y from -4 to 89,
    // so points outside the image must be dropped without touching other pixels.
    std::vector<Point> points;
    for (int y = -4; y < 90; y += 3)
        for (int x = -5; x < 110; x += 3) points.push_back({x, y});
    struct Mode {
        const char* name;
        Image::Format format;
        Point origin;
        bool scaled;
        int clip;  // 0 none, 1 a rectangle, 2 two rectangles
    };
    const Mode modes[] = {
        {"plain", Image::Format::Rgb32, {0, 0}, false, 0},
        {"clipped", Image::Format::Rgb32, {0, 0}, false, 1},
        {"two-part clip, shifted", Image::Format::Rgb32, {7, -3}, false, 2},
        {"premultiplied, shifted", Image::Format::Argb32, {-2, 5}, false, 1},
        {"scaled", Image::Format::Rgb32, {0, 0}, true, 1},
    };
    for (const Mode& mode : modes) {
        Image batched(100, 80, mode.format), single(100, 80, mode.format);
        for (Image* img : {&batched, &single}) {
            img->fill(kGround);
            Canvas c(*img);
            // One logical unit becomes two device pixels, so the point (10,10) lands at device
            // (20,20). The batch must cover the same pixels there as setPixel does.
            if (mode.scaled) {
                c.setMapMode(MapMode::Anisotropic);
                c.setWindowExt({1, 1});
                c.setViewportExt({2, 2});
            }
            c.setViewportOrg(mode.origin);
            if (mode.clip == 1) c.intersectClipRect({10, 5, 70, 60});
            if (mode.clip == 2) {
                // The two rectangles do not touch, so testing points against the bounding box of
                // the clip would wrongly ink the gap between them.
                c.setClipRegion(Region(Rect{0, 0, 30, 30}).combined(Region(Rect{50, 40, 90, 75}), Region::Combine::Or));
            }
            if (img == &batched) {
                c.setPixels(points, kDot);
            } else {
                for (const Point& p : points) c.setPixel(p.x, p.y, kDot);
            }
        }
        int differing = 0, inked = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                differing += batched.pixelColor(x, y) != single.pixelColor(x, y);
                inked += batched.pixelColor(x, y) != kGround;
            }
        EXPECT_EQ(differing, 0) << mode.name;
        EXPECT_GT(inked, 50) << mode.name;
    }
}

// The right and bottom edges of a rectangle are exclusive: for 10 to 20 the outline runs from 10
// to 19 and (20,20) stays white.
TEST_F(CanvasTest, ShapesFillInsideTheirOutline) {
    {
        Canvas c(img);
        c.setPen(Pen{PenStyle::Solid, 1, kBlack});
        c.setBrush(Brush{BrushStyle::Solid, kRed});
        c.rectangle(Rect{10, 10, 20, 20});
        // The probe (52,25) lies in the triangle's bounding box but left of its slanted edge,
        // which is at x 57.5 in that row, so filling the box instead of the shape would fail.
        c.polygon({{50, 10}, {70, 10}, {60, 30}});
        c.ellipse(Rect{10, 40, 40, 70});
        // With the null brush the next rectangle gets only its outline: (80,45) on its left edge
        // turns black while the inside at (85,45) stays as it was.
        c.setBrush(Brush{BrushStyle::Null});
        c.rectangle(Rect{80, 40, 90, 50});
    }
    struct Probe {
        Point p;
        Color c;
    };
    const Probe probes[] = {
        {{10, 10}, kBlack}, {{19, 19}, kBlack}, {{20, 20}, kWhite}, {{15, 15}, kRed},  // rectangle
        {{60, 15}, kRed},   {{52, 25}, kWhite},                                          // polygon
        {{25, 55}, kRed},   {{11, 41}, kWhite},                                          // ellipse
        {{85, 45}, kWhite}, {{80, 45}, kBlack},                                          // hollow rectangle
    };
    for (const auto& p : probes) EXPECT_EQ(img.pixelColor(p.p.x, p.p.y), p.c) << p.p.x << "," << p.p.y;
}

// The start and end points only give directions from the centre of the rectangle; they need not
// lie on the curve.
TEST_F(CanvasTest, ArcsRunCounterClockwiseBetweenRadialPoints) {
    {
        Canvas c(img);
        c.setPen(Pen{PenStyle::Solid, 0, kBlack});
        // The centre is (20,10), so the start points right and the end points left.
        // Counter-clockwise on the screen, that runs over the top; the other way round would draw
        // the lower half.
        c.arc(Rect{0, 0, 40, 20}, Point{40, 10}, Point{0, 10});  // the upper half
        c.arc(Rect{50, 0, 90, 40}, Point{60, 60}, Point{60, 60});  // equal points: the whole ellipse
        c.setBrush(Brush{BrushStyle::Solid, kRed});
        // From the centre (20,60) the start points right and the end points up. The probes below
        // sit 8 pixels from the centre both ways, one inside this quarter and one in the opposite
        // quarter.
        c.pie(Rect{0, 40, 40, 80}, Point{40, 60}, Point{20, 40});  // the upper-right quarter
    }
    // Looks at the 3 by 3 block around a point, because rounding may put a curve one pixel beside
    // its exact place.
    auto inkNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (img.pixelColor(x + dx, y + dy) != kWhite) return true;
        return false;
    };
    EXPECT_TRUE(inkNear(20, 0)) << "top of the upper half";
    EXPECT_FALSE(inkNear(20, 19)) << "bottom left out";
    // Together with the left side at (51,20), the bottom shows that equal points gave the whole
    // ellipse and not an empty arc.
    EXPECT_TRUE(inkNear(70, 38));
    EXPECT_TRUE(inkNear(51, 20));
    EXPECT_EQ(img.pixelColor(28, 52), kRed) << "inside the upper-right quarter";
    EXPECT_EQ(img.pixelColor(12, 68), kWhite) << "the lower-left quarter is not part of the pie";
}

TEST_F(CanvasTest, ClippingSavedStatesAndMapping) {
    {
        Canvas c(img);
        // Keeps the state from before the clip, so the restore below takes away the clip and its
        // hole together.
        c.save();
        c.setClipRect(Rect{10, 10, 20, 20});
        c.excludeClipRect(Rect{12, 12, 14, 14});
        c.fillRect(Rect{0, 0, 100, 80}, kRed);
        c.restore();
        c.fillRect(Rect{90, 70, 95, 75}, kBlack);  // unclipped again

        // Device = logical * 20 / 10 + 40, so 5 becomes 50. Both directions are checked, and the
        // fill must end before device pixel 50.
        c.setMapMode(MapMode::Anisotropic);
        c.setWindowExt({10, 10});
        c.setViewportExt({20, 20});
        c.setViewportOrg({40, 40});
        c.fillRect(Rect{0, 0, 5, 5}, kBlack);  // device 40..50
        EXPECT_EQ(c.logicalToDevice({5, 5}), (Point{50, 50}));
        EXPECT_EQ(c.deviceToLogical({50, 50}), (Point{5, 5}));
    }
    EXPECT_EQ(img.pixelColor(10, 10), kRed);
    EXPECT_EQ(img.pixelColor(19, 19), kRed);
    EXPECT_EQ(img.pixelColor(12, 12), kWhite) << "excluded";
    EXPECT_EQ(img.pixelColor(20, 20), kWhite);
    EXPECT_EQ(img.pixelColor(92, 72), kBlack);
    EXPECT_EQ(img.pixelColor(49, 49), kBlack);
    EXPECT_EQ(img.pixelColor(50, 50), kWhite);
}

TEST_F(CanvasTest, XorAndNotDrawnTwiceRestoreThePixels) {
    {
        // Leaves the right half white, so the XOR drawing is tried over two different grounds.
        Canvas c(img);
        c.fillRect(Rect{0, 0, 50, 80}, rgb(10, 120, 200));
    }
    // Needs pixels of its own, as the drawing below changes `img` while this stays the reference.
    const Image before = img.clone();
    // Each round makes a new canvas and draws the same things, so the second must undo the first.
    // The crossing at (30,40) is struck twice within one round and is already back to the ground
    // then, which is why the check after round 0 looks at (10,40).
    for (int round = 0; round < 2; ++round) {
        Canvas c(img);
        c.setRop2(Rop2::XorPen);
        c.setPen(Pen{PenStyle::Solid, 0, kWhite});
        c.line(0, 40, 100, 40);
        c.line(30, 0, 30, 80);
        // The dots cancel only if the pattern starts at the same place in both rounds; a shifted
        // pattern would leave specks behind.
        c.setPen(Pen{PenStyle::Dot, 0, kWhite});
        c.setBrush(Brush{BrushStyle::Null});
        c.rectangle(Rect{5, 5, 60, 60});
        c.invertRect(Rect{70, 10, 90, 30});
        if (round == 0) {
            EXPECT_NE(img.pixelColor(10, 40), before.pixelColor(10, 40));
            // This spot is touched by invertRect alone: white with every bit flipped is black.
            EXPECT_EQ(img.pixelColor(80, 20), rgb(0, 0, 0));
        }
    }
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ASSERT_EQ(img.pixel(x, y), before.pixel(x, y)) << x << "," << y;
}

// A cross hair is drawn straight onto the window and taken off by drawing it again. No repaint may
// come in between: the painter would wipe the first cross, and the second drawing would then leave
// one instead of removing it.
TEST_F(CanvasTest, XorOnTheWindowOutsidePaintLeavesItAsItWas) {
    test::RecordingWindow win;
    win.painter = [](Canvas& c) { c.fillRect(Rect{0, 0, 200, 200}, rgb(30, 60, 90)); };
    ASSERT_TRUE(win.create(nullptr, Rect::fromSize(0, 0, 120, 90), ws::Frameless | ws::Visible));
    win.invalidate(true);
    const Image before = win.grab();
    // The canvas lives only for the length of the lambda, so it is gone before each grab. A failed
    // ASSERT in here leaves just the lambda, not the whole test.
    auto crossHair = [&] {
        Canvas c = win.canvas();
        ASSERT_TRUE(c.isValid());
        c.setRop2(Rop2::XorPen);
        c.setPen(Pen{PenStyle::Solid, 0, kWhite});
        c.line(0, 45, 120, 45);
        c.line(60, 0, 60, 90);
    };
    crossHair();
    // A point on the horizontal line, away from the crossing at (60,45), where the two strokes
    // cancel each other.
    EXPECT_NE(win.grab().pixelColor(10, 45), before.pixelColor(10, 45));
    EXPECT_TRUE(win.only(WM_PAINT).size() == 1) << "drawing outside paint asks for no WM_PAINT";
    crossHair();
    const Image after = win.grab();
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) ASSERT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << "," << y;
}

// Measuring and drawing must agree, since callers lay out text by the extent: no ink at all may
// fall outside the measured box.
TEST_F(CanvasTest, ChineseTextIsDrawnWithinItsMeasuredExtent) {
    const std::wstring text = L"上证指数 600000";
    Size extent;
    {
        Canvas c(img);
        c.setFont(Font{L"宋体", 14});
        // Only the glyphs themselves may colour pixels, otherwise a filled text background could
        // pass for ink.
        c.setBkMode(BkMode::Transparent);
        c.setTextColor(kBlack);
        // Measured with the same canvas and font that draw the text; a different font would make
        // the box below meaningless.
        extent = c.textExtent(text);
        c.textOut(5, 20, text);
    }
    ASSERT_GT(extent.cx, 50);
    ASSERT_GE(extent.cy, 14);
    auto [in, out] = inkInsideOutside(Rect::fromSize(5, 20, extent.cx, extent.cy));
    EXPECT_GT(in, 40) << "glyphs were drawn";
    EXPECT_EQ(out, 0);
    EXPECT_NE(resolvedFamily(Font{L"微软雅黑", 12}), L"");
}

TEST_F(CanvasTest, DrawTextWrapsElidesAndLimitsLines) {
    Canvas c(img);
    c.setFont(Font{L"宋体", 12});
    const std::wstring longText = L"浦发银行 招商银行 工商银行 建设银行 农业银行 中国银行";
    // The yardstick for the checks below, so they hold whatever height the font really has on the
    // machine.
    const int lineH = c.fontMetrics().height;

    // DT_CALCRECT only measures and writes the size back into the rectangle, which is why a height
    // of 0 will do. It also leaves the image white for the ink search at the end.
    Rect calc{0, 0, 60, 0};
    int h = c.drawText(longText, calc, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GE(h, 3 * lineH) << "wrapped onto several lines";
    EXPECT_LE(calc.width(), 60);

    Rect one{0, 0, 60, 0};
    EXPECT_EQ(c.drawText(longText, one, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT), lineH);
    EXPECT_LE(one.width(), 60) << "elided to the width";

    // One and a half lines high: at a line height of 14 that is 21. DT_LINELIMIT counts whole
    // lines only, so the half line must not add to the result.
    Rect limited{0, 0, 60, lineH * 3 / 2};
    EXPECT_EQ(c.drawText(longText, limited, DT_WORDBREAK | DT_LINELIMIT | DT_CALCRECT), lineH);

    // Right and centred alignment put the ink where asked.
    c.setTextColor(kBlack);
    c.setBkMode(BkMode::Transparent);
    // One character at size 12, set against the right edge at 100, should begin well past 80.
    c.drawText(L"右", Rect{0, 40, 100, 60}, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    int leftmost = 100;
    for (int y = 40; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            if (img.pixelColor(x, y) != kWhite) leftmost = std::min(leftmost, x);
    EXPECT_GT(leftmost, 80);
}

TEST_F(CanvasTest, RegionsCombineAndClip) {
    // The two squares overlap from 10 to 20 in both directions; the probes take points in the
    // overlap and in one square only, where the operations give different answers.
    const Region a(Rect{0, 0, 20, 20});
    const Region b(Rect{10, 10, 30, 30});
    struct Case {
        Region::Combine op;
        Point p;
        bool inside;
    };
    const Case cases[] = {{Region::Combine::And, {15, 15}, true}, {Region::Combine::And, {5, 5}, false},
                          {Region::Combine::Or, {25, 25}, true},  {Region::Combine::Xor, {15, 15}, false},
                          {Region::Combine::Xor, {5, 5}, true},   {Region::Combine::Diff, {15, 15}, false},
                          {Region::Combine::Diff, {5, 15}, true}};
    for (const auto& c : cases) EXPECT_EQ(a.combined(b, c.op).contains(c.p), c.inside) << static_cast<int>(c.op);
    // The bounds are the box around both squares, so they also take in corners such as (25,5) that
    // belong to neither.
    EXPECT_EQ(a.combined(b, Region::Combine::Or).bounds(), (Rect{0, 0, 30, 30}));
    EXPECT_TRUE(Region::ellipse(Rect{0, 0, 20, 20}).contains({10, 10}));
    // (1,1) is about 12.7 from the centre (10,10) while the radius is 10: inside the box but
    // outside the ellipse.
    EXPECT_FALSE(Region::ellipse(Rect{0, 0, 20, 20}).contains({1, 1}));
    EXPECT_FALSE(Region::roundRect(Rect{0, 0, 40, 40}, 20, 20).contains({0, 0}));
    EXPECT_TRUE(Region::polygon({{0, 0}, {20, 0}, {0, 20}}).contains({3, 3}));

    {
        Canvas c(img);
        c.setClipRegion(Region::ellipse(Rect{40, 20, 80, 60}));
        c.fillRect(Rect{0, 0, 100, 80}, kRed);
        // Has to come before the next fill, which lies outside the ellipse and would otherwise be
        // clipped away.
        c.clearClip();
        c.fillRegion(Region(Rect{0, 70, 10, 80}), kBlack);
    }
    EXPECT_EQ(img.pixelColor(60, 40), kRed);
    EXPECT_EQ(img.pixelColor(41, 21), kWhite) << "outside the ellipse";
    EXPECT_EQ(img.pixelColor(5, 75), kBlack);
}

TEST_F(CanvasTest, GradientsAndMemoryCanvasBlits) {
    Image mem(20, 20, Image::Format::Rgb32);
    {
        Canvas m(mem);
        // The two checks below show the direction that `false` gives: dark in the left column,
        // light in the right. They leave some room, as the outermost pixels need not be exactly
        // black and white.
        m.gradientFill(Rect{0, 0, 20, 20}, toArgb(kBlack), toArgb(kWhite), false);
    }
    EXPECT_LT(redOf(mem.pixelColor(0, 10)), 20);
    EXPECT_GT(redOf(mem.pixelColor(19, 10)), 230);
    {
        Canvas m(mem);
        Canvas c(img);
        c.blit(Rect::fromSize(10, 10, 20, 20), m, {0, 0});
        EXPECT_EQ(c.getPixel(10, 15), mem.pixelColor(0, 5));
        // XOR with the same source twice gives back the white ground, here by copying a picture
        // instead of drawing lines.
        c.blit(Rect::fromSize(50, 10, 20, 20), m, {0, 0}, Rop::SrcInvert);
        c.blit(Rect::fromSize(50, 10, 20, 20), m, {0, 0}, Rop::SrcInvert);
        EXPECT_EQ(c.getPixel(55, 15), kWhite);
        // 20 by 20 becomes 40 by 40, so each source pixel covers two by two: (1,60) comes from x 1
        // / 2 = 0 and y (60 - 40) / 2 = 10.
        c.drawImage(mem, Rect::fromSize(0, 40, 40, 40));  // stretched
        EXPECT_EQ(c.getPixel(1, 60), mem.pixelColor(0, 10));
    }
}

// An opaque picture drawn one to one lands pixel for pixel where the mapping
// puts it, cut to the clip and to the image's edges.
TEST_F(CanvasTest, OpaquePicturesDrawnOneToOneLandPixelForPixel) {
    Image picture(30, 20, Image::Format::Rgb32);
    {
        Canvas m(picture);
        // Every pixel gets a colour of its own, at most 29 * 8 = 232 and 19 * 12 = 228 and so
        // within a byte; a picture shifted by a single pixel would show.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) m.fillRect(Rect::fromSize(x, y, 1, 1), rgb(x * 8, y * 12, 90));
    }
    struct Case {
        const char* name;
        Point origin;
        Rect clip;  // empty: none
        Rect dst, src;
        bool holed = false;  // the band `hole` taken out of the clip: two rectangles
    };
    // Cuts the target, 10 to 40 across, into the parts 10 to 18 and 24 to 40.
    const Rect hole{18, 0, 24, 80};
    const Case cases[] = {
        {"plain", {0, 0}, {}, Rect::fromSize(10, 10, 30, 20), Rect::fromSize(0, 0, 30, 20)},
        {"mapped", {5, -3}, {}, Rect::fromSize(10, 10, 30, 20), Rect::fromSize(0, 0, 30, 20)},
        {"clipped", {0, 0}, Rect{15, 12, 30, 25}, Rect::fromSize(10, 10, 30, 20), Rect::fromSize(0, 0, 30, 20)},
        {"past the edge", {0, 0}, {}, Rect::fromSize(85, 70, 30, 20), Rect::fromSize(0, 0, 30, 20)},
        {"a part", {0, 0}, {}, Rect::fromSize(0, 0, 10, 5), Rect::fromSize(20, 15, 10, 5)},
        {"clip of two rectangles", {0, 0}, {}, Rect::fromSize(10, 10, 30, 20), Rect::fromSize(0, 0, 30, 20), true},
    };
    for (const Case& c : cases) {
        // The cases share one image, so what the last one drew has to go first.
        img.fill(kWhite);
        {
            Canvas canvas(img);
            canvas.setViewportOrg(c.origin);
            if (!c.clip.isEmpty()) canvas.setClipRect(c.clip);
            if (c.holed) canvas.excludeClipRect(hole);
            canvas.drawImage(picture, c.dst, c.src);
        }
        int wrong = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // Undoes the mapping, device minus origin. In the "mapped" case device (15,7)
                // becomes (10,10), the corner of the target, and so must show the picture's pixel
                // (0,0).
                const Point at{x - c.origin.x, y - c.origin.y};
                const bool shown = c.dst.contains(at) && (c.clip.isEmpty() || c.clip.contains(at)) &&
                                   !(c.holed && hole.contains(at));
                // Inside the shown area the offset from the target's corner is added to the
                // source's corner: in "a part", (0,0) must show picture pixel (20,15). Everywhere
                // else the white must be untouched.
                const Color want =
                    shown ? picture.pixelColor(c.src.left + at.x - c.dst.left, c.src.top + at.y - c.dst.top) : kWhite;
                if (img.pixelColor(x, y) != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

}  // namespace
}  // namespace plat
