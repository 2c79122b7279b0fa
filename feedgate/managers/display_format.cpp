#include "feedgate/managers/display_format.h"

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "feedgate/store/static_services.h"

namespace {

constexpr const char* kTenThousand = "万";
constexpr const char* kHundredMillion = "亿";
const std::wstring kMissing = L"--";

// Formats into a 64-character buffer; a text that would not fit in 63
// characters is shown as missing rather than cut to a misleading number.
std::wstring printText(const char* fmt, ...) {
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    if (n < 0 || n >= static_cast<int>(sizeof buffer)) return kMissing;
    // The unit texts are the only non-ASCII parts; decode UTF-8 by hand so
    // that the process locale plays no part.
    std::wstring text;
    for (int i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(buffer[i]);
        if (c < 0x80) {
            text.push_back(static_cast<wchar_t>(c));
            ++i;
        } else {  // the three-byte forms of 万 and 亿
            text.push_back(static_cast<wchar_t>(((c & 0x0F) << 12) | ((buffer[i + 1] & 0x3F) << 6) |
                                                (buffer[i + 2] & 0x3F)));
            i += 3;
        }
    }
    if (text.size() > 63) return kMissing;
    return text;
}

// Decimals of a price with this scale (100 gives 2). Scale 0 has none: the
// logarithm of 0 is not a number of decimals, so two are shown.
int scaleDecimals(uint32_t scale) {
    if (scale == 0) return 2;
    const float logarithm = std::log10(static_cast<float>(scale));
    return static_cast<int>(logarithm);
}

// The ladder of counts: whole numbers below 10^5, then 万 and 亿 with two
// decimals for the lower half of each unit's range.
std::wstring countLadder(double w) {
    const double t = std::fabs(w);
    if (t < 1e5) return printText("%.0f", w);
    if (t < 1e7) return printText("%.2f%s", w / 1e4, kTenThousand);
    if (t < 1e9) return printText("%.0f%s", w / 1e4, kTenThousand);
    if (t < 1e11) return printText("%.2f%s", w / 1e8, kHundredMillion);
    return printText("%.0f%s", w / 1e8, kHundredMillion);
}

double lotSize(int32_t type) {
    if (type == 10 || type == 14) return 1;
    if (type == 8) return 10;
    return 100;
}

// Truncation toward zero that stays defined for values beyond 64 bits.
int64_t truncate64(double v) {
    if (!(v > -9.2e18)) return INT64_MIN;
    if (!(v < 9.2e18)) return INT64_MAX;
    return static_cast<int64_t>(v);
}

struct DateParts {
    int year, month, day, hour, minute, second;
};

DateParts splitDateTime(double v) {
    const int64_t n = truncate64(v);
    DateParts p{};
    p.year = static_cast<int>(truncate64(v / 1e10) % 100000);
    p.month = static_cast<int>(truncate64(v / 1e8) % 100);
    p.day = static_cast<int>(truncate64(v / 1e6) % 100);
    p.hour = static_cast<int>((n % 1000000) / 10000);
    p.minute = static_cast<int>((n % 10000) / 100);
    p.second = static_cast<int>(n % 100);
    return p;
}

// A value that rounds to zero at the shown precision is neither a rise nor
// a fall: "-0.00" reads "0.00".
std::wstring withoutSignOfZero(std::wstring text) {
    const bool number = text.size() > 1 && text[0] == L'-' && text[1] >= L'0' && text[1] <= L'9';
    if (number && std::none_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'1' && c <= L'9'; }))
        text.erase(0, 1);
    return text;
}

std::wstring formatValue(double value, int32_t type, int32_t format, uint32_t scale, int32_t title);

}  // namespace

std::wstring FormatValueString(double value, int32_t type, int32_t format, uint32_t scale, int32_t title) {
    return withoutSignOfZero(formatValue(value, type, format, scale, title));
}

namespace {

std::wstring formatValue(double value, int32_t type, int32_t format, uint32_t scale, int32_t title) {
    if ((title == 257 || title == 258) && value == 0) return kMissing;
    if (value == DBL_MAX) return kMissing;
    const double v = value;
    const double s = std::fabs(v);
    if (format < 1 || format > 12) format = 4;

    switch (format) {
        case 1: {
            if (title != 90 && !(s > 0.00001) && scale == 0) return kMissing;
            char fmt[16];
            std::snprintf(fmt, sizeof fmt, "%%.%df", scaleDecimals(scale));
            return printText(fmt, v);
        }
        case 2: {
            if (type == 22) return printText("%.0f", v);
            const int64_t n = truncate64(v / lotSize(type) + 0.5);
            return countLadder(static_cast<double>(n));
        }
        case 3:
            if (s < 1e4) return printText("%.2f", v);
            if (s < 1e8) return printText("%.2f%s", v / 1e4, kTenThousand);
            if (s < 1e12) return printText("%.2f%s", v / 1e8, kHundredMillion);
            return printText("%.2f%s%s", v / 1e12, kTenThousand, kHundredMillion);
        case 5: {
            const DateParts p = splitDateTime(v);
            return printText("%04d-%02d-%02d", p.year, p.month, p.day);
        }
        case 6: {
            const DateParts p = splitDateTime(v);
            return printText("%02d:%02d:%02d", p.hour, p.minute, p.second);
        }
        case 7: {
            const DateParts p = splitDateTime(v);
            return printText("%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                             p.second);
        }
        case 8:
            return printText("%.2f", v / 100);
        case 9:
            return printText("%.2f%%", v / 100);
        case 10:
            return countLadder(v);
        case 11:
            return printText("%" PRId64, truncate64(v));
        case 12:
            return v > 0.000001 ? printText("+%.0f", v) : printText("%.0f", v);
        default:
            return printText("%.2f", v);
    }
}

}  // namespace

std::wstring FormatString(double value, int32_t type, int32_t format, uint32_t scale, int32_t title) {
    return FormatValueString(value, type, format, scale, title);
}

