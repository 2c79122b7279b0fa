/*
 * Stands in for the data service in tests: a call is written down as one line of text, such as
 * FetchBlockData(7), and answered with a fixed value, often a null pointer. record() does the
 * writing through the put() overloads and throws instead of returning when the test has named that
 * call in throwOn(). In the other direction, slots attached through the register methods are run
 * by the fire methods, so a test can play the service's signals. The call list and the set of
 * failing names are shared under one mutex, so calls may come from other threads while the test
 * reads them.
 */
#include "fake_service.h"

#include <sstream>
#include <stdexcept>

#include "text/text.h"

namespace feedhost::test {

namespace {

// Picks the signal a kind is kept under. The listed kinds have their own, and the rest, such as 0,
// 7, 12 or a negative one, share signal 0. This matches the codec test, where those same kinds
// share one pair of message ids.
int group(eDataType_T kind) {
    switch (kind) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 8:
        case 9:
        case 11:
            return kind;
        default:
            return 0;
    }
}

// Writes 1 or 0. As a non-template it is preferred over the integral template below, which would
// accept bool as well.
void put(std::ostream& o, bool v) {
    o << (v ? 1 : 0);
}
// Without the cast a stream prints a byte as a character, so 65 would show as A.
void put(std::ostream& o, std::uint8_t v) {
    o << static_cast<unsigned>(v);
}
// The constraint keeps this template to integers and enums, leaving strings, structs and vectors
// to their own overloads.
template <typename T>
requires std::is_integral_v<T> || std::is_enum_v<T>
void put(std::ostream& o, T v) {
    // Enums are shown by number, so the expected text in a test holds the value and not the
    // enumerator's name.
    if constexpr (std::is_enum_v<T>)
        o << static_cast<long long>(v);
    else
        o << v;
}
// The quotes make an empty string visible and tell the text "1" from the number 1.
void put(std::ostream& o, const std::string& v) {
    o << '"' << v << '"';
}
// The L prefix keeps wide text apart from narrow text in the log, and the conversion is needed
// because the log is a narrow stream.
void put(std::ostream& o, const std::wstring& v) {
    o << "L\"" << plat::text::toUtf8(v) << '"';
}
// Takes the pointer as passed, so that null, written as null, differs from an empty text, written
// as L"".
void put(std::ostream& o, const wchar_t* v) {
    if (v)
        put(o, std::wstring(v));
    else
        o << "null";
}
// A column with id 5 and format 0 reads 5/0, with no comma that could be taken for the next
// argument.
void put(std::ostream& o, const stTitleDesc& v) {
    o << v.id << '/' << v.format;
}
void put(std::ostream& o, const stDividedInfo_T& v) {
    o << '{' << v.time << ',' << v.mode << '}';
}
// The cookie is never shown: only its length.
void put(std::ostream& o, const stUserInfo* v) {
    // A null user is a call worth recording too, so it is written out rather than dereferenced.
    if (!v) {
        o << "null";
        return;
    }
    // A user "trader" with a five-character cookie reads {trader,cookie:5}, which is enough to see
    // that the cookie got through.
    o << '{' << v->username << ",cookie:" << std::string(v->cookie).size() << '}';
}
// Writes each element with its own overload, so a byte vector shows numbers. An overload for a new
// element type should be declared above this one so that the call inside finds it.
template <typename T>
void put(std::ostream& o, const std::vector<T>& v) {
    o << '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Elements are parted by spaces because commas part the arguments: two ids read [600000
        // 600001], and an empty vector reads [].
        if (i) o << ' ';
        put(o, v[i]);
    }
    o << ']';
}

}  // namespace

// Called first in the methods that log, so a requested failure leaves them before they attach a
// slot or give an answer. The arguments are written in the order given, which lets a test catch
// two that were exchanged.
template <typename... Args>
void FakeService::record(const char* name, const Args&... args) {
    std::ostringstream o;
    o << name << '(';
    // The fold runs from left to right and puts a comma before each argument but the first. With
    // no arguments it does nothing, and the line is just CheckDB().
    bool first = true;
    ((o << (first ? "" : ","), put(o, args), first = false), ...);
    o << ')';
    bool fail;
    {
        // The text is complete by now, so the lock covers only the shared list and set.
        std::lock_guard lock(mutex_);
        // Stored before the failure is decided, so a call that throws still appears in calls().
        calls_.push_back(o.str());
        // The lookup uses the bare name, so overloads fail together: "FetchQuoteData" covers both
        // the single id and the list.
        fail = throwing_.count(name) > 0;
    }
    // Thrown after the lock is released. The message is the name and " failed", as in "CheckDB
    // failed".
    if (fail) throw std::runtime_error(std::string(name) + " failed");
}

// Returns a copy made under the lock, so the test can go through it while other threads add calls.
std::vector<std::string> FakeService::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}
// Forgets the recorded calls only. Names given to throwOn() go on failing.
void FakeService::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}
// The name must be spelled as the method passes it to record(), without brackets or arguments. It
// takes effect from the next call on.
void FakeService::throwOn(const std::string& name) {
    std::lock_guard lock(mutex_);
    throwing_.insert(name);
}

// Plays the arrival of data. via sends it through another kind's signal while the slots are still
// told the real kind: kind 12 via 4 reaches the slots registered for 4, which see 12.
void FakeService::fireData(bool push, eDataType_T kind, const std::vector<std::uint32_t>& ids,
                           std::optional<eDataType_T> via) {
    const int g = group(via.value_or(kind));
    // Indexing the map creates a missing signal, so firing a kind nobody has registered for simply
    // reaches no slot.
    auto& signal = push ? push_[g] : pull_[g];
    // The slots run on the calling thread before this returns. Everything but ids and kind is
    // fixed, and the count follows the list: two ids give 2, then the closing 7.
    signal(ids, kind, PERIOD_NONE, 0, 20240102093000000ull, 20240102150000000ull,
           static_cast<int>(ids.size()), 7);
}
void FakeService::fireEvent(eEventNoticeType_T kind, int value, const wchar_t* wide,
                            const std::string& narrow) {
    // The wide pointer is handed on untouched, null included, so a test can send a notice without
    // text. The last argument is fixed at 0.
    event_(kind, value, wide, narrow, 0);
}
void FakeService::fireFetchNotice(const std::vector<std::uint32_t>& ids, eDataType_T kind,
                                  eEventNoticeType_T notice) {
    // Period and the fourth argument are fixed at PERIOD_NONE and 9, values a test can look for in
    // what the slot passes on.
    fetchNotice_(ids, kind, PERIOD_NONE, 9, notice);
}
void FakeService::fireUserIndex(int a, int b) {
    userIndex_(a, b);
}

// Adds up the slots still connected on all signals. A test can see from it that a client's
// registrations are gone after it has left. A slot attached for both pull and push counts twice.
std::size_t FakeService::slotCount() const {
    std::size_t n = event_.num_slots() + fetchNotice_.num_slots() + userIndex_.num_slots();
    for (const auto& [k, s] : pull_) n += s.num_slots();
    for (const auto& [k, s] : push_) n += s.num_slots();
    return n;
}

boost::signals2::connection FakeService::AttendDataPullRegister(eDataType_T type,
                                                                const DataArrivalSlot& slot) {
    // The log keeps the kind as it was asked for, while the signal is chosen by its group.
    // Registering for 7 and for 12 gives two different lines but attaches both slots to signal 0.
    record("AttendDataPullRegister", type);
    return pull_[group(type)].connect(slot);
}
boost::signals2::connection FakeService::AttendDataPushRegister(eDataType_T type,
                                                                const DataArrivalSlot& slot) {
    record("AttendDataPushRegister", type);
    // Push has its own set of signals, so a slot registered here isn't reached by fireData with
    // push = false.
    return push_[group(type)].connect(slot);
}
boost::signals2::connection FakeService::EventNoticeRegister(const EventNoticeSlot& slot) {
    // If this throws, no slot has been attached and slotCount() stays as it was. The two
    // registrations below keep the same order.
    record("EventNoticeRegister");
    return event_.connect(slot);
}
boost::signals2::connection FakeService::FetchDataEventNoticeRegister(const FetchDataNoticeSlot& slot) {
    record("FetchDataEventNoticeRegister");
    return fetchNotice_.connect(slot);
}
boost::signals2::connection FakeService::UpdateUserIndexNoticeRegister(const UserIndexNoticeSlot& slot) {
    record("UpdateUserIndexNoticeRegister");
    return userIndex_.connect(slot);
}
// Leaves no line in calls(), so its effect is seen through slotCount(). Disconnecting a connection
// that is already closed does nothing.
void FakeService::Disconnect(boost::signals2::connection& connection) {
    connection.disconnect();
}
// Only the line is kept. No reference is counted here, so a test compares the add and release
// lines itself.
void FakeService::AttendDataAddRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    record("AttendDataAddRef", id, type, period);
}
void FakeService::AttendDataRelease(std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    record("AttendDataRelease", id, type, period);
}
bool FakeService::AttendDataCheckRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    record("AttendDataCheckRef", id, type, period);
    // The answer is a member the test can set, independent of the add and release calls made
    // before.
    return checkRef;
}

std::shared_ptr<stCommodity> FakeService::FetchCommodityData(std::uint32_t id) {
    record("FetchCommodityData", id);
    // One of the few lookups whose answer a test can choose, through the commodity member.
    return commodity;
}
// Logged under the same name as the single lookup. The brackets tell them apart:
// FetchCommodityData(600000) against FetchCommodityData([600000]).
std::shared_ptr<stCommodityFetchData> FakeService::FetchCommodityData(std::vector<std::uint32_t> ids) {
    record("FetchCommodityData", ids);
    return nullptr;
}
std::shared_ptr<stCommodityFetchData> FakeService::FetchCommodityDataByMarketID(unsigned int market) {
    record("FetchCommodityDataByMarketID", market);
    return nullptr;
}
std::shared_ptr<stCommodity> FakeService::FetchCommodity(int market, const wchar_t* code) {
    // Shows the market as a number and the code as wide text, for example
    // FetchCommodity(1,L"600000"), or null in place of the code.
    record("FetchCommodity", market, code);
    return nullptr;
}
std::shared_ptr<std::vector<stCommodityState>> FakeService::FetchCommodityState(
    std::vector<std::uint32_t> ids) {
    record("FetchCommodityState", ids);
    return nullptr;
}
std::shared_ptr<stExchangeInfo> FakeService::FetchExchangeInfo(std::uint16_t exchange) {
    record("FetchExchangeInfo", exchange);
    return nullptr;
}
std::shared_ptr<stMarketStatus_T> FakeService::FetchMarketStatus(std::uint16_t market) {
    record("FetchMarketStatus", market);
    return nullptr;
}
std::shared_ptr<std::vector<stAllocate_T>> FakeService::FetchAllocateData(std::uint32_t id) {
    record("FetchAllocateData", id);
    return nullptr;
}
std::shared_ptr<std::vector<double>> FakeService::FetchFinancialData(std::vector<eTitleID_T> titles,
                                                                     std::uint32_t id) {
    // The columns are enums and appear by number, in the order asked for.
    record("FetchFinancialData", titles, id);
    return nullptr;
}
std::shared_ptr<std::vector<std::any>> FakeService::FetchStaticData(std::vector<eTitleID_T> titles,
                                                                    std::uint32_t id) {
    record("FetchStaticData", titles, id);
    return nullptr;
}
std::shared_ptr<std::vector<stTitle>> FakeService::FetchAllTitle() {
    record("FetchAllTitle");
    return nullptr;
}
std::shared_ptr<stBlock> FakeService::FetchBlockData(std::uint32_t block) {
    record("FetchBlockData", block);
    return nullptr;
}
std::shared_ptr<std::vector<stBlock>> FakeService::FetchCommodityBlock(std::uint32_t id, bool flag) {
    record("FetchCommodityBlock", id, flag);
    return nullptr;
}
std::shared_ptr<std::vector<stBlock>> FakeService::FetchIndexBlock(std::uint32_t id) {
    record("FetchIndexBlock", id);
    return nullptr;
}
std::shared_ptr<std::vector<stBlock>> FakeService::FetchSubBlock(const wchar_t* blockno) {
    record("FetchSubBlock", blockno);
    return nullptr;
}
std::shared_ptr<std::vector<stBlock>> FakeService::FetchParentBlock(std::uint32_t block) {
    record("FetchParentBlock", block);
    return nullptr;
}
std::shared_ptr<std::vector<std::uint32_t>> FakeService::FetchBlockCommodity(
    std::vector<std::uint32_t> blocks) {
    record("FetchBlockCommodity", blocks);
    return nullptr;
}
eModifyBlockTypeResult FakeService::ModifyBlockCommodity(std::uint32_t block, std::vector<std::uint32_t> ids,
                                                         eModifyBlockType type, unsigned int position) {
    record("ModifyBlockCommodity", block, ids, type, position);
    // A different result from ModifyBlock's 2, so a caller that mixes up the two is found out by
    // the answer as well as by the log.
    return static_cast<eModifyBlockTypeResult>(3);
}
eModifyBlockTypeResult FakeService::ModifyBlock(std::uint32_t block, std::wstring name, eModifyBlockType type,
                                                unsigned int position) {
    record("ModifyBlock", block, name, type, position);
    return static_cast<eModifyBlockTypeResult>(2);
}
bool FakeService::GetDefaultGrouplistStock() {
    record("GetDefaultGrouplistStock");
    return true;
}
bool FakeService::GetUserDefaultStock(std::string user, unsigned int value) {
    record("GetUserDefaultStock", user, value);
    return true;
}
std::shared_ptr<stQuoteExt> FakeService::FetchQuoteData(std::uint32_t id) {
    record("FetchQuoteData", id);
    return nullptr;
}
std::shared_ptr<std::vector<stQuote_T>> FakeService::FetchQuoteData(std::vector<std::uint32_t> ids) {
    record("FetchQuoteData", ids);
    return nullptr;
}
std::shared_ptr<std::vector<stQuote_T>> FakeService::FetchSortData(std::uint32_t block, eTitleID_T column,
                                                                   unsigned int direction, unsigned int id,
                                                                   unsigned int start, int rows) {
    // Six numbers in a row look alike in the log, so a test should give each its own value to
    // notice two that were exchanged.
    record("FetchSortData", block, column, direction, id, start, rows);
    return nullptr;
}
std::shared_ptr<stQuoteListFetchData> FakeService::FetchFullSortData(std::vector<stTitleDesc> titles,
                                                                     std::uint32_t block, bool passive) {
    // The overload below logs the same name with the block alone: FetchFullSortData([5/0],7,1)
    // against FetchFullSortData(7).
    record("FetchFullSortData", titles, block, passive);
    return nullptr;
}
std::shared_ptr<std::vector<stFullSort_T>> FakeService::FetchFullSortData(std::uint32_t block) {
    record("FetchFullSortData", block);
    return nullptr;
}
std::shared_ptr<std::vector<stTitleFetchData>> FakeService::FetchTitleData(std::vector<stTitleDesc> titles,
                                                                           std::uint32_t id, bool passive) {
    record("FetchTitleData", titles, id, passive);
    return nullptr;
}
std::shared_ptr<stQuoteListFetchData> FakeService::FetchTitleListData(std::vector<stTitleDesc> titles,
                                                                      std::vector<std::uint32_t> ids,
                                                                      bool passive) {
    record("FetchTitleListData", titles, ids, passive);
    return nullptr;
}
std::shared_ptr<stQuoteListFetchData> FakeService::FetchTitleSortData(std::vector<stTitleDesc> titles,
                                                                      std::uint32_t block, eTitleID_T column,
                                                                      unsigned int direction, unsigned int id,
                                                                      unsigned int start, int rows,
                                                                      bool passive) {
    // For instance, column 5/0 of block 9 sorted by title 3 from the top, 20 rows, passive, reads
    // FetchTitleSortData([5/0],9,3,0,0,0,20,1).
    record("FetchTitleSortData", titles, block, column, direction, id, start, rows, passive);
    return nullptr;
}
std::shared_ptr<stMinchartFetchData> FakeService::FetchMinchartData(std::uint32_t id, std::int64_t from,
                                                                    int rows, bool push, unsigned int tag) {
    record("FetchMinchartData", id, from, rows, push, tag);
    return nullptr;
}
std::shared_ptr<stMinchartFetchData> FakeService::FetchMinchartData2(std::uint32_t id, std::int64_t from,
                                                                     int days, bool push, unsigned int tag,
                                                                     bool matchStartDate) {
    record("FetchMinchartData2", id, from, days, push, tag, matchStartDate);
    return nullptr;
}
std::shared_ptr<stDealchartFetchData> FakeService::FetchDealchartData(std::uint32_t id, std::int64_t from,
                                                                      int count, bool push) {
    record("FetchDealchartData", id, from, count, push);
    return nullptr;
}
std::shared_ptr<stPriceStatchartFetchData> FakeService::FetchPriceStatchartData(std::uint32_t id, bool push) {
    record("FetchPriceStatchartData", id, push);
    return nullptr;
}
std::shared_ptr<stKchartFetchData> FakeService::FetchKchartData(std::uint32_t id, eTimePeriod_T period,
                                                                stDividedInfo_T divided, std::int64_t start,
                                                                int rows, bool push, bool second) {
    // divided takes one place in the line, as {time,mode}, between the period and the start.
    record("FetchKchartData", id, period, divided, start, rows, push, second);
    return nullptr;
}
std::shared_ptr<stKchartFetchData> FakeService::FetchKchartDataFromDB(std::uint32_t id, eTimePeriod_T period,
                                                                      stDividedInfo_T divided,
                                                                      std::int64_t from, std::int64_t to,
                                                                      bool flag1, bool flag2) {
    record("FetchKchartDataFromDB", id, period, divided, from, to, flag1, flag2);
    return nullptr;
}
std::shared_ptr<stMarketMonitorFetchData> FakeService::FetchMarketMonitor(std::uint16_t market,
                                                                          unsigned int block, bool kindFilter,
                                                                          std::vector<std::uint8_t> kinds,
                                                                          std::uint64_t time, int count,
                                                                          bool noRequest, unsigned int tag) {
    // kinds goes through the byte overload and reads [1 2], not as two control characters.
    record("FetchMarketMonitor", market, block, kindFilter, kinds, time, count, noRequest, tag);
    return nullptr;
}
int FakeService::UpdateUserIndex() {
    record("UpdateUserIndex");
    // The update and task calls that return a number mostly have their own: 4 here, then 5, 6, 7,
    // 11 and 12 further down. A reply can thus be traced to the call that gave it.
    return 4;
}
std::shared_ptr<stUserIndex> FakeService::GetUserIndex(int kind) {
    record("GetUserIndex", kind);
    return nullptr;
}
std::shared_ptr<stUserIndexFile> FakeService::GetUserIndexFile(int kind) {
    record("GetUserIndexFile", kind);
    return nullptr;
}
int FakeService::UpdateCloudSelectStock() {
    record("UpdateCloudSelectStock");
    return 5;
}
std::shared_ptr<stIndexRankingFetchData> FakeService::FetchIndexRankingData(std::string code, int a, int b,
                                                                            int c) {
    // The quoted code tells this overload from the next: ("600000",1,2,3) against (1,2,3,4).
    record("FetchIndexRankingData", code, a, b, c);
    return nullptr;
}
std::shared_ptr<stIndexRankingFetchData> FakeService::FetchIndexRankingData(int a, int b, int c, int d) {
    record("FetchIndexRankingData", a, b, c, d);
    return nullptr;
}
int FakeService::UpdateIndexRankingData() {
    record("UpdateIndexRankingData");
    return 0;
}
bool FakeService::CheckDB() {
    record("CheckDB");
    return true;
}
int FakeService::CloseDB() {
    record("CloseDB");
    return 0;
}
void FakeService::LoadStaticData() {
    // Returns nothing, so the log line, or the exception when one is asked for, is all a test can
    // see of it.
    record("LoadStaticData");
}
int FakeService::UpdateStaticData(std::string path, bool reload) {
    record("UpdateStaticData", path, reload);
    return 6;
}
int FakeService::UpdateStaticDataEx(std::string path, bool reload, int form) {
    record("UpdateStaticDataEx", path, reload, form);
    return 7;
}
void FakeService::SetUserInfo(const stUserInfo* info, bool syncNow) {
    // The struct is turned into text during the call, so the caller's pointer isn't kept.
    record("SetUserInfo", info, syncNow);
}
bool FakeService::UserLogout() {
    record("UserLogout");
    return true;
}
void FakeService::set_request_networkio_option(bool on) {
    record("set_request_networkio_option", on);
}
int FakeService::FetchURLData(unsigned int value, std::string url, int mode) {
    record("FetchURLData", value, url, mode);
    return 11;
}
int FakeService::DownloadHisData(std::uint16_t market, std::vector<std::uint32_t> ids, int start, int end,
                                 eTimePeriod_T period) {
    record("DownloadHisData", market, ids, start, end, period);
    return 12;
}
void FakeService::CancelBackgroundTask(int task) {
    // Nothing is running that could be stopped. A test can check that the number is the one handed
    // out before, such as the 12 from DownloadHisData.
    record("CancelBackgroundTask", task);
}

}  // namespace feedhost::test
