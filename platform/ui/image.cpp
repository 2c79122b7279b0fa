#include "image.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include "big_image.h"
#include "image_file_cache.h"
#include "image_internal.h"
#include "qt_convert.h"
#include "system/atomic_file.h"

namespace plat {
namespace {

QImage::Format qtFormat(Image::Format f) {
    return f == Image::Format::Rgb32 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
}

// The picture format a file's first bytes name, for the formats Qt reads
// itself or with a single plugin; empty for any other.
QByteArray formatNamedBy(const QByteArray& head) {
    if (head.startsWith("\x89PNG\r\n\x1a\n")) return "png";
    if (head.startsWith("BM")) return "bmp";
    if (head.startsWith("\xff\xd8\xff")) return "jpeg";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return "gif";
    return {};
}

// The size the header of a PNG picture (its first bytes) gives, or an
// invalid size for anything else.
QSize pngSize(const QByteArray& head) {
    if (head.size() < 24 || formatNamedBy(head) != "png" || head.mid(12, 4) != "IHDR") return {};
    const auto bigEndian = [&head](int at) {
        return static_cast<int>((static_cast<quint32>(static_cast<uchar>(head[at])) << 24) |
                                (static_cast<quint32>(static_cast<uchar>(head[at + 1])) << 16) |
                                (static_cast<quint32>(static_cast<uchar>(head[at + 2])) << 8) |
                                static_cast<quint32>(static_cast<uchar>(head[at + 3])));
    };
    const QSize size(bigEndian(16), bigEndian(20));
    // Beyond this a header is taken as broken: the reader decides now.
    constexpr int kLargest = 1 << 15;
    return size.width() > 0 && size.height() > 0 && size.width() <= kLargest && size.height() <= kLargest ? size
                                                                                                          : QSize();
}

}  // namespace

void detail::nameFormat(QImageReader& reader, const QByteArray& format) {
    QByteArray named = format;
    if (named.isEmpty()) {
        QIODevice* device = reader.device();
        // A file that does not open is left to the reader, which also looks
        // for the name with each format's suffix added.
        if (device == nullptr || (!device->isOpen() && !device->open(QIODevice::ReadOnly))) return;
        named = formatNamedBy(device->peek(8));
        if (named.isEmpty()) return;
    }
    reader.setFormat(named);
    reader.setAutoDetectImageFormat(false);
}

QImage detail::readPicture(QByteArray bytes, const QByteArray& format) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    nameFormat(reader, format);
    return reader.read();
}

namespace {

// Images the layer draws on are kept in one of the two raster formats the
// paint engine handles fastest.
QImage normalize(QImage img) {
    if (img.isNull()) return img;
    if (img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32_Premultiplied) return img;
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// A fresh picture is black, clear where it has an alpha channel.
QColor freshColour(Image::Format format) { return format == Image::Format::Rgb32 ? QColor(0, 0, 0) : QColor(0, 0, 0, 0); }

QString pathString(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

QImage readPictureFile(const std::filesystem::path& path) {
    // Qt looks for a missing file under its name with each picture format's
    // suffix added, opening every format plugin, some two million
    // instructions a name; a name with its suffix means that file.
    std::error_code ec;
    if (path.has_extension() && !std::filesystem::exists(path, ec) && !ec) return QImage();
    QImageReader reader(pathString(path));
    detail::nameFormat(reader);
    reader.setAutoTransform(true);
    return normalize(reader.read());
}

}  // namespace

Image::Image() : impl_(new Impl) {}
Image::Image(int width, int height, Format format) : impl_(new Impl) {
    if (width > 0 && height > 0) {
        impl_->image = QImage(width, height, qtFormat(format));
        impl_->image.fill(freshColour(format));
    }
}
Image Image::keptForWindow(int width, int height, Format format) {
    Image image;
    if (width > 0 && height > 0) {
        image.impl_->image = detail::bigImage(QSize(width, height), qtFormat(format));
        image.impl_->image.fill(freshColour(format));
    }
    return image;
}
Image::~Image() = default;
Image::Image(const Image& o) : impl_(new Impl{o.impl_->image, o.impl_->pending}) {}
Image& Image::operator=(const Image& o) {
    impl_->image = o.impl_->image;
    impl_->pending = o.impl_->pending;
    return *this;
}
Image::Image(Image&& o) noexcept : impl_(new Impl{std::move(o.impl_->image), std::move(o.impl_->pending)}) {}
Image& Image::operator=(Image&& o) noexcept {
    impl_->image = std::move(o.impl_->image);
    impl_->pending = std::move(o.impl_->pending);
    return *this;
}

Image::Impl& Image::impl() {
    impl_->settle();
    return *impl_;
}
const Image::Impl& Image::impl() const {
    impl_->settle();
    return *impl_;
}

Image Image::load(const std::filesystem::path& file) {
    Image img;
    if (std::optional<QImage> kept = detail::keptImageOfFile(file)) {
        img.impl_->image = std::move(*kept);
        return img;
    }
    // The file's bytes as they are now: the file may go or change before a
    // worker decodes them.
    std::optional<detail::FileSnapshot> snapshot = detail::snapshotOfFile(file);
    if (const QSize size = snapshot ? pngSize(snapshot->bytes) : QSize(); size.isValid()) {
        img.impl_->pending = detail::decodeOnWorker(size, [taken = std::move(*snapshot)] {
            QImage image = normalize(detail::readPicture(taken.bytes));
            detail::keepImageOfSnapshot(taken, image);
            return image;
        });
    } else {
        img.impl_->image = detail::cachedImageOfFile(file, readPictureFile);
    }
    return img;
}

Image Image::loadFromMemory(const void* data, std::size_t size) {
    Image img;
    const QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const QSize pictureSize = pngSize(bytes); pictureSize.isValid()) {
        // The caller's bytes may go once this returns: the worker reads its
        // own copy.
        img.impl_->pending = detail::decodeOnWorker(
            pictureSize, [copy = QByteArray(bytes.constData(), bytes.size())] { return normalize(detail::readPicture(copy)); });
    } else {
        img.impl_->image = normalize(detail::readPicture(bytes));
    }
    return img;
}

namespace {

// Every frame the reader gives, with its delay. A GIF's later frames may
// cover only part of the canvas; Qt composes them onto the previous frame,
// which is what a viewer shows.
template <class Frame, class Normalize>
std::vector<Frame> readAllFrames(QImageReader& reader, Normalize normalizeImage) {
    std::vector<Frame> frames;
    const bool animated = reader.supportsAnimation();
    for (int guard = 0; guard < 100000 && reader.canRead(); ++guard) {
        QImage q = reader.read();
        if (q.isNull()) break;
        Frame f;
        f.image.impl().image = normalizeImage(q);
        f.delayMs = animated ? std::max(0, reader.nextImageDelay()) : 0;
        frames.push_back(std::move(f));
        if (!animated) break;
    }
    return frames;
}

}  // namespace

std::vector<Image::Frame> Image::loadFrames(const std::filesystem::path& file) {
    QImageReader reader(pathString(file));
    detail::nameFormat(reader);
    return readAllFrames<Frame>(reader, [](const QImage& q) { return normalize(q); });
}

std::vector<Image::Frame> Image::loadFramesFromMemory(const void* data, std::size_t size) {
    QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    detail::nameFormat(reader);
    return readAllFrames<Frame>(reader, [](const QImage& q) { return normalize(q); });
}

// A picture still decoding answers from its header.
bool Image::isNull() const { return impl_->pending ? false : impl_->image.isNull(); }
int Image::width() const { return impl_->pending ? impl_->pending->size().width() : impl_->image.width(); }
int Image::height() const { return impl_->pending ? impl_->pending->size().height() : impl_->image.height(); }
bool Image::hasAlpha() const { return impl().image.hasAlphaChannel(); }

Image Image::clone() const {
    Image img;
    // Still decoding, the clone waits for the same pixels: the first to draw
    // on them gets a copy of its own.
    if (impl_->pending)
        img.impl_->pending = impl_->pending;
    else
        img.impl_->image = impl_->image.copy();
    return img;
}

Image Image::copy(const Rect& r) const {
    Image img;
    img.impl_->image = impl().image.copy(qt::rect(r));
    return img;
}

Image Image::scaled(int width, int height, bool smooth) const {
    Image img;
    img.impl_->image = impl().image.scaled(width, height, Qt::IgnoreAspectRatio,
                                           smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    return img;
}

void Image::fill(Color c, int alpha) { impl().image.fill(qt::color(c, alpha)); }

// Skins key and tint their pictures pixel by pixel, some ten thousand a
// picture: the 32-bit formats are read and written in place where that
// gives exactly what Qt's colour conversion gives (opaque and clear pixels
// need no premultiplying), the rest go through QColor.
const Argb* Image::row(int y) const {
    const QImage& q = impl().image;
    if (y < 0 || y >= q.height()) return nullptr;
    if (q.format() != QImage::Format_RGB32 && q.format() != QImage::Format_ARGB32_Premultiplied) return nullptr;
    return reinterpret_cast<const Argb*>(q.constScanLine(y));
}

Argb Image::pixel(int x, int y) const {
    const QImage& q = impl().image;
    if (x < 0 || y < 0 || x >= q.width() || y >= q.height()) return 0;
    const QRgb v = reinterpret_cast<const QRgb*>(q.constScanLine(y))[x];
    switch (q.format()) {
        case QImage::Format_RGB32: return 0xFF000000u | v;
        case QImage::Format_ARGB32: return v;
        case QImage::Format_ARGB32_Premultiplied:
            if (qAlpha(v) == 255 || v == 0) return v;
            break;
        default: break;
    }
    return q.pixelColor(x, y).rgba();  // QRgb is 0xAARRGGBB, unpremultiplied here
}

Color Image::pixelColor(int x, int y) const {
    Argb a = pixel(x, y);
    return rgb((a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
}

void Image::setPixel(int x, int y, Argb value) {
    QImage& q = impl().image;
    if (x < 0 || y < 0 || x >= q.width() || y >= q.height()) return;
    const QImage::Format f = q.format();
    const std::uint32_t alpha = value >> 24;
    QRgb stored = 0;
    if (f == QImage::Format_RGB32) stored = 0xFF000000u | value;
    else if (f == QImage::Format_ARGB32 || (f == QImage::Format_ARGB32_Premultiplied && alpha == 255)) stored = value;
    else if (f == QImage::Format_ARGB32_Premultiplied && alpha == 0) stored = 0;
    else {
        q.setPixelColor(x, y, qt::colorArgb(value));
        return;
    }
    reinterpret_cast<QRgb*>(q.scanLine(y))[x] = stored;  // scanLine detaches a shared picture
}

void Image::applyColorKey(Color key) {
    QImage& q = impl().image;
    if (q.isNull()) return;
    q = q.convertToFormat(QImage::Format_ARGB32);
    const QRgb k = qRgb(redOf(key), greenOf(key), blueOf(key));
    for (int y = 0; y < q.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(q.scanLine(y));
        for (int x = 0; x < q.width(); ++x) {
            if ((line[x] & 0x00FFFFFF) == (k & 0x00FFFFFF) && qAlpha(line[x]) != 0) line[x] = 0;
        }
    }
    q = q.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void Image::fade(int alpha) {
    float m[5][5] = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, std::clamp(alpha, 0, 255) / 255.0f, 0},
                     {0, 0, 0, 0, 1}};
    applyColorMatrix(m);
}

void Image::applyColorMatrix(const float (&m)[5][5]) {
    QImage& q = impl().image;
    if (q.isNull()) return;
    q = q.convertToFormat(QImage::Format_ARGB32);
    auto clamp8 = [](float v) { return std::clamp(static_cast<int>(std::lround(v * 255.0f)), 0, 255); };
    for (int y = 0; y < q.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(q.scanLine(y));
        for (int x = 0; x < q.width(); ++x) {
            const float in[5] = {qRed(line[x]) / 255.0f, qGreen(line[x]) / 255.0f, qBlue(line[x]) / 255.0f,
                                 qAlpha(line[x]) / 255.0f, 1.0f};
            float out[4] = {0, 0, 0, 0};
            for (int c = 0; c < 4; ++c) {
                for (int r = 0; r < 5; ++r) out[c] += in[r] * m[r][c];
            }
            line[x] = qRgba(clamp8(out[0]), clamp8(out[1]), clamp8(out[2]), clamp8(out[3]));
        }
    }
    q = q.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool Image::save(const std::filesystem::path& file, const std::string& format, int quality) const {
    if (isNull()) return false;
    QByteArray fmt = QByteArray::fromStdString(format).toUpper();
    if (fmt.isEmpty()) {
        std::string ext = file.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
        fmt = (ext == ".JPG" || ext == ".JPEG") ? "JPEG" : ext == ".BMP" ? "BMP" : "PNG";
    }
    if (fmt == "JPG") fmt = "JPEG";
    // Written aside and renamed over the target, so that a reader never
    // sees half a picture and a failed write leaves the old file.
    const std::filesystem::path tmp = file.string() + ".tmp-" + std::to_string(::getpid());
    QImage out = impl().image;
    if (fmt == "JPEG" && out.hasAlphaChannel()) out = out.convertToFormat(QImage::Format_RGB32);
    bool ok;
    {
        QImageWriter writer(pathString(tmp), fmt);
        if (quality >= 0) writer.setQuality(quality);
        ok = writer.write(out);
    }
    if (ok) return sys::commitFile(tmp, file);
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    return false;
}

std::string Image::encodePng() const {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    impl().image.save(&buf, "PNG");
    return bytes.toStdString();
}

}  // namespace plat
