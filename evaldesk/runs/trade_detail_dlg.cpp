/*
 * Shows the entries of one stock's test as list rows with a summary text. SetDetails only stores
 * the data; OnInitDialog builds the columns and then calls Fill, so details must be set before
 * that to appear in the opening window. Each row carries its index into m_details, which the
 * custom-draw handler uses to find its colour. Without m_bSuccessTest there are no columns, rows
 * or summary.
 */
#include "evaldesk/runs/trade_detail_dlg.h"

#include "button_ex.h"
#include "evaldesk/runs/run_dialog_descriptions.h"
#include "evaldesk/runs/trade_detail_rows.h"
#include "quantcore/data/commodity_mgr.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/controls/list_view.h"
#include "ui/message.h"

namespace {
constexpr std::uint32_t kTradeDetailHelp = 0x0053;  // WM_HELP: F1 shows nothing here
}  // namespace

CTradeDetailDlg::CTradeDetailDlg(plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_TRADE_DETAIL, parent) {}

// An empty list changes nothing, so the earlier details and their id stay together. After a
// change, rows already shown index into the new vector until Fill runs again.
void CTradeDetailDlg::SetDetails(const std::vector<tagEXPL_ENTER_DETAIL>& details, int commodityId) {
    if (details.empty()) return;
    m_details = details;
    m_nCommodityId = commodityId;
}

bool CTradeDetailDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    auto* list = Item<plat::ListView>(481);
    if (list) {
        list->setExtendedStyle(list->extendedStyle() | plat::LVS_EX_FULLROWSELECT | plat::LVS_EX_GRIDLINES);
        const int w = list->clientRect().width() / evaldesk::kTradeDetailColumns;
        if (m_bSuccessTest) {
            title = L"选股成功率详情";
            setCaption(title);
            const wchar_t* const headings[] = {L"信号日期", L"介入日期", L"介入价格", L"最高利润",
                                               L"期末利润", L"最高价格", L"最低价格", L"期末价格"};
            // headings must hold at least kTradeDetailColumns entries. Taking 3 off each share
            // keeps the sum below the list width: with 8 columns, a width of 824 gives 103 each,
            // 100 after the cut, 800 in all.
            for (int c = 0; c < evaldesk::kTradeDetailColumns; ++c)
                list->insertColumn(c, headings[c], w - 3, plat::LVCFMT_RIGHT);
        }
    }
    if (auto* copy = FindControl(1030)) copy->SetVisible(false);
    if (auto* close = Control<ui::CTalvorButtonEx>(plat::IDCANCEL)) close->clickSignal.connect(static_cast<CFormulaDialogBase*>(this), &CFormulaDialogBase::OnBtnClose);
    Fill();
    return true;
}

void CTradeDetailDlg::Fill() {
    auto* list = Item<plat::ListView>(481);
    if (!list) return;
    // Emptied first so that a repeated call does not add the rows twice.
    list->deleteAllItems();
    m_strSummary.clear();
    if (m_bSuccessTest) {
        for (size_t i = 0; i < m_details.size(); ++i) {
            const int row = list->insertItem(-1, evaldesk::trade_detail_cell(m_details[i], 0));
            list->setItemData(row, i);
            for (int c = 1; c < evaldesk::kTradeDetailColumns; ++c)
                list->setItemText(row, c, evaldesk::trade_detail_cell(m_details[i], c));
        }
        // Needs both a non-zero id and a result; otherwise the summary stays empty and the text
        // control is blanked.
        if (m_nCommodityId && m_pResult) {
            const stCommodity& c = CCommodityMgr::instance().get_commodity(static_cast<unsigned>(m_nCommodityId));
            m_strSummary = evaldesk::trade_detail_summary(plat::text::readField(c.name), *m_pResult);
        }
    }
    if (auto* text = Control<ui::CTalvorText>(373)) text->SetText(m_strSummary);
}

plat::LResult CTradeDetailDlg::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_NOTIFY && m.lparam) {
        auto* header = reinterpret_cast<plat::NotifyHeader*>(m.lparam);
        if (header->idFrom == 481 && header->code == plat::NM_CUSTOMDRAW) {
            auto* draw = reinterpret_cast<plat::NotifyListCustomDraw*>(m.lparam);
            const auto* list = Item<plat::ListView>(481);
            // Without a list the index equals the size, fails the check below and leaves the
            // colour alone.
            const size_t index = list ? list->itemData(draw->dwItemSpec) : m_details.size();
            if (index < m_details.size()) {
                const std::uint32_t colour = evaldesk::trade_detail_colour(m_details[index]);
                // Black rows keep the theme's text colour on the dark list.
                if (colour != 0) draw->clrText = colour;
            }
            return plat::CDRF_NEWFONT;
        }
    }
    if (m.id == kTradeDetailHelp) return 1;
    return CFormulaDialogBase::handleMessage(m);
}
