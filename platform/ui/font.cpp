/*
 * Turns logical fonts into Qt fonts that can show Chinese text, and measures text with them.
 * installFontSubstitutions looks up the installed families once and keeps two names, the Chinese
 * family and the fixed-pitch one, which toQFont reads for each conversion. It therefore has to run
 * before fonts are made; until then toQFont works with the requested face alone.
 */
#include "font.h"

#include <cstdlib>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QStringList>

#include "canvas.h"
#include "font_internal.h"
#include "image.h"
#include "qt_convert.h"

namespace plat::detail {
namespace {

// The first installed family of these takes the Chinese faces.
const char* const kCjkCandidates[] = {"Noto Sans CJK SC", "Noto Sans SC", "WenQuanYi Micro Hei",
                                      "WenQuanYi Zen Hei", "Droid Sans Fallback", "AR PL UMing CN",
                                      "Noto Serif CJK SC"};
const char* const kSerifCandidates[] = {"Noto Serif CJK SC", "AR PL UMing CN"};
// The fixed-pitch Chinese face (a Chinese character two Latin ones wide),
// for texts laid out in columns with spaces.
const char* const kMonoCandidates[] = {"Noto Sans Mono CJK SC", "WenQuanYi Zen Hei Mono", "WenQuanYi Micro Hei Mono"};

QString firstInstalled(const char* const* names, std::size_t count) {
    const QStringList families = QFontDatabase::families();
    for (std::size_t i = 0; i < count; ++i) {
        if (families.contains(QString::fromLatin1(names[i]))) return QString::fromLatin1(names[i]);
    }
    return {};
}

QString& cjkFamily() {
    static QString family;
    return family;
}

QString& monoFamily() {
    static QString family;
    return family;
}

bool isFixedPitchFace(const QString& face) {
    return face == QString::fromUtf8("新宋体") || face.compare(QStringLiteral("NSimSun"), Qt::CaseInsensitive) == 0;
}

}  // namespace

void installFontSubstitutions() {
    awaitFontConfiguration();
    QString sans = firstInstalled(kCjkCandidates, std::size(kCjkCandidates));
    QString serif = firstInstalled(kSerifCandidates, std::size(kSerifCandidates));
    // Both serif candidates are also in the general list, so when no general family is found the
    // serif one is empty too, and the return below covers both.
    if (serif.isEmpty()) serif = sans;
    cjkFamily() = sans;
    if (sans.isEmpty()) return;
    // Sans faces of Windows.
    for (const char* face : {"微软雅黑", "Microsoft YaHei", "黑体", "SimHei", "宋体", "SimSun", "Tahoma", "Arial",
                             "Verdana", "MS Shell Dlg", "MS Shell Dlg 2", "Segoe UI"}) {
        QFont::insertSubstitution(QString::fromUtf8(face), sans);
    }
    monoFamily() = firstInstalled(kMonoCandidates, std::size(kMonoCandidates));
    // These faces get the sans family only as a fallback: when a fixed-pitch family is installed,
    // toQFont asks for that one instead.
    for (const char* face : {"新宋体", "NSimSun"}) QFont::insertSubstitution(QString::fromUtf8(face), sans);
    for (const char* face : {"楷体", "KaiTi", "仿宋", "FangSong"}) {
        QFont::insertSubstitution(QString::fromUtf8(face), serif);
    }
    // Every other face falls back to the CJK family for Chinese glyphs.
    QFont::insertSubstitution(QStringLiteral("Sans Serif"), sans);
    // This must follow the assignment of cjkFamily(), which toQFont reads to add the Chinese
    // fallback.
    QFont app = defaultQFont();
    QGuiApplication::setFont(app);
}

QFont toQFont(const Font& f) {
    QFont q;
    QString face = qt::str(f.face);
    if (face.isEmpty()) face = QString::fromUtf8("宋体");
    QStringList families{face};
    // A fixed-pitch face is replaced, not supplemented, so that columns laid out with spaces line
    // up. "Arial" stays first and gets the Chinese family behind it.
    if (isFixedPitchFace(face) && !monoFamily().isEmpty()) families = QStringList{monoFamily()};
    if (!cjkFamily().isEmpty() && cjkFamily() != face) families << cjkFamily();
    q.setFamilies(families);
    // Heights -16 and 16 both give 16 pixels.
    int h = std::abs(f.height);
    q.setPixelSize(h == 0 ? 12 : h);
    // The weight is rounded down to a multiple of ten and then limited: 455 gives 450, 0 gives 100
    // and 1000 gives 900.
    q.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight / 10 * 10, 100, 900)));
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setStrikeOut(f.strikeOut);
    q.setHintingPreference(QFont::PreferFullHinting);
    return q;
}

QFont defaultQFont() { return toQFont(Font{}); }

}  // namespace plat::detail

namespace plat {

// The height is that of the font's line, whatever the text: an empty string has width 0 but full
// height.
Size textExtent(const Font& font, const std::wstring& text) {
    QFontMetrics fm(detail::toQFont(font));
    return {fm.horizontalAdvance(qt::str(text)), fm.height()};
}

FontMetrics fontMetrics(const Font& font) {
    QFontMetrics fm(detail::toQFont(font));
    return {fm.height(), fm.ascent(), fm.descent(), fm.averageCharWidth()};
}

// Nothing is drawn and the extents are dropped; the one-pixel image only gives the canvas
// something to work on.
void preloadFaces(const std::vector<Font>& fonts, const std::wstring& sample) {
    Image target(1, 1);
    Canvas canvas(target);
    for (const Font& font : fonts) {
        canvas.setFont(font);
        canvas.textExtent(sample);
    }
}

// QFontInfo tells the family actually matched, where the QFont itself would only repeat the one
// asked for.
std::wstring resolvedFamily(const Font& font) { return qt::wstr(QFontInfo(detail::toQFont(font)).family()); }

std::vector<std::wstring> fontFamilies() {
    std::vector<std::wstring> out;
    for (const QString& f : QFontDatabase::families()) out.push_back(qt::wstr(f));
    return out;
}

}  // namespace plat
