#include "skin_images.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <tinyxml.h>

#include "text/text.h"
#include "text/xml_text.h"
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

std::wstring attribute(const TiXmlElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v ? plat::text::fromUtf8(v) : std::wstring();
}

// The whole file into `bytes`; false when it cannot be read.
bool readFile(const std::filesystem::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int LoadSkinImages(const std::wstring& fileName, const std::wstring& folder, SkinImageTable& table) {
    if (fileName.empty() || folder.empty()) return 0;
    // Lists name files with either separator; the folder is used as given.
    const std::string path = plat::text::toUtf8(folder + fileName);
    TiXmlDocument doc;
    const bool parsed = plat::xml::loadFile(doc, path, TIXML_ENCODING_UTF8);
    if (!parsed && doc.ErrorId() == TiXmlBase::TIXML_ERROR_OPENING_FILE) {
        plat::softFailure("skin list", "cannot open " + path);
        return 0;
    }
    if (!parsed || !doc.RootElement()) {
        plat::softFailure("skin list", path + " does not parse: " + (parsed ? "no root element" : doc.ErrorDesc()));
        return 0;
    }
    for (const TiXmlElement* e = doc.RootElement()->FirstChildElement("Image"); e;
         e = e->NextSiblingElement("Image")) {
        std::wstring file = attribute(e, "file");
        std::replace(file.begin(), file.end(), L'\\', L'/');
        AddSkinImage(table, attribute(e, "id"), file.empty() ? std::wstring() : folder + file);
    }
    return 1;
}

int LoadSkinImagesAt(const std::wstring& fileName, const std::filesystem::path& folder) {
    std::wstring f = plat::text::fromUtf8(folder.string());
    if (!f.empty() && f.back() != L'/') f += L'/';
    return LoadSkinImages(fileName, f);
}

char* CStringToUtf8(const std::wstring& text) {
    const std::string utf8 = plat::text::toUtf8(text);
    char* out = static_cast<char*>(std::malloc(utf8.size() + 1));
    if (out) std::memcpy(out, utf8.c_str(), utf8.size() + 1);
    return out;
}

void AddSkinImage(SkinImageTable& table, const std::wstring& id, const std::wstring& path) {
    if (table.count(id)) return;  // the first entry for an id stays
    auto entry = std::make_unique<SkinImageEntry>();
    entry->id = id;
    entry->file = path;
    entry->decoded = path.empty();
    if (!path.empty() && !readFile(std::filesystem::path(plat::text::toUtf8(path)), entry->encoded)) {
        entry->decoded = true;
        plat::softFailure("skin picture", plat::text::toUtf8(id) + " did not read from " + plat::text::toUtf8(path));
    }
    table.emplace(id, std::move(entry));
}

plat::Image* FindSkinImage(const std::wstring& id, SkinImageTable& table) {
    auto it = table.find(id);
    if (it == table.end()) return nullptr;
    SkinImageEntry& entry = *it->second;
    if (!entry.decoded) {
        entry.decoded = true;
        plat::Image img = plat::Image::loadFromMemory(entry.encoded.data(), entry.encoded.size());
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
    if (p.top) TileImage(p.top, h(p.top), g, w(p.topLeft), 0, W - w(p.topRight) - w(p.topLeft));
    if (p.left) TileImage(p.left, H - h(p.bottomLeft) - h(p.topLeft), g, 0, h(p.topLeft), w(p.left));
    if (p.right)
        TileImage(p.right, H - h(p.bottomRight) - h(p.topRight), g, W - w(p.right), h(p.topRight), w(p.right));
    if (p.centre)
        TileImage(p.centre, H - h(p.bottom) - h(p.top), g, w(p.left), h(p.top), W - w(p.right) - w(p.left));
    corner(p.bottomLeft, 0, H - h(p.bottomLeft));
    corner(p.bottomRight, W - w(p.bottomRight), H - h(p.bottomRight));
    if (p.bottom)
        TileImage(p.bottom, h(p.bottom), g, w(p.bottomLeft), H - h(p.bottom), W - w(p.bottomRight) - w(p.bottomLeft));
}

void DrawSkinImage(int height, int width, const SkinFrameImages& pieces, plat::Canvas* graphics, int x, int y) {
    if (width <= 0 || height <= 0 || !graphics) return;
    plat::Image frame(width, height);
    frame.fill(0, 0);
    {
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
