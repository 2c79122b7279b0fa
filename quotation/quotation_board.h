#pragma once
// The ranking board: six short lists of one block side by side, each under
// its caption (today's gainers, five-minute risers, ranges, losers,
// five-minute fallers, volume ratios), all filled from one full sort of the
// data service. Keys walk between the lists; the chosen commodity goes to the
// linked contents. Created by class name ("CQuotationBoard").
//
// Threads: UI thread only.

#include <array>
#include <memory>
#include <vector>

#include "caption_wnd.h"
#include "content_factory.h"
#include "quotation_base.h"
#include "selection_follower.h"

class CQuotationBoard : public CQuotationBase {
public:
    DECLARE_QV_CONTENT(CQuotationBoard)
    static constexpr int kListRows = 2;
    static constexpr int kListColumns = 3;
    static constexpr int kRowsPerList = 8;
    static constexpr int kCaptionHeight = 20;

    CQuotationBoard();
    ~CQuotationBoard() override;

    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void Serialize(QvSerialize& archive) override;
    void fetchgoodsdata(link_message_info info) override;
    bool IsCanActive() override { return true; }
    int DealStandardMessage(int, WINDOWS_MSG) override { return -1; }
    int DealCommandMessage(int) override { return -1; }
    int DealCustomizedMessage(int code, MSG_PARAM param) override;
    using QvContent::ReSetFocus;
    virtual void ReSetFocus();

    void HintCache(CGridCtrlEx*, CCellRange*) override {}
    void GetDisplayInfo(CGridCtrlEx* grid, GV_ITEM& item) override;
    void OnFixedRowClick(CGridCtrlEx*, CCellID&) override {}
    void OnLButtonDown(CGridCtrlEx* grid, unsigned flags, plat::Point point) override;
    void OnLButtonDblClk(CGridCtrlEx* grid, unsigned flags, plat::Point point) override;
    void OnLButtonUp(CGridCtrlEx* grid, unsigned flags, plat::Point point) override;
    void OnRButtonDown(CGridCtrlEx*, unsigned, plat::Point) override {}
    void OnRButtonUp(CGridCtrlEx* grid, unsigned flags, plat::Point point) override;
    void OnKeyDown(CGridCtrlEx* grid, unsigned key, unsigned repeat, unsigned flags) override;
    void OnBeforeKeyDown(CGridCtrlEx* grid, unsigned key, unsigned repeat, unsigned flags) override;
    void OnKeyUp(CGridCtrlEx* grid, unsigned key, unsigned repeat, unsigned flags) override;
    void OnMouseMove(CGridCtrlEx*, unsigned, plat::Point) override {}
    void OnMouseWheel(CGridCtrlEx*, unsigned, short, plat::Point) override {}
    void OnSetFocus(CGridCtrlEx* grid, plat::Window* lost) override;

    // A page re-sorts the lists: each list's selection follows its stock.
    void OnPullData() override { followSelections(); }
    void OnPushData() override { followSelections(); }

    CBoardData* GetDataSource() const { return m_pData.get(); }
    const CBoardCondition& GetCondition() const { return m_condition; }
    CCaptionWnd* GetCaption(int index) const;
    const plat::Rect& GetFrame() const { return m_rcFrame; }
    struct Separator {
        int x1, y1, x2, y2;
    };
    const std::vector<Separator>& GetSeparators() const { return m_vecLines; }
    static const wchar_t* CaptionText(int index);

private:
    int indexOf(const CGridCtrlEx* grid) const;
    std::uint32_t commodityOfRow(CGridCtrlEx* grid, int row) const;
    void clearOthers(const CGridCtrlEx* grid);
    void emitLinkage(CGridCtrlEx* grid);
    void openRow(CGridCtrlEx* grid, int row);
    void fitColumns(CGridCtrlEx* grid, int width);
    // Before the lists are asked for: the stock selected in each list, from
    // the lists shown.
    void noteSelections();
    // When the lists arrived: each list's highlight moves to its stock's
    // new row, or is cleared where the stock left that ranking.
    void followSelections();
    // The rankings asked for; while the program waits for its first board,
    // in the event loop's next turn (fetchgoodsdata).
    void askForRankings();

    std::unique_ptr<CBoardData> m_pData;
    CBoardCondition m_condition;
    std::vector<std::unique_ptr<CCaptionWnd>> m_vecCaptions;
    std::vector<Separator> m_vecLines;
    CCellRange m_savedSelection;
    // The stock selected in each list, by list index. Only the list the
    // user chose in last holds one: a click or a key that moves the
    // selection to another list makes the others forget theirs, so a stock
    // coming back into a list it left is highlighted there only while no
    // other list was chosen since.
    std::array<qvquote::SelectionFollower, kListRows * kListColumns> m_selections;
    plat::Rect m_rcFrame;
    bool m_rankingsPutOff = false;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
