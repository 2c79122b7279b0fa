#pragma once
// The tick list ("明细") as a panel content: one window of the current
// goods' ticks that follows the newest ticks and pages with the keyboard.
// Lives inside the tick and price container and is a content of its own.
//
// Threads: UI thread only.

#include <memory>

#include "content_factory.h"
#include "panelmanager/qvcontent.h"

class CTimeTradeData;
class CTimeTradeViewEx;

class CTimeTrade : public QvContent {
public:
    DECLARE_QV_CONTENT(CTimeTrade)
    CTimeTrade();
    ~CTimeTrade() override;

    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void fetchgoodsdata(link_message_info info) override;
    bool IsCanActive() override { return true; }
    void SetRunTimeRectStat(int stat) override;
    int GetFixedWidth() override { return 198; }
    int DealStandardMessage(int code, WINDOWS_MSG msg) override;
    int DealCommandMessage(int) override { return -1; }
    int DealCustomizedMessage(int code, MSG_PARAM param) override;

    int keydown(int key);
    CTimeTradeViewEx* view() const { return m_view.get(); }
    CTimeTradeData* data() const { return m_data.get(); }
    int page() const { return m_page; }

private:
    void justgetdata();
    void invalidate_Content();

    std::unique_ptr<CTimeTradeData> m_data;
    std::unique_ptr<CTimeTradeViewEx> m_view;
    int m_page = 0;
    int m_groups = -1;
    int m_rows = -1;
};
