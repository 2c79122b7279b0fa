/*
 * Joins a data object, a view that draws from it, a refresh timer and, for the breakeven graph, a
 * label with two tabs. set_StockId sends the first request and starts the timer, whose ticks
 * repeat it; on_DataComing hands the posted request number to the data object, which signals its
 * listeners once the answer is accepted. Both graph classes share this path and differ in the
 * parts made by Create, and get_GraphType must agree with the view made there.
 */
#include "breakeven_graph.h"

#include <atomic>

#include "breakeven_data.h"
#include "breakeven_view.h"
#include "fundflow_view.h"
#include "qv_timer.h"
#include "qvutility.h"
#include "theme.h"
#include "ui/window.h"

namespace {

std::atomic<unsigned> g_fundFlowRefreshMs{kFundFlowRefreshMs};

}  // namespace

// 0 restores the default. make_Parts reads the value once, so graphs already created keep their
// period.
void CBreakeven_Graph::set_RefreshPeriod(unsigned ms) { g_fundFlowRefreshMs = ms == 0 ? kFundFlowRefreshMs : ms; }

CBreakeven_Lable::CBreakeven_Lable(CBreakeven_Graph* owner_graph)
    : owner(owner_graph), font(qvtheme::font(L"BiaoTiLanZiTi")) {
    const std::string pictures = CQvPathMgr::Instance().GetPath(1) + "/pic/";
    earn = plat::Image::load(pictures + "BEarn.png");
    earn_selected = plat::Image::load(pictures + "BEarn_S.png");
    loss = plat::Image::load(pictures + "BLoss.png");
    loss_selected = plat::Image::load(pictures + "BLoss_S.png");
}

CBreakeven_Lable::~CBreakeven_Lable() = default;

void CBreakeven_Lable::Paint(plat::Canvas& dc) {
    // The middle is worked out the same way in on_LButtonDown, and the two must stay alike or
    // clicks would miss the painted tabs. At a width of 101 the left tab gets 50 pixels and the
    // right one 51.
    const int m = area.left + area.width() / 2;
    const plat::Rect left{area.left, area.top, m, area.bottom};
    const plat::Rect right{m, area.top, area.right, area.bottom};
    const int g = owner ? owner->get_Group() : 0;
    const plat::Image& earn_picture = g == 1 ? earn_selected : earn;
    const plat::Image& loss_picture = g == 2 ? loss_selected : loss;
    // The source is the whole picture, sized as the tab's unselected picture.
    if (!earn_picture.isNull()) GdiplusPaintHelper(dc, earn_picture, left, {0, 0, earn.width(), earn.height()});
    if (!loss_picture.isNull()) GdiplusPaintHelper(dc, loss_picture, right, {0, 0, loss.width(), loss.height()});
    dc.save();
    dc.setFont(font);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(0xFFE1CC);
    dc.drawText(L"获利性成交", left, 0x825);
    dc.drawText(L"亏损性成交", right, 0x825);
    dc.restore();
}

CBreakeven_Graph::CBreakeven_Graph() = default;

CBreakeven_Graph::~CBreakeven_Graph() {
    // The view was given a plain pointer to the data object and must not outlive it, so it goes
    // first.
    view_.reset();
    data_.reset();
    label_.reset();
    timer_.reset();
}

void CBreakeven_Graph::make_Parts(plat::Window* host, bool with_label) {
    host_ = host;
    if (with_label) label_ = std::make_unique<CBreakeven_Lable>(this);
    data_ = std::make_unique<CBreakeven_Data>(host);
    if (with_label)
        view_ = std::make_unique<CBreakeven_View>(host, data_.get());
    else
        view_ = std::make_unique<CFundFlow_View>(host, data_.get());
    // Created but not started: ticks begin with set_StockId, once there is a goods to ask for.
    timer_ = std::make_unique<QvTimer>(g_fundFlowRefreshMs.load());
    timer_->connect([this] { on_Timer(); });
}

void CBreakeven_Graph::Create(plat::Window* host) { make_Parts(host, true); }
void CFundFlow_Graph::Create(plat::Window* host) { make_Parts(host, false); }

void CBreakeven_Graph::set_Rect(const plat::Rect& r) {
    int h = 0;
    if (label_) {
        // The loss picture sets the height of the tabs. If it could not be loaded the height is 0
        // and the view takes the whole rectangle.
        h = label_->loss.isNull() ? 0 : label_->loss.height();
        label_->area = {r.left, r.top, r.right, r.top + h};
    }
    if (view_) view_->set_Rect({r.left, r.top + h, r.right, r.bottom});
    area_ = r;
}

void CBreakeven_Graph::Paint(plat::Canvas& dc, const plat::Rect&) {
    if (label_) label_->Paint(dc);
    if (view_) view_->Paint(dc);
}

void CFundFlow_Graph::Paint(plat::Canvas& dc, const plat::Rect&) {
    if (view_) view_->Paint(dc);
}

void CBreakeven_Graph::set_StockId(const unsigned& id) {
    if (!data_) return;
    data_->set_StockId(id);
    // Stopped and started again around the request, so that the refresh period counts from the new
    // goods. Kind 3 empties the records, which stay empty until the answer is parsed.
    if (timer_) timer_->Stop();
    data_->fetch_Data(3, get_GraphType());
    if (timer_ && host_) timer_->Start(host_->handle());
}

void CFundFlow_Graph::set_StockId(const unsigned& id) { CBreakeven_Graph::set_StockId(id); }

void CBreakeven_Graph::on_Timer() {
    if (data_) data_->fetch_Data(3, get_GraphType());
}

void CBreakeven_Graph::on_DataComing(std::intptr_t wparam) {
    // Nothing more to do if the answer was accepted or belongs to an older request; what remains
    // is a failure of the latest one.
    if (!data_ || data_->accept_Answer(wparam) || wparam != data_->get_RequestNumber()) return;
    // The latest fund-flow answer could not be read: a view that has shown
    // nothing yet says so instead of waiting on.
    if (auto* flow = dynamic_cast<CFundFlow_View*>(view_.get())) flow->show_Failure(data_->get_Text().empty());
}

// Returns -1 whether or not a tab was hit; the selection is the effect. A graph without a label
// has no tabs and leaves at once.
int CBreakeven_Graph::on_LButtonDown(int x, int y) {
    if (!label_) return -1;
    const plat::Rect& l = label_->area;
    const int m = l.left + l.width() / 2;
    const auto inside = [x, y](const plat::Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
    if (inside(l)) {
        if (inside({l.left, l.top, m, l.bottom}))
            select_Group(1);
        else if (inside({m, l.top, l.right, l.bottom}))
            select_Group(2);
    }
    return -1;
}

void CBreakeven_Graph::select_Group(int g) {
    if (!view_) return;
    if (get_GraphType() == 11) {
        // The cast to a reference throws if the view is of another class, so type 11 must go with
        // the view made for the labelled graph. Switching tabs rebuilds from what the view has and
        // sends no request.
        auto& view = dynamic_cast<CBreakeven_View&>(*view_);
        if (g != view.group) {
            view.group = g;
            view.build_Colors();
            view.build_Rows();
            view.build_Slices();
        }
    }
    if (host_) host_->invalidate(area_);
}

// 0 means no tab is selected, and the label then paints both in their plain pictures.
int CBreakeven_Graph::get_Group() const {
    if (!view_ || get_GraphType() != 11) return 0;
    const auto* view = dynamic_cast<const CBreakeven_View*>(view_.get());
    return view ? view->group : 0;
}
