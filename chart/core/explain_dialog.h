#pragma once
// The indicator explanation pop-up: one per process, titled with a date and
// "电脑解盘", listing for the bar under the cursor the explanation lines and
// level icons of every shown indicator that has any. A translucent,
// non-activating, topmost pop-up.
//
// Threads: UI thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui/font.h"
#include "ui/image.h"
#include "ui/window.h"

struct stExplainItem {
    enum Kind { Text = 0, TextWithNumber = 1, LevelIcon = 2 };
    int kind = Text;
    // A level icon's number (1..4) shares its place with the text.
    union {
        int level;
        wchar_t text[1024];
    };
    stExplainItem() : text{} {}
    static stExplainItem makeText(const std::wstring& line, int kind = Text);
    static stExplainItem makeLevel(int level);
};

class CExplainDialog : public plat::Window {
public:
    static CExplainDialog& instance();

    // Replaces or adds an indicator's entry; resizes and repaints.
    void set_Indicator(const std::vector<stExplainItem>& items, const std::wstring& name);
    void remove_Indicator(const std::wstring& name);
    // Shows the pop-up with its top-right corner at the screen point, unless visible.
    void show_At(plat::Point point);
    // Hides the pop-up and drops every entry.
    void hide_Dialog();

    std::int64_t date = 0;  // time of the bar whose entries are shown (set by the graph)
    const std::map<std::wstring, std::vector<stExplainItem>>& entries() const { return entries_; }
    // Height of the body laid out across the text width.
    int body_Height();
    plat::Rect close_rect() const { return close_rect_; }

    CExplainDialog();
    ~CExplainDialog() override;

protected:
    plat::LResult handleMessage(plat::Message& msg) override;

private:
    void resize_ToBody();
    // Lays the body out from `top`; draws only with a canvas. The final top.
    int layout_Body(plat::Canvas* dc, plat::Canvas& measure, int width, int top);
    void paint(plat::Canvas& dc);

    std::map<std::wstring, std::vector<stExplainItem>> entries_;
    plat::Rect text_rect_{0, 0, 310, 60};
    // Where the pop-up was last put: a desktop reports a window's place a
    // while after it maps, so a resize keeps this corner, not the place the
    // window reports meanwhile.
    plat::Point placed_{0, 0};
    plat::Rect close_rect_;
    bool close_hover_ = false;
    plat::Image background_;
    plat::Image close_normal_;
    plat::Image close_hover_picture_;
    plat::Image rainbow_;
    bool rainbow_loaded_ = false;
    plat::Font font_;
};
