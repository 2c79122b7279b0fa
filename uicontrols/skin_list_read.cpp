/*
 * Reads a skin list and the bytes of the picture files it names into one result returned by value.
 * It touches no picture table and reports nothing itself: a list that fails leaves its reason in
 * the result, and a file that fails leaves its read flag unset. This lets it run on another
 * thread.
 */
#include "skin_list_read.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <tinyxml.h>

#include "text/text.h"
#include "text/xml_text.h"

namespace ui {
namespace {

std::wstring attribute(const TiXmlElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v ? plat::text::fromUtf8(v) : std::wstring();
}

}  // namespace

bool ReadSkinFile(const std::wstring& path, std::string& bytes) {
    std::ifstream in(std::filesystem::path(plat::text::toUtf8(path)), std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is the normal finish; bad() tells only of a real read error.
    return !in.bad();
}

SkinListRead ReadSkinList(const std::wstring& fileName, const std::wstring& folder,
                          const std::function<bool(const std::wstring& id)>& wanted) {
    SkinListRead list;
    // Lists name files with either separator; the folder is used as given.
    const std::string path = plat::text::toUtf8(folder + fileName);
    TiXmlDocument doc;
    const bool parsed = plat::xml::loadFile(doc, path, TIXML_ENCODING_UTF8);
    if (!parsed && doc.ErrorId() == TiXmlBase::TIXML_ERROR_OPENING_FILE) {
        list.failure = "cannot open " + path;
        return list;
    }
    if (!parsed || !doc.RootElement()) {
        list.failure = path + " does not parse: " + (parsed ? "no root element" : doc.ErrorDesc());
        return list;
    }
    list.loaded = true;
    std::set<std::wstring> met;
    for (const TiXmlElement* e = doc.RootElement()->FirstChildElement("Image"); e;
         e = e->NextSiblingElement("Image")) {
        SkinListFile entry;
        entry.id = attribute(e, "id");
        // The first entry of an id wins, even if its file does not read. Entries without an id
        // share the empty one, so just the first of them can stay.
        if (!met.insert(entry.id).second || (wanted && !wanted(entry.id))) continue;
        std::wstring file = attribute(e, "file");
        std::replace(file.begin(), file.end(), L'\\', L'/');
        // An entry that names no file is still listed, with no bytes.
        if (!file.empty()) {
            entry.file = folder + file;
            entry.read = ReadSkinFile(entry.file, entry.bytes);
        }
        list.files.push_back(std::move(entry));
    }
    return list;
}

}  // namespace ui
