#pragma once
// Bitmaps: loaded from PNG, JPEG, BMP and GIF files (every frame of an
// animated GIF with its delay), drawn by Canvas, saved as PNG or JPEG.
// An Image may be a memory canvas's target (see Canvas).
//
// Threads: an Image may be used on any thread, one thread at a time; it
// needs no window system.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "types.h"

namespace plat {

class Image {
public:
    enum class Format { Rgb32, Argb32 };

    Image();  // null image
    Image(int width, int height, Format format = Format::Argb32);
    // The same, for a picture a window keeps between its paints (of about
    // the window's size, made once per size, not per frame): its pages are
    // made in one go instead of a page fault at each first touch.
    static Image keptForWindow(int width, int height, Format format = Format::Argb32);
    ~Image();
    Image(const Image&);  // shares pixels until either side draws (copy on write)
    Image& operator=(const Image&);
    Image(Image&&) noexcept;
    Image& operator=(Image&&) noexcept;

    // Null when the file is missing or not an image. For a GIF, the first
    // frame; `frameCount` and `frame` give the others. A PNG decodes on a
    // worker thread: its size is known at once, from its header, and its
    // pixels are waited for at their first use (a PNG whose header reads but
    // whose pixels do not is null from then on).
    static Image load(const std::filesystem::path& file);
    static Image loadFromMemory(const void* data, std::size_t size);
    // Every frame of an animated image; one entry for a still image.
    struct Frame;
    static std::vector<Frame> loadFrames(const std::filesystem::path& file);
    static std::vector<Frame> loadFramesFromMemory(const void* data, std::size_t size);

    bool isNull() const;
    int width() const;
    int height() const;
    Size size() const { return {width(), height()}; }
    bool hasAlpha() const;

    Image clone() const;
    Image copy(const Rect& r) const;
    Image scaled(int width, int height, bool smooth = true) const;

    void fill(Color c, int alpha = 255);
    Argb pixel(int x, int y) const;  // 0 outside
    // Row `y`'s pixels as stored, width() of them: 0xAARRGGBB premultiplied
    // by alpha, or in an image without alpha (hasAlpha) opaque whatever
    // their top byte holds; null outside. Valid until the image changes.
    const Argb* row(int y) const;
    Color pixelColor(int x, int y) const;  // 0x00BBGGRR, alpha dropped
    void setPixel(int x, int y, Argb value);

    // Every pixel of colour `key` becomes fully transparent (GDI+'s colour
    // key, made permanent). The image gains an alpha channel.
    void applyColorKey(Color key);
    // Multiplies alpha by `alpha` / 255.
    void fade(int alpha);
    // A 5x5 GDI+ colour matrix, row vectors: [r g b a 1] * m, values 0..1.
    void applyColorMatrix(const float (&m)[5][5]);

    // `format` is "PNG" or "JPEG" (or derived from the extension when
    // empty). False on failure. JPEG quality 0..100, -1 default.
    bool save(const std::filesystem::path& file, const std::string& format = {}, int quality = -1) const;
    // PNG bytes.
    std::string encodePng() const;

    struct Impl;
    // The picture whole: one still decoding is waited for.
    Impl& impl();
    const Impl& impl() const;

private:
    std::unique_ptr<Impl> impl_;
};

struct Image::Frame {
    Image image;
    int delayMs = 0;  // display time of this frame; 0 when the file gives none
};

}  // namespace plat
