/*
 * Shows one replaceable graph above a button strip and passes page events on to it. Goods ids from
 * the page's share or a link go to the graph, which sends the request; word of the answer comes
 * back through DealCustomizedMessage, and a repaint follows. Create has to run first: graph and
 * strip do not exist before it, which is why the handlers test their pointers.
 */
#include "breakeven_content.h"

#include "breakeven_data.h"
#include "breakeven_graph.h"
#include "button_strip.h"
#include "chart_messages.h"
#include "panelmanager/panel_codes.h"
#include "panelmanager/panel_content_data.h"
#include "theme.h"
#include "ui/window.h"

IMPLEMENT_QV_CONTENT(CBreakeven_Content, QvContent)

CBreakeven_Content::CBreakeven_Content() : props_(std::make_unique<CBreakeven_SerializeData>()) { contentType = 11; }

CBreakeven_Content::~CBreakeven_Content() {
    graph_.reset();
    strip_.reset();
    props_.reset();
}

void CBreakeven_Content::Serialize(QvSerialize& archive) { props_->Serialize(archive); }

bool CBreakeven_Content::Create(plat::Window* parent) {
    if (parent == nullptr) return false;
    QvContent::Create(parent);
    graph_ = std::make_unique<CFundFlow_Graph>();
    graph_->Create(parent);
    strip_ = std::make_unique<CQvButton_Component>();
    strip_->init_Buttons(parent, {make_ComponentButton(1, L"资金流向", 2, 0, 12)});
    return true;
}

void CBreakeven_Content::SetRect(plat::Rect r) {
    // A rectangle that arrives before Create is dropped and the base class does not hear of it
    // either, so layout needs a SetRect after Create.
    if (!strip_) return;
    QvContent::SetRect(r);
    set_ContentRect(rect);
}

// With r {0, 0, 340, 200} and a strip 24 high the frame is {1, 1, 339, 175}, the graph {2, 2, 338,
// 174} and the strip {2, 178, 338, 198}.
void CBreakeven_Content::set_ContentRect(const plat::Rect& r) {
    const int h = strip_ ? strip_->get_Height() : 0;
    frame_ = {r.left + 1, r.top + 1, r.right - 1, r.bottom - h - 1};
    if (graph_) graph_->set_Rect({r.left + 2, r.top + 2, r.right - 2, r.bottom - h - 2});
    if (strip_) strip_->set_Rect({r.left + 2, r.bottom - h + 2, r.right - 2, r.bottom - 2}, 1);
}

void CBreakeven_Content::Paint(plat::Canvas* dc, const plat::Rect& clip) {
    if (dc == nullptr || rect.isEmpty()) return;
    QvContent::Paint(dc, clip);
    plat::Canvas* memory = paintDC.get();
    if (memory == nullptr) return;
    memory->save();
    PrepareDC(memory, rect);
    memory->fillRect(rect, IGetColor(L"BeiJingYanSe"));
    Paint_Content(*memory);
    draw_Border(memory, rect, IGetColor(L"BianKuangYanSe"));
    memory->restore();
    dc->drawImage(paintBitmap, rect.left, rect.top);
}

void CBreakeven_Content::Paint_Content(plat::Canvas& dc) {
    if (graph_) graph_->Paint(dc, rect);
    draw_Frame(dc, frame_, IGetColor(L"BianKuangYanSe"));
    if (strip_) strip_->Paint(dc);
}

void CBreakeven_Content::draw_Frame(plat::Canvas& dc, const plat::Rect& r, plat::Color colour) {
    dc.save();
    dc.setPen(plat::Pen{plat::PenStyle::Solid, 1, colour});
    dc.setRop2(plat::Rop2::CopyPen);
    // Both lines start at the top right corner and together close the frame. The second runs one
    // pixel past the left edge, so the bottom left corner is covered even if a line's end point is
    // not drawn.
    dc.polyline({{r.right, r.top}, {r.left, r.top}, {r.left, r.bottom}});
    dc.polyline({{r.right, r.top}, {r.right, r.bottom}, {r.left - 1, r.bottom}});
    dc.restore();
}

void CBreakeven_Content::fetchgoodsdata(link_message_info) {
    const QvShare& share = GetShare();
    goods.goods_id = share.goods_id;
    goods.block_id = share.block_id;
    if (goods.goods_id != 0 && graph_) graph_->set_StockId(goods.goods_id);
}

void CBreakeven_Content::RecvLinkInfo(const link_message_info& info) {
    goods = info;
    if (goods.goods_id != 0 && graph_) graph_->set_StockId(goods.goods_id);
    if (parentWnd) parentWnd->invalidate(rect);
}

void CBreakeven_Content::set_StockId(unsigned id) {
    if (id != 0 && graph_) graph_->set_StockId(id);
}

void CBreakeven_Content::fetch_Data(unsigned id) {
    if (id != 0 && goods.goods_id != 0 && graph_) graph_->set_StockId(goods.goods_id);
}

int CBreakeven_Content::get_ContentType() const { return graph_ ? graph_->get_GraphType() : contentType; }

int CBreakeven_Content::DealCustomizedMessage(int code, MSG_PARAM param) {
    if (code == UM_BREAKEVENDATACOMING) {
        // wParam is the request number; the graph compares it with its latest one, so the answer
        // to a superseded request changes nothing.
        if (graph_) graph_->on_DataComing(static_cast<std::intptr_t>(param.wParam));
        if (parentWnd) parentWnd->invalidate(rect);
    }
    return -1;
}

int CBreakeven_Content::DealStandardMessage(int code, WINDOWS_MSG msg) {
    const plat::Point p{msg.x, msg.y};
    switch (code) {
    case UM_LBUTTONUP: {
        if (!rect.contains(p)) return -1;
        // The id of the button hit doubles as the graph type for change_Graph, which ignores
        // values other than 11 and 12. With no button hit the click goes to the graph.
        const int id = strip_ ? strip_->on_LButtonDown(p) : 0;
        if (id > 0)
            change_Graph(id);
        else if (graph_)
            graph_->on_LButtonDown(p.x, p.y);
        return 0;
    }
    case UM_MOUSEMOVE:
        return strip_ ? strip_->on_MouseMove(p) : -1;
    case UM_MOUSELEAVE:
        if (strip_) strip_->on_MouseLeave();
        return 0;
    default:
        return -1;
    }
}

void CBreakeven_Content::change_Graph(int type) {
    if (!graph_ || type == graph_->get_GraphType() || (type != 11 && type != 12)) return;
    graph_.reset();
    if (type == 11)
        graph_ = std::make_unique<CBreakeven_Graph>();
    else
        graph_ = std::make_unique<CFundFlow_Graph>();
    // Create makes the data object and the view, so it must precede the two calls below: a new
    // graph has neither a rectangle nor a goods until they are handed over again.
    graph_->Create(parentWnd);
    set_ContentRect(rect);
    if (goods.goods_id != 0) graph_->set_StockId(goods.goods_id);
    if (parentWnd) parentWnd->invalidate(rect);
}
