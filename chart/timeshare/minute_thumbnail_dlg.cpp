/*
 * Shows a small pop-up with a quote caption and a chart that is built on demand and freed some
 * time after a hide. RecvLinkInfo rebuilds the panel if the timer has freed it, passes the
 * commodity on and fetches the caption cells; SetShowWindow shows the window or hides it and
 * starts the timer. Both panel_ and title_data_ may be null between these calls, so the draw
 * methods test them first. Window messages are relayed to the panel, which is how data posted to
 * this window reaches the chart.
 */
#include "minute_thumbnail_dlg.h"

#include "chart_data_api.h"
#include "panelmanager/qvnodepanel.h"
#include "qv_timer.h"
#include "theme.h"
#include "time_chart_content.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace {

// Caption values: name, price, change, change percent and amount.
const std::vector<stTitleDesc> kThumbnailTitles = {{8, 0}, {39, 0}, {90, 0}, {91, 9}, {43, 3}};
constexpr int kThumbnailTitleCount = 5;

}  // namespace

CQvMinuteTimeThumbnailDlg::CQvMinuteTimeThumbnailDlg() : CTransparentDlgBase(kTemplateId, nullptr) {
    m_nMargin = 12;
    m_bShowClose = false;
    m_rcDialog = plat::Rect{0, 0, kWidth, kHeight};
    titles_ = kThumbnailTitles;
    Create();
    hide_timer_ = std::make_unique<QvTimer>(kHideDelayMs);
    hide_timer_->connect([this] { do_Timer(); });
}

CQvMinuteTimeThumbnailDlg::~CQvMinuteTimeThumbnailDlg() {
    // The timer goes first so that it cannot call do_Timer during the teardown, and the panel goes
    // before the window it was created with.
    hide_timer_.reset();
    DeletePanel();
    destroy();
}

bool CQvMinuteTimeThumbnailDlg::OnInitDialog() {
    CreatePanel();
    CTransparentDlgBase::OnInitDialog();
    hide();
    return true;
}

void CQvMinuteTimeThumbnailDlg::CreatePanel() {
    // An existing panel is kept, so a repeated call does not replace the chart.
    if (panel_) return;
    panel_ = std::make_unique<QvNodePanel>(this, false);
    panel_->SetDrawActive(false);
    panel_->SetCutLineWidth(5);
    auto* chart = new CTimeChartContent();
    CTimeSerializeData* props = chart->GetSerializaPtr();
    props->ShowTopic = false;
    props->Passive = true;
    props->large_Graph = 0;
    chart->Create(this);
    panel_->SetContent(chart);
    // The chart draws its own axes inside the content area, so the frame
    // adds no margins for them.
    m_nLayoutMode = 2;
    panel_->SetRect(ContentRect());
}

void CQvMinuteTimeThumbnailDlg::DeletePanel() { panel_.reset(); }

void CQvMinuteTimeThumbnailDlg::do_Timer() {
    // Stopping the timer makes each run a single shot; the next hide through SetShowWindow starts
    // it again.
    hide_timer_->Stop();
    DeletePanel();
}

bool CQvMinuteTimeThumbnailDlg::hide_TimerRunning() const { return hide_timer_ && hide_timer_->IsRunning(); }

const std::vector<stTitleFetchData>& CQvMinuteTimeThumbnailDlg::title_Data() const {
    static const std::vector<stTitleFetchData> none;
    return title_data_ ? *title_data_ : none;
}

void CQvMinuteTimeThumbnailDlg::RecvLinkInfo(const link_message_info& info) {
    if (!panel_) CreatePanel();
    if (QvContent* content = panel_->GetActiveContent()) content->RecvLinkInfo(info);
    const auto& fetch = chartDataApi().fetchTitleData;
    // Without a fetch function the old cells are dropped as well, so they do not stay in the
    // caption of the new commodity.
    title_data_ = fetch ? fetch(titles_, info.goods_id, false) : nullptr;
    invalidate();
}

void CQvMinuteTimeThumbnailDlg::SetShowWindow(bool show_it) {
    if (show_it) {
        // Cancels a pending free, so a chart shown again within the delay is reused. The picture
        // is then rendered before the window appears.
        hide_timer_->Stop();
        PaintTransparent();
        setTopmost(true);
        show(plat::ShowCommand::ShowNoActivate);
    } else {
        hide();
        hide_timer_->Start(this);
    }
    invalidate();
}

void CQvMinuteTimeThumbnailDlg::DrawContent(plat::Canvas& dc, const plat::Rect& content) {
    if (!panel_) return;
    if (panel_->GetRect() != content) panel_->SetRect(content);
    dc.fillRect(content, IGetColor(L"BeiJingYanSe"));
    panel_->Paint(&dc, content);
}

void CQvMinuteTimeThumbnailDlg::DrawCaption(plat::Canvas& dc, const plat::Rect& caption) {
    // This count check is what allows the fixed indexes 0 to 4 below.
    if (!title_data_ || static_cast<int>(title_data_->size()) < kThumbnailTitleCount) return;
    const auto& cells = *title_data_;
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setFont(plat::Font{L"宋体", 13, 500});
    const unsigned flags = plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE;
    int x = 20;
    const auto cell = [&](const std::wstring& text) {
        // Each text takes its own width plus 8: one that is 40 wide and starts at 20 puts the next
        // at 68.
        const int width = dc.textExtent(text).cx + 8;
        dc.drawText(text, plat::Rect{x, caption.top, x + width, caption.bottom}, flags);
        x += width;
    };
    dc.setTextColor(IGetColor(L"Q-ColorID4"));
    cell(cells[0].text);
    // The direction of the price cell colours price, change and percent alike: 2 is rising, 1 is
    // falling, other values are neutral.
    const int state = cells[1].direction;
    dc.setTextColor(IGetColor(state == 2 ? L"ShangZhangYanSe" : state == 1 ? L"XiaDieYanSe" : L"Q-ColorID4"));
    for (int i = 1; i <= 3; ++i) cell(cells[static_cast<std::size_t>(i)].text);
    dc.setTextColor(IGetColor(L"WenBenYanSe"));
    cell(cells[4].text);
}

bool CQvMinuteTimeThumbnailDlg::PreTranslateMessage(plat::Message& msg) {
    const int key = static_cast<int>(msg.wparam);
    if (msg.id == plat::WM_KEYDOWN && (key == plat::VK_RETURN || key == plat::VK_ESCAPE)) return true;
    // Leave tracking is requested once per entry; the leave message clears the flag so that the
    // next move asks again.
    if (msg.id == plat::WM_MOUSEMOVE && !tracking_) {
        tracking_ = true;
        trackMouseLeave();
    } else if (msg.id == plat::WM_MOUSELEAVE) {
        tracking_ = false;
        // Hidden without freeing the chart: the ticker shows it again soon.
        if (!windowRect().contains(plat::Window::cursorPos()) && isVisible()) hide();
    }
    if (panel_) panel_->DealCustomizedMessage(static_cast<int>(msg.id), msg.wparam, msg.lparam, false);
    return false;
}

plat::LResult CQvMinuteTimeThumbnailDlg::handleMessage(plat::Message& msg) {
    if (msg.id == plat::WM_SIZE && panel_) panel_->SetRect(ContentRect());
    return CTransparentDlgBase::handleMessage(msg);
}
