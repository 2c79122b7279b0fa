/*
 * Keeps named lists of explanation items and shows them in a frameless pop-up that grows and
 * shrinks with its content. Setting or removing an entry goes through resize_ToBody, which runs
 * layout_Body without a canvas to learn the height; paint later runs the same layout_Body with the
 * window's canvas, so both passes must advance identically. The corner stored by show_At in
 * placed_ anchors later resizes. Painting also records close_rect_, which the mouse handling
 * tests.
 */
#include "explain_dialog.h"

#include <algorithm>
#include <ctime>
#include <cwchar>
#include <filesystem>

#include "qvutility.h"
#include "theme.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace {

constexpr int kWidth = 310;
constexpr plat::Color kRed = plat::rgb(200, 40, 40);
// DT_NOPREFIX draws an ampersand in a name as it is instead of underlining the next character.
constexpr unsigned kLine = plat::DT_SINGLELINE | plat::DT_NOPREFIX;

std::filesystem::path sysFolder() { return std::filesystem::path(CQvPathMgr::Instance().GetPath(1)); }

}  // namespace

// Copies at most 1023 characters, so the terminator fits the 1024-element array: a line of 1500 is
// cut and ends at index 1023. The kind should be a text kind, because layout_Body chooses the
// union member by it.
stExplainItem stExplainItem::makeText(const std::wstring& line, int kind) {
    stExplainItem item;
    item.kind = kind;
    const std::size_t n = std::min(line.size(), std::size(item.text) - 1);
    std::wmemcpy(item.text, line.c_str(), n);
    item.text[n] = 0;
    return item;
}

stExplainItem stExplainItem::makeLevel(int level) {
    stExplainItem item;
    item.kind = LevelIcon;
    // This makes level the active union member, so text must not be read afterwards. The range is
    // not checked here; layout_Body gives a level outside 1..4 no space.
    item.level = level;
    return item;
}

CExplainDialog& CExplainDialog::instance() {
    // Lives to the end of the process (windows outlive static objects).
    static CExplainDialog* dialog = new CExplainDialog;
    return *dialog;
}

CExplainDialog::CExplainDialog() : font_{L"宋体", 15, 500} {
    const auto folder = sysFolder();
    background_ = plat::Image::load(folder / "pic" / "explain_bk.png");
    close_normal_ = plat::Image::load(folder / "pic" / "close-n.png");
    close_hover_picture_ = plat::Image::load(folder / "pic" / "close-h.png");
    create(nullptr, {0, 0, kWidth, 60},
           plat::ws::Popup | plat::ws::Tool | plat::ws::NoActivate | plat::ws::Translucent | plat::ws::Topmost);
}

CExplainDialog::~CExplainDialog() { destroy(); }

// A known name has its whole list replaced. The map sorts by name, so entries appear in name order
// whatever the order of calls.
void CExplainDialog::set_Indicator(const std::vector<stExplainItem>& items, const std::wstring& name) {
    entries_[name] = items;
    resize_ToBody();
}

void CExplainDialog::remove_Indicator(const std::wstring& name) {
    if (entries_.empty()) return;
    // An unknown name erases nothing, yet the window is still measured and repainted.
    entries_.erase(name);
    resize_ToBody();
}

void CExplainDialog::show_At(plat::Point point) {
    if (isVisible()) return;
    const plat::Rect r = windowRect();
    // The point is the top-right corner: a 310 wide window shown at (1000, 200) gets its left edge
    // at 690. Storing the corner lets resize_ToBody keep it while the content changes.
    placed_ = {point.x - r.width(), point.y};
    move({placed_.x, placed_.y, point.x, point.y + r.height()}, false);
    setTopmost(true);
    show(plat::ShowCommand::ShowNoActivate);
    invalidate(true);
}

void CExplainDialog::hide_Dialog() {
    if (isVisible()) hide();
    // Unlike the close button, which only hides, this also forgets the content, so the entries
    // must be set again before the next showing.
    entries_.clear();
}

int CExplainDialog::body_Height() {
    // The one-pixel image exists only to provide a canvas for text measuring; the font must be the
    // one paint uses, or the heights would differ.
    plat::Image scratch(1, 1);
    plat::Canvas measure(scratch);
    measure.setFont(font_);
    // layout_Body returns an absolute bottom, so the starting top of 35 is taken off again. With
    // no entries and a text height of 15 it returns 55, which makes a body of 20.
    return layout_Body(nullptr, measure, text_rect_.width(), 35) - 35;
}

void CExplainDialog::resize_ToBody() {
    const int height = body_Height() + 35;
    move({placed_.x, placed_.y, placed_.x + text_rect_.width(), placed_.y + height}, false);
    invalidate(true);
}

int CExplainDialog::layout_Body(plat::Canvas* dc, plat::Canvas& measure, int width, int top) {
    const int left = 10, right = width - 20;
    const int bodyWidth = right - left;
    // Measuring and drawing share every step below; only the calls guarded by dc are left out when
    // measuring. A width of 310 gives text from 10 to 290.
    auto& m = dc ? *dc : measure;
    if (entries_.empty()) {
        const std::wstring none = L"展现无解盘指标！";
        const int h = m.textExtent(none).cy;
        if (dc) dc->drawText(none, plat::Rect{left, top, right, top + h}, kLine);
        return top + h + 5;
    }
    for (const auto& [name, items] : entries_) {
        const plat::Size nameSize = m.textExtent(name);
        const int lineHeight = nameSize.cy + 5;
        if (dc) {
            dc->drawText(name, plat::Rect{left, top, right, top + lineHeight}, kLine | plat::DT_VCENTER);
            dc->setPen({plat::PenStyle::Solid, 0, kRed});
            dc->line(left, top + lineHeight - 1, left + nameSize.cx, top + lineHeight - 1);
        }
        int bottom = top + lineHeight;
        for (const auto& item : items) {
            const int itemTop = bottom;
            if (item.kind == stExplainItem::Text || item.kind == stExplainItem::TextWithNumber) {
                const std::wstring text = item.text;
                plat::Rect box{left, itemTop + 3, left + bodyWidth, itemTop + 3};
                // DT_CALCRECT draws nothing and sets the box to the wrapped text's height. With
                // itemTop 60 and 30 pixels of text the box spans 63 to 93 and the next item starts
                // at 98.
                m.drawText(text, box, plat::DT_WORDBREAK | plat::DT_NOPREFIX | plat::DT_CALCRECT);
                if (dc) dc->drawText(text, plat::Rect{left, itemTop + 3, right, box.bottom}, plat::DT_WORDBREAK | plat::DT_NOPREFIX);
                bottom = itemTop + 3 + box.height() + 5;
            } else if (item.kind == stExplainItem::LevelIcon && item.level >= 1 && item.level <= 4) {
                if (!rainbow_loaded_) {
                    rainbow_ = plat::Image::load(sysFolder() / "formula_Icon" / "rainbow.bmp");
                    // Set even when loading fails, so a missing picture is not looked for again on
                    // each layout.
                    rainbow_loaded_ = true;
                }
                // The break leaves only this entry's item loop; its closing line and the following
                // entries are still laid out.
                if (rainbow_.isNull()) break;  // the items after a failing icon are not drawn
                // The picture holds four icons side by side: at 64 pixels wide each is 16, and
                // level 3 takes columns 32 to 48.
                const int w = rainbow_.width() / 4, h = rainbow_.height();
                if (dc) dc->drawImage(rainbow_, {left + 3, itemTop + 3, left + 3 + w, itemTop + 3 + h},
                                      {(item.level - 1) * w, 0, item.level * w, h});
                bottom = itemTop + 3 + h + 3;
            }
        }
        if (dc) {
            dc->setPen({plat::PenStyle::Solid, 0, kRed});
            dc->line(left, bottom, right, bottom);
        }
        top = bottom;
    }
    return top;
}

void CExplainDialog::paint(plat::Canvas& dc) {
    const plat::Rect client = clientRect();
    const int W = client.width(), H = client.height();
    dc.fillRectArgb(client, 0);  // transparent outside the frame
    if (!background_.isNull()) {
        // The background is a strip of nine equal tiles: 0 to 3 are the corners clockwise from top
        // left, 4 the centre, 5 to 8 the edges clockwise from the top. Corners keep their size
        // while the others stretch, so the frame fits any height.
        const int t = background_.width() / 9, h = background_.height();
        auto tile = [&](int i) { return plat::Rect{i * t, 0, (i + 1) * t, h}; };
        dc.drawImage(background_, {t, h, W - t, H - h}, tile(4));
        dc.drawImage(background_, {t, 0, W - t, h}, tile(5));
        dc.drawImage(background_, {W - t, h, W, H - h}, tile(6));
        dc.drawImage(background_, {t, H - h, W - t, H}, tile(7));
        dc.drawImage(background_, {0, h, t, H - h}, tile(8));
        dc.drawImage(background_, {0, 0, t, h}, tile(0));
        dc.drawImage(background_, {W - t, 0, W, h}, tile(1));
        dc.drawImage(background_, {W - t, H - h, W, H}, tile(2));
        dc.drawImage(background_, {0, H - h, t, H}, tile(3));
    } else {
        dc.fillRect(client, IGetColor(L"K-ChaJiaKuangBeiJingSe"));
    }
    const plat::Image& button = close_hover_ ? close_hover_picture_ : close_normal_;
    // The size comes from the normal picture even while the hover one is drawn, so the clickable
    // area does not change under the cursor. Without a picture a 14 pixel square still reacts.
    const int bw = close_normal_.isNull() ? 14 : close_normal_.width();
    const int bh = close_normal_.isNull() ? 14 : close_normal_.height();
    close_rect_ = {W - 10 - bw, 10, W - 10, 10 + bh};
    if (!button.isNull()) dc.drawImage(button, close_rect_.left, close_rect_.top);

    dc.setFont(font_);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(IGetColor(L"Q-ColorID4"));
    wchar_t day[32] = L"";
    const std::time_t t = static_cast<std::time_t>(date);
    std::tm tm{};
    // The zero date below appears only when no day text was produced; a date of 0 is a valid time
    // and prints a day around the start of 1970.
    if (localtime_r(&t, &tm) != nullptr) std::wcsftime(day, 32, L"%Y-%m-%d", &tm);
    const std::wstring title = std::wstring(day[0] ? day : L"0000-00-00") + L"             电脑解盘";
    dc.drawText(title, plat::Rect{10, 10, W - bw - 30, 30}, kLine | plat::DT_CENTER | plat::DT_VCENTER);
    dc.setPen({plat::PenStyle::Solid, 0, kRed});
    dc.line(10, 30, W - bw - 30, 30);
    // The top of 35 must match the one in body_Height and resize_ToBody, or the window would be
    // too short or too tall for its body.
    layout_Body(&dc, dc, W, 35);
}

plat::LResult CExplainDialog::handleMessage(plat::Message& msg) {
    switch (msg.id) {
    case plat::WM_ERASEBKGND:
        // Reports the background as erased, since paint clears the whole client area itself.
        return 1;
    case plat::WM_PAINT:
        if (plat::Canvas* dc = paintCanvas()) {
            paint(*dc);
            return 0;
        }
        break;
    case plat::WM_LBUTTONDOWN:
        if (close_rect_.contains(plat::pointFromLParam(msg.lparam))) {
            hide();
            return 0;
        }
        break;
    case plat::WM_MOUSEMOVE: {
        const bool over = close_rect_.contains(plat::pointFromLParam(msg.lparam));
        // Repaints only when the cursor enters or leaves the button, and then only the button's
        // area.
        if (over != close_hover_) {
            close_hover_ = over;
            invalidate(close_rect_);
        }
        break;
    }
    default:
        break;
    }
    return plat::Window::handleMessage(msg);
}
