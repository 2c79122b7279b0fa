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

#include <QImage>

namespace plat::detail {

// The picture of `file`: the kept one while the file is unchanged, else
// `read(file)`, kept when it is not null and small enough for the cache.
QImage cachedImageOfFile(const std::filesystem::path& file,
                         const std::function<QImage(const std::filesystem::path&)>& read);

}  // namespace plat::detail
