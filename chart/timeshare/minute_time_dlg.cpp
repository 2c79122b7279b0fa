/*
 * Runs the floating dialog that puts a quote pane above the minute chart of one day, and the
 * shared instance that the K-line block reaches through hooks. A bar's time, commodity and index
 * enter through show_Day, which looks up the bar and picks the live or the past mode for both
 * panes. The panel owns the pane contents; quote_ and chart_ are plain pointers into it, and
 * block_ points at a block owned elsewhere, so teardown order and forget_Block matter. Input and
 * data messages pass through PreTranslateMessage to the panel.
 */
#include "minute_time_dlg.h"

#include <ctime>
#include <limits>
#include <utility>

#include "chart/kline/kline_block.h"
#include "chart/kline/kline_block_hooks.h"
#include "chart_data_api.h"
#include "chart_messages.h"
#include "datahelpers/qvtime.h"
#include "minute_dialog_text.h"
#include "panel_codes.h"
#include "panelmanager/content_factory.h"
#include "panelmanager/panel_codes.h"
#include "panelmanager/qvnodepanel.h"
#include "theme.h"
#include "time_chart_content.h"
#include "time_chart_data.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace {

// The K-line block's "show the minute dialog of this bar" message.
constexpr int kFloatSharesTitle = 295;
constexpr double kQuoteRowsShare = 0.46;

// Both times are broken down in local time, so the day changes at local midnight. A failed
// conversion counts as a different day, which sends show_Day down the past-day path.
bool sameLocalDay(std::int64_t a, std::int64_t b) {
    const std::time_t ta = static_cast<std::time_t>(a), tb = static_cast<std::time_t>(b);
    std::tm la{}, lb{};
    if (localtime_r(&ta, &la) == nullptr || localtime_r(&tb, &lb) == nullptr) return false;
    return la.tm_year == lb.tm_year && la.tm_mon == lb.tm_mon && la.tm_mday == lb.tm_mday;
}

}  // namespace

CMinuteTimeDlg::CMinuteTimeDlg(plat::Window* parent, MinuteQuotePaneHooks quote_pane)
    : CTransparentDlgBase(kTemplateId, parent), quote_pane_(std::move(quote_pane)) {
    m_byFlag = 1;
    // The frame's margin is narrower than the panel's inset so the close box
    // and the caption sit on the dialog's own background.
    m_nMargin = 12;
    m_nMarginLeft = 13;
    m_nMarginRight = 13;
    m_rcDialog = plat::Rect{0, 0, kWidth, kHeight};
    Create();
    // At the bottom-right corner of the main window: the parent's top-level
    // window, else the window of the page in front, else the screen.
    plat::Window* owner_window = parent;
    if (owner_window == nullptr && QvNodePanel::GetCurrentPanel() != nullptr)
        owner_window = QvNodePanel::GetCurrentPanel()->GetWnd();
    plat::Rect owner = plat::Window::workArea(plat::Point{0, 0});
    // Each pass overwrites the rectangle, so the outermost window wins; with no window at all the
    // work area stays. An owner whose right and bottom edges are 1920 and 1080 puts the dialog at
    // 1920 - 620 = 1300 and 1080 - 380 = 700.
    for (plat::Window* w = owner_window; w != nullptr; w = w->parent()) owner = w->windowRect();
    move(plat::Rect::fromSize(owner.right - kWidth, owner.bottom - kHeight, kWidth, kHeight), false);
    layout();
}

CMinuteTimeDlg::~CMinuteTimeDlg() {
    // The panel and its contents were created with this window, so they are freed while it still
    // exists.
    DeletePanel();
    destroy();
}

bool CMinuteTimeDlg::OnInitDialog() {
    panel_ = std::make_unique<QvNodePanel>(this, false);
    panel_->SetDrawActive(false);
    panel_->SetCutLineWidth(0);
    // The panel must exist before create_Panes, which returns at once without one.
    panel_->SetRect(panel_Rect());
    create_Panes();
    hide();
    return CTransparentDlgBase::OnInitDialog();
}

plat::Rect CMinuteTimeDlg::panel_Rect() const {
    const plat::Rect r{0, 0, kWidth, kHeight};
    // Spans x from 25 to 595 and ends at y 355. The rim left around it is the area that
    // handleMessage offers for dragging.
    return plat::Rect{r.left + 25, r.top + kCaptionBottom, r.right - 25, r.bottom - 25};
}

void CMinuteTimeDlg::layout() {
    const plat::Rect r{0, 0, kWidth, kHeight};
    m_rcClose = plat::Rect{r.right - 40, r.top + 20, r.right - 24, r.top + 36};
    if (panel_) panel_->SetRect(panel_Rect());
}

void CMinuteTimeDlg::create_Panes() {
    if (!panel_) return;
    const std::vector<double> ratios{kQuoteRowsShare};
    const QVAPPMODE mode = QvNodePanel::GetAppMode();
    // The app mode is a static setting and not one of this panel, so it is switched only for the
    // cut and then put back.
    QvNodePanel::SetAppMode(APPMODE_OPERATE);
    panel_->CutActiveNode(UM_CUT2ROWS, &ratios);
    QvNodePanel::SetAppMode(mode);
    const std::vector<QvNode*> leaves = panel_->GetLeafNodes();
    if (leaves.size() < 2) return;

    // The quote pane exists only once its library offers the class.
    if (QvContent* quote = qvpanel::createContent("CSingleStock_Content")) {
        if (quote_pane_.configure) quote_pane_.configure(*quote, L"mult_time.dat", true);
        quote->Create(this);
        leaves[0]->SetContent(quote);
        // The pointer is kept only if the node really holds the content, so later calls do not
        // reach a pane the panel did not take.
        quote_ = leaves[0]->GetContent() == quote ? quote : nullptr;
    }

    auto* chart = new CTimeChartContent();
    CTimeSerializeData* props = chart->GetSerializaPtr();
    props->ShowTopic = false;
    props->Passive = true;
    props->large_Graph = 0;
    chart->Create(this);
    if (CTimeChartBlock* block = chart->get_ptrTimeChartBlock()) {
        block->inspect_limit = plat::Rect{23, 46, 25, 25};
        if (CTimeChartGraph* graph = block->main_Graph()) graph->hover_tips = false;
    }
    leaves[1]->SetContent(chart);
    chart_ = leaves[1]->GetContent() == chart ? chart : nullptr;
    if (chart_) chart_->SetRect(leaves[1]->GetRect());
}

void CMinuteTimeDlg::DeletePanel() {
    // Both pointers lead into the panel, so they are cleared before it frees the contents; a check
    // made during the teardown then sees null.
    quote_ = nullptr;
    chart_ = nullptr;
    panel_.reset();
}

bool CMinuteTimeDlg::data_WindowOpen() const {
    return chart_ != nullptr && chart_->get_ptrTimeChartBlock() != nullptr &&
           chart_->get_ptrTimeChartBlock()->inspect() != nullptr;
}

void CMinuteTimeDlg::forget_Block(const CK_Block* block) {
    // The comparison keeps a block that no longer serves the dialog from cutting off the one that
    // does now.
    if (block_ == block) block_ = nullptr;
}

void CMinuteTimeDlg::show_Day(const link_message_info& info, std::int64_t bar_time, int period, CK_Block* block,
                              int bar_index) {
    block_ = block;
    bar_index_ = bar_index;
    day_time_ = qvtime_to_time_t(static_cast<qvtime>(bar_time));
    const ChartDataApi& api = chartDataApi();
    const auto bars = api.fetchKchart ? api.fetchKchart(info.goods_id, static_cast<eTimePeriod_T>(period),
                                                        stDividedInfo_T{19700101080000000, 0}, day_time_, -1, true)
                                      : nullptr;
    // A missing fetch function, a null result and an empty list all end here, before either pane
    // or the window is touched.
    if (!bars || bars->items.empty()) return;
    const stHistory_T bar = bars->items.front();
    const std::int64_t now = datahelpers::nowSeconds();

    // Moving between days of one commodity skips this switch and only changes the date below.
    if (chart_ && info.goods_id != shown_goods_) {
        shown_goods_ = info.goods_id;
        chart_->setgoodsid(info);
    }
    const auto goods = api.fetchCommodity ? api.fetchCommodity(info.goods_id) : nullptr;
    name_ = goods ? get_CommodityText(*goods, COMMODITY_TEXT_NAME) : std::wstring{};
    code_ = goods ? get_CommodityText(*goods, COMMODITY_TEXT_CODE) : std::wstring{};

    const MinuteQuotePaneHooks& pane = quote_pane_;
    // Today takes the live path. A past day instead gets cells computed once from its bar, and the
    // chart gets that bar's last_close and day.
    if (sameLocalDay(day_time_, now)) {
        if (quote_ && pane.show_Live) pane.show_Live(*quote_, info);
        if (chart_) {
            chart_->set_close_price(std::numeric_limits<std::int64_t>::max());
            chart_->change_date(1, kLatestDaysTime);
        }
    } else {
        if (quote_ && pane.show_Past) {
            // Stays 0 when the figure cannot be fetched; past_DayCells then leaves the turnover
            // cell at its default text.
            double float_shares = 0;
            if (api.fetchFinancial)
                if (const auto values = api.fetchFinancial({static_cast<eTitleID_T>(kFloatSharesTitle)},
                                                           info.goods_id);
                    values && !values->empty())
                    float_shares = values->front();
            const stCommodity record = goods ? *goods : stCommodity{};
            pane.show_Past(*quote_, info.goods_id, past_DayCells(bar, record, float_shares));
            invalidate(quote_->get_Rect());
        }
        if (chart_) {
            chart_->set_close_price(bar.last_close);
            chart_->change_date(1, day_time_);
        }
    }
    setTopmost(true);
    show(plat::ShowCommand::ShowNoActivate);
    PaintTransparent();
    invalidate();
}

void CMinuteTimeDlg::DrawContent(plat::Canvas& dc, const plat::Rect&) {
    if (!panel_) return;
    const plat::Rect r = panel_Rect();
    dc.fillRect(r, IGetColor(L"BeiJingYanSe"));
    panel_->Paint(&dc, r);
}

void CMinuteTimeDlg::DrawCaption(plat::Canvas& dc, const plat::Rect& caption) {
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setFont(plat::Font{L"宋体", 15, 500});
    const int top = 22, bottom = caption.bottom;
    const std::wstring title = name_ + L"(" + code_ + L")";
    // The width is the character count times one full-width sample, so narrow characters in the
    // code leave some slack. A name of 4 and a code of 6 make 12 characters with the brackets; at
    // 15 each that is 180, and the day caption starts at 200.
    const int width = static_cast<int>(title.size()) * dc.textExtent(L"宽").cx;
    dc.setTextColor(IGetColor(L"Q-ColorID4"));
    dc.drawText(title, plat::Rect{20, top, 20 + width, bottom}, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    const std::wstring day = day_time_ != 0 ? minute_DayCaption(day_time_) : std::wstring{};
    const int second = dc.textExtent(day).cx + 8;
    dc.setTextColor(IGetColor(L"WenBenYanSe"));
    dc.drawText(day, plat::Rect{20 + width, top, 20 + width + second, bottom},
                plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

WINDOWS_MSG CMinuteTimeDlg::mouse_Message(const plat::Message& msg) const {
    // The panel is laid out in client coordinates, so points go unchanged.
    const plat::Point p = plat::pointFromLParam(msg.lparam);
    WINDOWS_MSG m;
    m.nFlags = static_cast<std::int32_t>(msg.wparam);
    m.x = p.x;
    m.y = p.y;
    return m;
}

bool CMinuteTimeDlg::PreTranslateMessage(plat::Message& msg) {
    const int key = static_cast<int>(msg.wparam);
    const auto keyMessage = [&] {
        WINDOWS_MSG m;
        m.nChar = key;
        // The low 16 bits of lparam hold the repeat count and the high 16 bits the flags:
        // 0x014B0001 splits into 1 and 0x014B.
        m.nRepCnt = static_cast<std::int32_t>(msg.lparam & 0xFFFF);
        m.nFlags = static_cast<std::int32_t>((msg.lparam >> 16) & 0xFFFF);
        return m;
    };
    switch (msg.id) {
        case plat::WM_KEYDOWN:
            if (key == plat::VK_ESCAPE || key == plat::VK_LEFT || key == plat::VK_RIGHT) {
                if (!panel_) break;
                panel_->DealStandardMessage(UM_KEYDOWN, keyMessage());
                invalidate();
                return true;
            }
            // The step is counted here and the block is sent the resulting index: from 12, Page Up
            // sends 11. When the block shows a bar in answer, show_Day stores the position it is
            // given.
            if ((key == plat::VK_PRIOR || key == plat::VK_NEXT) && block_ != nullptr) {
                bar_index_ += key == plat::VK_PRIOR ? -1 : 1;
                block_->DealCustomizedMessage(UM_MINUTEDAYMOVE, bar_index_, 0);
            }
            break;
        case plat::WM_KEYUP:
            // Hiding waits for the release of the key. While the data window is open the panel
            // gets the release and the dialog stays; otherwise the dialog hides.
            if (key == plat::VK_ESCAPE && panel_) {
                if (chart_ == nullptr && quote_ == nullptr) return true;
                if (data_WindowOpen()) {
                    panel_->DealStandardMessage(UM_KEYUP, keyMessage());
                    invalidate();
                } else {
                    hide();
                }
                return true;
            }
            break;
        case plat::WM_LBUTTONDOWN: {
            const plat::Point p = plat::pointFromLParam(msg.lparam);
            if (m_rcClose.contains(p)) {
                // The highlight is cleared and the picture redrawn before the hide, so the close
                // box is not left lit in it.
                m_bCloseHover = false;
                PaintTransparent();
                hide();
                return true;
            }
            if (!panel_) break;
            panel_->DealStandardMessage(UM_LBUTTONDOWN, mouse_Message(msg));
            if (!panel_Rect().contains(p) && data_WindowOpen()) panel_->DealCommandMessage(UM_GRAPHINSPECT);
            return true;
        }
        case plat::WM_LBUTTONUP:
            if (panel_) panel_->DealStandardMessage(UM_LBUTTONUP, mouse_Message(msg));
            break;
        case plat::WM_MOUSEMOVE:
            m_bCloseHover = m_rcClose.contains(plat::pointFromLParam(msg.lparam));
            if (panel_) panel_->DealStandardMessage(UM_MOUSEMOVE, mouse_Message(msg));
            invalidate();
            break;
        case plat::WM_COMMAND:
            if (key == UM_GRAPHINSPECT) {
                if (panel_) panel_->DealCommandMessage(UM_GRAPHINSPECT);
                return true;
            }
            break;
        default: break;
    }
    // Messages whose case broke out of the switch still come here; those that returned true do
    // not. The last argument tells messages for all contents (false) from those for a single one
    // (true).
    if (panel_ && IsAllContentMessage(static_cast<int>(msg.id)))
        panel_->DealCustomizedMessage(static_cast<int>(msg.id), msg.wparam, msg.lparam, false);
    else if (panel_ && (IsSingleContentMessage(static_cast<int>(msg.id)) || msg.id == UM_RELAYSINGLE))
        panel_->DealCustomizedMessage(static_cast<int>(msg.id), msg.wparam, msg.lparam, true);
    return false;
}

plat::LResult CMinuteTimeDlg::handleMessage(plat::Message& msg) {
    switch (msg.id) {
        case plat::WM_SIZE:
            layout();
            break;
        case plat::WM_NCHITTEST: {
            // A press outside the chart and the close box drags the dialog.
            const plat::Point p = screenToClient(plat::pointFromLParam(msg.lparam));
            // Hit-test points arrive in screen coordinates and the rectangles are in client
            // coordinates, hence the conversion. HTCAPTION makes the system treat the press as one
            // on a title bar and move the window.
            if (clientRect().contains(p) && !panel_Rect().contains(p) && !m_rcClose.contains(p)) return plat::HTCAPTION;
            return plat::HTCLIENT;
        }
        default: break;
    }
    return CTransparentDlgBase::handleMessage(msg);
}

// ---- The K-line block's hooks ---------------------------------------------------

namespace {

std::unique_ptr<CMinuteTimeDlg>& processMinuteDialog() {
    // The holder is built on first use, and handing it out by reference lets callers fill or reset
    // it.
    static std::unique_ptr<CMinuteTimeDlg> dialog;
    return dialog;
}

}  // namespace

CMinuteTimeDlg* minute_Dialog() { return processMinuteDialog().get(); }

// A later show makes a new dialog, since the hook below tests for an empty holder.
void close_MinuteDialog() { processMinuteDialog().reset(); }

void connect_MinuteDialogHooks(MinuteQuotePaneHooks quote_pane) {
    // The functions are, in order: show a bar's day, hide the dialog for a block, and tell whether
    // it is visible. The first keeps its own quote_pane and copies it into the dialog, so one made
    // again after a close gets the same hooks.
    set_MinuteDialogHooks(
        [quote_pane = std::move(quote_pane)](CK_Block& block, std::int64_t time, int period, int position) {
            auto& dialog = processMinuteDialog();
            if (!dialog) dialog = std::make_unique<CMinuteTimeDlg>(nullptr, quote_pane);
            // The block gives the bar's time as time_t; the dialog takes the bar's own packed time.
            dialog->show_Day(link_message_info{static_cast<std::uint32_t>(block.stock_id), 0},
                             static_cast<std::int64_t>(time_t_to_qvtime(time)), period, &block, position);
        },
        [](CK_Block& block) {
            // Only the block whose day the dialog shows closes it.
            if (auto& dialog = processMinuteDialog(); dialog && dialog->shown_Block() == &block) {
                dialog->hide();
                dialog->forget_Block(&block);
            }
        },
        [](const CK_Block&) {
            const auto& dialog = processMinuteDialog();
            // The answer concerns the shared dialog, whichever block it is showing.
            return dialog && dialog->isVisible();
        });
}
