/*
 * Fetches one finance document for the K-line's goods and works out the quarter marks of the shown
 * bars. fetch_Data files the request, on_EventNotice stores the answer under text_mutex_ and posts
 * a window message, and take_Arrival raises the load signal once that message is handled. The
 * request id ties these steps together, so answers to replaced requests are dropped on the way.
 */
#include "financial_data.h"

#include <cctype>
#include <ctime>

#include "chart_data_api.h"
#include "chart_messages.h"
#include "datahelpers/qvtime.h"
#include "finance_services.h"
#include "k_data.h"
#include "qvutility.h"
#include "ui/message.h"

namespace {

// The code becomes a file name in the address, so characters such as '/', '?' or '%', which would
// change the path, are refused.
bool isPlainFinanceCode(const std::string& code) {
    if (code.empty() || code == "." || code == "..") return false;
    for (unsigned char c : code)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

int localFinanceMonth(std::int64_t t) {
    const std::time_t seconds = static_cast<std::time_t>(t);
    std::tm tm{};
    if (t == -1 || localtime_r(&seconds, &tm) == nullptr) return 0;
    return tm.tm_mon + 1;
}

}  // namespace

// A mark closes a quarter: when bar 10 is the first of April, the mark is bar 9 with its March
// date, which is what find_SeasonMark compares. previous_month keeps the other April bars from
// adding marks. If bar 0 opens the quarter there is no bar before it, so index -1 stands for the
// left edge, with bar 0's own time.
std::vector<stQuarterMark> quarter_Marks(const stKchartFetchData& bars, int first, int last) {
    std::vector<stQuarterMark> marks;
    const int n = static_cast<int>(bars.items.size());
    if (n == 0 || last - first + 1 <= 0) return marks;
    if (first < 0) first = 0;
    if (last >= n) last = n - 1;
    const auto time_of = [&](int i) { return qvtime_to_time_t(bars.items[static_cast<std::size_t>(i)].time); };
    int previous_month = 0;  // of the last mark, per call
    for (int i = first; i <= last; ++i) {
        const int m = localFinanceMonth(time_of(i));
        if ((m == 1 || m == 4 || m == 7 || m == 10) && m != previous_month) {
            marks.push_back(i == 0 ? stQuarterMark{-1, time_of(0)} : stQuarterMark{i - 1, time_of(i - 1)});
            previous_month = m;
        } else if (i == last && i > 0) {
            // The last bar closes the running quarter too, unless it opens a new one, in which
            // case the branch above has already marked this place.
            marks.push_back({i - 1, time_of(i - 1)});
        }
    }
    return marks;
}

std::string financial_Url(int kind, const std::string& code, const stFinanceServices& services) {
    if (!isPlainFinanceCode(code)) return {};
    const std::string& base = kind == kFinanceRatings ? services.report_url : services.fundamentals_url;
    if (base.empty()) return {};
    const char* path = kind == kFinanceHolders ? "/client/stockhoder/" : kind == kFinanceReports ? "/client/finance/" : "/data/";
    return base + path + code + ".xml";
}

CFinancial_Data::CFinancial_Data(plat::Window* host, CGraphBasicData* source) : CSelfGraph_Data(host, source) {
    if (const auto& api = chartDataApi(); api.eventNoticeRegister)
        notice_connection_ = api.eventNoticeRegister(
            [this](eEventNoticeType_T type, int value, const wchar_t* status, const std::string& content, unsigned) {
                on_EventNotice(type, value, status, content);
            });
}

CFinancial_Data::~CFinancial_Data() {
    ChartSignalLock lock;
    // The notice slot captures this, so it must be cut before the mutex and texts it uses are
    // destroyed.
    notice_connection_.disconnect();
}

int CFinancial_Data::get_LastIndex() const { return source_ ? source_->get_LastIndex() : 1; }
int CFinancial_Data::get_FirstIndex() const { return source_ ? source_->get_FirstIndex() : 1; }
bool CFinancial_Data::is_AtEnd() { return source_ ? source_->is_AtEnd() : true; }
int CFinancial_Data::get_ShowCapacity() const { return source_ ? source_->get_ShowCount() : 0; }

void CFinancial_Data::on_SourceChanged(int code) {
    // A pushed quote folded into the newest bar moves no season.
    if (code == DATA_REFRESHED) return;
    // false means the bars changed but the document did not; take_Arrival sends true for a new
    // text.
    load_signal_(false);
}

bool CFinancial_Data::fetch_Data(int kind) {
    if (source_ == nullptr || source_->get_StockId() == 0) return false;
    const std::string url = financial_Url(kind, wstring2string(source_->get_StockCode()), financeServices());
    const auto& fetch = chartDataApi().fetchUrl;
    if (url.empty() || !fetch) return false;
    fetched_goods_ = source_->get_StockId();
    {
        // An answer can arrive before fetch has returned its id, so on_EventNotice queues answers
        // while filing_ is set. The lock is released before the call because a notice raised
        // inside it takes the same mutex.
        std::lock_guard<std::mutex> lock(text_mutex_);
        filing_ = true;
        early_.clear();
    }
    const int request = fetch(stock_id_, url, 1000);
    bool answered = false;
    {
        // The answer may have come before the request id was known.
        std::lock_guard<std::mutex> lock(text_mutex_);
        request_id_ = request;
        filing_ = false;
        for (auto& early : early_)
            if (request >= 0 && early.request == request) {
                text_ = std::move(early.text);
                answered = true;
            }
        early_.clear();
    }
    if (answered) post_Arrival(request);
    return true;
}

void CFinancial_Data::on_EventNotice(eEventNoticeType_T type, int value, const wchar_t* status,
                                     const std::string& content) {
    if (type != NOTICE_URL_FETCHED || host_handle_ == 0) return;
    const bool ok = status != nullptr && std::wstring(status) == L"true";
    {
        std::lock_guard<std::mutex> lock(text_mutex_);
        if (filing_) {
            early_.push_back({value, ok ? content : std::string()});
            return;
        }
        // With request 8 current, a late answer to 7 stops here. A failed fetch of the current
        // request stores an empty text and is still posted.
        if (request_id_ < 0 || value != request_id_) return;
        text_ = ok ? content : std::string();
    }
    post_Arrival(value);
}

void CFinancial_Data::post_Arrival(int request) {
    if (plat::isWindow(host_handle_))
        plat::post(host_handle_, UM_BREAKEVENDATACOMING, static_cast<plat::WParam>(request), 0);
}

std::string CFinancial_Data::get_XmlText() const {
    std::lock_guard<std::mutex> lock(text_mutex_);
    return text_;
}

boost::signals2::connection CFinancial_Data::connect_LoadSignal(const std::function<void(bool)>& slot) {
    return load_signal_.connect(slot);
}

bool CFinancial_Data::take_Arrival(std::intptr_t request) {
    // Checked again because a newer fetch may have started while the message was waiting.
    if (request_id_ < 0 || request != request_id_) return false;
    load_signal_(true);
    return true;
}

std::shared_ptr<stKchartFetchData> CFinancial_Data::get_Bars() const {
    // A source that is not K-line data has no bars, hence no marks and no columns.
    const auto* kdata = dynamic_cast<const CK_Data*>(source_);
    return kdata ? kdata->get_FetchData() : nullptr;
}

std::vector<stQuarterMark> CFinancial_Data::get_QuarterMarks() const {
    const auto bars = get_Bars();
    if (!bars || source_ == nullptr) return {};
    return quarter_Marks(*bars, source_->get_FirstIndex(), source_->get_LastIndex());
}
