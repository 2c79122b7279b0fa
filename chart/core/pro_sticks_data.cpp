/*
 * Loads one record per day for a daily K-line chart from a web service and maps the records to the
 * bars the main data shows. fetch_ProSticks starts a worker thread that stores the answer in a
 * shared Pending and posts a message to the main data's window. apply_Answer then takes the
 * answer, parses it, copies the day prices from the main bars and calls map_Range, which also runs
 * on every main data signal. A generation number ties each answer to the goods it was requested
 * for.
 */
#include "pro_sticks_data.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include <boost/property_tree/ptree.hpp>

#include "chart_messages.h"
#include "chart_services.h"
#include "chart_values.h"
#include "datahelpers/qvtime.h"
#include "k_data.h"
#include "quantcore/data/cloud/url_fetch.h"
#include "qvutility.h"
#include "text/digest.h"
#include "text/property_tree_json.h"
#include "ui/message.h"
#include "ui/soft_check.h"
#include "ui/window.h"

namespace {

constexpr const char* kEndDate = "30001228090909000";

// Clears the nine time digits of a packed time: 20240315093000000 becomes 20240315000000000.
std::uint64_t dayOf(std::uint64_t packed) { return packed - packed % 1000000000ULL; }

// Gives null for a null pointer as well as for data that is not a CK_Data, so callers need only
// one test.
CK_Data* kdataOf(CGraphBasicData* data) { return dynamic_cast<CK_Data*>(data); }

}  // namespace

// The parts are joined without separators in the order id, begin, end, key. Changing the order or
// the number format changes the digest, and it would no longer fit the request.
std::string pro_SticksSignature(std::uint32_t id, std::uint64_t begin, const std::string& end,
                                const std::string& key) {
    const std::wstring text = std::to_wstring(id) + std::to_wstring(begin) + string2wstring(end) + string2wstring(key);
    return plat::text::md5Hex(wstring2string(text));
}

CProSticks_Data::CProSticks_Data(CGraphBasicData* main)
    : CGraphBasicData(nullptr), main_(main), records_(std::make_shared<_st_prosticks_data>()) {
    if (main_ != nullptr) main_connection_ = main_->connect_DataSignal([this](int code) { on_MainChanged(code); });
}

CProSticks_Data::~CProSticks_Data() {
    main_connection_.disconnect();
    // Destroying a std::thread that is still joinable ends the process. The wait can last as long
    // as the running download.
    join_Worker();
}

void CProSticks_Data::join_Worker() {
    if (worker_.joinable()) worker_.join();
}

void CProSticks_Data::set_StockId(std::uint32_t id, int arg) {
    if (id != stock_id_) {
        // Another goods: its series starts empty and an answer under way is dropped.
        records_ = std::make_shared<_st_prosticks_data>();
        // The worker is not stopped; its answer carries the old number and apply_Answer turns it
        // away.
        ++generation_;
        first_index_ = 0;
        last_index_ = -1;
    }
    CGraphBasicData::set_StockId(id, arg);
}

// The position is relative to first_index_ and held at the last record: with 50 records,
// first_index_ 40 and a main cursor at 15, 55 is past 49, so the result is 9. Without main data it
// is the last record's index.
int CProSticks_Data::get_CursorPos() const {
    const int n = records_->count - 1;
    if (main_ == nullptr) return n;
    int p = main_->get_CursorPos();
    if (first_index_ + p > n) p = n - first_index_;
    return p;
}

bool CProSticks_Data::is_AtEnd() { return main_ == nullptr || main_->is_AtEnd(); }

void CProSticks_Data::get_ValueRange(double& highest, double& lowest) const {
    // Without main data the caller's two values are left untouched.
    if (main_ != nullptr) main_->get_ValueRange(highest, lowest);
}

int CProSticks_Data::get_MainShownBars() const {
    // Both ends count, so the empty range 0 to -1 gives 0.
    return main_ ? main_->get_LastIndex() - main_->get_FirstIndex() + 1 : 0;
}

std::string CProSticks_Data::request_Url() const {
    CK_Data* main = kdataOf(main_);
    const auto bars = main ? main->get_FetchData() : nullptr;
    // An empty result tells fetch_ProSticks that no request can be made.
    if (!bars || bars->items.empty() || stock_id_ == 0) return {};
    const std::uint64_t begin = bars->items.front().time;
    const auto& services = chartServices();
    std::ostringstream url;  // the classic locale: numbers without grouping
    url.imbue(std::locale::classic());
    // Id, begin and end must be the same values that go into the signature.
    url << services.pro_sticks_url << "?inncode=" << stock_id_ << "&bDate=" << begin << "&eDate=" << kEndDate
        << "&code=" << pro_SticksSignature(stock_id_, begin, kEndDate, services.pro_sticks_key);
    return url.str();
}

bool CProSticks_Data::fetch_ProSticks() {
    CK_Data* main = kdataOf(main_);
    // The records are per day, so other periods are refused before the index range is touched.
    if (main == nullptr || main->get_Period() != PERIOD_DAY) return false;
    const auto bars = main->get_FetchData();
    if (!bars || bars->items.empty()) return false;
    // Empties the shown range while the request is under way; map_Range sets it again.
    first_index_ = 0;
    last_index_ = -1;
    const std::string url = request_Url();
    if (url.empty()) return false;
    // Assigning to a joinable std::thread ends the process, so an earlier request is waited for
    // here, which blocks the caller until it finishes.
    join_Worker();
    // The worker holds its own reference and captures no this, so it can finish writing even after
    // pending_ points to a newer request.
    auto pending = std::make_shared<Pending>();
    pending->generation = generation_;
    pending_ = pending;
    // This object was built without a host of its own, so the main data's window gets the message.
    // The handle is read here, before the thread starts.
    const plat::Handle host = main->host() ? main->host()->handle() : 0;
    const std::uint32_t id = stock_id_;
    worker_ = std::thread([pending, url, host, id] {
        std::string body;
        const bool ok = quantcore::GetURLData(body, std::string(), url.c_str());
        {
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->ok = ok;
            pending->body = std::move(body);
            pending->done = true;
        }
        // The window may have closed during the download. The message carries the period in the
        // upper 16 bits and only the low 16 bits of the id: 0x12345 arrives as 0x2345.
        if (host != 0 && plat::isWindow(host))
            plat::post(host, UM_KDATACOMING, kProSticksArrived,
                       static_cast<plat::LParam>((static_cast<std::uint32_t>(PERIOD_DAY) << 16) | (id & 0xFFFF)));
    });
    return true;
}

bool CProSticks_Data::answer_Ready() const {
    if (!pending_) return false;
    std::lock_guard<std::mutex> lock(pending_->mutex);
    return pending_->done;
}

bool CProSticks_Data::apply_Answer() {
    if (!answer_Ready()) return false;
    // done is already set, so at most the posting of the message is left to wait for.
    join_Worker();
    // Taken out of the member so that an answer is used once; a second call finds nothing ready.
    const auto pending = std::move(pending_);
    pending_.reset();
    if (pending->generation != generation_) return false;  // made for another goods
    // A failed download or a body of just "1" or "2" leaves the old records in place.
    if (!pending->ok || pending->body == "1" || pending->body == "2") return false;
    CK_Data* main = kdataOf(main_);
    const auto bars = main ? main->get_FetchData() : nullptr;
    if (!bars) return false;
    parse_Answer(pending->body);
    if (records_->count < 1) return false;
    // The day prices of the main bars, from the first record's day on.
    const std::int64_t firstDay = qvtime_to_time_t(dayOf(records_->records.front().date));
    // Bars and records are paired by position from here on, record 0 with this bar and record 1
    // with the next, without comparing dates. This relies on the answer having one record for each
    // main bar. A negative index copies no prices.
    int bar = CK_Data::find_TimeIndex(bars, firstDay);
    if (bar >= 0) {
        for (auto& record : records_->records) {
            // Records past the last main bar get no prices from it.
            if (bar >= static_cast<int>(bars->items.size())) break;
            const stHistory_T& b = bars->items[static_cast<std::size_t>(bar++)];
            record.open = b.open;
            record.high = b.high;
            record.low = b.low;
            record.close = b.close;
            record.last_close = b.last_close;
        }
    }
    map_Range();
    return true;
}

void CProSticks_Data::parse_Answer(const std::string& text) {
    namespace pt = boost::property_tree;
    pt::ptree root;
    try {
        plat::json::readPropertyTree(text, root, "pro-sticks answer");
    } catch (const std::exception& e) {
        plat::softFailure("pro sticks", e.what());
        return;  // keeps the old records
    }
    // Built aside and swapped in at the end, so records_ never shows a half-read answer.
    auto fresh = std::make_shared<_st_prosticks_data>();
    // get throws when a field is absent or does not convert. Since push_back follows the last get,
    // a record enters complete or not at all. If the first one fails, the new series is empty.
    try {
        // The order of the answer is kept, and map_Range takes the front as the first day and the
        // back as the last, so it must run from oldest to newest.
        for (const auto& [name, child] : root) {
            (void)name;
            _st_prosticks_record r;
            r.date = child.get<std::uint64_t>("date");
            r.mid_price = child.get<double>("mid_price");
            r.value_plus = child.get<double>("value_plus");
            r.value_minus = child.get<double>("value_minus");
            r.modal_point = child.get<double>("modal_point");
            r.modal_count = child.get<int>("modal_count");
            r.value_plus_volume = child.get<double>("value_plus_volume");
            r.value_minus_volume = child.get<double>("value_minus_volume");
            r.modal_point_volume = child.get<double>("modal_point_volume");
            r.modal_count_volume = child.get<double>("modal_count_volume");
            fresh->records.push_back(r);
            ++fresh->count;
        }
    } catch (const std::exception&) {
        // A malformed record ends the reading; the records before it stay.
    }
    records_ = fresh;
}

// Turns main bar indexes into record indexes by subtracting h, the main index of the first
// record's day. With h = 100, the last record at e = 170 and main bars 120 to 180 shown, the range
// is 20 to 70.
void CProSticks_Data::map_Range() {
    CK_Data* main = kdataOf(main_);
    const auto bars = main ? main->get_FetchData() : nullptr;
    if (records_->count < 1 || !bars || bars->items.empty()) {
        first_index_ = 0;
        last_index_ = -1;
    } else {
        const int h = CK_Data::find_TimeIndex(bars, qvtime_to_time_t(dayOf(records_->records.front().date)));
        const int e = CK_Data::find_TimeIndex(bars, qvtime_to_time_t(dayOf(records_->records.back().date)));
        // The shown bars end before the first record's day, so there is nothing to show.
        if (main->get_LastIndex() < h) {
            first_index_ = 0;
            last_index_ = -1;
        } else {
            // Negative when the main range starts before the first record: 90 - 100 = -10.
            // get_Value answers such indexes with the empty value, which keeps the later bars in
            // their columns.
            first_index_ = main->get_FirstIndex() - h;
            last_index_ = std::min(std::min(e, main->get_LastIndex()) - h, static_cast<int>(bars->items.size()) - 1);
        }
    }
    // Sent for an empty range too, so listeners also learn that the records are gone from view.
    send_Type(0);
}

// The code is ignored: any main change may have moved the shown range.
void CProSticks_Data::on_MainChanged(int) {
    if (main_ != nullptr) show_count_ = main_->get_ShowCount();
    map_Range();
}

// The index counts records, not main bars. An index outside the records and an unknown key both
// give kEmptyDouble.
double CProSticks_Data::get_Value(int index, const std::wstring& key) const {
    if (index < 0 || index >= records_->count) return kEmptyDouble;
    const auto& r = records_->records[static_cast<std::size_t>(index)];
    if (key == L"ShiJian") return static_cast<double>(qvtime_to_time_t(dayOf(r.date)));
    if (key == L"KaiPanJia") return r.open;
    if (key == L"ZuiGaoJia") return r.high;
    if (key == L"ZuiDiJia") return r.low;
    if (key == L"ShouPanJia") return r.close;
    if (key == L"ZuoShouPanJia") return r.last_close;
    if (key == L"ModalPoint") return r.modal_point;
    if (key == L"Modal_Count") return r.modal_count;
    if (key == L"Val_Plus") return r.value_plus;
    if (key == L"Val_Minus") return r.value_minus;
    return kEmptyDouble;
}
