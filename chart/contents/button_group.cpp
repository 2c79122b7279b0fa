/*
 * Lays out a row of buttons inside a given rectangle and moves those that don't fit into a
 * drop-down menu behind a "more" button. Create comes first, since it stores the host handed to
 * later buttons and builds the menu. Adding or deleting a button runs set_Rect again, which
 * decides what stays in the row, refills the menu and sets the overflow flag. Painting,
 * hit-testing and show_MoreMenu then rely on that flag and on each button's visibility.
 */
#include "button_group.h"

#include <algorithm>

#include "ui/window.h"

CQvButtonGroup::CQvButtonGroup() = default;

CQvButtonGroup::~CQvButtonGroup() {
    buttons_.clear();
    menu_.reset();
}

void CQvButtonGroup::set_Colours(CQvButton& b) const {
    b.fill[0] = 0x49332D;
    b.fill[1] = 0x7A4E33;
    b.frame[0] = 0x543F39;
    b.frame[1] = 0x865E45;
    b.text[0] = 0xFFE1CC;
    b.text[1] = 0xFF933B;
}

void CQvButtonGroup::Create(plat::Window* host) {
    host_ = host;
    menu_ = std::make_unique<CQvMenuWnd>();
    menu_->Create(host);
    more_.set_Pictures("s-more-n.png", "s-more-h.png");
    more_.init(make_GroupButton(L"", 1, 0, 1, 0, 0), host);
    set_Colours(more_);
}

void CQvButtonGroup::add_Button(const GroupButton& description) {
    auto b = std::make_unique<CQvButton>();
    b->init(description, host_);
    b->button = description;
    set_Colours(*b);
    buttons_.push_back(std::move(b));
    set_Rect(rect_);
    if (visible_) buttons_.back()->visible = !overflow_ || buttons_.back()->visible;
    if (host_) host_->invalidate(rect_);
}

// Does nothing for an unknown id. Otherwise the new layout can bring a button back from the menu
// into the freed space.
void CQvButtonGroup::delete_Button(int id) {
    const auto it =
        std::find_if(buttons_.begin(), buttons_.end(), [id](const auto& b) { return b->button.id == id; });
    if (it == buttons_.end()) return;
    buttons_.erase(it);
    set_Rect(rect_);
    if (host_) host_->invalidate(rect_);
}

void CQvButtonGroup::clear_Buttons() {
    buttons_.clear();
    if (host_) host_->invalidate(rect_);
    overflow_ = false;
}

void CQvButtonGroup::set_ButtonData(int id, plat::Color colour) {
    for (auto& b : buttons_)
        if (b->button.id == id) {
            b->text[0] = colour;
            return;
        }
}

void CQvButtonGroup::show_Buttons(bool on) {
    visible_ = on;
    for (auto& b : buttons_) b->visible = on;
    if (on) set_Rect(rect_);
}

void CQvButtonGroup::set_Rect(const plat::Rect& r) {
    rect_ = r;
    overflow_ = false;
    int x = r.left;
    int previous_right = r.left - 5;
    const int more_width = more_.get_Width();
    // The menu is refilled from scratch on each layout, so entries from an earlier pass don't pile
    // up.
    if (menu_) menu_->group().clear_Items();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        auto& b = *buttons_[i];
        const int w = b.get_Width();
        b.set_Rect({x, r.top, x + w, r.bottom});
        // Every button but the last must also leave room for the "more" button. With left 0, right
        // 120, three buttons 40 wide and "more" 20 wide, the needs are 60, 105 and 130: the third
        // overflows and "more" spans 88 to 108.
        const int room = i + 1 == buttons_.size() ? x + w : x + w + more_width;
        if (!overflow_ && r.right < room) {
            overflow_ = true;
            more_.set_Rect({previous_right + 3, r.top, previous_right + 3 + more_width, r.bottom});
            more_.visible = visible_;
        }
        // Once one button overflows, all later ones follow it into the menu, even a narrower one
        // that would fit, which keeps their order.
        if (overflow_) {
            b.visible = false;
            if (menu_) menu_->group().add_Item(b.button);
            continue;
        }
        b.visible = visible_;
        previous_right = x + w;
        x += w + 5;
    }
    if (!overflow_) more_.visible = false;
    if (host_) host_->invalidate(rect_);
}

// Asks for at most three buttons with 5 between them, plus "more" if there are further ones: four
// buttons 40 wide and a "more" of 20 give 130 + 25 = 155.
int CQvButtonGroup::get_Width() const {
    int w = 0;
    for (std::size_t i = 0; i < buttons_.size() && i < 3; ++i) w += buttons_[i]->get_Width() + (i > 0 ? 5 : 0);
    if (buttons_.size() > 3) w += 5 + more_.get_Width();
    return w;
}

void CQvButtonGroup::Paint(plat::Canvas& dc) const {
    if (!visible_) return;
    for (const auto& b : buttons_) b->Paint(dc);
    if (overflow_) more_.Paint(dc);
}

int CQvButtonGroup::on_LButtonDown(const plat::Point& p, int& part) const {
    for (const auto& b : buttons_) {
        // Overflowed buttons still hold rectangles at the end of the row that can overlap "more",
        // so they must be skipped here.
        if (!b->visible) continue;
        const int id = b->hit_TestPart(p, part);
        if (id >= 0) return id;
    }
    if (overflow_) return more_.hit_TestPart(p, part);
    return -1;
}

int CQvButtonGroup::on_MouseMove(const plat::Point& p) {
    if (!visible_) return -1;
    int answer = -1;
    for (auto& b : buttons_) answer = b->visible ? b->on_MouseMove(p) : -1;
    if (overflow_ && more_.visible) more_.on_MouseMove(p);
    return answer;
}

int CQvButtonGroup::on_MouseLeave(const plat::Point& p) {
    if (!visible_) return -1;
    for (auto& b : buttons_)
        if (b->visible && b->capture) b->on_MouseLeave();
    if (overflow_ && more_.visible) more_.on_MouseMove(p);
    return -1;
}

void CQvButtonGroup::show_MoreMenu() {
    if (!visible_ || !overflow_ || !menu_ || host_ == nullptr) return;
    auto& group = menu_->group();
    plat::Rect r{more_.rect().left, more_.rect().bottom, more_.rect().left + group.get_Width(),
                 more_.rect().bottom + group.get_Height()};
    // Shifts the menu left by its excess so that it ends at the group's right edge.
    if (r.right > rect_.right) r = r.offset(rect_.right - r.right, 0);
    r = r.offset(0, 1);
    menu_->move(host_->clientToScreen(r), true);
    menu_->show(plat::ShowCommand::Show);
    group.set_Rect(menu_->clientRect());
}
