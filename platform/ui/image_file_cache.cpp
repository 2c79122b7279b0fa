#include "image_file_cache.h"

#include <list>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

namespace plat::detail {
namespace {

// Skin pictures are a few kilobytes each; a page's worth of them fits many
// times over. Larger pictures (backgrounds of a whole screen, photos) are
// read each time rather than kept.
constexpr qsizetype kCacheBytes = 16 * 1024 * 1024;
constexpr qsizetype kLargestKept = 1024 * 1024;

struct FileStamp {
    long long size = -1;
    long long modifiedNs = 0;
    long long inode = 0;
    bool operator==(const FileStamp&) const = default;
};

struct CachedImage {
    FileStamp stamp;
    QImage image;
    std::list<std::string>::iterator age;
};

struct ImageCache {
    std::mutex mutex;
    std::unordered_map<std::string, CachedImage> entries;
    std::list<std::string> ages;  // least recently used first
    qsizetype bytes = 0;

    void drop(std::unordered_map<std::string, CachedImage>::iterator it) {
        bytes -= it->second.image.sizeInBytes();
        ages.erase(it->second.age);
        entries.erase(it);
    }
};

ImageCache& imageCache() {
    static ImageCache* c = new ImageCache;  // used until the process ends, by any thread
    return *c;
}

bool fileStampOf(const std::string& file, FileStamp& stamp) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp.size = st.st_size;
    stamp.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.inode = static_cast<long long>(st.st_ino);
    return true;
}

}  // namespace

QImage cachedImageOfFile(const std::filesystem::path& file,
                         const std::function<QImage(const std::filesystem::path&)>& read) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    const std::string key = (ec ? file : absolute).lexically_normal().string();
    FileStamp stamp;
    if (!fileStampOf(key, stamp)) return read(file);
    ImageCache& c = imageCache();
    {
        std::lock_guard lock(c.mutex);
        const auto found = c.entries.find(key);
        if (found != c.entries.end()) {
            if (found->second.stamp == stamp) {
                c.ages.splice(c.ages.end(), c.ages, found->second.age);
                return found->second.image;
            }
            c.drop(found);
        }
    }
    const QImage image = read(file);
    const qsizetype size = image.sizeInBytes();
    if (image.isNull() || size > kLargestKept) return image;
    std::lock_guard lock(c.mutex);
    if (c.entries.count(key)) return image;  // another thread read it meanwhile
    while (c.bytes + size > kCacheBytes && !c.ages.empty()) c.drop(c.entries.find(c.ages.front()));
    c.ages.push_back(key);
    c.entries.emplace(key, CachedImage{stamp, image, std::prev(c.ages.end())});
    c.bytes += size;
    return image;
}

}  // namespace plat::detail
