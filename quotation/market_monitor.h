#pragma once
// The market monitor: the data service's market-monitor events of one block,
// one line each (time, commodity, event, value) coloured by direction, oldest
// at the top. It follows pushed events, scrolls back by key and wheel, and
// opens an event's commodity on a double click or Enter. Layouts: one line
// (model 0, the status bar's ticker), one list (1), or as many side-by-side
// lists as fit (2). Created by class name ("CMarketMonitor").
//
// Threads: UI thread only.

#include <map>
#include <memory>

#include "content_factory.h"
#include "market_monitor_data.h"
#include "quotation_base.h"

enum SIZE_MODEL { SIZE_MODEL_LINE = 0, SIZE_MODEL_LIST = 1, SIZE_MODEL_COLUMNS = 2 };

class CMarketMonitor : public CQuotationBase {
public:
    DECLARE_QV_CONTENT(CMarketMonitor)

    CMarketMonitor();
    ~CMarketMonitor() override;

    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void Serialize(QvSerialize&) override {}
    void fetchgoodsdata(link_message_info info) override;
    bool IsCanActive() override { return true; }
    int DealStandardMessage(int, WINDOWS_MSG) override { return -1; }
    int DealCommandMessage(int) override { return -1; }
    int DealCustomizedMessage(int code, MSG_PARAM param) override;
    using QvContent::ReSetFocus;
    virtual void ReSetFocus();

    void SetLayoutModel(SIZE_MODEL model) { m_model = model; }
    void SetTitleGrp(int set) { m_nColumnSet = set; }
    int GetRowHeigh() const { return m_nRowHeight; }
    plat::Size GetVirtualSize() const;
    void SetTransparent();
    void SetBkColor(COLORREF color);
    // A painted picture of the first list.
    plat::Image GetBitmap();

    void HintCache(CGridCtrlEx*, CCellRange*) override {}
    void GetDisplayInfo(CGridCtrlEx* grid, GV_ITEM& item) override;
    void OnFixedRowClick(CGridCtrlEx*, CCellID&) override {}
    void OnLButtonDown(CGridCtrlEx* grid, unsigned flags, plat::Point point) override;
    void OnLButtonDblClk(CGridCtrlEx* grid, unsigned flags, plat::Point point) override;
    void OnLButtonUp(CGridCtrlEx* grid, unsigned flags, plat::Point point) override;
    void OnRButtonDown(CGridCtrlEx*, unsigned, plat::Point) override {}
    void OnRButtonUp(CGridCtrlEx*, unsigned, plat::Point) override {}
    void OnKeyDown(CGridCtrlEx* grid, unsigned key, unsigned repeat, unsigned flags) override;
    void OnBeforeKeyDown(CGridCtrlEx* grid, unsigned key, unsigned repeat, unsigned flags) override;
    void OnKeyUp(CGridCtrlEx*, unsigned, unsigned, unsigned) override {}
    void OnMouseMove(CGridCtrlEx*, unsigned, plat::Point) override {}
    void OnMouseWheel(CGridCtrlEx* grid, unsigned flags, short delta, plat::Point point) override;
    void OnSetFocus(CGridCtrlEx* grid, plat::Window* lost) override;

    void OnPullData() override { repaintLists(); }
    void OnPushData() override { repaintLists(); }

    CMarketMonitorData* GetDataSource() const { return m_pData.get(); }
    const MarketMonitorCondition& GetCondition() const { return m_condition; }
    int RowsPerList() const { return m_nRowsPerList; }
    void SetWheelLines(int lines) { m_nWheelLines = lines; }

private:
    std::unique_ptr<CGridCtrlEx> createList(plat::Window* parent);
    int columnCount() const { return m_nColumnSet == 0 ? 4 : 3; }
    int indexOf(const CGridCtrlEx* grid) const;
    int windowRows() const;  // rows of all lists together
    void request();
    void moveTo(std::uint64_t anchor, bool forward);
    void openRecord(int index);
    void repaintLists();

    std::unique_ptr<CMarketMonitorData> m_pData;
    // Gone with the monitor: an ask put off until the start's first board
    // finds it so.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    MarketMonitorCondition m_condition;
    int m_nRowHeight = 0;
    int m_nListWidth = 0;
    SIZE_MODEL m_model = SIZE_MODEL_COLUMNS;
    int m_nColumnSet = 0;
    int m_nSavedFocusRow = -1;
    int m_nRowsPerList = 1;
    int m_nWheelLines = 3;
    std::map<int, plat::Size> m_mapWidthCache;
};
