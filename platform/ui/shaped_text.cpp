#include "shaped_text.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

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

// Glyph runs hold font engines, which must not be released once the
// application is gone (a program's static objects end after it): then the
// lines are left to the system.
struct KeptLines {
    QHash<LineKey, ShapedLine>* current = new QHash<LineKey, ShapedLine>;
    QHash<LineKey, ShapedLine>* previous = new QHash<LineKey, ShapedLine>;
    ~KeptLines() {
        if (!QCoreApplication::instance()) return;
        delete current;
        delete previous;
    }
};

ShapedLine shape(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // Kept after endLayout, so the runs are read from this one shaping.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    ShapedLine out;
    if (!line.isValid()) return out;
    out.width = static_cast<int>(std::lround(line.horizontalAdvance()));
    out.runs = layout.glyphRuns();
    for (const QGlyphRun& run : out.runs) out.ink |= run.boundingRect();
    return out;
}

}  // namespace

int shapedFontId(const QFont& font) {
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

bool servesAsShapedLine(const QFont& font, const QString& text) {
    if (font.underline() || font.strikeOut()) return false;
    return std::none_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() < 0x20; });
}

const ShapedLine& shapedLine(const QFont& font, int fontId, const QString& text) {
    thread_local KeptLines kept;
    LineKey key{fontId, text};
    if (auto it = kept.current->constFind(key); it != kept.current->cend()) return *it;
    ShapedLine line;
    if (auto it = kept.previous->constFind(key); it != kept.previous->cend())
        line = *it;
    else
        line = shape(font, text);
    if (kept.current->size() >= kLinesPerGeneration) {
        std::swap(kept.current, kept.previous);
        kept.current->clear();
    }
    return *kept.current->insert(std::move(key), std::move(line));
}

}  // namespace plat::detail
