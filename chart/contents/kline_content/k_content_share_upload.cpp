// The K-line content's automatic signal share: load the commodity's day,
// week and month bars (waiting at most 30 s for them), show the formula,
// take the picture with the signal's text, upload it and post the signal's
// description to the indicator web service. Nothing is posted without an
// uploaded picture.
#include <cstdio>
#include <ctime>

#include "datahelpers/qvtime.h"
#include "evaldesk/select_share_dlg.h"
#include "evaldesk/share_http.h"
#include "k_content.h"
#include "k_content_share.h"
#include "kline_block.h"
#include "quantcore/data/kdata_mgr.h"
#include "quantcore/store/formula_tree.h"
#include "qv_timer.h"
#include "qvutility.h"
#include "text/text.h"
#include "theme.h"
#include "view_messages.h"

namespace {

constexpr unsigned kAutoSharePollMs = 1000;
constexpr int kAutoShareMaxPolls = 30;  // the data gets 30 s at most
// The open end of the bars requested: 1 January 3001 00:00 Beijing time.
constexpr std::int64_t kAutoShareOpenEnd = 32535187200;
constexpr eTimePeriod_T kAutoSharePeriods[] = {PERIOD_DAY, PERIOD_WEEK, PERIOD_MONTH};

bool autoShare_DataReady(unsigned id) {
    for (eTimePeriod_T period : kAutoSharePeriods)
        if (!CKDataMgr::instance().is_data_ready(id, period, DIVIDED_FORWARD)) return false;
    return true;
}

std::string autoShare_Date(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

}  // namespace

// One automatic share waiting for its bars. Owned by the content, so the
// poll ends with it.
struct KAutoShareWait {
    unsigned goods_id = 0;
    int formula_id = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    int state = 0;
    double rise = 0;
    int polls = 0;
    QvTimer timer{kAutoSharePollMs};
};

void CK_Content::cut_photoK(const unsigned& goods_id, const int& formula_id, std::int64_t& start, std::int64_t& end,
                            const int& state, double& rise) {
    if (!block_) return;
    auto wait = std::make_shared<KAutoShareWait>();
    wait->goods_id = goods_id;
    wait->formula_id = formula_id;
    wait->start = start;
    wait->end = end;
    wait->state = state;
    wait->rise = rise;
    auto& data = CKDataMgr::instance();
    for (eTimePeriod_T period : kAutoSharePeriods)
        if (!data.is_data_ready(goods_id, period, DIVIDED_FORWARD))
            data.update_data(goods_id, period, DIVIDED_FORWARD, kAutoShareOpenEnd, -1000);
    auto_share_ = wait;  // a share still waiting gives way to the newer one
    if (autoShare_DataReady(goods_id)) {
        finish_AutoShare();
        return;
    }
    wait->timer.connect([this] {
        KAutoShareWait& w = *auto_share_;
        ++w.polls;
        if (autoShare_DataReady(w.goods_id)) {
            w.timer.Stop();
            finish_AutoShare();
        } else if (w.polls >= kAutoShareMaxPolls) {
            w.timer.Stop();
            CKDataMgr::instance().clean_data(w.goods_id);
        }
    });
    wait->timer.Start(parentWnd);
}

void CK_Content::finish_AutoShare() {
    // Kept alive for this call even when a newer share replaces it.
    const std::shared_ptr<KAutoShareWait> wait = auto_share_;
    if (!wait) return;
    const unsigned id = wait->goods_id;
    goods.goods_id = id;
    fetch_Data(id);
    Notify(goods);
    CFormula* formula = CFormulaTree::instance()->GetFoumulaByID(wait->formula_id);
    if (formula == nullptr) return;
    const std::wstring name = formula->m_strName;
    // The signal's formula goes onto the main graph, whatever its kind, so
    // that the picture shows it over the bars of the signal.
    const std::wstring group;
    if (block_)
        block_->DealCustomizedMessage(UM_CHANGEIDXNAME, reinterpret_cast<std::intptr_t>(group.c_str()),
                                      reinterpret_cast<std::intptr_t>(name.c_str()));
    // The picture shows the bars of the signal, not whatever was on screen.
    // The signal's times are seconds; the block takes the bars' own times.
    if (block_) block_->show_Range(name, time_t_to_qvtime(wait->start), time_t_to_qvtime(wait->end));
    // The chart painted at once, into an image of the page.
    plat::Image page(rect.right, rect.bottom);
    {
        plat::Canvas dc(page);
        Paint(&dc, rect);
    }
    Photograph(name, wait->formula_id, wait->start, wait->state, wait->rise);
    CKDataMgr::instance().clean_data(id);
}

void CK_Content::Photograph(const std::wstring& name, const int& formula_id, std::int64_t& time, const int& state,
                            double& rise) {
    if (!paintDC || paintBitmap.isNull()) return;
    const auto goods_record = get_currentCommodity();
    const std::wstring goods_name = goods_record ? plat::text::readField(goods_record->name) : std::wstring();
    {
        plat::Canvas& dc = *paintDC;
        dc.save();
        const std::wstring code = goods_record ? plat::text::readField(goods_record->code) : std::wstring();
        dc.setFont(qvtheme::font(L"SGL-WenBenDaZiTi"));
        dc.setTextColor(IGetColor(L"WenBenYanSe"));
        dc.setBkMode(plat::BkMode::Transparent);
        dc.drawText(goods_record ? goods_name + L"(" + code + L")" : std::wstring(), plat::Rect{20, 120, 320, 160},
                    plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_LEFT);
        // The signal's text in the first indicator pane; a chart without
        // panes shows only its name.
        if (!panes_.empty()) {
            wchar_t rise_text[32];
            std::swprintf(rise_text, 32, L"%.2f%%", rise);
            const std::wstring text = name + L"指标\n" + plat::text::fromUtf8(autoShare_Date(time)) + L"提示" +
                                      goods_name + L"出现介入机会，提示后短线大涨" + rise_text;
            const plat::Rect pane = panes_.front()->block_rect.offset(-rect.left, -rect.top);
            dc.setTextColor(plat::Color{0x00FFFF});
            dc.drawText(text, pane, plat::DT_CENTER | plat::DT_VCENTER);
        }
        dc.restore();
    }
    const std::filesystem::path temporary = kshare::save_TemporaryPicture(paintBitmap);
    if (temporary.empty()) return;
    CSelectShareDlg uploader(temporary.string(), 1, nullptr);
    const std::string uploaded = uploader.upload_file() ? kshare::upload_Path(uploader.get_uploadFilePath()) : "";
    if (!uploaded.empty()) {
        char number[32];
        std::snprintf(number, sizeof number, "%.2f", rise);
        const std::vector<std::string> names = {"zbname", "zbid", "jrdate", "gpname", "zhang", "state", "imageurl", "code"};
        const std::vector<std::string> values = {kshare::escape(name),
                                                 std::to_string(formula_id),
                                                 autoShare_Date(time),
                                                 kshare::escape(goods_name),
                                                 number,
                                                 std::to_string(state),
                                                 uploaded,
                                                 kshare::escape(name + plat::text::fromUtf8(kshare::sign_Word()))};
        std::string response;
        gShare_PostUploadIndexFile(kshare::service_Address() + "/msg/share/AutoShareZBYInterFace.aspx", names, values,
                                   response, evaldesk::kShareUploadTimeoutMs);
    }
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
}
