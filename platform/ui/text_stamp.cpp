#include "text_stamp.h"

#include <cmath>
#include <cstring>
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

void drawRuns(QPainter& p, const ShapedLine& line, QPoint at) {
    for (const QGlyphRun& run : line.runs) p.drawGlyphRun(QPointF(at), run);
}

}  // namespace

bool writeStamped(QPainter& p, QImage& image, const std::optional<QRegion>& clip, const std::optional<QRegion>& limit,
                  const QRect* cut, int fontId, const QString& text, const ShapedLine& line, QPoint at) {
    const QTransform mapping = p.combinedTransform();
    const bool plain = (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied) &&
                       image.devicePixelRatio() == 1.0 && p.opacity() == 1.0 &&
                       p.compositionMode() == QPainter::CompositionMode_SourceOver &&
                       mapping.type() <= QTransform::TxTranslate && mapping.dx() == std::trunc(mapping.dx()) &&
                       mapping.dy() == std::trunc(mapping.dy()) && p.pen().color().alpha() == 255 && !line.ink.isEmpty();
    // A line written once costs no picture: only lines that recur are kept.
    if (!plain || !line.again) return false;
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
    QRect inside = image.rect();
    if (clip || limit) {
        const QRegion r = clip && limit ? clip->intersected(*limit) : clip ? *clip : *limit;
        if (r.rectCount() != 1) return false;
        inside &= r.boundingRect();
    }
    if (cut) inside &= cut->translated(shift);
    const QRect part = place & inside;
    if (part.isEmpty()) return true;  // nothing of it shows
    // The same memory the painter writes to: no copy is made while painting.
    auto* pixels = reinterpret_cast<quint32*>(const_cast<uchar*>(std::as_const(image).constBits()));
    const qsizetype stride = image.bytesPerLine() / 4;
    const auto at_ = [&](int x, int y) { return pixels + static_cast<qsizetype>(y) * stride + x; };
    const quint32 ground = *at_(part.left(), part.top());
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const quint32* row = at_(part.left(), y);
        for (int x = 0; x < part.width(); ++x)
            if (row[x] != ground) return false;
    }
    thread_local KeptStamps kept;
    const int kind = static_cast<int>(image.format()) * 2 + (p.testRenderHint(QPainter::TextAntialiasing) ? 1 : 0);
    StampKey key{fontId, text, p.pen().color().rgba(), ground, kind};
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
        drawRuns(p, line, at);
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
            wp.setPen(p.pen().color());
            drawRuns(wp, line, -box.topLeft());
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
