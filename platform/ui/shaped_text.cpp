#include "shaped_text.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

namespace plat::detail {

namespace {

struct LineKey {
    int font;
    QString text;
    bool operator==(const LineKey& o) const { return font == o.font && text == o.text; }
};

size_t qHash(const LineKey& k, size_t seed = 0) { return qHashMulti(seed, k.font, k.text); }

// Two generations: lines are taken into the current one; when it is full it
// becomes the previous one, and a line found there moves back. What a
// window draws again and again stays kept however many other lines pass
// through, and the memory stays within two generations.
constexpr qsizetype kLinesPerGeneration = 4096;

bool layOut(QTextLayout& layout, QTextLine& line);

ShapedLine shape(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    QTextLine line;
    ShapedLine out;
    if (!layOut(layout, line)) return out;
    out.width = static_cast<int>(std::lround(line.horizontalAdvance()));
    out.runs = layout.glyphRuns();
    for (const QGlyphRun& run : out.runs) out.ink |= run.boundingRect();
    return out;
}

// The characters of prices, volumes, ratios and dates, and the units of
// amounts: a board's every figure column and every amount in 万 and 亿.
// A font whose units come from another face (a Latin face with the
// Chinese one behind it) keeps the table of the figures alone.
constexpr char16_t kPlainChars[] = u"0123456789.,%+-:/ 万亿";
constexpr char16_t kFigureChars[] = u"0123456789.,%+-:/ ";
// Table places: the ASCII characters at their codes, the units after them.
constexpr std::size_t kTableSize = 130;
constexpr std::size_t kTenThousandPlace = 128, kHundredMillionPlace = 129;

// The table place of a character; kTableSize for none.
inline std::size_t tablePlace(char16_t c) {
    if (c < 128) return c;
    if (c == u'万') return kTenThousandPlace;
    if (c == u'亿') return kHundredMillionPlace;
    return kTableSize;
}

// A font's glyphs of the plain characters, for fonts that set them one after
// another as they are (no kerning, ligatures or other glyphs by context):
// a line of only these characters is then put together from the table, the
// same glyphs at the same places as shaping it gives, at a fraction of the
// cost. Found by shaping the characters alone and every ordered pair of
// them once per font.
struct PlainGlyphs {
    bool usable = false;
    QRawFont font;
    QGlyphRun::GlyphRunFlags flags;
    qreal baseline = 0;
    std::array<quint32, kTableSize> glyph{};
    std::array<qreal, kTableSize> advance{};
    std::array<bool, kTableSize> plain{};
    std::array<QRectF, kTableSize> ink{};  // each glyph's box from its place on the baseline
};

bool layOut(QTextLayout& layout, QTextLine& line) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // Kept after endLayout, so the runs are read from this one shaping.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    return line.isValid();
}

PlainGlyphs findPlainGlyphs(const QFont& font, const char16_t* set) {
    PlainGlyphs out;
    const QString chars = QString::fromUtf16(set);
    QTextLayout alone(chars, font);
    QTextLine line;
    if (!layOut(alone, line)) return out;
    const QList<QGlyphRun> runs = alone.glyphRuns();
    if (runs.size() != 1 || runs[0].glyphIndexes().size() != chars.size()) return out;
    const QList<quint32> glyphs = runs[0].glyphIndexes();
    const QList<QPointF> places = runs[0].positions();
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const std::size_t c = tablePlace(chars[i].unicode());
        out.glyph[c] = glyphs[i];
        out.advance[c] = (i + 1 < chars.size() ? places[i + 1].x() : line.horizontalAdvance()) - places[i].x();
        out.plain[c] = true;
        out.ink[c] = runs[0].rawFont().boundingRect(glyphs[i]);
    }
    out.font = runs[0].rawFont();
    out.flags = runs[0].flags();
    out.baseline = places[0].y();
    // Every ordered pair: the same glyphs at the sums of the advances.
    QString pairs;
    for (QChar a : chars)
        for (QChar b : chars) pairs += QString(a) + b;
    QTextLayout together(pairs, font);
    if (!layOut(together, line)) return out;
    const QList<QGlyphRun> pairRuns = together.glyphRuns();
    if (pairRuns.size() != 1) return out;
    const QList<quint32> pairGlyphs = pairRuns[0].glyphIndexes();
    const QList<QPointF> pairPlaces = pairRuns[0].positions();
    if (pairGlyphs.size() != pairs.size()) return out;
    qreal x = pairPlaces[0].x();
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const std::size_t c = tablePlace(pairs[i].unicode());
        if (pairGlyphs[i] != out.glyph[c] || pairPlaces[i] != QPointF(x, out.baseline)) return out;
        x += out.advance[c];
    }
    out.usable = x == line.horizontalAdvance();
    return out;
}

PlainGlyphs findPlainGlyphs(const QFont& font) {
    PlainGlyphs withUnits = findPlainGlyphs(font, kPlainChars);
    return withUnits.usable ? withUnits : findPlainGlyphs(font, kFigureChars);
}

// The line as the table sets it, into `out` (whose buffers are reused from
// one figure to the next: a board puts hundreds of figures together a paint).
bool plainLine(const PlainGlyphs& table, const QString& text, ShapedLine& out) {
    if (!table.usable || text.isEmpty()) return false;
    out.glyphs.clear();
    out.places.clear();
    qreal x = 0;
    // The glyphs' box as the run measures it, from the table's boxes.
    qreal minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (QChar ch : text) {
        const std::size_t c = tablePlace(ch.unicode());
        if (c >= kTableSize || !table.plain[c]) return false;
        out.glyphs.push_back(table.glyph[c]);
        out.places.push_back(x);
        const QRectF box = table.ink[c].translated(x, table.baseline);
        if (out.places.size() == 1) {
            minX = box.left(), minY = box.top(), maxX = box.right(), maxY = box.bottom();
        } else {
            minX = std::min(minX, box.left()), minY = std::min(minY, box.top());
            maxX = std::max(maxX, box.right()), maxY = std::max(maxY, box.bottom());
        }
        x += table.advance[c];
    }
    out.baseline = table.baseline;
    out.font = &table.font;
    out.flags = table.flags;
    out.width = static_cast<int>(std::lround(x));
    out.ink = QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
    out.runs.clear();
    out.runsMade = false;
    out.plain = true;
    return true;
}

// Glyph runs hold font engines, which must not be released once the
// application is gone (a program's static objects end after it): then the
// lines are left to the system.
struct KeptLines {
    QHash<LineKey, ShapedLine>* current = new QHash<LineKey, ShapedLine>;
    QHash<LineKey, ShapedLine>* previous = new QHash<LineKey, ShapedLine>;
    QHash<int, PlainGlyphs>* plain = new QHash<int, PlainGlyphs>;  // by font identity
    ShapedLine* figures = new ShapedLine;  // the last line put together from a table
    ~KeptLines() {
        if (!QCoreApplication::instance()) return;
        delete current;
        delete previous;
        delete plain;
        delete figures;
    }
};

}  // namespace

const QList<QGlyphRun>& ShapedLine::glyphRuns() const {
    if (runsMade) return runs;
    QList<QPointF> at;
    at.reserve(static_cast<qsizetype>(places.size()));
    for (qreal x : places) at.append(QPointF(x, baseline));
    QGlyphRun run;
    run.setRawFont(*font);
    run.setFlags(flags);
    run.setGlyphIndexes(QList<quint32>(glyphs.begin(), glyphs.end()));
    run.setPositions(at);
    runs = {run};
    runsMade = true;
    return runs;
}

namespace {

// The number of the font's identity, found by its key.
int shapedFontIdOf(const QFont& font) {
    static QMutex lock;
    static auto* ids = new QHash<QString, int>;  // lives as long as the process: ids stay unique
    static int next = 0;
    // The key leaves out the fallback families and the hinting, which change
    // the glyphs too.
    QString key = font.key();
    key += QChar(0);
    key += font.families().join(QChar(1));
    key += QChar(0);
    key += QString::number(static_cast<int>(font.hintingPreference()));
    QMutexLocker hold(&lock);
    auto it = ids->find(key);
    if (it != ids->end()) return *it;
    return *ids->insert(key, next++);
}

// The font asked for last on this thread, left to the system once the
// application is gone (a font holds its engines, as the kept lines do).
struct LastFont {
    QFont* font = new QFont;
    int id = -1;
    ~LastFont() {
        if (QCoreApplication::instance()) delete font;
    }
};

}  // namespace

int shapedFontId(const QFont& font) {
    // A canvas asks once per paint for the font it writes with, mostly the
    // same one: building the key costs more than comparing fonts.
    thread_local LastFont last;
    if (last.id >= 0 && *last.font == font && last.font->hintingPreference() == font.hintingPreference() &&
        last.font->families() == font.families())
        return last.id;
    last.id = shapedFontIdOf(font);
    *last.font = font;
    return last.id;
}

bool servesAsShapedLine(const QFont& font, const QString& text) {
    if (font.underline() || font.strikeOut()) return false;
    return std::none_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() < 0x20; });
}

const ShapedLine& shapedLine(const QFont& font, int fontId, const QString& text) {
    thread_local KeptLines kept;
    auto table = kept.plain->find(fontId);
    if (table == kept.plain->end()) table = kept.plain->insert(fontId, findPlainGlyphs(font));
    // A line of plain glyphs is put together afresh each time: cheaper than
    // finding it among the kept lines, and a board's figures change on every
    // push, so keeping them would only push out the lines that recur.
    if (plainLine(*table, text, *kept.figures)) return *kept.figures;
    LineKey key{fontId, text};
    if (auto it = kept.current->find(key); it != kept.current->end()) {
        it->again = true;
        return *it;
    }
    ShapedLine line;
    if (auto it = kept.previous->constFind(key); it != kept.previous->cend()) {
        line = *it;
        line.again = true;
    } else {
        line = shape(font, text);
    }
    if (kept.current->size() >= kLinesPerGeneration) {
        std::swap(kept.current, kept.previous);
        kept.current->clear();
    }
    return *kept.current->insert(std::move(key), std::move(line));
}

}  // namespace plat::detail
