// 云指标 as a user opens it: F7 shows the cloud-indicator category, and the
// first pool chosen from its 指标分组 drop-down lists the pool's shares in
// the order the page opens with, their change, the highest first, beside
// the K-line of a share of the pool.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <QTimer>

#include "../modal_hand.h"
#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "input_play/system_input.h"
#include "k_content.h"
#include "k_data.h"
#include "menu/menu.h"
#include "quotation.h"
#include "quotation_ids.h"
#include "terminal/mainpanels/maintab/main_tab_shell_controller.h"
#include "terminal/mainpanels/maintab/main_tab_strip.h"
#include "terminal/mainpanels/tabstrip/main_tab_ctrl.h"
#include "terminal/shell/main_frame.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// The user's hand on the strip's own pop-up menu, which runs its loop
// inside the click that opens it: once the menu stands, a click on the
// entry reading `text`; Escape when the menu offers none.
class StripMenuHand {
public:
    explicit StripMenuHand(std::wstring text) : text_(std::move(text)), timer_(lookingTimer([this] { look(); })) {}
    bool picked() const { return picked_; }
    const std::wstring& offered() const { return offered_; }

private:
    void look() {
        menu::CTalvorMenu* menu = menu::CTalvorMenu::Current();
        menu::CTalvorMenuPanel* panel = menu ? menu->RootPanel() : nullptr;
        plat::Window* window = panel && panel->IsOpen() ? panel->Window() : nullptr;
        if (done_ || !window || !window->isVisible()) return;
        done_ = true;
        for (const auto& item : panel->items) {
            if (!item->Selectable()) continue;
            offered_ += item->text + L"; ";
            if (item->text != text_ || picked_) continue;
            picked_ = true;
            plat::systemInput::click(*window, item->rect.center());
        }
        if (!picked_) plat::systemInput::pressKey(*window, plat::VK_ESCAPE);
    }

    std::wstring text_;
    std::unique_ptr<QTimer> timer_;
    bool done_ = false;
    bool picked_ = false;
    std::wstring offered_;
};

double changeOf(const world::Quote& q) {
    return q.lastClose == 0 ? 0.0 : static_cast<double>(q.last - q.lastClose) / q.lastClose;
}

}  // namespace

fs::path stepCloudPoolByChange(TourContext& tour) {
    expectTrue(tour.frame != nullptr, "the terminal is not open");
    auto* tab = dynamic_cast<maintab::MainTabShellController*>(tour.frame->GetTab());
    expectTrue(tab != nullptr, "the main window has no main tab");
    ui::CTalvorMainTabCtrl& strip = tab->Strip().Window();
    tour.pressKey(plat::VK_F1 + 6);  // F7
    expectTrue(pumpUntil(
                   [&] {
                       const ui::CTabCategory* c = strip.GetCurrentCategory();
                       return c && c->text == L"云指标";
                   },
                   kUiLimit),
               "F7 did not show 云指标");
    // Its first page lists the first pool already.
    std::string firstPage;
    expectTrue(pumpUntil(
                   [&] {
                       CQuotation* shown = findContent<CQuotation>(tour.page());
                       if (!shown) return firstPage = "it has no list", false;
                       if (shown->GetCondition().m_nBlockID != 0xFFFE1001u)
                           return firstPage = "its list is not of the first pool", false;
                       if (shownGoods(shown).empty()) return firstPage = "its list shows no row", false;
                       return true;
                   },
                   kDataLimit),
               "云指标's first page lists no pool: " + firstPage);

    // The drop-down lists the pools of the user's cloud indicators, the
    // first one first.
    ui::CTabItemEx* dropDown = strip.GetCloudDropDown();
    expectTrue(dropDown != nullptr, "云指标 has no 指标分组 drop-down");
    std::wstring pool;
    expectTrue(pumpUntil(
                   [&] {
                       for (const auto& s : dropDown->subItems)
                           if (!s->separator) return pool = s->text, true;
                       return false;
                   },
                   kDataLimit),
               "the 指标分组 drop-down lists no pool");
    {
        const StripMenuHand hand(pool);
        clickControl(strip, *dropDown);
        expectTrue(hand.picked(),
                   "the 指标分组 menu did not offer " + narrow(pool) + " (it offers: " + narrow(hand.offered()) + ")");
    }

    // The pool's page opens sorted by 涨幅, the highest first; its rows are
    // in the order of the world's change, and the K-line shows a share of
    // the pool.
    constexpr std::uint32_t kHighestFirst = 0;
    CQuotation* list = nullptr;
    std::vector<std::uint32_t> rows;
    std::string why;
    const bool ordered = pumpUntil(
        [&] {
            list = findContent<CQuotation>(tour.page());
            if (!list) return why = "the page has no list", false;
            const auto& c = list->GetCondition();
            if ((c.m_nBlockID & 0xFFFFF000u) != 0xFFFE1000u) return why = "the list is not of a cloud pool", false;
            if (c.m_nSortTitle != qvquote::kTitleChangeRate || c.m_nDirection != kHighestFirst)
                return why = "the list is not sorted by 涨幅, the highest first", false;
            rows = shownGoods(list);
            if (rows.size() < 2) return why = "the list shows fewer than two rows", false;
            for (std::size_t i = 1; i < rows.size(); ++i) {
                const double above = changeOf(tour.world.quoteNow(rows[i - 1]));
                const double below = changeOf(tour.world.quoteNow(rows[i]));
                if (above + 1e-4 >= below) continue;
                std::ostringstream s;
                s << "row " << i << " changes " << above << ", row " << i + 1 << " " << below;
                return why = s.str(), false;
            }
            return true;
        },
        kDataLimit);
    expectTrue(ordered, "the pool " + narrow(pool) + " is not listed by change: " + why);
    std::string kline;
    expectTrue(pumpUntil(
                   [&] {
                       const CK_Content* k = findContent<CK_Content>(tour.page());
                       const auto c = k ? k->get_currentCommodity() : nullptr;
                       const CK_Data* data = k && k->data_Shown() ? k->main_Data() : nullptr;
                       if (!c || !data || data->get_Count() == 0) return kline = "it draws no bars", false;
                       if (std::find(rows.begin(), rows.end(), c->id) == rows.end())
                           return kline = "it shows " + std::to_string(c->id) + ", not a share of the pool", false;
                       return true;
                   },
                   kDataLimit),
               "the pool's K-line is empty: " + kline);
    return tour.picture("cloud-pool-by-change");
}

}  // namespace testkit::tour
