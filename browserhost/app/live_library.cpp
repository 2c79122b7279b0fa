/*
 * Holds the resource library behind one mutex and answers page requests from it. The provider set
 * by serveRoomPages maps a URL to a resource row, and FindLiveResource copies the bytes out; when
 * either finds nothing, it returns false.
 */
#include "app/live_library.h"

#include "core/room_resources.h"
#include "ui/web/web_view.h"

namespace browserhost {

LiveLibrary::~LiveLibrary() {
    // The provider keeps a raw pointer to this object, so it is replaced before the library is
    // released and the object ends.
    plat::setWebResourceProvider({});
    FreeLiveLibrary();
}

int LiveLibrary::LoadLiveLibrary(const std::filesystem::path& folder) {
    std::lock_guard<std::mutex> guard(lock_);
    library_.unload();
    return library_.load(folder / "libQvIMLive.so") ? 0 : -1;
}

void LiveLibrary::FreeLiveLibrary() {
    std::lock_guard<std::mutex> guard(lock_);
    library_.unload();
}

bool LiveLibrary::FindLiveResource(int id, std::string& bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!library_.loaded()) return false;
    auto lookup = library_.function<LiveLookup>(kLiveLookupName);
    const unsigned char* data = nullptr;
    unsigned size = 0;
    if (!lookup || !lookup(kLiveResourceType, id, &data, &size) || !data || size == 0) return false;
    // Copied while the lock is held, because the data pointer comes from the library and an unload
    // on another thread could end it.
    bytes.assign(reinterpret_cast<const char*>(data), size);
    return true;
}

bool LiveLibrary::HasLookup() {
    std::lock_guard<std::mutex> guard(lock_);
    return library_.loaded() && library_.function<LiveLookup>(kLiveLookupName) != nullptr;
}

void LiveLibrary::serveRoomPages() {
    plat::setWebResourceProvider([this](const std::string& url, std::string* mime, std::string* bytes) {
        const auto row = roomResourceFor(url);
        if (!row) return false;
        std::string found;
        if (!FindLiveResource(row->id, found)) return false;
        if (mime) *mime = std::string(row->mime);
        if (bytes) *bytes = std::move(found);
        return true;
    });
}

}  // namespace browserhost
