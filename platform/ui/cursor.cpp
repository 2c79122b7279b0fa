#include "cursor.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPixmap>

#include "cursor_internal.h"
#include "image_internal.h"
#include "message_ids.h"

namespace plat::detail {

Qt::CursorShape cursorShapeOf(int idc) {
    switch (idc) {
        case IDC_IBEAM: return Qt::IBeamCursor;
        case IDC_WAIT: return Qt::WaitCursor;
        case IDC_CROSS: return Qt::CrossCursor;
        case IDC_UPARROW: return Qt::UpArrowCursor;
        case IDC_SIZENWSE: return Qt::SizeFDiagCursor;
        case IDC_SIZENESW: return Qt::SizeBDiagCursor;
        case IDC_SIZEWE: return Qt::SizeHorCursor;
        case IDC_SIZENS: return Qt::SizeVerCursor;
        case IDC_SIZEALL: return Qt::SizeAllCursor;
        case IDC_NO: return Qt::ForbiddenCursor;
        case IDC_HAND: return Qt::PointingHandCursor;
        default: return Qt::ArrowCursor;
    }
}

}  // namespace plat::detail

namespace plat {
namespace {

std::uint16_t le16(const QByteArray& b, int at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t le32(const QByteArray& b, int at) { return le16(b, at) | (std::uint32_t{le16(b, at + 2)} << 16); }

// A .cur file is an icon directory of type 2 whose entries carry the hot
// spot where an icon has planes and bit count.
bool isCursorFile(const QByteArray& bytes) {
    return bytes.size() >= 22 && le16(bytes, 0) == 0 && le16(bytes, 2) == 2 && le16(bytes, 4) >= 1;
}

// The first picture of a .cur file. A PNG one is read straight: the icon
// reader reads it with a reader of its own, which loads every picture
// plugin to find its format. Any other is read as an icon.
QImage cursorPicture(const QByteArray& bytes) {
    const qsizetype size = le32(bytes, 14), at = le32(bytes, 18);
    if (at >= 22 && size > 0 && at + size <= bytes.size() && bytes.mid(at, 8) == QByteArray("\x89PNG\r\n\x1a\n", 8))
        return detail::readPicture(bytes.mid(at, size), "png");
    QByteArray ico = bytes;
    ico[2] = 1;
    ico[10] = 1;  // planes
    ico[11] = 0;
    ico[12] = 32;  // bit count: a hint only; the bitmap header decides
    ico[13] = 0;
    return detail::readPicture(ico, "ico");
}

}  // namespace

Cursor::Cursor() : impl_(new Impl{std::nullopt, IDC_ARROW, false}) {}
Cursor::~Cursor() = default;
Cursor::Cursor(const Cursor& o) : impl_(new Impl(*o.impl_)) {}
Cursor& Cursor::operator=(const Cursor& o) {
    *impl_ = *o.impl_;
    return *this;
}

Cursor Cursor::standard(int idc) {
    Cursor c;
    c.impl_->standardId = idc;
    return c;
}

Cursor Cursor::fromFile(const std::filesystem::path& file, Point hotSpot) {
    Cursor c;
    c.impl_->standardId = 0;
    QFile f(QString::fromStdString(file.string()));
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    QImage img;
    if (isCursorFile(bytes)) {
        hotSpot = {le16(bytes, 10), le16(bytes, 12)};
        img = cursorPicture(bytes);
    } else {
        img = detail::readPicture(bytes);
    }
    if (img.isNull()) {
        c.impl_->null = true;
        return c;
    }
    c.impl_->loaded = QCursor(QPixmap::fromImage(img), hotSpot.x, hotSpot.y);
    return c;
}

bool Cursor::isNull() const { return impl_->null; }
int Cursor::standardId() const { return impl_->standardId; }
Point Cursor::hotSpot() const {
    return impl_->loaded ? Point{impl_->loaded->hotSpot().x(), impl_->loaded->hotSpot().y()} : Point{};
}

}  // namespace plat
