#pragma once
// Mouse cursors: the standard shapes by IDC_* id, or loaded from a .cur or
// .png file (hot spot from the .cur file, or given for a .png).

#include <filesystem>
#include <memory>

#include "types.h"

namespace plat {

class Cursor {
public:
    Cursor();  // the arrow
    static Cursor standard(int idc);
    // Null cursor (isNull) when the file cannot be read.
    static Cursor fromFile(const std::filesystem::path& file, Point hotSpot = {});
    ~Cursor();
    Cursor(const Cursor&);
    Cursor& operator=(const Cursor&);

    bool isNull() const;
    int standardId() const;  // the IDC_* id, 0 for a loaded cursor
    Point hotSpot() const;

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
