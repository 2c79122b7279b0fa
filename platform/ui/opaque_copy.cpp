/*
 * Tells when a painter's drawing comes down to a plain copy of pixels, and makes that copy. Both
 * tests write `shift` only when they return true, and copyOpaque itself checks neither formats nor
 * bounds.
 */
#include "opaque_copy.h"

#include <cmath>
#include <cstring>
#include <utility>

#include <QTransform>

namespace plat::detail {

bool copiesOpaque(const QPainter& p, const QImage& device, const QImage& from, QPoint& shift) {
    // RGB32 keeps its top byte at 0xFF, so its pixels are also valid opaque premultiplied ARGB32.
    // Images sharing one buffer are refused.
    if (from.format() != QImage::Format_RGB32 || from.devicePixelRatio() != 1.0 || device.constBits() == from.constBits())
        return false;
    return writesStraight(p, device, shift);
}

bool writesStraight(const QPainter& p, const QImage& device, QPoint& shift) {
    const QImage::Format f = device.format();
    if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied) || device.devicePixelRatio() != 1.0 ||
        p.opacity() != 1.0)
        return false;
    const QTransform mapping = p.deviceTransform();
    // Transform types are ordered by complexity, so only identity and translation pass. A shift of
    // 10.5 truncates to 10, differs and is refused.
    if (mapping.type() > QTransform::TxTranslate || mapping.dx() != std::trunc(mapping.dx()) ||
        mapping.dy() != std::trunc(mapping.dy()))
        return false;
    shift = QPoint(static_cast<int>(mapping.dx()), static_cast<int>(mapping.dy()));
    return true;
}

void copyOpaque(QImage& to, const QRegion& where, const QImage& from, QPoint offset) {
    // The painter's own memory, written without a copy while it paints.
    auto* pixels = const_cast<uchar*>(std::as_const(to).constBits());
    for (const QRect& r : where) {
        const auto bytes = static_cast<std::size_t>(r.width()) * 4;
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memmove(pixels + static_cast<qsizetype>(y) * to.bytesPerLine() + static_cast<qsizetype>(r.left()) * 4,
                         from.constScanLine(y + offset.y()) + static_cast<qsizetype>(r.left() + offset.x()) * 4, bytes);
    }
}

}  // namespace plat::detail
