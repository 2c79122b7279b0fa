/*
 * Fetches and holds the fund-flow records of one goods. set_StockId comes first, since the code in
 * the goods record names both the cache file and the URL; fetch_Data then loads the day file if
 * the kind needs it, sends a request and keeps its number. The answer arrives in on_EventNotice on
 * another thread, which stores the text and posts the number to the host window; accept_Answer
 * compares the number again, parses into the records and signals the view. The request number and
 * the text have separate locks, while the records have none and stay on the UI thread.
 */
#include "breakeven_data.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "chart_data_api.h"
#include "chart_messages.h"
#include "datahelpers/qvtime.h"
#include "feedgate/api/commodity_records.h"
#include "fund_flow_services.h"
#include "qvutility.h"
#include "text/property_tree_json.h"
#include "text/text.h"
#include "ui/message.h"
#include "ui/soft_check.h"
#include "ui/window.h"
#include "url_file.h"

namespace {

constexpr int kCacheDownloadTimeoutMs = 10000;
constexpr int kUrlRequestMode = 1000;
// Layout of a day record in bytes: 8 in front and four blocks of 300 make 8 + 4 * 300 = 1208, the
// record size. A block is 15 entries of 20 bytes, and the first 8 bytes of an entry are its
// amount.
constexpr std::size_t kCategoryBlockOffset = 8;
constexpr std::size_t kCategoryBlockSize = 300;
constexpr std::size_t kCategoryEntrySize = 20;

// Goes from the highest byte down, so the result does not depend on the machine's byte order: the
// bytes 01 02 followed by six zeros give 0x0201, 513. The final cast lets an amount be negative.
std::int64_t readLittle64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return static_cast<std::int64_t>(v);
}

// Strictly a whole decimal integer.
std::optional<std::int64_t> wholeInteger(const std::string& text) {
    std::istringstream in(text);
    std::int64_t v = 0;
    // Extraction also fails on a number too large for 64 bits, so overflow gives no value instead
    // of a clipped one.
    if (!(in >> v)) return std::nullopt;
    in >> std::ws;
    // Blanks after the number are accepted, other leftovers are not: "12 " gives 12, while "12.5"
    // stops at ".5" and gives nothing.
    if (!in.eof()) return std::nullopt;
    return v;
}

std::string without(std::string text, char c) {
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
    return text;
}

// Query text: letters, digits and "-_.~" as they are, the rest escaped.
std::string escapedCode(const std::string& code) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: isalnum is undefined for negative values, and c >> 4 has to stay
    // within 0 .. 15 to index kHex. A blank, 0x20, becomes "%20".
    for (unsigned char c : code) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

}  // namespace

// For "callback([1]);" the "(" is at 8 and the last character left after trimming is the ")" at
// 12, so 3 characters from 9 on are returned: "[1]". A text that fails one of the tests comes back
// whole and is left to the JSON reader to judge.
std::string strip_Jsonp(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return text;
    const char lead = text[first];
    if (lead == '{' || lead == '[') return text;
    const auto open = text.find('(', first);
    if (open == std::string::npos) return text;
    // What stands before the "(" must look like a function name; otherwise a plain message that
    // happens to contain brackets would be cut down to their content.
    for (std::size_t i = first; i < open; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!(std::isalnum(c) || c == '_' || c == '$' || c == '.')) return text;
    }
    auto last = text.find_last_not_of(" \t\r\n;");
    if (last == std::string::npos || last <= open || text[last] != ')') return text;
    return text.substr(open + 1, last - open - 1);
}

namespace {

// No stock trades anything near this in a day (in the answers' units); a
// larger figure is a damaged or hostile file, and sums of figures within it
// stay far from the integer range.
constexpr std::int64_t kMaxFundFlowAmount = 1'000'000'000'000'000;

bool realAmount(std::int64_t amount) { return amount >= -kMaxFundFlowAmount && amount <= kMaxFundFlowAmount; }

}  // namespace

std::optional<stFundFlowItem> read_FundFlowDayRecord(const unsigned char* record) {
    std::int32_t date = 0;
    // The date is in bytes 0 to 3, lowest first; bytes 4 to 7 are not read.
    for (int i = 3; i >= 0; --i) date = static_cast<std::int32_t>((static_cast<std::uint32_t>(date) << 8) | record[i]);
    // Blocks in the order super, big, small, tiny; per entry triple: in, out, other.
    std::int64_t in[4] = {}, out[4] = {}, other[4] = {};
    for (int b = 0; b < 4; ++b) {
        const unsigned char* block = record + kCategoryBlockOffset + b * kCategoryBlockSize;
        for (int e = 0; e < 15; ++e) {
            const std::int64_t amount = readLittle64(block + e * kCategoryEntrySize);
            // Tested before adding: a total sums 20 entries, five from each of four blocks, so it
            // stays within 2 * 10^16, far below the 64-bit limit of about 9.2 * 10^18. One bad
            // amount rejects the whole day.
            if (!realAmount(amount)) return std::nullopt;
            if (e % 3 == 0) in[b] += amount;
            else if (e % 3 == 1) out[b] += amount;
            else other[b] += amount;
        }
    }
    stFundFlowItem item;
    item.key = date;
    item.total_in = in[0] + in[1] + in[2] + in[3];
    item.total_out = out[0] + out[1] + out[2] + out[3];
    item.net_inflow = item.total_in - item.total_out;
    item.main_in = in[0] + in[1];
    item.retail_in = in[2] + in[3];
    item.main_out = out[0] + out[1];
    item.retail_out = out[2] + out[3];
    item.other = other[0] + other[1] + other[2] + other[3];
    return item;
}

// Keeps the window's handle, not its pointer, so that the notice thread can ask whether the window
// still exists. Without a host the handle is 0 and notices are ignored.
CBreakeven_Data::CBreakeven_Data(plat::Window* host)
    : now([] { return static_cast<std::int64_t>(std::time(nullptr)); }), host_(host ? host->handle() : 0) {
    const auto& reg = chartDataApi().eventNoticeRegister;
    if (reg)
        notice_ = reg([this](eEventNoticeType_T type, int number, const wchar_t* status, const std::string& body,
                             unsigned) { on_EventNotice(type, number, status, body); });
}

CBreakeven_Data::~CBreakeven_Data() {
    // Notices run under this same lock, so taking it waits for a running one to finish. The
    // callback holds this, so it must be disconnected before the members go.
    ChartSignalLock lock;
    notice_.disconnect();
}

void CBreakeven_Data::set_StockId(std::uint32_t id) {
    // Setting the same goods again keeps the records, which spares kind 1 a second reading of the
    // file. A request sent earlier still counts as the latest until fetch_Data is called, so the
    // caller should do that right after.
    if (id != goods_id_) records_.clear();
    goods_id_ = id;
    const auto& fetch = chartDataApi().fetchCommodity;
    commodity_ = fetch && id != 0 ? fetch(id) : nullptr;
}

std::string CBreakeven_Data::code_Text() const {
    if (!commodity_) return {};
    return wstring2string(plat::text::readField(commodity_->code));
}

std::string CBreakeven_Data::cache_File() const {
    const std::string code = code_Text();
    // A code that is not one plain name would name a file outside the cache folder.
    if (!is_PlainFileName(code)) return {};
    return CQvPathMgr::Instance().GetPath(4) + "/fundflow_temp/" + code + ".bin";
}

// Data type 11 ignores the kind. Kinds 1 and 3 share one address and differ in how fetch_Data and
// the parser treat the records; kind 2 asks for a JSONP answer, which strip_Jsonp unwraps.
std::string CBreakeven_Data::make_URL(int data_type, int kind) const {
    if (!commodity_) return {};
    const std::string code = escapedCode(code_Text());
    const stFundFlowServices hosts = fundFlowServices();
    if (data_type == 11) return hosts.order_url + "/other/client/order_1.ashx?code=" + code;
    if (data_type != 12) return {};
    if (kind == 2) return hosts.fundflow_url + "/kmr/stockmins.ashx?code=" + code + "&callback=callback";
    if (kind == 1 || kind == 3) return hosts.fundflow_url + "/kmr/stocksdeals.ashx?code=" + code;
    return {};
}

// A file that cannot be examined gives 0, which fetch_Data takes as not from today and so
// downloads.
std::int64_t CBreakeven_Data::get_FileTime(const std::string& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return 0;
    return static_cast<std::int64_t>(info.st_mtime);
}

bool CBreakeven_Data::fetch_Data(int kind, int data_type) {
    // Stored before the request goes out, because accept_Answer reads them to decide whether and
    // how to parse.
    kind_ = kind;
    data_type_ = data_type;
    const auto& fetchUrl = chartDataApi().fetchUrl;
    if (kind == 1) {
        const std::string file = cache_File();
        if (file.empty()) return false;
        const std::int64_t t = get_FileTime(file);
        const bool today = t > 0 && time_t_to_qvdate(t) >= time_t_to_qvdate(now());
        if (!today) {
            records_.clear();
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
            const std::string code = code_Text();
            // The caller waits for the download here. On failure the records are already empty and
            // no URL request is sent.
            if (download_CacheFile(fundFlowServices().file_url + "/kmrdata/" + code + ".bin", file,
                                   kCacheDownloadTimeoutMs) != 0)
                return false;
        }
        // load_BinFile appends, so the file is read just when nothing is held; a repeated fetch on
        // the same day would otherwise double the history.
        if (records_.empty()) load_BinFile(file);
    } else {
        records_.clear();
    }
    const std::string url = make_URL(data_type, kind);
    // Held across the call, so a notice on another thread waits in get_RequestNumber until the new
    // number is stored. fetchUrl must not deliver the notice on this thread before it returns, as
    // a std::mutex cannot be locked twice.
    std::lock_guard<std::mutex> lock(request_mutex_);
    request_number_ = fetchUrl ? fetchUrl(goods_id_, url, kUrlRequestMode) : -1;
    return true;
}

bool CBreakeven_Data::load_BinFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return true;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return false;
    records_.reserve(records_.size() + bytes.size() / kFundFlowDayRecordSize);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // An incomplete record at the end is left out: 3000 bytes hold two records, 2416 bytes, and
    // the other 584 are ignored. A rejected day is skipped and reading goes on with the next.
    for (std::size_t at = 0; at + kFundFlowDayRecordSize <= bytes.size(); at += kFundFlowDayRecordSize)
        if (std::optional<stFundFlowItem> day = read_FundFlowDayRecord(data + at)) records_.push_back(*day);
    return true;
}

bool parse_FundFlowText(const std::string& text, int kind, std::vector<stFundFlowItem>& records) {
    const std::string answer = strip_Jsonp(text);
    if (answer.empty()) return false;
    boost::property_tree::ptree root;
    try {
        plat::json::readPropertyTree(answer, root, "fund-flow answer");
    } catch (const boost::property_tree::json_parser_error& e) {
        plat::softFailure("fund flow", e.what());
        return false;
    }
    // The order fixes the indexes used below: v[0] net, v[1] to v[4] in, v[5] to v[8] out, v[9]
    // other. Reordering the names would silently mix up the sums.
    static const char* const kFields[] = {"NetInflow", "SupperIn",  "BigIn",    "SmallIn",  "TinyIn",
                                          "SupperOut", "BigOut",    "SmallOut", "TinyOut",  "Other"};
    for (const auto& [name, child] : root) {
        (void)name;
        std::optional<std::int64_t> key;
        if (kind == 2) {
            // "09:31" becomes "0931" and is read in decimal as 931. An entry without a usable time
            // is passed over and does not fail the answer.
            key = wholeInteger(without(child.get<std::string>("Time", ""), ':'));
            if (!key || *key < 930 || *key > 1459) continue;
        } else {
            key = wholeInteger(without(child.get<std::string>("Date", ""), '-'));
            if (!key) continue;
        }
        std::int64_t v[10] = {};
        for (int i = 0; i < 10; ++i) {
            const auto text = child.get_optional<std::string>(kFields[i]);
            const auto value = text ? wholeInteger(*text) : std::nullopt;
            // Unlike an unusable key, a missing or excessive figure ends the parse, and
            // accept_Answer then sends no update signal.
            if (!value || !realAmount(*value)) return false;
            v[i] = *value;
        }
        stFundFlowItem item;
        item.key = *key;
        // The net figure is taken as the answer gives it, whereas read_FundFlowDayRecord works it
        // out as in less out.
        item.net_inflow = v[0];
        item.total_in = v[1] + v[2] + v[3] + v[4];
        item.total_out = v[5] + v[6] + v[7] + v[8];
        item.main_in = v[1] + v[2];
        item.retail_in = v[3] + v[4];
        item.main_out = v[5] + v[6];
        item.retail_out = v[7] + v[8];
        item.other = v[9];
        // The day file may already end with the day the answer describes; that day is replaced so
        // it does not appear twice.
        if (kind == 1 && !records.empty() && records.back().key == item.key) {
            item.key = records.back().key;
            records.back() = item;
        } else {
            records.push_back(item);
        }
    }
    return true;
}

bool CBreakeven_Data::parse_FundFlow() { return parse_FundFlowText(get_Text(), kind_, records_); }

std::optional<stFundFlowItem> CBreakeven_Data::get_LastData() const {
    if (records_.empty()) return std::nullopt;
    return records_.back();
}

std::string CBreakeven_Data::get_Text() const {
    ChartSignalLock lock;
    return text_;
}

int CBreakeven_Data::get_RequestNumber() const {
    std::lock_guard<std::mutex> lock(request_mutex_);
    return request_number_;
}

// False means either an outdated number or an unreadable answer; the caller can tell them apart by
// comparing the number again. For data type 11 the text is left unparsed and the signal is sent at
// once.
bool CBreakeven_Data::accept_Answer(std::intptr_t wparam) {
    if (wparam != get_RequestNumber()) return false;
    if (data_type_ == 12 && !parse_FundFlow()) return false;
    update_();
    return true;
}

boost::signals2::connection CBreakeven_Data::connect_Update(const std::function<void()>& slot) {
    return update_.connect(slot);
}

void CBreakeven_Data::on_EventNotice(eEventNoticeType_T type, int number, const wchar_t* status,
                                     const std::string& body) {
    // Negative numbers are refused because -1 stands for no request and would otherwise match
    // get_RequestNumber.
    if (type != NOTICE_URL_FETCHED || host_ == 0 || number < 0 || number != get_RequestNumber() ||
        !plat::isWindow(host_))
        return;
    {
        ChartSignalLock lock;
        // A failed fetch is stored as an empty text and still posted, so the UI thread learns of
        // it when parsing refuses the text.
        text_ = status != nullptr && std::wstring(status) == L"true" ? body : std::string();
    }
    plat::post(host_, UM_BREAKEVENDATACOMING, static_cast<plat::WParam>(number), 0);
}
