#pragma once
// The price table ("分价") as a panel content: ties the price statistics of
// the current goods to their view. Lives inside the tick and price
// container and is a content of its own that layouts can name.
//
// Threads: UI thread only.

#include <memory>

#include "content_factory.h"
#include "panelmanager/qvcontent.h"

class CPriTradeData;
class PriTradeView;

class CPriTrade : public QvContent {
public:
    DECLARE_QV_CONTENT(CPriTrade)
    CPriTrade();
    ~CPriTrade() override;

    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void fetchgoodsdata(link_message_info info) override;
    void SetRunTimeRectStat(int stat) override;
    int GetFixedWidth() override { return 198; }
    int DealStandardMessage(int code, WINDOWS_MSG msg) override;
    int DealCommandMessage(int) override { return -1; }
    int DealCustomizedMessage(int code, MSG_PARAM param) override;

    int keydown(int key);
    PriTradeView* view() const { return m_view.get(); }
    CPriTradeData* data() const { return m_data.get(); }

private:
    void invalidate_Content();

    std::unique_ptr<CPriTradeData> m_data;
    std::unique_ptr<PriTradeView> m_view;
};
