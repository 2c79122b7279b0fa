#pragma once
// The skin image table: one process-wide map from image id ("GenWindowTL",
// "CloseHover", ...) to a picture loaded from a skin folder, filled from
// "images.xml" lists. Controls clone the pictures they get and own the
// clones; the table's pictures are prototypes and are never handed over.
// The table lives until the process ends and is only ever added to.
//
// Also the frame drawing every skinned window uses: the nine-piece frame
// and the tiling of an edge piece. Opaque magenta (0xFF00FF) in a piece
// marks pixels that stay transparent.
//
// Threads: UI thread only; creation on first use is not guarded. A list
// read ahead is read on a thread of its own (skin_list_read.h).

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "ui/canvas.h"
#include "ui/image.h"

namespace ui {

// An owned picture; null = none.
using Picture = std::unique_ptr<plat::Image>;

struct SkinImageEntry {
    std::wstring id;
    std::wstring file;  // the full path the picture was read from
    // The file's bytes are read when the list is loaded, so a folder that
    // goes away later takes no picture with it; they are decoded at the id's
    // first look-up, since a list names a few hundred pictures and a window
    // shows a few of them. Null until then, and when the file did not read
    // or decode.
    Picture picture;
    std::string encoded;   // the file's bytes until they are decoded
    bool decoded = false;  // the bytes were tried
};

using SkinImageTable = std::map<std::wstring, std::unique_ptr<SkinImageEntry>>;

// The nine pieces of a frame, in the order the frame drawer takes them.
// Null pieces count as 0 x 0 and are not drawn.
struct SkinFrameImages {
    const plat::Image* top = nullptr;
    const plat::Image* topLeft = nullptr;
    const plat::Image* topRight = nullptr;
    const plat::Image* left = nullptr;
    const plat::Image* right = nullptr;
    const plat::Image* centre = nullptr;
    const plat::Image* bottom = nullptr;
    const plat::Image* bottomLeft = nullptr;
    const plat::Image* bottomRight = nullptr;
};

inline constexpr plat::Color kSkinTransparentKey = 0xFF00FF;

SkinImageTable& GetSkinImageTable();

// Reads the list `folder + fileName` and enters its "Image" children (id
// and file attributes) into the table. 0 when a name is empty or the file
// cannot be read or parsed, else 1. The folder ends with a separator.
int LoadSkinImages(const std::wstring& fileName, const std::wstring& folder, SkinImageTable& table);
inline int LoadSkinImages(const std::wstring& fileName, const std::wstring& folder) {
    return LoadSkinImages(fileName, folder, GetSkinImageTable());
}
// "images.xml" of a skin folder into the process table.
inline int LoadSkinImages(const std::wstring& folder) { return LoadSkinImages(L"images.xml", folder); }
// The same with the folder as a path object; a separator is added.
int LoadSkinImagesAt(const std::wstring& fileName, const std::filesystem::path& folder);
// Starts reading the list `folder / fileName` and its pictures' files on a
// thread of its own, for the next load of that same list (by either load
// above, in any table), which then waits for the read instead of reading: a
// start reads its skin beside the steps before its first window. A list
// read ahead twice is read once; one never loaded is dropped at the
// process's end.
void ReadSkinImagesAhead(const std::wstring& fileName, const std::filesystem::path& folder);
// Enters id -> picture of path unless the id already has an entry; an
// existing entry is never replaced. The file is read now and decoded at the
// id's first look-up.
void AddSkinImage(SkinImageTable& table, const std::wstring& id, const std::wstring& path);
// The prototype picture of an id, decoded at its first look-up; null when
// absent or its file did not read or decode.
plat::Image* FindSkinImage(const std::wstring& id, SkinImageTable& table);
inline plat::Image* FindSkinImage(const std::wstring& id) { return FindSkinImage(id, GetSkinImageTable()); }
// An owned clone of the id's picture, null when there is none.
Picture CloneSkinImage(const std::wstring& id);
Picture ClonePicture(const plat::Image* picture);

// The frame of width x height at (x, y), drawn through an off-screen
// bitmap with magenta transparent. Nothing for a size of 0 or less.
void DrawSkinImage(int height, int width, const SkinFrameImages& pieces, plat::Canvas* graphics, int x, int y);
// The frame itself into a graphics of that size.
void DrawFramePieces(int width, int height, const SkinFrameImages& pieces, plat::Canvas* graphics);
// Fills width x height at (x, y) with copies of the image from its top-left.
void TileImage(const plat::Image* image, int height, plat::Canvas* graphics, int x, int y, int width);
// Draws the bitmap with exactly opaque magenta left out.
void DrawColorKeyed(plat::Canvas* graphics, int x, int y, int width, int height, const plat::Image* bitmap);

// The library's default face name, "宋体".
const std::wstring& GetDefaultFontName();

// A new UTF-8 copy of a wide string; the caller frees it with std::free
// (glib's g_free frees it as well).
char* CStringToUtf8(const std::wstring& text);

}  // namespace ui
