#include "select_goods_dlg.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "qvutility.h"

namespace {
constexpr int kListWidth = 300;
constexpr int kBarWidth = 8;
constexpr std::size_t kMatchLimit = 200;
}  // namespace

// The drop-down list: a pop-up that never takes the focus, so typing goes
// on in the edit box.
class CSelectGoodsDlg::List : public plat::Window {
public:
    explicit List(CSelectGoodsDlg& owner) : owner_(owner) {}
    ~List() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        switch (m.id) {
            case plat::WM_PAINT:
                if (auto* c = paintCanvas()) owner_.paintList(*c, clientRect());
                return 0;
            case plat::WM_ERASEBKGND:
                return 1;
            case plat::WM_LBUTTONDOWN: {
                const int row = owner_.first_ + plat::yFromLParam(m.lparam) / std::max(1, owner_.itemHeight_);
                if (row >= 0 && row < static_cast<int>(owner_.matches_.size())) owner_.choose(row);
                return 0;
            }
            case plat::WM_MOUSEWHEEL: {
                const int delta = plat::wheelDeltaFromWParam(m.wparam);
                owner_.select(owner_.selected_ + (delta > 0 ? -3 : 3));
                return 0;
            }
            // A window system that activates the list as it appears (it
            // was shown not to be) hands it the keys typed next: they are
            // the edit box's, and the focus goes back there.
            case plat::WM_SETFOCUS:
                if (owner_.isVisible()) owner_.setFocus();
                return 0;
            case plat::WM_KEYDOWN:
            case plat::WM_KEYUP:
            case plat::WM_CHAR:
                return plat::send(owner_.handle(), m.id, m.wparam, m.lparam);
        }
        return Window::handleMessage(m);
    }

private:
    CSelectGoodsDlg& owner_;
};

namespace {

// The pickers alive in this process, so a database build reaches them (UI
// thread only).
std::set<CSelectGoodsDlg*>& livePickers() {
    static std::set<CSelectGoodsDlg*> pickers;
    return pickers;
}

}  // namespace

CSelectGoodsDlg::CSelectGoodsDlg(plat::Window* parent, bool hideOnChoose, bool listBelow)
    : hideOnChoose_(hideOnChoose), listBelow_(listBelow), parent_(parent), list_(std::make_unique<List>(*this)) {
    livePickers().insert(this);
}

CSelectGoodsDlg::~CSelectGoodsDlg() {
    livePickers().erase(this);
    list_.reset();
    destroy();
}

void CSelectGoodsDlg::DatabaseBuilt() {
    // A copy: a held Enter that chooses now may make or end pickers.
    const std::vector<CSelectGoodsDlg*> pickers(livePickers().begin(), livePickers().end());
    for (CSelectGoodsDlg* picker : pickers) {
        if (!livePickers().contains(picker)) continue;
        if (picker->exists() && picker->isVisible() && !picker->input_.empty() &&
            picker->seenBuild_ != CInputSpirit::BuildCount())
            picker->refresh();
        if (picker->enterHeld_ && CInputSpirit::Current()) picker->releaseEnter();
    }
}

void CSelectGoodsDlg::releaseEnter() {
    enterHeld_ = false;
    const std::wstring after = std::exchange(typedAfterEnter_, std::wstring());
    editKey(plat::VK_RETURN);
    // The keys typed behind Enter, in their order, as if typed now.
    for (wchar_t c : after) {
        if (!livePickers().contains(this)) return;
        if (c == L'\r' || c == L'\b') key_down(c, 0);
        else key_down(std::wstring(1, c));
    }
}

boost::signals2::connection CSelectGoodsDlg::subscribeKeyInputCallback(const KeyInputSlot& slot) {
    return keyInput_.connect(slot);
}

void CSelectGoodsDlg::set_bk_img_path(const std::wstring& path) {
    bkImagePath_ = path;
    bkImage_ = plat::Image::load(std::filesystem::path(path));
}
void CSelectGoodsDlg::set_edit_text_color(COLORREF c) { editText_ = c; }
void CSelectGoodsDlg::set_edit_bk_color(COLORREF c) { editBk_ = c; }
void CSelectGoodsDlg::set_edit_border_color(COLORREF c) { editBorder_ = c; }
void CSelectGoodsDlg::set_edit_font(const LOGFONTW& f) { editFont_ = qvtheme::toFont(f); }
void CSelectGoodsDlg::set_list_bk_color(COLORREF c) { listBk_ = c; }
void CSelectGoodsDlg::set_list_border_color(COLORREF c) { listBorder_ = c; }
void CSelectGoodsDlg::set_list_item_height(int h) { itemHeight_ = std::max(8, h); }
void CSelectGoodsDlg::set_list_item_color(COLORREF text, COLORREF selectedText, COLORREF background,
                                          COLORREF selectedBackground) {
    itemText_ = text;
    itemSelText_ = selectedText;
    itemBk_ = background;
    itemSelBk_ = selectedBackground;
}
void CSelectGoodsDlg::set_list_font(const LOGFONTW& f) { listFont_ = qvtheme::toFont(f); }
void CSelectGoodsDlg::set_max_visible_rows(int rows) { maxRows_ = std::max(1, rows); }
void CSelectGoodsDlg::set_border_width(int w) { borderWidth_ = std::max(0, w); }
void CSelectGoodsDlg::set_show_list_vertbar(bool show) { showVertBar_ = show; }
void CSelectGoodsDlg::set_hide_on_kill_focus(bool hide) { hideOnKillFocus_ = hide; }

bool CSelectGoodsDlg::create(int) {
    if (exists()) return true;
    const std::uint32_t popup = plat::ws::Popup | plat::ws::Frameless | plat::ws::Tool;
    if (!Window::create(parent_, place_, popup)) return false;
    list_->create(this, plat::Rect{0, 22, kListWidth, 22 + itemHeight_}, popup | plat::ws::NoActivate);
    return exists();
}

plat::Window* CSelectGoodsDlg::listWindow() const { return list_.get(); }

void CSelectGoodsDlg::move(const plat::Rect& rect, bool repaint) {
    place_ = rect.normalized();
    Window::move(place_, repaint);
    placeList();
}

bool CSelectGoodsDlg::key_down(wchar_t ch, plat::LParam) {
    if (!exists()) return false;
    // Enter, Escape and Backspace typed before the picker took the focus
    // are the picker's while it shows what was typed.
    if (ch == L'\r' || ch == 0x1B || ch == L'\b') {
        if (!isVisible()) return false;
        editKey(ch == L'\r' ? plat::VK_RETURN : ch == 0x1B ? plat::VK_ESCAPE : plat::VK_BACK);
        return true;
    }
    if (ch < 0x20 || ch == 0x7F) return false;
    key_down(std::wstring(1, ch));
    return true;
}

void CSelectGoodsDlg::key_down(const std::wstring& text) {
    if (!exists() || text.empty()) return;
    if (enterHeld_) {
        typedAfterEnter_ += text;
        return;
    }
    if (!isVisible()) input_.clear();
    input_ += text;
    if (const plat::Handle had = focus(); had != handle() && had != list_->handle()) keysBefore_ = had;
    show();
    setFocus();
    refresh();
}

void CSelectGoodsDlg::refresh() {
    seenBuild_ = CInputSpirit::BuildCount();
    matches_ = CInputSpirit::Match(input_, kMatchLimit);
    selected_ = 0;
    first_ = 0;
    placeList();
    invalidate();
}

void CSelectGoodsDlg::close() {
    input_.clear();
    matches_.clear();
    enterHeld_ = false;
    typedAfterEnter_.clear();
    // The box has the keys, or they are still where they were typed while
    // the desktop is about to hand them to the box; else the user gave them
    // to another window, which keeps them.
    const plat::Handle had = focus();
    const bool hadKeys = had == handle() || had == 0 || (keysBefore_ != 0 && had == keysBefore_);
    const bool shown = isVisible();
    if (list_->exists()) list_->hide();
    if (exists()) hide();
    // The keys go back to the window they were typed in (the board's list,
    // the chart), its top-level window active again, not to the frame or
    // nowhere: F8 and the chart's keys act there. A desktop that gave the
    // keyboard to the box, or is about to, gives it to a window of its own
    // choosing, or none, once the box goes.
    plat::Window* before = plat::Window::fromHandle(keysBefore_);
    if (keysBefore_ != 0) keysBack_ = keysBefore_;
    keysBefore_ = 0;
    if (!hadKeys || !shown) return;
    if (before && !before->isVisible()) return;
    plat::Window* top = before ? before : parent_;
    while (top && top->parent()) top = top->parent();
    if (top && top->exists() && top->isVisible()) top->bringToFront();
    if (before) before->setFocus();
}

void CSelectGoodsDlg::placeList() {
    if (!list_->exists()) return;
    if (matches_.empty() || !isVisible()) {
        list_->hide();
        return;
    }
    const int rows = std::min<int>(maxRows_, static_cast<int>(matches_.size()));
    const plat::Rect edit = place_;
    const int width = std::max(edit.width(), kListWidth);
    const int height = rows * itemHeight_ + 2;
    const int top = listBelow_ ? edit.bottom : edit.top - height;
    // A list that would pass the right edge of the window it serves ends at
    // the edit box's right edge instead.
    int left = edit.left;
    plat::Window* owner = parent_;
    while (owner && owner->parent()) owner = owner->parent();
    if (owner && owner->exists() && left + width > owner->windowRect().right) left = edit.right - width;
    list_->move(plat::Rect::fromSize(left, top, width, height));
    list_->show(plat::ShowCommand::ShowNoActivate);
    list_->invalidate();
}

void CSelectGoodsDlg::select(int row) {
    if (matches_.empty()) return;
    selected_ = std::clamp(row, 0, static_cast<int>(matches_.size()) - 1);
    const int rows = std::min<int>(maxRows_, static_cast<int>(matches_.size()));
    if (selected_ < first_) first_ = selected_;
    if (selected_ >= first_ + rows) first_ = selected_ - rows + 1;
    if (list_->exists()) list_->invalidate();
}

void CSelectGoodsDlg::choose(int row) {
    if (row < 0 || row >= static_cast<int>(matches_.size())) return;
    const SpiritEntry entry = matches_[static_cast<std::size_t>(row)];
    if (hideOnChoose_) close();
    keyInput_(static_cast<int>(entry.id), wstring2string(entry.code), wstring2string(entry.name), entry.kind,
              entry.extra);
}

plat::LResult CSelectGoodsDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_PAINT:
            if (auto* c = paintCanvas()) paintEdit(*c);
            return 0;
        case plat::WM_ERASEBKGND:
            return 1;
        case plat::WM_CHAR: {
            // A window system that leaves the focus on the closed box hands
            // it the next keys: a character the spirit takes opens it again,
            // as typed on the view; the others are the keys' window's.
            const auto c = static_cast<wchar_t>(m.wparam);
            if (!isVisible() && !spiritCharacter(c)) {
                if (plat::Window* to = closedBoxKeysWindow()) return plat::send(to->handle(), m.id, m.wparam, m.lparam);
                return 0;
            }
            if (c >= 0x20 && c != 0x7F) {
                if (!isVisible() || enterHeld_) key_down(std::wstring(1, c));
                else {
                    input_ += c;
                    refresh();
                }
            }
            return 0;
        }
        case plat::WM_KEYDOWN:
        case plat::WM_KEYUP:
            if (!isVisible()) {
                if (plat::Window* to = closedBoxKeysWindow()) return plat::send(to->handle(), m.id, m.wparam, m.lparam);
                return 0;
            }
            if (m.id == plat::WM_KEYDOWN && editKey(static_cast<int>(m.wparam))) return 0;
            break;
        case plat::WM_MOUSEWHEEL:
            select(selected_ + (plat::wheelDeltaFromWParam(m.wparam) > 0 ? -3 : 3));
            return 0;
        case plat::WM_LBUTTONDOWN:
            // A click into the box gives it the keys.
            setFocus();
            return 0;
        case plat::WM_KILLFOCUS:
            // Focus taken by another window of the program closes the
            // picker. Focus that goes to no window is the window system
            // moving it while the picker and its list appear under fast
            // typing: closing then would drop what was typed.
            if (hideOnKillFocus_ && isVisible()) {
                const plat::Handle to = focus();
                // The window the keys were typed in, given the focus back
                // as the window system activates its window after the
                // picker appeared (a click there closes the pop-up first):
                // the picker keeps the keys.
                if (to != 0 && to == keysBefore_) setFocus();
                else if (to != 0 && to != list_->handle()) close();
            }
            return 0;
        case plat::WM_MOVE:
        case plat::WM_SIZE:
            placeList();
            break;
    }
    return Window::handleMessage(m);
}

bool CSelectGoodsDlg::spiritCharacter(wchar_t c) {
    return c == L'*' || c == L'`' || (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

plat::Window* CSelectGoodsDlg::closedBoxKeysWindow() const {
    // The window they were typed in before the box opened (F8 and `[` of
    // the chart, Enter of the board), else the main window (F5).
    plat::Window* to = plat::Window::fromHandle(keysBack_);
    if (to && to->isVisible()) return to;
    to = parent_;
    while (to && to->parent()) to = to->parent();
    return to;
}

bool CSelectGoodsDlg::editKey(int vk) {
    if (enterHeld_) {
        // Enter waits for the matches of what was typed; the keys typed
        // after it wait behind it. Escape gives it all up.
        if (vk == plat::VK_ESCAPE) close();
        else if (vk == plat::VK_RETURN) typedAfterEnter_ += L'\r';
        else if (vk == plat::VK_BACK) typedAfterEnter_ += L'\b';
        return vk == plat::VK_RETURN || vk == plat::VK_ESCAPE || vk == plat::VK_BACK || vk == plat::VK_UP ||
               vk == plat::VK_DOWN || vk == plat::VK_PRIOR || vk == plat::VK_NEXT;
    }
    switch (vk) {
        case plat::VK_RETURN:
            // Matches read from a list of goods that is not complete yet
            // (the start, new goods of the day) may lead to another share
            // than the one typed: Enter acts once the list is complete.
            if (!CInputSpirit::Current()) {
                enterHeld_ = true;
                return true;
            }
            // The list is complete, but the matches shown may have been read
            // before it was (its news is still on its way to the picker).
            if (seenBuild_ != CInputSpirit::BuildCount()) refresh();
            if (matches_.empty()) close();
            else choose(selected_);
            return true;
        case plat::VK_ESCAPE:
            close();
            return true;
        case plat::VK_BACK:
            if (!input_.empty()) input_.pop_back();
            if (input_.empty()) close();
            else refresh();
            return true;
        case plat::VK_UP: select(selected_ - 1); return true;
        case plat::VK_DOWN: select(selected_ + 1); return true;
        case plat::VK_PRIOR: select(selected_ - maxRows_); return true;
        case plat::VK_NEXT: select(selected_ + maxRows_); return true;
        default: return false;
    }
}

void CSelectGoodsDlg::paintEdit(plat::Canvas& c) {
    const plat::Rect client = clientRect();
    if (!bkImage_.isNull()) {
        c.drawImage(bkImage_, client);
    } else {
        c.fillRect(client, editBk_);
    }
    for (int i = 0; i < borderWidth_ && i * 2 < client.width() && i * 2 < client.height(); ++i)
        c.frameRect(client.inflate(-i, -i), editBorder_);
    const int inset = std::min(borderWidth_, 3) + 4;
    plat::Rect text{client.left + inset, client.top, client.right - inset, client.bottom};
    c.setFont(editFont_);
    c.setBkMode(plat::BkMode::Transparent);
    c.setTextColor(editText_);
    c.drawText(input_, text, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
    // The caret after the text.
    const int x = text.left + c.textExtent(input_).cx + 1;
    const int h = std::min(client.height() - 6, editFont_.height + 2);
    if (x < text.right) c.fillRect(plat::Rect::fromSize(x, client.center().y - h / 2, 1, h), editText_);
}

void CSelectGoodsDlg::paintList(plat::Canvas& c, const plat::Rect& client) {
    c.fillRect(client, listBk_);
    c.setFont(listFont_);
    c.setBkMode(plat::BkMode::Transparent);
    const int count = static_cast<int>(matches_.size());
    const int rows = std::min(maxRows_, count);
    const bool bar = showVertBar_ && count > rows;
    const int right = client.right - 1 - (bar ? kBarWidth : 0);
    const int codeWidth = 84;
    const int kindWidth = 44;
    for (int i = 0; i < rows; ++i) {
        const int index = first_ + i;
        if (index >= count) break;
        const SpiritEntry& e = matches_[static_cast<std::size_t>(index)];
        const plat::Rect row{client.left + 1, client.top + 1 + i * itemHeight_, right, client.top + 1 + (i + 1) * itemHeight_};
        const bool sel = index == selected_;
        if (sel) c.fillRect(row, itemSelBk_);
        c.setTextColor(sel ? itemSelText_ : itemText_);
        const unsigned flags = plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX | plat::DT_END_ELLIPSIS;
        c.drawText(e.code, plat::Rect{row.left + 8, row.top, row.left + 8 + codeWidth, row.bottom}, flags | plat::DT_LEFT);
        c.drawText(e.name, plat::Rect{row.left + 12 + codeWidth, row.top, row.right - kindWidth, row.bottom},
                   flags | plat::DT_LEFT);
        c.drawText(e.kind == 0 ? L"" : L"公式", plat::Rect{row.right - kindWidth, row.top, row.right - 6, row.bottom},
                   flags | plat::DT_RIGHT);
    }
    if (bar) {
        const plat::Rect track{right, client.top + 1, client.right - 1, client.bottom - 1};
        c.fillRect(track, IGetColor(L"UI-GunDongTiaoGuiDaoSe"));
        const int h = std::max(12, track.height() * rows / count);
        const int top = track.top + (track.height() - h) * first_ / std::max(1, count - rows);
        c.fillRect(plat::Rect{track.left + 1, top, track.right - 1, top + h}, IGetColor(L"UI-GunDongTiaoHuaKuaiSe"));
    }
    c.frameRect(client, listBorder_);
}
