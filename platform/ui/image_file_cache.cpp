#include "image_file_cache.h"

#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

#include <QFile>

namespace plat::detail {
namespace {

// Skin pictures are a few kilobytes each; a page's worth of them fits many
// times over. Larger pictures (backgrounds of a whole screen, photos) are
// read each time rather than kept.
constexpr qsizetype kCacheBytes = 16 * 1024 * 1024;
constexpr qsizetype kLargestKept = 1024 * 1024;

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

std::string keyOf(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal().string();
}

// The kept picture of the file under `key` while the file is as `stamp`
// says; a kept one of a changed file is dropped.
std::optional<QImage> kept(const std::string& key, const FileStamp& stamp) {
    ImageCache& c = imageCache();
    std::lock_guard lock(c.mutex);
    const auto found = c.entries.find(key);
    if (found == c.entries.end()) return std::nullopt;
    if (found->second.stamp == stamp) {
        c.ages.splice(c.ages.end(), c.ages, found->second.age);
        return found->second.image;
    }
    c.drop(found);
    return std::nullopt;
}

// Keeps `image`, read from the file under `key` as `stamp` says, when it is
// small enough and no other thread kept one meanwhile.
void keep(const std::string& key, const FileStamp& stamp, const QImage& image) {
    const qsizetype size = image.sizeInBytes();
    if (image.isNull() || size > kLargestKept) return;
    ImageCache& c = imageCache();
    std::lock_guard lock(c.mutex);
    if (c.entries.count(key)) return;
    while (c.bytes + size > kCacheBytes && !c.ages.empty()) c.drop(c.entries.find(c.ages.front()));
    c.ages.push_back(key);
    c.entries.emplace(key, CachedImage{stamp, image, std::prev(c.ages.end())});
    c.bytes += size;
}

}  // namespace

std::optional<QImage> keptImageOfFile(const std::filesystem::path& file) {
    const std::string key = keyOf(file);
    FileStamp stamp;
    if (!fileStampOf(key, stamp)) return std::nullopt;
    return kept(key, stamp);
}

QImage cachedImageOfFile(const std::filesystem::path& file,
                         const std::function<QImage(const std::filesystem::path&)>& read) {
    const std::string key = keyOf(file);
    FileStamp stamp;
    if (!fileStampOf(key, stamp)) return read(file);
    if (std::optional<QImage> image = kept(key, stamp)) return *image;
    const QImage image = read(file);
    keep(key, stamp, image);
    return image;
}

std::optional<FileSnapshot> snapshotOfFile(const std::filesystem::path& file) {
    FileSnapshot snapshot;
    snapshot.key = keyOf(file);
    if (!fileStampOf(snapshot.key, snapshot.stamp)) return std::nullopt;
    QFile f(QString::fromStdString(snapshot.key));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    snapshot.bytes = f.readAll();
    // A file written while it was read is no snapshot.
    FileStamp after;
    if (!fileStampOf(snapshot.key, after) || !(after == snapshot.stamp) ||
        snapshot.bytes.size() != snapshot.stamp.size)
        return std::nullopt;
    return snapshot;
}

void keepImageOfSnapshot(const FileSnapshot& snapshot, const QImage& image) { keep(snapshot.key, snapshot.stamp, image); }

}  // namespace plat::detail
