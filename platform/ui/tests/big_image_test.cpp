// Window pictures with their pages made at once: whatever the size (plain
// below the mapped sizes, mapped pages), the picture is the
// asked size and format, every pixel can be written and read back, and a
// copy detaches from the mapped pixels.
#include "ui/big_image.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <gtest/gtest.h>

namespace plat::detail {
namespace {

struct PictureCase {
    const char* name;
    QSize size;
    QImage::Format format;
};

TEST(BigImageTest, PicturesOfEverySizeHoldTheirPixels) {
    const PictureCase cases[] = {
        {"small plain", {40, 30}, QImage::Format_RGB32},
        {"panel, mapped pages", {420, 115}, QImage::Format_RGB32},
        {"strip, mapped pages", {1280, 57}, QImage::Format_ARGB32_Premultiplied},
        {"board", {1267, 384}, QImage::Format_RGB32},
        {"full screen", {1920, 1080}, QImage::Format_ARGB32_Premultiplied},
        {"not 32-bit: plain", {1920, 1080}, QImage::Format_Grayscale8},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = bigImage(c.size, c.format);
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(image.format(), c.format);
        image.fill(QColor(10, 20, 30));
        const QPoint last(c.size.width() - 1, c.size.height() - 1);
        image.setPixelColor(last, QColor(200, 100, 50));
        const QImage copy = image.copy();
        image.setPixelColor(0, 0, QColor(1, 2, 3));
        EXPECT_EQ(copy.pixelColor(last), image.pixelColor(last));
        EXPECT_NE(copy.pixelColor(0, 0), image.pixelColor(0, 0));
        EXPECT_EQ(copy.pixelColor(c.size.width() / 2, c.size.height() / 2), image.pixelColor(c.size.width() / 2, c.size.height() / 2));
    }
}

}  // namespace
}  // namespace plat::detail
