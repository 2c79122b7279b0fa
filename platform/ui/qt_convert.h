#pragma once
// Conversions between the layer's value types and Qt's. Private to
// platform/ui: never included by a public header.

#include <cstdint>
#include <string>

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "types.h"

namespace plat::qt {

// Text of the Basic Multilingual Plane (every board's and dialog's) is
// copied unit by unit; anything else goes through Qt's UTF-32 decoding.
inline QString str(const std::wstring& s) {
    QString out(static_cast<qsizetype>(s.size()), Qt::Uninitialized);
    QChar* to = out.data();
    for (wchar_t c : s) {
        const auto unit = static_cast<std::uint32_t>(c);
        if (unit > 0xFFFF || (unit >= 0xD800 && unit <= 0xDFFF)) return QString::fromStdWString(s);
        *to++ = QChar(static_cast<char16_t>(unit));
    }
    return out;
}
inline std::wstring wstr(const QString& s) { return s.toStdWString(); }

// Rect's right and bottom are exclusive; QRect's are inclusive.
inline QRect rect(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }
inline Rect rect(const QRect& r) { return Rect::fromSize(r.x(), r.y(), r.width(), r.height()); }
inline QPoint point(Point p) { return QPoint(p.x, p.y); }
inline Point point(const QPoint& p) { return {p.x(), p.y()}; }
inline QSize size(Size s) { return QSize(s.cx, s.cy); }
inline Size size(const QSize& s) { return {s.width(), s.height()}; }

inline QColor color(Color c, int alpha = 255) { return QColor(redOf(c), greenOf(c), blueOf(c), alpha); }
inline QColor colorArgb(Argb c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF); }
inline Color color(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }
inline Argb argbOf(const QColor& c) { return argb(c.alpha(), c.red(), c.green(), c.blue()); }

}  // namespace plat::qt
