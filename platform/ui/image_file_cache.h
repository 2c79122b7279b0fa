#pragma once
// Private to platform/ui. The pictures already read from files, so that a
// skin picture every scroll bar, button or pane of a window loads is decoded
// once: the windows of a page load the same few files dozens of times as
// they are made. A file is read again when its size or modification time
// changed. The pixels are shared (copy on write), so a caller that draws on
// its copy changes no other.
//
// Threads: any.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QByteArray>
#include <QImage>

namespace plat::detail {

// What a file was at one moment: a file whose stamp is unchanged is taken
// as unchanged.
struct FileStamp {
    long long size = -1;
    long long modifiedNs = 0;
    long long inode = 0;
    bool operator==(const FileStamp&) const = default;
};

// A file's bytes as they were at one moment, for a picture decoded from
// them elsewhere (on a worker) and kept as that moment's picture of the file.
struct FileSnapshot {
    std::string key;
    FileStamp stamp;
    QByteArray bytes;
};

// The kept picture of `file` while the file is unchanged, or nothing.
std::optional<QImage> keptImageOfFile(const std::filesystem::path& file);

// The whole of `file` now; nothing when it cannot be read whole, or was
// written while it was read.
std::optional<FileSnapshot> snapshotOfFile(const std::filesystem::path& file);
// Keeps `image`, decoded from `snapshot`, as cachedImageOfFile keeps what it
// reads.
void keepImageOfSnapshot(const FileSnapshot& snapshot, const QImage& image);

// The picture of `file`: the kept one while the file is unchanged, else
// `read(file)`, kept when it is not null and small enough for the cache.
QImage cachedImageOfFile(const std::filesystem::path& file,
                         const std::function<QImage(const std::filesystem::path&)>& read);

}  // namespace plat::detail
