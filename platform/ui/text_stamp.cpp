#include "text_stamp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QHash>
#include <QTransform>

namespace plat::detail {

namespace {

struct StampKey {
    int font;
    QString text;
    QRgb colour;
    QRgb ground;
    int kind;  // image format and text antialiasing
    bool operator==(const StampKey& o) const {
        return font == o.font && colour == o.colour && ground == o.ground && kind == o.kind && text == o.text;
    }
};

size_t qHash(const StampKey& k, size_t seed = 0) { return qHashMulti(seed, k.font, k.text, k.colour, k.ground, k.kind); }

struct Stamp {
    QRect box;  // from the line's top-left
    std::vector<quint32> pixels;
};

// Two generations, as the kept lines, bounded by their pixels' bytes: a
// picture is a few kilobytes, and a generation holds a full-screen board's
// figures a few times over.
constexpr std::size_t kStampBytesPerGeneration = std::size_t{12} << 20;

// Left to the system once the application is gone, as the kept lines.
struct KeptStamps {
    QHash<StampKey, Stamp>* current = new QHash<StampKey, Stamp>;
    QHash<StampKey, Stamp>* previous = new QHash<StampKey, Stamp>;
    std::size_t currentBytes = 0;
    ~KeptStamps() {
        if (!QCoreApplication::instance()) return;
        delete current;
        delete previous;
    }
};

// A glyph's row is a few pixels: copied in fixed-size pieces the compiler
// writes out in place, where a call to memcpy would cost more than the copy.
inline void copyPixels(quint32* to, const quint32* from, int n) {
    int x = 0;
    for (; x + 4 <= n; x += 4) std::memcpy(to + x, from + x, 4 * sizeof(quint32));
    if (n - x >= 2) {
        std::memcpy(to + x, from + x, 2 * sizeof(quint32));
        x += 2;
    }
    if (x < n) to[x] = from[x];
}

// One glyph written alone on a plain ground, at its place within a pixel
// (x in 64ths of a pixel, 0-63) and its height on the line (y in 64ths from
// the line's top): the pixels it changes depend on nothing else, so a
// figure never written before is put together from its glyphs' pictures
// where the glyphs' pixels do not meet.
struct GlyphKey {
    int font;
    int face;  // 0: the font's plain-glyph table; else the shaped run's font (faceOf)
    quint32 glyph;
    int x64;
    int y64;
    QRgb colour;
    QRgb ground;
    int kind;
    bool operator==(const GlyphKey& o) const {
        return glyph == o.glyph && x64 == o.x64 && colour == o.colour && ground == o.ground && font == o.font &&
               face == o.face && y64 == o.y64 && kind == o.kind;
    }
};

// A few multiplications: every glyph of every figure on a board is looked
// up, and a general hash of seven fields costs more than copying the glyph.
inline std::uint64_t glyphHash(const GlyphKey& k) {
    const auto place = static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.x64 | k.y64 << 6));
    const auto face =
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.font << 8 | k.kind)) | static_cast<std::uint64_t>(k.face) << 32;
    std::uint64_t h = (static_cast<std::uint64_t>(k.glyph) << 32 | place) * 0x9E3779B97F4A7C15ULL;
    h ^= (static_cast<std::uint64_t>(k.colour) << 32 | k.ground) * 0xC2B2AE3D27D4EB4FULL;
    h ^= face * 0x165667B19E3779F9ULL;
    return h ^ h >> 29;
}

struct GlyphStamp {
    QRect box;  // the pixels the glyph changes, from its pixel column and the line's top; empty for none
    std::vector<quint32> pixels;
    bool usable = true;  // false: the glyph reaches past the margin it was written in
};

// A few thousand pictures serve a board (figures x places in a pixel x
// colours, and the characters of its names); the bound only stops a stream
// of grounds from growing it.
constexpr std::size_t kMaxGlyphStamps = 16384;

// The kept glyph pictures: an open table of a power of two entries, at most
// half full, found by the key's hash cut to the table's size (a division
// by a prime bucket count cost more than the rest of the look-up). The
// pictures stay where they are while others are added: a line holds on to
// its glyphs' pictures while it finds the rest.
class GlyphStamps {
public:
    template <class Make>
    const GlyphStamp& get(const GlyphKey& key, Make&& make) {
        if (entries_.empty()) entries_.resize(1024);
        std::size_t i = slot(key);
        if (entries_[i].stamp != 0) return stamps_[entries_[i].stamp - 1];
        if ((stamps_.size() + 1) * 2 > entries_.size()) {
            grow();
            i = slot(key);
        }
        stamps_.push_back(make());
        entries_[i] = Entry{key, static_cast<std::uint32_t>(stamps_.size())};
        return stamps_.back();
    }
    std::size_t size() const { return stamps_.size(); }
    void clear() {
        entries_.assign(entries_.size(), Entry{});
        stamps_.clear();
    }

private:
    struct Entry {
        GlyphKey key{};
        std::uint32_t stamp = 0;  // its index in stamps_ plus one; 0: empty
    };
    // The key's entry, or the empty one where it would go.
    std::size_t slot(const GlyphKey& key) const {
        const std::size_t mask = entries_.size() - 1;
        std::size_t i = static_cast<std::size_t>(glyphHash(key)) & mask;
        while (entries_[i].stamp != 0 && !(entries_[i].key == key)) i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<Entry> old(entries_.size() * 2);
        old.swap(entries_);
        for (const Entry& e : old)
            if (e.stamp != 0) entries_[slot(e.key)] = e;
    }
    std::vector<Entry> entries_;
    std::deque<GlyphStamp> stamps_;
};

// The fonts of shaped runs, numbered for the glyph keys in the order they
// were first met (from 1). Kept alive by the list, so that a number never
// stands for two fonts; the fonts hold font engines, which are left to the
// system once the application is gone, as the kept lines are.
class RunFaces {
public:
    RunFaces() = default;
    RunFaces(const RunFaces&) = delete;
    RunFaces& operator=(const RunFaces&) = delete;
    ~RunFaces() {
        if (QCoreApplication::instance()) delete fonts_;
    }
    int faceOf(const QRawFont& font) {
        for (std::size_t i = 0; i < fonts_->size(); ++i)
            if ((*fonts_)[i] == font) return static_cast<int>(i) + 1;
        fonts_->push_back(font);
        return static_cast<int>(fonts_->size());
    }
    std::size_t size() const { return fonts_->size(); }
    void clear() { fonts_->clear(); }

private:
    std::vector<QRawFont>* fonts_ = new std::vector<QRawFont>;
};
constexpr std::size_t kMaxRunFaces = 64;

GlyphStamp makeGlyphStamp(const QRawFont& font, QGlyphRun::GlyphRunFlags flags, const GlyphKey& key,
                          QImage::Format format, bool antialiased) {
    GlyphStamp out;
    const qreal x = key.x64 / 64.0, y = key.y64 / 64.0;
    const QRectF ink = font.boundingRect(key.glyph).translated(x, y);
    constexpr int kMargin = 3;
    const QRect area(QPoint(static_cast<int>(std::floor(ink.left())) - kMargin,
                            static_cast<int>(std::floor(ink.top())) - kMargin),
                     QPoint(static_cast<int>(std::ceil(ink.right())) + kMargin - 1,
                            static_cast<int>(std::ceil(ink.bottom())) + kMargin - 1));
    QImage scratch(area.size(), format);
    scratch.fill(key.ground);
    {
        QPainter wp(&scratch);
        wp.setRenderHint(QPainter::TextAntialiasing, antialiased);
        wp.setPen(QColor::fromRgba(key.colour));
        QGlyphRun one;
        one.setRawFont(font);
        one.setFlags(flags);
        one.setGlyphIndexes({key.glyph});
        one.setPositions({QPointF(x - area.left(), y - area.top())});
        wp.drawGlyphRun(QPointF(0, 0), one);
    }
    int left = area.width(), right = -1, top = area.height(), bottom = -1;
    for (int sy = 0; sy < area.height(); ++sy) {
        const auto* row = reinterpret_cast<const quint32*>(scratch.constScanLine(sy));
        for (int sx = 0; sx < area.width(); ++sx)
            if (row[sx] != key.ground) {
                left = std::min(left, sx);
                right = std::max(right, sx);
                top = std::min(top, sy);
                bottom = std::max(bottom, sy);
            }
    }
    if (right < 0) return out;  // a blank
    if (left == 0 || top == 0 || right == area.width() - 1 || bottom == area.height() - 1) {
        out.usable = false;
        return out;
    }
    out.box = QRect(QPoint(left, top), QPoint(right, bottom)).translated(area.topLeft());
    out.pixels.reserve(static_cast<std::size_t>(out.box.width() * out.box.height()));
    for (int sy = top; sy <= bottom; ++sy) {
        const auto* row = reinterpret_cast<const quint32*>(scratch.constScanLine(sy));
        out.pixels.insert(out.pixels.end(), row + left, row + right + 1);
    }
    return out;
}

// QRect's containment, written out here: it is a call
// into the library, made for every glyph of every figure.
inline bool holds(const QRect& outer, const QRect& inner) {
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top() &&
           inner.bottom() <= outer.bottom();
}

// Writes a line at `origin` (device pixels) from its glyphs' pictures, cut
// to `part`: a plain line's glyphs from its font's table, any other line's
// from its shaped runs. The caller found every pixel of `place` (the line's
// box) inside `part` to be `ground`. False, with nothing written: a glyph's
// pixels would meet another's or leave `place`, or the line has more
// glyphs than a line on a board.
bool writeGlyphs(const ShapedLine& line, QPoint origin, const QRect& place, const QRect& part, quint32* pixels,
                 qsizetype stride, const GlyphKey& common, QImage::Format format, bool antialiased) {
    thread_local GlyphStamps kept;
    thread_local RunFaces faces;
    // Plain data, left unset until filled: a line is a few glyphs, and
    // setting up every place of the array costs more than copying them.
    struct Put {
        const GlyphStamp* stamp;
        int left, top, right, bottom;  // where the picture goes, device pixels
    };
    constexpr std::size_t kMaxGlyphs = 64;
    if (kept.size() + kMaxGlyphs > kMaxGlyphStamps) kept.clear();
    Put puts[kMaxGlyphs];
    std::size_t count = 0, glyphCount = 0;
    int lastRight = std::numeric_limits<int>::min();
    // Finds (or makes) one glyph's picture and where it goes; false: the
    // line cannot be put together from pictures.
    const auto add = [&](const QRawFont& font, QGlyphRun::GlyphRunFlags flags, int face, quint32 glyph, int x64,
                         int y64) {
        if (++glyphCount > kMaxGlyphs) return false;
        GlyphKey key = common;
        key.face = face;
        key.glyph = glyph;
        key.x64 = x64 & 63;
        key.y64 = y64;
        const GlyphStamp& stamp =
            kept.get(key, [&] { return makeGlyphStamp(font, flags, key, format, antialiased); });
        if (!stamp.usable) return false;
        if (stamp.box.isEmpty()) return true;
        const QRect to = stamp.box.translated(origin.x() + (x64 >> 6), origin.y());
        if (to.left() <= lastRight || !holds(place, to)) return false;
        lastRight = to.right();
        puts[count++] = {&stamp, to.left(), to.top(), to.right(), to.bottom()};
        return true;
    };
    if (line.plain) {
        if (!line.font) return false;
        const int y64 = qRound(line.baseline * 64);
        for (std::size_t i = 0; i < line.glyphs.size(); ++i)
            if (!add(*line.font, line.flags, 0, line.glyphs[i], qRound(line.places[i] * 64), y64)) return false;
    } else {
        if (faces.size() >= kMaxRunFaces) {
            kept.clear();
            faces.clear();
        }
        for (const QGlyphRun& run : line.glyphRuns()) {
            const QRawFont font = run.rawFont();
            const int face = faces.faceOf(font);
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            if (glyphs.size() != positions.size()) return false;
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                if (!add(font, run.flags(), face, glyphs[i], qRound(positions[i].x() * 64), qRound(positions[i].y() * 64)))
                    return false;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Put& put = puts[i];
        const int left = std::max(put.left, part.left()), right = std::min(put.right, part.right());
        const int top = std::max(put.top, part.top()), bottom = std::min(put.bottom, part.bottom());
        if (left > right || top > bottom) continue;
        // Row by row, both sides stepped by their own widths.
        const int width = put.right - put.left + 1, shown = right - left + 1;
        const quint32* from = put.stamp->pixels.data() + static_cast<std::ptrdiff_t>(top - put.top) * width + (left - put.left);
        quint32* to = pixels + static_cast<qsizetype>(top) * stride + left;
        for (int y = top; y <= bottom; ++y, from += width, to += stride) copyPixels(to, from, shown);
    }
    return true;
}

// Whether every pixel of `part` is `ground`. Each row is compared with a
// row of the ground colour by memcmp, which compares dozens of pixels per
// instruction: a board checks the ground under every cell it writes.
bool oneColour(const quint32* pixels, qsizetype stride, const QRect& part, quint32 ground) {
    // The row is filled only as far as a part needs: a board's cells change
    // ground from one to the next (a flashing cell's colour, the grid's).
    thread_local std::vector<quint32> groundRow;
    thread_local std::size_t filled = 0;
    const auto width = static_cast<std::size_t>(part.width());
    if (filled > 0 && groundRow.front() != ground) filled = 0;
    if (filled < width) {
        if (groundRow.size() < width) groundRow.resize(width);
        std::fill(groundRow.begin() + static_cast<std::ptrdiff_t>(filled), groundRow.begin() + static_cast<std::ptrdiff_t>(width),
                  ground);
        filled = width;
    }
    const std::size_t bytes = width * sizeof(quint32);
    for (int y = part.top(); y <= part.bottom(); ++y)
        if (std::memcmp(pixels + static_cast<qsizetype>(y) * stride + part.left(), groundRow.data(), bytes) != 0)
            return false;
    return true;
}

}  // namespace

bool writeStamped(QPainter& p, QImage& image, const std::optional<QRegion>& clip, const std::optional<QRegion>& limit,
                  const QRect* cut, int fontId, const QString& text, const ShapedLine& line, QPoint at,
                  const QColor& colour) {
    const QTransform mapping = p.combinedTransform();
    const bool plain = (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied) &&
                       image.devicePixelRatio() == 1.0 && p.opacity() == 1.0 &&
                       p.compositionMode() == QPainter::CompositionMode_SourceOver &&
                       mapping.type() <= QTransform::TxTranslate && mapping.dx() == std::trunc(mapping.dx()) &&
                       mapping.dy() == std::trunc(mapping.dy()) && colour.alpha() == 255 && !line.ink.isEmpty();
    // A line written once costs no pictures (its glyphs' may be found only
    // once too); figures, which change on every push, and lines that recur
    // are put together from their glyphs' pictures, and a recurring line
    // whose glyphs' pixels meet is kept whole.
    if (!plain || (!line.again && !line.plain)) return false;
    // The glyphs' pixels with a margin, from the line's top-left.
    constexpr int kMargin = 2;
    const QRect box(QPoint(static_cast<int>(std::floor(line.ink.left())) - kMargin,
                           static_cast<int>(std::floor(line.ink.top())) - kMargin),
                    QPoint(static_cast<int>(std::ceil(line.ink.right())) + kMargin - 1,
                           static_cast<int>(std::ceil(line.ink.bottom())) + kMargin - 1));
    const QPoint shift(static_cast<int>(mapping.dx()), static_cast<int>(mapping.dy()));
    const QRect place = box.translated(at + shift);
    // What the painter may write: the image within the canvas's clip and
    // the text's own rectangle.
    QRect drawable = image.rect();
    if (cut) drawable &= cut->translated(shift);
    QRect inside = drawable;
    // A clip of one rectangle cuts the line to it; one of several leaves
    // the line whole when one of its rectangles holds all of the line that
    // may show (as a cell inside a window's region to paint).
    const auto within = [](const QRegion& r, const QRect& part) {
        return std::any_of(r.begin(), r.end(), [&](const QRect& one) { return one.contains(part); });
    };
    if (clip && clip->rectCount() <= 1 && limit && limit->rectCount() <= 1) {
        inside &= clip->boundingRect() & limit->boundingRect();
    } else if (clip || limit) {
        const QRect part = place & inside;
        if (clip && clip->rectCount() == 1) inside &= clip->boundingRect();
        if (limit && limit->rectCount() == 1) inside &= limit->boundingRect();
        const bool held = (!clip || clip->rectCount() == 1 || within(*clip, part)) &&
                          (!limit || limit->rectCount() == 1 || within(*limit, part));
        if (!held) {
            const QRegion r = clip && limit ? clip->intersected(*limit) : clip ? *clip : *limit;
            if (r.rectCount() != 1) return false;
            inside = drawable & r.boundingRect();
        }
    }
    const QRect part = place & inside;
    if (part.isEmpty()) return true;  // nothing of it shows
    // The same memory the painter writes to: no copy is made while painting.
    auto* pixels = reinterpret_cast<quint32*>(const_cast<uchar*>(std::as_const(image).constBits()));
    const qsizetype stride = image.bytesPerLine() / 4;
    const auto at_ = [&](int x, int y) { return pixels + static_cast<qsizetype>(y) * stride + x; };
    const quint32 ground = *at_(part.left(), part.top());
    if (!oneColour(pixels, stride, part, ground)) return false;
    const bool antialiased = p.testRenderHint(QPainter::TextAntialiasing);
    const int kind = static_cast<int>(image.format()) * 2 + (antialiased ? 1 : 0);
    if (writeGlyphs(line, at + shift, place, part, pixels, stride,
                    GlyphKey{fontId, 0, 0, 0, 0, colour.rgba(), ground, kind}, image.format(), antialiased))
        return true;
    if (!line.again) return false;
    thread_local KeptStamps kept;
    StampKey key{fontId, text, colour.rgba(), ground, kind};
    const Stamp* stamp = nullptr;
    auto keep = [&](Stamp&& s) {
        const std::size_t bytes = s.pixels.size() * sizeof(quint32);
        if (kept.currentBytes + bytes > kStampBytesPerGeneration) {
            std::swap(kept.current, kept.previous);
            kept.current->clear();
            kept.currentBytes = 0;
        }
        kept.currentBytes += bytes;
        return &*kept.current->insert(key, std::move(s));
    };
    if (auto it = kept.current->constFind(key); it != kept.current->cend()) {
        stamp = &*it;
    } else if (auto old = kept.previous->constFind(key); old != kept.previous->cend()) {
        stamp = keep(Stamp(*old));
    } else if (part == place) {
        // All of it shows: written by the painter, then kept as written.
        useTextPen(p, colour);
        drawShaped(p, line, QPointF(at));
        Stamp made;
        made.box = box;
        made.pixels.resize(static_cast<std::size_t>(box.width() * box.height()));
        for (int y = 0; y < box.height(); ++y)
            std::memcpy(&made.pixels[static_cast<std::size_t>(y * box.width())], at_(place.left(), place.top() + y),
                        static_cast<std::size_t>(box.width()) * sizeof(quint32));
        keep(std::move(made));
        return true;
    } else {
        // Partly shown: written whole on a picture of the ground.
        QImage whole(box.size(), image.format());
        whole.fill(ground);
        {
            QPainter wp(&whole);
            wp.setRenderHint(QPainter::TextAntialiasing, p.testRenderHint(QPainter::TextAntialiasing));
            wp.setPen(colour);
            drawShaped(wp, line, QPointF(-box.topLeft()));
        }
        Stamp made;
        made.box = box;
        made.pixels.resize(static_cast<std::size_t>(box.width() * box.height()));
        for (int y = 0; y < box.height(); ++y)
            std::memcpy(&made.pixels[static_cast<std::size_t>(y * box.width())], whole.constScanLine(y),
                        static_cast<std::size_t>(box.width()) * sizeof(quint32));
        stamp = keep(std::move(made));
    }
    if (stamp->box != box) return false;
    const auto width = static_cast<std::size_t>(part.width()) * sizeof(quint32);
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const std::size_t from = static_cast<std::size_t>((y - place.top()) * box.width() + (part.left() - place.left()));
        std::memcpy(at_(part.left(), y), &stamp->pixels[from], width);
    }
    return true;
}

}  // namespace plat::detail
