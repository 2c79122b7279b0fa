/*
 * Fills the picture table from skin lists, hands out its pictures by id and draws frames from
 * them. A load takes the list read ahead for its path, or reads it on the spot, and enters each
 * file's bytes; the first look-up of an id turns its bytes into a picture. The read-ahead map is
 * shared under a mutex, while the table has no lock. Frame drawing composes nine pieces off screen
 * and then copies the result with the key colour left out.
 */
#include "skin_images.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "skin_list_read.h"
#include "text/text.h"
#include "ui/soft_check.h"

namespace ui {

SkinImageTable& GetSkinImageTable() {
    static SkinImageTable* table = new SkinImageTable();  // kept until the process ends
    return *table;
}

const std::wstring& GetDefaultFontName() {
    static const std::wstring name = L"宋体";
    return name;
}

namespace {

// Lists read ahead on threads of their own, by the path of the list, until
// a load takes them. Destroyed at the process's end, which waits for a
// read still going (a start that ended before it needed its skin).
struct ListsReadAhead {
    std::mutex mutex;
    // The key is the folder with its separator followed by the file name; a load finds the read
    // only when it builds the same text.
    std::map<std::wstring, std::future<SkinListRead>> byPath;
};

ListsReadAhead& listsReadAhead() {
    static ListsReadAhead lists;
    return lists;
}

std::optional<SkinListRead> takeReadAhead(const std::wstring& path) {
    ListsReadAhead& lists = listsReadAhead();
    std::future<SkinListRead> read;
    {
        std::lock_guard lock(lists.mutex);
        auto it = lists.byPath.find(path);
        if (it == lists.byPath.end()) return std::nullopt;
        // The future is moved out under the lock but waited for after it, so a slow read does not
        // hold up others who need the map. With the entry erased, a second load of the path reads
        // the list afresh.
        read = std::move(it->second);
        lists.byPath.erase(it);
    }
    return read.get();
}

std::wstring folderText(const std::filesystem::path& folder) {
    std::wstring f = plat::text::fromUtf8(folder.string());
    // An empty folder stays empty instead of becoming the root, and the callers then do nothing.
    if (!f.empty() && f.back() != L'/') f += L'/';
    return f;
}

// Enters an id the table does not hold yet; a file that did not read is
// told, and its entry stays empty.
void enter(SkinImageTable& table, SkinListFile file) {
    if (table.count(file.id)) return;  // the first entry for an id stays
    auto entry = std::make_unique<SkinImageEntry>();
    entry->id = file.id;
    entry->file = file.file;
    // An entry without a file counts as decoded, so a look-up returns null without trying or
    // reporting a failure.
    entry->decoded = file.file.empty();
    if (!file.file.empty()) {
        if (file.read) {
            entry->encoded = std::move(file.bytes);
        } else {
            entry->decoded = true;
            plat::softFailure("skin picture", plat::text::toUtf8(file.id) + " did not read from " +
                                                  plat::text::toUtf8(file.file));
        }
    }
    table.emplace(std::move(file.id), std::move(entry));
}

}  // namespace

int LoadSkinImages(const std::wstring& fileName, const std::wstring& folder, SkinImageTable& table) {
    if (fileName.empty() || folder.empty()) return 0;
    std::optional<SkinListRead> ahead = takeReadAhead(folder + fileName);
    // Read here, the files of ids the table holds are left unread.
    SkinListRead list =
        ahead ? std::move(*ahead)
              : ReadSkinList(fileName, folder, [&](const std::wstring& id) { return !table.count(id); });
    if (!list.loaded) {
        plat::softFailure("skin list", list.failure);
        return 0;
    }
    // A list read ahead was read without knowing the table, so it may hold ids already present;
    // enter skips those.
    for (SkinListFile& file : list.files) enter(table, std::move(file));
    return 1;
}

void ReadSkinImagesAhead(const std::wstring& fileName, const std::filesystem::path& folder) {
    const std::wstring f = folderText(folder);
    if (fileName.empty() || f.empty()) return;
    ListsReadAhead& lists = listsReadAhead();
    std::lock_guard lock(lists.mutex);
    // Checked before the launch, because std::async would start a second read before emplace found
    // the key taken, and dropping its future would block until that read ended.
    if (lists.byPath.count(f + fileName)) return;
    try {
        // The thread gets its own copies of both strings, since it can outlive this call.
        lists.byPath.emplace(f + fileName, std::async(std::launch::async,
                                                      [fileName, f] { return ReadSkinList(fileName, f); }));
    } catch (const std::system_error&) {
        // No thread: the load reads the list itself, as without.
    }
}

int LoadSkinImagesAt(const std::wstring& fileName, const std::filesystem::path& folder) {
    return LoadSkinImages(fileName, folderText(folder));
}

char* CStringToUtf8(const std::wstring& text) {
    const std::string utf8 = plat::text::toUtf8(text);
    // One byte more for the terminating zero, which the copy below includes.
    char* out = static_cast<char*>(std::malloc(utf8.size() + 1));
    if (out) std::memcpy(out, utf8.c_str(), utf8.size() + 1);
    return out;
}

void AddSkinImage(SkinImageTable& table, const std::wstring& id, const std::wstring& path) {
    if (table.count(id)) return;  // read only for an id that is entered
    SkinListFile file{id, path, {}, false};
    if (!path.empty()) file.read = ReadSkinFile(path, file.bytes);
    enter(table, std::move(file));
}

plat::Image* FindSkinImage(const std::wstring& id, SkinImageTable& table) {
    auto it = table.find(id);
    if (it == table.end()) return nullptr;
    SkinImageEntry& entry = *it->second;
    if (!entry.decoded) {
        // Set before the attempt, so a picture that fails to decode is reported once and not tried
        // again.
        entry.decoded = true;
        plat::Image img = plat::Image::loadFromMemory(entry.encoded.data(), entry.encoded.size());
        // Swapping with an empty string gives the memory back, where clear() could keep it
        // reserved.
        std::string().swap(entry.encoded);
        if (!img.isNull())
            entry.picture = std::make_unique<plat::Image>(std::move(img));
        else
            plat::softFailure("skin picture",
                              plat::text::toUtf8(id) + " did not decode from " + plat::text::toUtf8(entry.file));
    }
    return entry.picture.get();
}

Picture ClonePicture(const plat::Image* picture) {
    return picture && !picture->isNull() ? std::make_unique<plat::Image>(picture->clone()) : nullptr;
}

Picture CloneSkinImage(const std::wstring& id) { return ClonePicture(FindSkinImage(id)); }

void TileImage(const plat::Image* image, int height, plat::Canvas* graphics, int x, int y, int width) {
    if (!image || image->isNull() || !graphics || height <= 0 || width <= 0) return;
    graphics->drawImageTiled(*image, plat::Rect::fromSize(x, y, width, height));
}

void DrawFramePieces(int W, int H, const SkinFrameImages& p, plat::Canvas* g) {
    if (!g) return;
    auto w = [](const plat::Image* i) { return i ? i->width() : 0; };
    auto h = [](const plat::Image* i) { return i ? i->height() : 0; };
    auto corner = [&](const plat::Image* i, int x, int y) {
        if (i && !i->isNull()) g->drawImage(*i, x, y);
    };
    corner(p.topLeft, 0, 0);
    corner(p.topRight, W - w(p.topRight), 0);
    // The edge fills the gap between its corners: in a frame 100 wide with corners of 8 and 12 it
    // starts at 8 and is 80 wide. A gap of 0 or less is skipped by TileImage.
    if (p.top) TileImage(p.top, h(p.top), g, w(p.topLeft), 0, W - w(p.topRight) - w(p.topLeft));
    if (p.left) TileImage(p.left, H - h(p.bottomLeft) - h(p.topLeft), g, 0, h(p.topLeft), w(p.left));
    if (p.right)
        TileImage(p.right, H - h(p.bottomRight) - h(p.topRight), g, W - w(p.right), h(p.topRight), w(p.right));
    // The centre is bounded by the edge pieces, not the corners, so corners larger than the edges
    // overlap it. The bottom corners are drawn later and cover it there.
    if (p.centre)
        TileImage(p.centre, H - h(p.bottom) - h(p.top), g, w(p.left), h(p.top), W - w(p.right) - w(p.left));
    corner(p.bottomLeft, 0, H - h(p.bottomLeft));
    corner(p.bottomRight, W - w(p.bottomRight), H - h(p.bottomRight));
    if (p.bottom)
        TileImage(p.bottom, h(p.bottom), g, w(p.bottomLeft), H - h(p.bottom), W - w(p.bottomRight) - w(p.bottomLeft));
}

void DrawSkinImage(int height, int width, const SkinFrameImages& pieces, plat::Canvas* graphics, int x, int y) {
    if (width <= 0 || height <= 0 || !graphics) return;
    // The pieces are laid out from (0, 0) in a bitmap of the frame's size; x and y matter only in
    // the final copy.
    plat::Image frame(width, height);
    frame.fill(0, 0);
    {
        // The inner scope ends the canvas before the bitmap is drawn from.
        plat::Canvas c(frame);
        DrawFramePieces(width, height, pieces, &c);
    }
    DrawColorKeyed(graphics, x, y, width, height, &frame);
}

void DrawColorKeyed(plat::Canvas* graphics, int x, int y, int width, int height, const plat::Image* bitmap) {
    if (!graphics || !bitmap || bitmap->isNull()) return;
    graphics->drawImageKeyed(*bitmap, plat::Rect::fromSize(x, y, width, height),
                             plat::Rect::fromSize(0, 0, bitmap->width(), bitmap->height()), kSkinTransparentKey);
}

}  // namespace ui
