#pragma once
// One "images.xml" skin list read with its pictures' bytes, and nothing
// entered anywhere: the reading part of loading a list into a skin table
// (skin_images.h), which a thread may do ahead of the table's owner.
//
// Threads: any; touches no shared state.

#include <functional>
#include <string>
#include <vector>

namespace ui {

struct SkinListFile {
    std::wstring id;
    std::wstring file;  // the full path, empty when the entry names none
    std::string bytes;  // the file's bytes
    bool read = false;  // the file was read (false for an entry without one)
};

struct SkinListRead {
    bool loaded = false;              // the list was read and parsed
    std::string failure;              // why not, for the failure log (empty: nothing to tell)
    std::vector<SkinListFile> files;  // the "Image" children in the list's order
};

// The whole file at `path` into `bytes`; false when it cannot be read.
bool ReadSkinFile(const std::wstring& path, std::string& bytes);

// Reads the list `folder + fileName` (the folder ends with a separator) and
// the file of each of its "Image" children whose id is `wanted` (all when
// not given); a later child with an id met before is left out, as are ids
// not wanted. Both names non-empty.
SkinListRead ReadSkinList(const std::wstring& fileName, const std::wstring& folder,
                          const std::function<bool(const std::wstring& id)>& wanted = {});

}  // namespace ui
