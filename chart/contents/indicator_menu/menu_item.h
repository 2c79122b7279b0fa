#pragma once
// One clickable caption of an indicator-menu node: the single item of a
// tab, drop-down or picture button (kind 1, caption = node name), or one
// entry of the list node (kind 2, caption = entry name). It measures itself
// with its theme font, keeps its hover/selection state and its blinking,
// and draws itself with the pictures of its node type.
//
// States: 0 normal, 1 mouse over the body, 3 selected, 4 mouse over the
// right arrow.
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/font.h"
#include "ui/types.h"

namespace plat {
class Window;
class Canvas;
class Image;
}  // namespace plat
class QvTimer;

// Node-type bits of "kmenu_component.xml" (a node's items carry the same).
inline constexpr int kMenuValueList = 0x01;
inline constexpr int kMenuDropDown = 0x02;
inline constexpr int kMenuTab = 0x04;
inline constexpr int kMenuPicture = 0x08;
inline constexpr int kMenuArrow = 0x10;
inline constexpr int kMenuCounted = 0x20;
inline constexpr int kMenuBottomRow = 0x40;
inline constexpr int kMenuList = 0x80;

class CQvMenu_Item {
public:
    // The caption is the text with its first "&" doubled; no font, no
    // pictures (the records of the chart settings build entries this way).
    explicit CQvMenu_Item(const std::wstring& text = {});
    // An item of a node: every "&" of the caption doubled, the font of its
    // kind, its pictures, its width measured on the host window.
    CQvMenu_Item(int type, int kind, plat::Window* host, const std::wstring& caption);
    ~CQvMenu_Item();
    CQvMenu_Item(const CQvMenu_Item&) = delete;
    CQvMenu_Item& operator=(const CQvMenu_Item&) = delete;

    int get_Width() const;
    int get_ArrowWidth() const;
    // Hover state from the point; true when the state changed.
    bool on_MouseMove(int x, int y);
    // State 3 for items of kind 1 or 2 / back to 0; true when it changed.
    bool select();
    bool unselect();
    void set_Blink(bool on);
    void draw(plat::Canvas* dc);

    std::wstring get_Caption() const { return caption_; }
    void set_Caption(std::wstring text) { caption_ = std::move(text); }
    void set_Value(std::wstring value) { item_id_ = std::move(value); }
    const std::wstring& get_Value() const { return item_id_; }
    // The names the chart settings' records use.
    void set_Text(std::wstring text) { caption_ = std::move(text); }
    void set_ItemId(std::wstring id) { item_id_ = std::move(id); }
    std::wstring get_Text() const { return caption_; }
    const std::wstring& item_id() const { return item_id_; }

    // The body part of the rectangle: without the arrow picture's width
    // when the item has an arrow.
    plat::Rect body_Rect() const;
    void set_Colors(const std::uint32_t (&colors)[5]);

    int kind = 1;
    int type = 0;
    int state = 0;
    bool is_new = false;
    bool blinking = false;
    bool blink_phase = false;
    bool lit = true;
    plat::Rect rect;
    std::uint32_t colors[5] = {};
    // Set by a node named "最佳适配": frames follow the lit flag.
    bool best_fit = false;

private:
    void load_Pictures();
    void measure();
    void draw_Caption(plat::Canvas& dc, const plat::Rect& r, std::uint32_t color) const;

    std::wstring caption_;
    std::wstring item_id_;
    plat::Window* host_ = nullptr;
    plat::Font font_;
    int width_ = 0;
    std::shared_ptr<const plat::Image> arrow_;
    std::shared_ptr<const plat::Image> arrow_hot_;
    std::shared_ptr<const plat::Image> icon_;
    std::unique_ptr<QvTimer> blink_timer_;
};
