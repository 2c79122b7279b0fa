// FormatString: the display text of a value, computed in the client. The
// data service has its own formatter; this one differs from it in three
// ways that the modules rely on: there is no format type 12, a price of at
// most 0.00001 shows "--" whatever its precision, and commodity type 22 is
// scaled like types 10 and 14.

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "feedgate/api/feedgate_api.h"

namespace {

constexpr const wchar_t* kTenThousand = L"\u4e07";         // 万
constexpr const wchar_t* kHundredMillion = L"\u4ebf";      // 亿
constexpr std::size_t kResultChars = 63;                    // a 64-character buffer and its NUL

std::wstring widen(const char* text) {
    std::wstring out;
    for (const char* p = text; *p; ++p) out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return out;
}

std::wstring number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return widen(text);
}

std::wstring withUnit(const char* format, double value, const wchar_t* unit) { return number(format, value) + unit; }

// The unit steps of counts: below 10^5 whole, then 万 and 亿 with two
// decimals below 10^7 and 10^11 and none above.
std::wstring countSteps(double v) {
    const double a = std::fabs(v);
    if (a < 100000.0) return number("%.0f", v);
    if (a < 10000000.0) return withUnit("%.2f", v / 10000.0, kTenThousand);
    if (a < 1000000000.0) return withUnit("%.0f", v / 10000.0, kTenThousand);
    if (a < 100000000000.0) return withUnit("%.2f", v / 100000000.0, kHundredMillion);
    return withUnit("%.0f", v / 100000000.0, kHundredMillion);
}

double volumeDivisor(eCommodityType_T type) {
    switch (static_cast<int>(type)) {
        case 10:
        case 14:
        case 22: return 1.0;
        case 8: return 10.0;
        default: return 100.0;
    }
}

std::wstring datePart(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(static_cast<std::int64_t>(value / 1e10)),
                  static_cast<int>(static_cast<std::int64_t>(value / 1e8) % 100),
                  static_cast<int>(static_cast<std::int64_t>(value / 1e6) % 100));
    return widen(text);
}

std::wstring timePart(double value) {
    const auto n = static_cast<std::int64_t>(value);
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>((n % 1000000) / 10000),
                  static_cast<int>((n % 10000) / 100), static_cast<int>(n % 100));
    return widen(text);
}

std::wstring format(double value, eCommodityType_T type, int kind, unsigned int precision, int column) {
    if (value == DBL_MAX || ((column == 257 || column == 258) && value == 0.0)) return L"--";
    switch (kind) {
        case 1: {
            if (column != 90 && std::fabs(value) <= 0.00001) return L"--";
            // A precision of 0 has no logarithm; it prints whole numbers.
            int decimals = 0;
            if (precision > 0) decimals = static_cast<int>(static_cast<float>(std::log10(static_cast<double>(precision))));
            if (decimals < 0) decimals = 0;
            char pattern[16];
            std::snprintf(pattern, sizeof pattern, "%%.%df", decimals);
            return number(pattern, value);
        }
        case 2: {
            const auto v = static_cast<std::int64_t>(value / volumeDivisor(type) + 0.5);
            return countSteps(static_cast<double>(v));
        }
        case 3: {
            const double a = std::fabs(value);
            if (a < 10000.0) return number("%.2f", value);
            if (a < 100000000.0) return withUnit("%.2f", value / 10000.0, kTenThousand);
            if (a < 1000000000000.0) return withUnit("%.2f", value / 100000000.0, kHundredMillion);
            return number("%.2f", value / 1000000000000.0) + kTenThousand + kHundredMillion;
        }
        case 4: return number("%.2f", value);
        case 5: return datePart(value);
        case 6: return timePart(value);
        case 7: return datePart(value) + L" " + timePart(value);
        case 8: return number("%.2f", value / 100.0);
        case 9: return number("%.2f%%", value / 100.0);
        case 10: return countSteps(value);
        case 11: {
            char text[64];
            std::snprintf(text, sizeof text, "%" PRId64, static_cast<std::int64_t>(value));
            return widen(text);
        }
        default: return number("%.2f", value);
    }
}

}  // namespace

std::wstring FormatString(double value, eCommodityType_T type, eFormatType kind, unsigned int precision,
                          eTitleID_T title) {
    std::wstring text = format(value, type, static_cast<int>(kind), precision, static_cast<int>(title));
    if (text.size() > kResultChars) text.resize(kResultChars);
    return text;
}
