/*
 * Cuts and formats short texts, rounds numbers and compares bar times, without keeping any state
 * between calls. The number routines build on each other: value_list_text calls number_text, which
 * relies on round_half_away to find the shortest format. date_text and the day, month and year
 * comparisons use local time, while weeks and minutes are counted in raw seconds.
 */
#include "quantcore/store/formula_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "quantcore/store/ansi_text.h"

namespace quantcore {

void split_joined_text(std::string_view text, std::vector<std::wstring>& pieces, std::string_view separator) {
    pieces.clear();
    // An empty separator would be found at position 0 for ever, so it needs its own way out.
    if (separator.empty()) {
        if (!text.empty()) pieces.push_back(string2wstring(text));
        return;
    }
    while (!text.empty()) {
        size_t at = text.find(separator);
        if (at == std::string_view::npos) break;
        pieces.push_back(string2wstring(text.substr(0, at)));
        text.remove_prefix(at + separator.size());
    }
    // A closing separator adds no piece: "a,,b," cut at commas gives a, an empty piece and b.
    if (text.empty()) return;
    size_t ellipsis = text.find('\xAD');
    // 0xAD is the second byte of the pair, so the cut lies one byte before it.
    if (ellipsis != std::string_view::npos) text = text.substr(0, ellipsis == 0 ? 0 : ellipsis - 1);
    pieces.push_back(string2wstring(text));
}

namespace {

struct InitialRow {
    unsigned below;
    char letter;  // 0: the result ends
};

// Bounds are exclusive and ascending, and the first larger one decides: 0xB0C4 gives A, 0xB0C5
// gives B. Codes under 0xB0A1 hit the first row and end the result.
constexpr InitialRow kInitials[] = {
    {0xB0A1, 0},   {0xB0C5, 'A'}, {0xB2C1, 'B'}, {0xB4EE, 'C'}, {0xB6EA, 'D'}, {0xB7A2, 'E'},
    {0xB8C1, 'F'}, {0xB9FE, 'G'}, {0xBBF7, 'H'}, {0xBFA6, 'J'}, {0xC0AC, 'K'}, {0xC2E8, 'L'},
    {0xC4C3, 'M'}, {0xC5B6, 'N'}, {0xC5BE, 'O'}, {0xC6DA, 'P'}, {0xC8BB, 'Q'}, {0xC8F6, 'R'},
    {0xCBFA, 'S'}, {0xCDDA, 'T'}, {0xCEF4, 'W'}, {0xD1B9, 'X'}, {0xD4D1, 'Y'}, {0xD8A1, 'Z'},
};

// GBK of 重庆, 西藏 and 银行.
constexpr std::string_view kChongqing = "\xD6\xD8\xC7\xEC";
constexpr std::string_view kXizang = "\xCE\xF7\xB2\xD8";
constexpr std::string_view kBank = "\xD2\xF8\xD0\xD0";

}  // namespace

std::string pinyin_initials(std::string_view s) {
    std::string out;
    size_t i = 0;
    // The table holds one letter per code and would give ZQ and XC for these two names.
    if (s.substr(0, 4) == kChongqing) {
        out = "CQ";
        i = 4;
    } else if (s.substr(0, 4) == kXizang) {
        out = "XZ";
        i = 4;
    }
    while (i < s.size() && out.size() < 7) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        unsigned char t = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (b >= 0xB0 && b <= 0xD7) {
            unsigned code = b * 256u + t;
            char letter = 0;
            bool found = false;
            for (const auto& row : kInitials) {
                if (row.below > code) {
                    letter = row.letter;
                    found = true;
                    break;
                }
            }
            if (!found || letter == 0) break;  // outside the level-1 table: the result ends
            out += letter;
            // Here 行 reads as H, where the table would give X. Starting from 6 letters this makes
            // 8, which the final resize cuts to 7.
            if (letter == 'Y' && s.substr(i, 4) == kBank) {
                out += 'H';
                i += 4;
            } else {
                i += 2;
            }
        } else if (b == 0xA3) {
            // Full-width digits and capitals lie 0x80 above ASCII in their second byte: 0xC1
            // becomes A.
            if ((t >= 0xB0 && t <= 0xB9) || (t >= 0xC1 && t <= 0xDA)) out += static_cast<char>(t - 0x80);
            i += 2;
        } else if (b == 0xA2) {
            if (t >= 0xC5 && t <= 0xCD) out += static_cast<char>('1' + (t - 0xC5));
            i += 2;
        } else if (b >= 0x81) {
            // Both bytes are skipped, since a GBK second byte may look like an ASCII letter.
            i += 2;
        } else {
            if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z')) out += static_cast<char>(b);
            else if (b >= 'a' && b <= 'z') out += static_cast<char>(b - 'a' + 'A');
            i += 1;
        }
    }
    if (out.size() > 7) out.resize(7);
    return out;
}

int round_half_away(float value) {
    if (std::isnan(value)) return 0;
    // The cast below only drops the fraction, so the half is added away from zero: 2.5 becomes 3,
    // and -2.5 becomes -3.
    const float shifted = value < 0 ? value - 0.5f : value + 0.5f;
    // Beyond the int range the conversion would be undefined: saturate.
    if (shifted >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (shifted <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(shifted);
}

namespace {
std::wstring formatted(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return std::wstring(buf, buf + std::strlen(buf));
}
}  // namespace

std::wstring number_text(float value) {
    // Every float this large is a whole number: print all its digits, which
    // an int could not hold.
    if (std::isfinite(value) && std::fabs(value) >= 2147483648.0f) return formatted("%.0f", value);
    if (std::fabs(value - static_cast<float>(round_half_away(value))) < 0.00001f) {
        return std::to_wstring(round_half_away(value));
    }
    // Each tolerance equals 0.00001 of the unscaled value. 1.25 fails at 10 (12.5), fits at 100
    // (125) and prints as "1.25". NaN and infinity fail every test and end at "%.4f".
    static constexpr struct {
        float scale;
        float tolerance;
        const char* format;
    } kSteps[] = {{10.f, 0.0001f, "%.1f"}, {100.f, 0.001f, "%.2f"}, {1000.f, 0.01f, "%.3f"}};
    for (const auto& step : kSteps) {
        float scaled = value * step.scale;
        if (std::fabs(scaled - static_cast<float>(round_half_away(scaled))) < step.tolerance) {
            return formatted(step.format, value);
        }
    }
    return formatted("%.4f", value);
}

std::wstring value_list_text(int count, const float* values) {
    if (count <= 0) return L"";
    std::wstring out = L"(";
    for (int i = 0; i < count; ++i) {
        if (i) out += L",";
        // With null values the commas remain: a count of 3 gives "(,,)".
        if (values) out += number_text(values[i]);
    }
    out += L")";
    return out;
}

int compare_float_desc(const void* a, const void* b) {
    float x = *static_cast<const float*>(a), y = *static_cast<const float*>(b);
    return x > y ? -1 : (x < y ? 1 : 0);
}

int compare_float_asc(const void* a, const void* b) {
    float x = *static_cast<const float*>(a), y = *static_cast<const float*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

int int_list_contains(const int32_t* list, int32_t value) {
    if (!list) return 0;
    // 0 ends the list, so it can never be found itself.
    for (; *list != 0; ++list)
        if (*list == value) return 1;
    return 0;
}

std::wstring date_text(int64_t time) {
    std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return L"";
    char buf[32];
    if (std::strftime(buf, sizeof buf, "%Y%m%d", &tm) == 0) return L"";
    return std::wstring(buf, buf + std::strlen(buf));
}

int compare_period_time(int64_t t1, int64_t t2, int period) {
    if (t1 == t2) return 0;
    if (t1 <= 86400) return -1;
    if (t2 <= 86400) return 1;
    if (period > 0) {
        std::time_t a = static_cast<std::time_t>(t1), b = static_cast<std::time_t>(t2);
        std::tm ta{}, tb{};
        if (localtime_r(&a, &ta) && localtime_r(&b, &tb)) {
            bool same = false;
            switch (period) {
                case 1: same = ta.tm_year == tb.tm_year && ta.tm_yday == tb.tm_yday; break;
                // Day 0 was a Thursday; taking off 3 days makes weeks start on Sunday. 259200 and
                // 777600 give 0, 864000 gives 1.
                case 2: same = (t1 - 259200) / 604800 == (t2 - 259200) / 604800; break;
                case 3: same = ta.tm_year == tb.tm_year && ta.tm_mon == tb.tm_mon; break;
                case 5: same = ta.tm_year == tb.tm_year; break;
                case 6: same = t1 / 60 == t2 / 60; break;
                // A bucket includes its closing time: 301 and 600 both give 1, 601 gives 2.
                case 7: case 8: case 9: case 10: same = (t1 - 1) / 300 == (t2 - 1) / 300; break;
                default: break;
            }
            if (same) return 0;
        }
    }
    // Reached for times in different bars, and also for a period code not listed above or a failed
    // time conversion.
    return t1 < t2 ? -1 : 1;
}

}  // namespace quantcore
