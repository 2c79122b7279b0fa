#pragma once
// Pictures of the skinned menu: a picture taken from the skin table or a
// file, and a box that draws it stretched into a rectangle.

#include <string>

#include "skin_images.h"
#include "ui/canvas.h"

namespace menu {

class CResImage {
public:
    enum Kind { kNone = 0, kBitmap = 1, kImage = 2, kGif = 4 };
    void Release() {
        image.reset();
        kind = kNone;
    }
    // A clone of the skin table's picture with that id.
    bool LoadFromSkin(const std::wstring& id);
    // The kind by the file's last three letters: "bmp"/"jpg" bitmaps,
    // "png" images; "gif" and others load nothing.
    bool LoadFromFile(const std::wstring& path);
    const plat::Image* Get() const { return image.get(); }

    ui::Picture image;
    int kind = kNone;
};

class CLocalPicBox {
public:
    // Nothing for an empty text; otherwise releases the previous picture
    // and loads from the skin table or the file.
    void SetImage(const std::wstring& idOrPath, bool fromSkin);
    plat::Size GetImageSize() const;
    bool HasImage() const { return res.Get() != nullptr; }
    // Stretches the picture into the rectangle; nothing without one.
    void Draw(plat::Canvas* canvas) const;

    CResImage res;
    plat::Rect rect;
    std::wstring source;
};

}  // namespace menu
