/*
 * Owns the statistics and the view that draws them, and passes the panel's calls between the two.
 * A change of goods goes to the statistics first, which fetch at once, and then to the view; a
 * later arrival comes back as a window message, refetches and repaints. Scrolling moves the view's
 * first row, checked against the count the statistics hold. Create makes both objects; until then
 * painting and keys do nothing.
 */
#include "pri_trade.h"

#include <algorithm>

#include "panel_codes.h"
#include "pri_trade_data.h"
#include "pri_trade_view.h"
#include "tick_data_api.h"
#include "ui/message_ids.h"
#include "ui/window.h"

IMPLEMENT_QV_CONTENT(CPriTrade, QvContent)

CPriTrade::CPriTrade() { contentType = 4; }

CPriTrade::~CPriTrade() {
    m_data.reset();
    m_view.reset();
}

bool CPriTrade::Create(plat::Window* parent) {
    if (parent == nullptr) return false;
    QvContent::Create(parent);
    // The statistics come first because the view keeps a plain pointer to them.
    m_data = std::make_unique<CPriTradeData>(parent->handle());
    m_view = std::make_unique<PriTradeView>(m_data.get());
    return m_view->Create(parent);
}

void CPriTrade::invalidate_Content() {
    if (parentWnd != nullptr) parentWnd->invalidate(rect);
}

void CPriTrade::SetRect(plat::Rect r) {
    r.left += 1;
    r.top += 1;
    QvContent::SetRect(r);
    if (m_view) m_view->SetRect(r.left, r.top, r.right, r.bottom);
    invalidate_Content();
}

void CPriTrade::Paint(plat::Canvas* dc, const plat::Rect&) {
    if (dc != nullptr && m_view) m_view->Paint(*dc);
}

void CPriTrade::fetchgoodsdata(link_message_info info) {
    // A page tells its panes of a new shared goods with an empty record: the
    // table named alone on a page then shows the shared goods. Inside the
    // tick and price container it is always given its goods.
    if (info.goods_id == 0) {
        const QvShare& share = GetShare();
        info.goods_id = share.goods_id;
        info.block_id = share.block_id;
    }
    // 0xFFFFFFFF stands for no goods. Naming the current goods again skips the refetch, but the
    // record is stored below either way, so a changed block_id is kept.
    if (info.goods_id != 0xFFFFFFFFu && info.goods_id != goods.goods_id && m_data) {
        m_data->set_StockId(info);
        m_view->set_StockId(info.goods_id);
        m_view->SetRect(rect.left, rect.top, rect.right, rect.bottom);
    }
    goods = info;
}

void CPriTrade::SetRunTimeRectStat(int stat) {
    runTimeRectStat = stat;
    if (!m_view || (stat != 0 && stat != 1)) return;
    const bool on = stat == 1;
    m_view->m_bFooter = on;
    m_view->m_bTitle = on;
    m_view->m_bLegend = on;
    m_view->m_bFrame = on;
    m_view->m_bRowLines = false;
}

int CPriTrade::DealStandardMessage(int code, WINDOWS_MSG msg) {
    if (code == UM_KEYDOWN) return keydown(msg.nChar);
    return -1;
}

int CPriTrade::keydown(int key) {
    if (!m_view) return -1;
    const int rows = m_view->m_rows;
    if (rows == 0) return -1;
    int step = 0;
    int result = 0;
    switch (key) {
    case plat::VK_PRIOR: step = -rows; break;
    case plat::VK_NEXT: step = rows; break;
    case plat::VK_END: step = 0; break;
    case plat::VK_UP: step = -1; break;
    case plat::VK_DOWN: step = 1; break;
    default: result = -1; break;
    }
    const int first = std::max(0, m_view->m_firstItem + step);
    int count = 0;
    m_data->get_Records(count);
    // The page moves only if the new position still fills every row. With 20 rows, 50 levels and
    // the first at 20, Page Down asks for 40; 50 is less than 60, so nothing moves, while Down
    // still goes to 21.
    if (count >= first + rows) m_view->m_firstItem = first;
    invalidate_Content();
    return result;
}

int CPriTrade::DealCustomizedMessage(int code, MSG_PARAM param) {
    if (code != static_cast<int>(UM_PRICESTATCOMING) || !m_data) return -1;
    if (static_cast<std::uint32_t>(param.lParam) != goods.goods_id) return -1;
    if (param.wParam == 0 || param.wParam == 1) m_data->fetch_Data(true);
    invalidate_Content();
    return 0;
}
