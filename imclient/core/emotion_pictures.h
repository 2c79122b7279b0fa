#pragma once
// The pictures of emotions, beside the catalogue: the animated picture
// ("EMOTIONS/<name>.gif", stock "StockEMOTIONS/<name>.gif") loaded anew on
// every request, and the still thumbnail ("EMOTIONS/<name>.png", stock
// "StockEmotions/<name>.png") cached per name, all under the skin folder.
// Folder names are case-sensitive here, so the skin holds exactly these.
//
// Threads: UI thread only, like the catalogue.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/emotion.h"

namespace plat {
class Image;
}

class CEmotionPictures {
public:
    // `pixmapFolder` is the skin folder ("pixmaps/" in the program folder).
    explicit CEmotionPictures(std::filesystem::path pixmapFolder);
    ~CEmotionPictures();

    // False, with `out` empty, when the file is missing or not a picture,
    // and for an emotion of another kind.
    bool GetEmotionImage(const ui::CEmotion& emotion, std::shared_ptr<plat::Image>& out) const;
    // Never fails for a system or stock emotion: a missing thumbnail becomes
    // a transparent 1x1 picture, cached like a found one so the disk is
    // asked once per name.
    bool GetEmotionBitmap(const ui::CEmotion& emotion, std::shared_ptr<plat::Image>& out);
    void Clear();

private:
    std::filesystem::path m_pixmapFolder;
    std::map<std::wstring, std::shared_ptr<plat::Image>> m_systemThumbnails;
    std::map<std::wstring, std::shared_ptr<plat::Image>> m_stockThumbnails;
};
