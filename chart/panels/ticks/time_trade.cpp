/*
 * Joins a tick window (CTimeTradeData) to the view that draws it. The view's layout decides how
 * many ticks fit, and that number becomes the page size the data object fetches. Posted arrivals
 * and key presses change the window in the data object, after which the content is invalidated and
 * Paint reads the new window through the view. Create must come first, since it makes both
 * objects.
 */
#include "time_trade.h"

#include "panel_codes.h"
#include "tick_data_api.h"
#include "time_trade_data.h"
#include "time_trade_view.h"
#include "ui/message_ids.h"
#include "ui/window.h"

IMPLEMENT_QV_CONTENT(CTimeTrade, QvContent)

CTimeTrade::CTimeTrade() { contentType = 3; }

CTimeTrade::~CTimeTrade() {
    m_data.reset();
    m_view.reset();
}

bool CTimeTrade::Create(plat::Window* parent) {
    if (parent == nullptr) return false;
    QvContent::Create(parent);
    m_data = std::make_unique<CTimeTradeData>(parent->handle());
    m_view = std::make_unique<CTimeTradeViewEx>(m_data.get());
    return m_view->Create(parent);
}

void CTimeTrade::invalidate_Content() {
    if (parentWnd != nullptr) parentWnd->invalidate(rect);
}

void CTimeTrade::SetRect(plat::Rect r) {
    r.left += 1;
    r.top += 1;
    QvContent::SetRect(r);
    if (m_view) {
        m_view->SetRect(r.left, r.top, r.right, r.bottom);
        justgetdata();
    }
    invalidate_Content();
}

// Must run after the view's SetRect, because it copies the rows and groups from the view. 20 rows
// in 2 groups make a page of 40. An unchanged page fetches nothing, and neither does a page of 0.
void CTimeTrade::justgetdata() {
    m_rows = m_view->m_rows;
    m_groups = m_view->m_groups;
    const int page = m_rows * m_groups;
    if (page == m_page) return;
    m_page = page;
    if (m_page != 0) {
        m_data->set_Page(m_page);
        m_data->fetch_Data(false);
    }
}

void CTimeTrade::Paint(plat::Canvas* dc, const plat::Rect&) {
    if (dc != nullptr && m_view) m_view->Paint(*dc);
}

void CTimeTrade::fetchgoodsdata(link_message_info info) {
    // 0xFFFFFFFF stands for no goods. An id already shown skips the reload, but the link info is
    // stored either way.
    if (info.goods_id != 0xFFFFFFFFu && info.goods_id != goods.goods_id && m_data) {
        m_data->set_StockId(info);
        if (m_page != 0) {
            m_data->set_Page(m_page);
            m_data->fetch_Data(false);
        }
        m_view->set_StockId(info.goods_id);
        // The view has just rebuilt its columns for the new goods, so it is laid out again before
        // the page size is read.
        m_view->SetRect(rect.left, rect.top, rect.right, rect.bottom);
        justgetdata();
    }
    goods = info;
}

void CTimeTrade::SetRunTimeRectStat(int stat) {
    runTimeRectStat = stat;
    // A value other than 0 or 1 is stored and leaves the view as it was.
    if (!m_view || (stat != 0 && stat != 1)) return;
    const bool on = stat == 1;
    m_view->m_bFooter = on;
    m_view->m_bTitle = on;
    m_view->m_bFrame = on;
    m_view->m_bRowLines = false;
    m_view->m_bLegend = false;
}

int CTimeTrade::DealStandardMessage(int code, WINDOWS_MSG msg) {
    if (code == UM_KEYDOWN) return keydown(msg.nChar);
    return -1;
}

int CTimeTrade::keydown(int key) {
    if (m_page == 0 || !m_data) return -1;
    int step = 0;
    int result = 0;
    switch (key) {
    case plat::VK_PRIOR: step = -(m_groups * m_page); break;
    case plat::VK_NEXT: step = m_groups * m_page; break;
    case plat::VK_END: step = 0; break;
    case plat::VK_UP: step = -1; break;
    case plat::VK_DOWN: step = 1; break;
    default: result = -1; break;
    }
    m_data->move_Page(step, m_page);
    invalidate_Content();
    return result;
}

int CTimeTrade::DealCustomizedMessage(int code, MSG_PARAM param) {
    if (code != static_cast<int>(UM_DEALDATACOMING) || !m_data) return -1;
    // A message posted for the previous goods may still be queued after a switch; its id no longer
    // matches.
    if (static_cast<std::uint32_t>(param.lParam) != goods.goods_id) return -1;
    if (param.wParam == 0) {
        // The pull means data has arrived, so it is read locally without a new network request.
        m_data->fetch_Data(true);
        m_data->fill_Page();
    } else if (param.wParam == 1 && m_data->following()) {
        m_data->fetch_Data(true);
    }
    invalidate_Content();
    return 0;
}
