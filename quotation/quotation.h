#pragma once
// The quote list: one grid in virtual mode showing the members of one block
// as a server-sorted, server-paged list, one column per title of a column
// set. It asks its data source for the wholly visible rows, sorts on a
// header click, flashes changed prices, tells linked contents the selected
// commodity and edits the custom-stock groups. Created by class name
// ("CQuotation") from page layouts.
//
// Threads: UI thread only.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "caption_wnd.h"
#include "content_factory.h"
#include "quotation_base.h"
#include "selection_follower.h"
#include "ui/cursor.h"

class CQuotation : public CQuotationBase {
public:
    DECLARE_QV_CONTENT(CQuotation)
    static constexpr int kLabelId = 34005;

    CQuotation();
    ~CQuotation() override;

    // ---- QvContent -------------------------------------------------------------
    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void Serialize(QvSerialize& archive) override;
    void fetchgoodsdata(link_message_info info) override;
    void RecvLinkInfo(const link_message_info& info) override;
    int GetFixedHeight() override;
    bool IsCanActive() override { return true; }
    int DealStandardMessage(int, WINDOWS_MSG) override { return -1; }
    int DealCommandMessage(int) override { return 0; }
    int DealCustomizedMessage(int code, MSG_PARAM param) override;
    using QvContent::ReSetFocus;
    virtual void ReSetFocus();

    // ---- IGridCallback ------------------------------------------------------------
    void HintCache(CGridCtrlEx* grid, CCellRange* range) override;
    void GetDisplayInfo(CGridCtrlEx* grid, GV_ITEM& item) override;
    void OnFixedRowClick(CGridCtrlEx* grid, CCellID& cell) override;
    void OnLButtonDown(CGridCtrlEx* grid, unsigned flags, plat::Point point) override;
    void OnLButtonDblClk(CGridCtrlEx* grid, unsigned flags, plat::Point point) override;
    void OnLButtonUp(CGridCtrlEx* grid, unsigned flags, plat::Point point) override;
    void OnRButtonDown(CGridCtrlEx*, unsigned, plat::Point) override {}
    void OnRButtonUp(CGridCtrlEx* grid, unsigned flags, plat::Point point) override;
    void OnKeyDown(CGridCtrlEx* grid, unsigned key, unsigned repeat, unsigned flags) override;
    void OnBeforeKeyDown(CGridCtrlEx* grid, unsigned key, unsigned repeat, unsigned flags) override;
    void OnKeyUp(CGridCtrlEx* grid, unsigned key, unsigned repeat, unsigned flags) override;
    void OnMouseMove(CGridCtrlEx* grid, unsigned flags, plat::Point point) override;
    void OnMouseWheel(CGridCtrlEx*, unsigned, short, plat::Point) override {}
    void OnSetFocus(CGridCtrlEx* grid, plat::Window* lost) override;

    // ---- IDataCallback --------------------------------------------------------------
    void OnPullData() override;
    void OnPushData() override;

    // ---- The list's own ----------------------------------------------------------------
    void SetCmdContent(QvContent* content) { m_pCmdContent = content; }
    std::uint32_t GetCurrentCommodity() const;
    std::uint32_t GetFixedBlock() const;
    std::uint32_t GetCommodityByCell(CGridCtrlEx* grid, const CCellID& cell) const;
    std::wstring GetCommodityNameByCell(CGridCtrlEx* grid, const CCellID& cell) const;
    void RefreshLableWnd(std::uint32_t block);
    void EmitLinkage(CGridCtrlEx* grid);
    void EmitShare();
    std::uint32_t AddToSelfblock(std::uint32_t commodity, std::uint32_t group);
    std::uint32_t AddToSelfblock(std::uint32_t commodity) { return AddToSelfblock(commodity, m_condition.m_nBlockID); }
    std::uint32_t DelFromSelfblock(std::uint32_t commodity, std::uint32_t group);
    std::uint32_t DelFromSelfblock(std::uint32_t commodity) { return DelFromSelfblock(commodity, m_condition.m_nBlockID); }
    std::uint32_t DelFromSelfblock();
    void ReloadSelfBlock(std::uint32_t block);

    const CQuotationCondition& GetCondition() const { return m_condition; }
    CQuotationData* GetDataSource() const { return m_pData.get(); }
    CCaptionWnd* GetLabelWnd() const { return m_pLabelWnd.get(); }
    CCaptionWnd* GetDragCaption() const { return m_pDragCaption.get(); }

protected:
    void ChangeCondition(CQuotationCondition condition, bool force);

private:
    int titleIdAt(int column) const;
    int fixedRows() const;
    bool reorderPossible() const;
    unsigned storedPosition(int row) const;
    void postToHost(std::uint32_t message, plat::WParam wparam, plat::LParam lparam) const;
    void groupChanged(std::uint32_t group) const;
    void disarm();
    void switchBlock(std::uint32_t block, bool groupSort);
    void removeFocusedRow(CGridCtrlEx* grid, int row);
    void requestAgainIfShown();
    // Before a page is asked for: the goods the user has selected on the
    // page shown (SelectionFollower).
    void noteSelection();
    // Starts the cell's flash when its value is marked changed and shows a
    // text other than the one this commodity's cell of that title showed
    // last; remembers the text either way.
    void flashIfChanged(CGridCtrlEx* grid, int row, int col, int title, const stTitleFetchData& value);

    std::unique_ptr<CQuotationData> m_pData;
    CQuotationCondition m_condition;
    int m_nFirstPage = 0;
    QvContent* m_pCmdContent = nullptr;
    bool m_bLinkagePending = false;
    bool m_bBusy = false;
    int m_nSrcRow = -1;
    int m_nSrcCol = -1;
    std::uint32_t m_nSrcCommodity = 0;
    // The goods selected, followed through re-sorted pages. It stays while
    // it is off the page shown, so its row is highlighted again when it
    // comes back.
    qvquote::SelectionFollower m_selection;
    plat::Point m_ptPress{-128, -128};
    std::unique_ptr<CCaptionWnd> m_pDragCaption;
    plat::Size m_szNameCell{};
    std::unique_ptr<CCaptionWnd> m_pLabelWnd;
    // The text each commodity's flashing titles showed last. The data
    // service keeps a value's changed mark until the commodity's next quote,
    // and the list fetches its page again after any push: the mark alone
    // would flash a cell again on every fetch, so a flash starts only where
    // the text moved. Keyed by commodity << 32 | title.
    std::unordered_map<std::uint64_t, std::wstring> m_shownTexts;
    // The page (GetPagesTaken) whose flashing values were all compared
    // with m_shownTexts when it came in; none yet at first.
    std::uint64_t m_nFlashComparedPage = static_cast<std::uint64_t>(-1);
};
