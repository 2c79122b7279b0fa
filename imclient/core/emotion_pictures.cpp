/*
 * Finds an emotion's picture file from its kind and name and loads it. The kind picks a row of the
 * folder table, the name gives the file, and both getters empty `out` before anything can fail.
 * Animated pictures are read on each call, while thumbnails go through one of two caches that last
 * until Clear.
 */
#include "core/emotion_pictures.h"

#include "text/text.h"
#include "ui/image.h"

namespace {

struct KindFolders {
    int kind;
    const char* animated;
    const char* thumbnail;
};
constexpr KindFolders kFolders[] = {
    {ui::EMOTION_SYSTEM, "EMOTIONS", "EMOTIONS"},
    {ui::EMOTION_STOCK, "StockEMOTIONS", "StockEmotions"},
};

const KindFolders* foldersOf(int kind) {
    for (const KindFolders& f : kFolders)
        if (f.kind == kind) return &f;
    return nullptr;
}

std::shared_ptr<plat::Image> loadPicture(const std::filesystem::path& file) {
    plat::Image image = plat::Image::load(file);
    // A null pointer stands for an unreadable picture, so callers test only the pointer.
    if (image.isNull()) return nullptr;
    return std::make_shared<plat::Image>(std::move(image));
}

}  // namespace

CEmotionPictures::CEmotionPictures(std::filesystem::path pixmapFolder) : m_pixmapFolder(std::move(pixmapFolder)) {}
CEmotionPictures::~CEmotionPictures() = default;

bool CEmotionPictures::GetEmotionImage(const ui::CEmotion& emotion, std::shared_ptr<plat::Image>& out) const {
    out.reset();
    const KindFolders* folders = foldersOf(emotion.GetKind());
    if (folders == nullptr) return false;
    out = loadPicture(m_pixmapFolder / folders->animated / (plat::text::toUtf8(emotion.GetName()) + ".gif"));
    return out != nullptr;
}

bool CEmotionPictures::GetEmotionBitmap(const ui::CEmotion& emotion, std::shared_ptr<plat::Image>& out) {
    out.reset();
    const KindFolders* folders = foldersOf(emotion.GetKind());
    if (folders == nullptr) return false;
    // One cache per kind, because a system and a stock face may share a name but have different
    // files.
    auto& cache = emotion.GetKind() == ui::EMOTION_SYSTEM ? m_systemThumbnails : m_stockThumbnails;
    const std::wstring name = emotion.GetName();
    if (auto it = cache.find(name); it != cache.end()) {
        // Callers share the cached picture itself, so drawing into it would show everywhere.
        out = it->second;
        return true;
    }
    out = loadPicture(m_pixmapFolder / folders->thumbnail / (plat::text::toUtf8(name) + ".png"));
    if (!out) {
        out = std::make_shared<plat::Image>(1, 1, plat::Image::Format::Argb32);
        out->fill(0, 0);  // transparent, so a missing face draws nothing
    }
    // A placeholder is stored as well, so a file added later is seen only after Clear.
    cache.emplace(name, out);
    return true;
}

void CEmotionPictures::Clear() {
    m_systemThumbnails.clear();
    m_stockThumbnails.clear();
}
