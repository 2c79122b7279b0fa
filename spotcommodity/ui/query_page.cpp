/*
 * Gives the query pages a common window: creation ends in the page's own build(), WM_SIZE leads to
 * layout(), and WM_COMMAND and WM_NOTIFY are unpacked for command() and notify(). Frames and
 * labels are not child windows but entries of painted_, redrawn on WM_PAINT and addressed by their
 * position in that vector, so the order of a page's addFrame and addLabel calls fixes the indexes
 * it must use later.
 */
#include "ui/query_page.h"

#include "facade/spot_trade_mgr.h"
#include "pages/query_copies.h"
#include "panel/order_entry_rules.h"
#include "ui/spot_look.h"

namespace spot {

QueryPage::~QueryPage() { destroy(); }

// ws::Visible is not passed, so the page starts hidden and its owner has to show it. build() waits
// until the window exists because the controls are created as its children.
bool QueryPage::createPage(plat::Window& parent, const plat::Rect& rect) {
    if (!create(&parent, rect, plat::ws::Child)) return false;
    build({rect.width(), rect.height()});
    return true;
}

void QueryPage::makeList(plat::ListView& list, int id, const plat::Rect& rect, std::uint32_t style,
                         std::uint32_t exStyle) {
    list.create(*this, id, rect, plat::LVS_REPORT | plat::LVS_SHOWSELALWAYS | style);
    list.setFont(look::uiFont());
    list.setExtendedStyle(plat::LVS_EX_GRIDLINES | plat::LVS_EX_FULLROWSELECT | exStyle);
}

// Old columns go from the last to the first so the remaining indexes stay valid; calling this
// again replaces the whole set.
void QueryPage::setColumns(plat::ListView& list, const std::vector<ColumnSpec>& columns) {
    while (list.columnCount() > 0) list.deleteColumn(list.columnCount() - 1);
    for (std::size_t i = 0; i < columns.size(); ++i)
        list.insertColumn(static_cast<int>(i), columns[i].title, columns[i].width, columns[i].format);
}

void QueryPage::spreadColumns(plat::ListView& list, int width) {
    const int count = list.columnCount();
    if (count <= 0) return;
    // Integer division drops the remainder: a width of 500 with 7 columns gives 482 / 7 = 68 for
    // each.
    const int w = (width - 18) / count;
    for (int i = 0; i < count; ++i) list.setColumnWidth(i, w);
}

void QueryPage::makeCombo(plat::ComboBox& box, int id, const plat::Rect& rect, bool editable) {
    box.create(*this, id, {rect.left, rect.top, rect.right, rect.top + 200},
               editable ? plat::CBS_DROPDOWN : plat::CBS_DROPDOWNLIST);
    box.move(rect);
    box.setFont(look::uiFont());
}

void QueryPage::makeButton(plat::Button& button, int id, const plat::Rect& rect, const std::wstring& text,
                           std::uint32_t style) {
    button.create(*this, id, rect, style);
    button.setFont(look::uiFont());
    button.setText(text);
}

void QueryPage::addFrame(const plat::Rect& rect, const std::wstring& caption) {
    // Frames and labels share one numbering: a frame followed by two labels takes indexes 0, 1 and
    // 2.
    painted_.push_back({rect, caption, true, true});
}
void QueryPage::addLabel(const plat::Rect& rect, const std::wstring& text) {
    painted_.push_back({rect, text, false, true});
}

void QueryPage::setFrame(std::size_t index, const plat::Rect& rect) {
    // No repaint is requested here. A change made in layout() shows because WM_SIZE invalidates
    // afterwards; other callers must invalidate themselves.
    if (index < painted_.size()) painted_[index].rect = rect;
}

std::wstring QueryPage::paintedText(std::size_t index) const {
    return index < painted_.size() ? painted_[index].text : std::wstring();
}

void QueryPage::setCaption(std::size_t index, const std::wstring& text) {
    if (index >= painted_.size() || painted_[index].text == text) return;
    painted_[index].text = text;
    invalidate();
}

void QueryPage::showPainted(std::size_t index, bool shown) {
    if (index < painted_.size()) painted_[index].shown = shown;
    invalidate();
}

void QueryPage::refillCommodityFilter(plat::ComboBox& box, bool with_all) {
    // Read before resetContent(), which drops the chosen line.
    const std::wstring shown = box.windowText();
    box.resetContent();
    if (with_all) box.addString(L"全部");
    const auto& list = copies_.commodities().list;
    for (const GoodsInfoRecord& goods : list) box.addString(commodityLine(goods));
    if (!list.empty() && box.curSel() < 0) {
        // The line shown before stays chosen when it is still there.
        const int again = box.findStringExact(shown);
        box.setCurSel(again >= 0 ? again : 0);
    }
}

std::wstring QueryPage::filterCode(const plat::ComboBox& box) { return codeOfLine(box.windowText()); }

int QueryPage::decimalsOf(const std::wstring& display_code) const { return copies_.decimals(display_code); }

int QueryPage::nameOrderType() const { return facade_ ? facade_->name_ordertype : 1; }

void QueryPage::paint() {
    plat::Canvas& c = *paintCanvas();
    // WM_ERASEBKGND paints nothing, so the background is filled here first. Entries follow in the
    // order they were added, later ones on top.
    c.fillRect(clientRect(), look::kPanel);
    c.setFont(look::uiFont());
    for (const Painted& p : painted_) {
        if (!p.shown) continue;
        if (p.frame) look::groupBox(c, p.rect, p.text);
        else look::label(c, p.rect, p.text, look::kText);
    }
}

plat::LResult QueryPage::handleMessage(plat::Message& m) {
    switch (m.id) {
    case plat::WM_PAINT: paint(); return 0;
    case plat::WM_ERASEBKGND: return 1;
    case plat::WM_SIZE: {
        // Width is the low word and height the high word: 0x012C0320 gives w = 800 and h = 300.
        const int w = static_cast<int>(m.lparam & 0xFFFF), h = static_cast<int>((m.lparam >> 16) & 0xFFFF);
        // An empty client area is not laid out, so layout() can count on positive sizes.
        if (w > 0 && h > 0) layout({w, h});
        invalidate();
        return 0;
    }
    case plat::WM_COMMAND:
        command(static_cast<int>(m.wparam & 0xFFFF), static_cast<int>((m.wparam >> 16) & 0xFFFF));
        return 0;
    case plat::WM_NOTIFY: {
        auto* header = reinterpret_cast<plat::NotifyHeader*>(m.lparam);
        return header ? notify(static_cast<int>(header->idFrom), *header) : 0;
    }
    case plat::WM_KEYDOWN:
        // Enter and Escape would close a dialog; on a page they do nothing.
        if (m.wparam == plat::VK_RETURN || m.wparam == plat::VK_ESCAPE) return 0;
        return Window::handleMessage(m);
    default: return Window::handleMessage(m);
    }
}

}  // namespace spot
