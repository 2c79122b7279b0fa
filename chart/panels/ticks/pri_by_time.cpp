#include "pri_by_time.h"

#include "button_unit.h"
#include "panel_codes.h"
#include "panel_content_data.h"
#include "pri_trade.h"
#include "qvserialize.h"
#include "theme.h"
#include "time_trade.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"

IMPLEMENT_QV_CONTENT(CPriByTime, QvContent)

namespace {

constexpr int kTickTab = 3;
constexpr int kPriceTab = 4;
// The key-ups the more button sends its parent: F1 for the tick list, F2
// for the price table.
constexpr int kTickMoreKey = plat::VK_F1;
constexpr int kPriceMoreKey = plat::VK_F1 + 1;

}  // namespace

CPriByTime::CPriByTime() : m_props(std::make_unique<CPriVol_SerializeData>()) { contentType = kTickTab; }

CPriByTime::~CPriByTime() {
    m_sub.reset();
    m_tabs.clear();
    m_more.reset();
    m_props.reset();
}

void CPriByTime::Serialize(QvSerialize& archive) {
    m_props->Serialize(archive);
    border = m_props->DrawBorder;
}

bool CPriByTime::Create(plat::Window* parent) {
    if (parent == nullptr) return false;
    QvContent::Create(parent);
    m_tabs.clear();
    if (m_props->By2) {
        m_tabs.push_back(std::make_unique<CButtonUnitDraw>(kTickTab, L"明细", parent));
        m_tabs.push_back(std::make_unique<CButtonUnitDraw>(kPriceTab, L"分价", parent));
        m_tabs[0]->active = m_props->Type != 2;
        m_tabs[1]->active = m_props->Type == 2;
    }
    m_moreCaption = m_props->MaxStat ? L"还原" : L"更 多";
    m_more = std::make_unique<CButtonUnitDraw>(-1, m_moreCaption, parent);
    m_more->rect = {};
    contentType = m_props->Type == 2 ? kPriceTab : kTickTab;
    return createcontent();
}

bool CPriByTime::createcontent() {
    if (parentWnd == nullptr) return false;
    m_sub.reset();
    if (contentType == kPriceTab) m_sub = std::make_unique<CPriTrade>();
    else m_sub = std::make_unique<CTimeTrade>();
    m_sub->Create(parentWnd);
    m_sub->SetRunTimeRectStat(m_props->MaxStat ? 1 : 0);
    return true;
}

void CPriByTime::SetRect(plat::Rect r) {
    r.top += 3;
    QvContent::SetRect(r);
    m_inner = {rect.left + 1, rect.top + 1, rect.right - 4, m_props->By2 ? rect.bottom - 6 : rect.bottom - 1};
    if (m_tabs.empty()) {
        m_subRect = m_inner;
    } else {
        const int n = static_cast<int>(m_tabs.size());
        const int w = (m_inner.right - m_inner.left) / n;
        for (int i = 0; i < n; ++i)
            m_tabs[i]->set_Rect({m_inner.left + i * w, m_inner.top, m_inner.left + (i + 1) * w, -1});
        m_tabs.back()->rect.right = m_inner.right;
        if (m_more) {
            if (m_props->NeedShowMore) {
                m_more->set_Rect({m_inner.left, -1, m_inner.right, m_inner.bottom});
            } else {
                m_more->rect = {};
            }
            m_more->active = false;
        }
        const int bottom = (m_props->NeedShowMore && m_more) ? m_more->rect.top : m_inner.bottom;
        m_subRect = {m_inner.left, m_tabs.back()->rect.bottom, m_inner.right, bottom};
    }
    if (m_sub) m_sub->SetRect(m_subRect);
}

void CPriByTime::invalidate(const plat::Rect& r) {
    if (parentWnd != nullptr) parentWnd->invalidate(r);
}

void CPriByTime::fetchgoodsdata(link_message_info) {
    if (m_props->Passive) return;
    const QvShare& share = GetShare();
    goods.goods_id = share.goods_id;
    goods.block_id = share.block_id;
    if (m_sub) m_sub->fetchgoodsdata(goods);
    invalidate(rect);
}

void CPriByTime::RecvLinkInfo(const link_message_info& info) {
    goods.block_id = info.block_id;
    if (info.goods_id != 0 && info.goods_id != goods.goods_id) {
        setstockid(info);
        invalidate(rect);
    }
}

void CPriByTime::setstockid(const link_message_info& info) {
    goods = info;
    if (m_sub) m_sub->fetchgoodsdata(goods);
    invalidate(rect);
}

int CPriByTime::GetFixedWidth() { return m_sub ? m_sub->GetFixedWidth() : 198; }

int CPriByTime::DealCustomizedMessage(int code, MSG_PARAM param) {
    return m_sub ? m_sub->DealCustomizedMessage(code, param) : -1;
}

int CPriByTime::DealStandardMessage(int code, WINDOWS_MSG msg) {
    const plat::Point point{msg.x, msg.y};
    switch (code) {
    case UM_LBUTTONDOWN:
        if (!rect.contains(point)) return -1;
        return LButtonDown(msg.nFlags, point) ? 0 : -1;
    case UM_LBUTTONUP:
        if (m_morePressed && parentWnd != nullptr)
            plat::post(parentWnd->handle(), plat::WM_KEYUP, contentType == kPriceTab ? kPriceMoreKey : kTickMoreKey, 0);
        m_morePressed = false;
        if (m_sub) m_sub->SetRunTimeRectStat(m_props->MaxStat ? 1 : 0);
        return -1;
    case UM_MOUSEMOVE:
        if (rect.contains(point)) {
            for (auto& tab : m_tabs) tab->on_MouseMove(point.x, point.y);
            if (m_more) m_more->on_MouseMove(point.x, point.y);
        }
        return -1;
    default:
        if (m_sub) m_sub->DealStandardMessage(code, msg);
        return -1;
    }
}

bool CPriByTime::LButtonDown(int, plat::Point point) {
    if (!m_inner.contains(point)) return false;
    if (m_more && m_more->rect.contains(point)) {
        m_props->MaxStat = !m_props->MaxStat;
        m_more->active = true;
        // The caption follows the state only when the panel is created anew.
        m_more->caption = m_moreCaption;
        invalidate(m_more->rect);
        m_morePressed = true;
        return true;
    }
    if (m_subRect.contains(point)) return true;
    for (auto& tab : m_tabs) {
        if (tab->rect.contains(point)) {
            tab->active = true;
            if (tab->id != contentType && tab->id != -1) {
                contentType = tab->id;
                createcontent();
                m_sub->SetRect(m_subRect);
                // A container that has no goods yet (a passive one before
                // its first link) gives its new pane none either.
                if (goods.goods_id != 0) m_sub->fetchgoodsdata(goods);
            }
        } else {
            tab->active = false;
        }
        invalidate(tab->rect);
    }
    return false;
}

void CPriByTime::Paint(plat::Canvas* dc, const plat::Rect& clip) {
    QvContent::Paint(dc, clip);
    if (dc == nullptr) return;
    plat::Canvas* memory = paintDC.get();
    if (memory == nullptr) return;
    memory->save();
    PrepareDC(memory, rect);
    memory->fillRect(rect, IGetColor(L"BeiJingYanSe"));
    paintcontent(*memory);
    draw_Border(memory, rect, IGetColor(L"BianKuangYanSe"));
    memory->restore();
    dc->drawImage(paintBitmap, rect.left, rect.top);
}

void CPriByTime::paintcontent(plat::Canvas& dc) {
    if (m_props->By2) draw_MyBorder(dc, m_inner, IGetColor(L"BianKuangYanSe"));
    drawbutton(dc);
    if (m_sub) m_sub->Paint(&dc, m_subRect);
}

void CPriByTime::drawbutton(plat::Canvas& dc) {
    for (const auto& tab : m_tabs) tab->Draw(dc);
    if (m_more && !m_more->rect.isEmpty()) m_more->Draw(dc);
}

void CPriByTime::draw_MyBorder(plat::Canvas& dc, const plat::Rect& r, plat::Color color) {
    dc.save();
    dc.setPen({plat::PenStyle::Solid, 0, color});
    dc.setRop2(plat::Rop2::CopyPen);
    dc.polyline({{r.right, r.top}, {r.left, r.top}, {r.left, r.bottom}});
    dc.polyline({{r.right, r.top}, {r.right, r.bottom}, {r.left - 1, r.bottom}});
    dc.restore();
}
