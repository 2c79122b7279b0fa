/*
 * Lays out a column of buttons and runs it as a pop-up window. The window hands paint, size, click
 * and mouse-move messages to its group, and the group passes them to its buttons. A click that
 * hits a button goes out through the signal and then hides the window. The group needs on_Create
 * before add_Item, because the host and font stored there serve both button setup and row
 * measurement.
 */
#include "menu_wnd.h"

#include <algorithm>

#include "theme.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "widget_support.h"

namespace {
constexpr plat::Color kMenuBackground = 0x2C201D;
constexpr plat::Color kMenuFrame = 0x5A4240;
}  // namespace

CQvMenuGroup::~CQvMenuGroup() = default;

void CQvMenuGroup::on_Create(plat::Window* window) {
    host_ = window;
    font_ = qvtheme::font(L"CMD-WenBenZiTi");
}

void CQvMenuGroup::add_Item(const GroupButton& description) {
    auto item = std::make_unique<CQvButton>();
    // Works on a copy, so the caller's description keeps its own alignment while the list entry is
    // left-aligned.
    GroupButton d = description;
    d.align = 0;
    item->init(d, host_);
    // init returns before storing the description when the host is null; this assignment keeps id
    // and caption in that case too.
    item->button = d;
    items_.push_back(std::move(item));
    set_Rect(rect_);
    // A new button starts invisible, and an invisible one neither paints nor takes hits.
    if (shown) items_.back()->visible = true;
    if (host_ != nullptr && host_->handle() != 0) host_->invalidate(rect_);
}

// Each button's destructor releases the mouse capture if that button had taken it.
void CQvMenuGroup::clear_Items() { items_.clear(); }

int CQvMenuGroup::get_Width() const {
    int w = 0;
    for (const auto& item : items_) w = std::max(w, item->get_Width());
    return w + 10;
}

int CQvMenuGroup::get_Height() const {
    const int n = static_cast<int>(items_.size());
    // The formula below would give 7 for no items; an empty list is just its two 5-pixel margins.
    if (n == 0) return 10;
    const int h = widgets::text_Size(font_, L"高").cy;
    // Must agree with set_Rect: with h = 16 and two items this gives 38 + 3 + 10 = 51, and
    // set_Rect places them at 5 to 24 and 27 to 46, leaving 5 below.
    return n * (h + 3) + 3 * (n - 1) + 10;
}

void CQvMenuGroup::set_Rect(const plat::Rect& r) {
    // With orientation true not even the rectangle is stored.
    if (orientation) return;
    rect_ = r;
    const int h = widgets::text_Size(font_, L"高").cy;
    int y = r.top + 5;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        items_[i]->set_Rect({r.left + 5, y, r.right - 5, y + h + 3});
        y += h + 3 + (i + 1 < items_.size() ? 3 : 0);
    }
    if (host_ != nullptr && host_->handle() != 0) host_->invalidate(rect_);
}

void CQvMenuGroup::Paint(plat::Canvas& dc) const {
    if (!shown) return;
    dc.fillRect(rect_, kMenuBackground);
    for (const auto& item : items_) item->Paint(dc);
    dc.setPen({plat::PenStyle::Solid, 2, kMenuFrame});
    dc.setBrush({plat::BrushStyle::Null});
    dc.polyline({{rect_.left, rect_.top},
                 {rect_.left, rect_.bottom},
                 {rect_.right, rect_.bottom},
                 {rect_.right, rect_.top},
                 {rect_.left, rect_.top}});
}

int CQvMenuGroup::on_LButtonDown(const plat::Point& p, int& part) const {
    if (!shown) return -1;
    for (const auto& item : items_) {
        const int id = item->hit_TestPart(p, part);
        if (id >= 0) return id;
    }
    return -1;
}

int CQvMenuGroup::on_MouseMove(const plat::Point& p) {
    if (!shown) return -1;
    int answer = -1;
    for (const auto& item : items_) answer = item->visible ? item->on_MouseMove(p) : -1;
    return answer;
}

// The flag defaults to true, which would make set_Rect return without placing any item.
CQvMenuWnd::CQvMenuWnd() : group_(std::make_unique<CQvMenuGroup>()) { group_->orientation = false; }

CQvMenuWnd::~CQvMenuWnd() {
    // Slots go first so that nothing during teardown reaches a listener; destroy() then runs while
    // group_, which handleMessage uses, still exists.
    signalItemClick.disconnect_all_slots();
    destroy();
}

bool CQvMenuWnd::Create(plat::Window* owner) {
    owner_ = owner;
    if (!create(owner, {0, 0, 0, 0}, plat::ws::Popup | plat::ws::Topmost | plat::ws::Tool)) return true;
    group_->on_Create(this);
    group_->shown = true;
    hide();
    return true;
}

plat::LResult CQvMenuWnd::handleMessage(plat::Message& m) {
    switch (m.id) {
    case plat::WM_PAINT:
        if (plat::Canvas* dc = paintCanvas()) {
            group_->Paint(*dc);
            return 0;
        }
        break;
    case plat::WM_ERASEBKGND:
        // Reports the erase as done; the group fills its whole rectangle when it paints, so a
        // separate erase would only add flicker.
        return 1;
    case plat::WM_SIZE:
        group_->set_Rect(clientRect());
        break;
    case plat::WM_LBUTTONDOWN: {
        int part = -1;
        const int id = group_->on_LButtonDown(plat::pointFromLParam(m.lparam), part);
        if (id >= 0) {
            // Listeners run before the window hides.
            signalItemClick(id, part);
            hide();
        }
        break;
    }
    case plat::WM_MOUSEMOVE:
        group_->on_MouseMove(plat::pointFromLParam(m.lparam));
        break;
    case plat::WM_KILLFOCUS:
        hide();
        break;
    default:
        break;
    }
    return plat::Window::handleMessage(m);
}
