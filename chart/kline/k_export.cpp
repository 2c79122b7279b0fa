/*
 * Turns the shown bars into a GBK text table and writes it to a file. export_KData takes records,
 * range, price digits and goods type from the chart data, has kdata_ExportText build the whole
 * text in memory, and only then hands it to the file writer. Nothing is written when there are no
 * records.
 */
#include "k_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <fstream>
#include <system_error>

#include "datahelpers/qvtime.h"
#include "feedgate/api/feedgate_api.h"
#include "k_data.h"
#include "qvutility.h"
#include "system/atomic_file.h"
#include "text/text.h"

namespace {

constexpr const wchar_t* kHeader[] = {L"   时间     ", L" 开盘价    ", L" 最高价    ", L" 最低价    ",
                                      L" 收盘价    ", L" 成交量    ", L" 成交额    "};
constexpr const char* kSeparator = "    ";

// Negative digits count as 0. Should the number not fit the buffer, the field is left empty rather
// than cut.
std::string fixed_Number(double value, int digits) {
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::max(digits, 0));
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
}

// The computer's local time zone applies; a time that cannot be converted gives an empty field.
std::string local_Time(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (localtime_r(&tt, &tm) == nullptr) return {};
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &tm);
    return std::string(buffer, n);
}

}  // namespace

// Stored prices are integers: with 2 decimals, 1050 is divided by 100 and written as 10.50. Volume
// and amount are formatted with that same factor as their unit.
std::string kdata_ExportText(const stKchartFetchData& records, int first, int last, int decimals, int type) {
    if (records.items.empty()) return {};
    std::wstring header;
    for (const wchar_t* h : kHeader) header += h;
    std::string text = plat::text::toGbk(header) + "\n";
    const float scale = std::pow(10.0f, static_cast<float>(decimals));
    const int held = static_cast<int>(records.items.size());
    // A negative `first` starts at record 0 and a `last` past the end stops at the final record. A
    // range that holds no record yields the header line alone.
    for (int i = std::max(first, 0); i <= last && i < held; ++i) {
        const stHistory_T& bar = records.items[static_cast<std::size_t>(i)];
        text += local_Time(qvtime_to_time_t(static_cast<qvtime>(bar.time))) + kSeparator;
        for (const std::int32_t price : {bar.open, bar.high, bar.low, bar.close})
            text += fixed_Number(price / scale, decimals) + kSeparator;
        const unsigned unit = static_cast<unsigned>(scale);
        text += plat::text::toGbk(FormatString(static_cast<double>(bar.volume), static_cast<eCommodityType_T>(type),
                                               FORMAT_VOLUME, unit, static_cast<eTitleID_T>(0))) +
                kSeparator;
        text += plat::text::toGbk(FormatString(static_cast<double>(bar.amount), static_cast<eCommodityType_T>(type),
                                               FORMAT_AMOUNT, unit, static_cast<eTitleID_T>(0))) +
                "\n";
    }
    return text;
}

bool write_ExportFile(const std::filesystem::path& file, const std::string& text) {
    return plat::sys::writeFileAtomically(file, text);
}

// Without a commodity the volume and amount texts are formatted for type 0.
bool export_KData(const CK_Data& data) {
    const auto records = data.get_FetchData();
    if (!records || records->items.empty()) return false;
    const auto commodity = data.get_Commodity();
    const std::string text = kdata_ExportText(*records, data.get_FirstIndex(), data.get_LastIndex(),
                                              data.get_PriceDigits(), commodity ? commodity->type : 0);
    const std::filesystem::path folder(CQvPathMgr::Instance().GetPath(0));
    return write_ExportFile(folder / "K_exportData.txt", text);
}
