#pragma once
// The title line of the K-line and time-share charts: the commodity name
// followed by a caption ("分时走势图" by default, "K线图" on the K-line).
//
// Threads: UI thread only.

#include <cstdint>
#include <string>

#include "ui/canvas.h"
#include "ui/font.h"

namespace plat {
class Window;
}

class CQvTopic {
public:
    explicit CQvTopic(plat::Window* host = nullptr);
    virtual ~CQvTopic() = default;

    // Takes the commodity's name; id 0 or the current id change nothing.
    void set_Commodity(std::uint32_t id);
    void Paint(plat::Canvas* dc) const;
    int get_Height() const;
    void set_Rect(const plat::Rect& r) { rect_ = r; }
    plat::Rect get_Rect() const { return rect_; }

    // The caption after the name.
    void set_Title(std::wstring title) { caption_ = std::move(title); }
    const std::wstring& title() const { return caption_; }
    const std::wstring& name() const { return name_; }
    std::uint32_t commodity() const { return id_; }
    bool shown = true;

private:
    plat::Font font_;
    plat::Window* host_;
    plat::Rect rect_;
    std::uint32_t id_ = 0;
    std::wstring name_;
    std::wstring caption_ = L"分时走势图";
};
