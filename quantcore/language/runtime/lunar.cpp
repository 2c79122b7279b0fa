/*
 * Converts Gregorian dates to lunar ones by counting days from 1901-01-01 and spending that count
 * on lunar years, then months, whose lengths come packed in tables for 1901 to 2050. The same
 * conversion also tells whether a day starts one of the 24 solar terms. On top of it sits a table
 * with one record per local day from 1980 to 2030, read from a cache file or computed and then
 * saved, and shared by the process once made. The name functions at the end are independent of the
 * table and turn numeric codes into Chinese text.
 */
#include "quantcore/language/runtime/lunar.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "platform/system/atomic_file.h"
#include "platform/system/system.h"

namespace {

#include "quantcore/language/runtime/lunar_tables.inc"

constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2050;
// Days before each month of a common year; callers add the leap day themselves for months after
// February.
const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool inTable(int year) { return year >= kFirstYear && year <= kLastYear; }

const wchar_t* const kStems[10] = {L"甲", L"乙", L"丙", L"丁", L"戊", L"己", L"庚", L"辛", L"壬", L"癸"};
const wchar_t* const kBranches[12] = {L"子", L"丑", L"寅", L"卯", L"辰", L"巳", L"午", L"未", L"申", L"酉", L"戌", L"亥"};
const wchar_t* const kHexagrams[64] = {
    L"乾为天", L"天泽履", L"天火同人", L"天雷无妄", L"天风姤", L"天水讼", L"天山遁", L"天地否",
    L"泽天夬", L"兑为泽", L"泽火革", L"泽雷随", L"泽风大过", L"泽水困", L"泽山咸", L"泽地萃",
    L"火天大有", L"火泽睽", L"离为火", L"火雷噬嗑", L"火风鼎", L"火水未济", L"火山旅", L"火地晋",
    L"雷天大壮", L"雷泽归妹", L"雷火丰", L"震为雷", L"雷风恒", L"雷水解", L"雷山小过", L"雷地豫",
    L"风天小畜", L"风泽中孚", L"风火家人", L"风雷益", L"巽为风", L"风水涣", L"风山渐", L"风地观",
    L"水天需", L"水泽节", L"水火既济", L"水雷屯", L"水风井", L"坎为水", L"水山蹇", L"水地比",
    L"山天大畜", L"山泽损", L"山火贲", L"山雷颐", L"山风蛊", L"山水蒙", L"艮为山", L"山地剥",
    L"地天泰", L"地泽临", L"地火明夷", L"地雷复", L"地风升", L"地水师", L"地山谦", L"坤为地"};
const wchar_t* const kTerms[24] = {L"小寒", L"大寒", L"立春", L"雨水", L"惊蛰", L"春分", L"清明", L"谷雨",
                                   L"立夏", L"小满", L"芒种", L"夏至", L"小暑", L"大暑", L"立秋", L"处暑",
                                   L"白露", L"秋分", L"寒露", L"霜降", L"立冬", L"小雪", L"大雪", L"冬至"};

// One code space for three name lists: 0-59 the sixty-year cycle, 60-123 the hexagrams, 124-147
// the solar terms. Stem and branch advance together, so code 10 gives 甲戌 and the pair repeats only
// after 60. Other codes give an empty string.
std::wstring nameOf(int code) {
    if (code < 0 || code >= 148) return L"";
    if (code < 60) return std::wstring(kStems[code % 10]) + kBranches[code % 12];
    if (code < 124) return kHexagrams[code - 60];
    return kTerms[code - 124];
}

}  // namespace

int CLunarCalender::IsLeapYear(uint16_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0 ? 1 : 0; }

uint16_t CLunarCalender::MonthDays(uint16_t year, uint16_t month) {
    static const uint16_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return static_cast<uint16_t>(days[month - 1] + (month == 2 ? IsLeapYear(year) : 0));
}

// Sunday is 0. A common year is 52 weeks and a day, so y % 7 stands for the whole years and the
// offsets are the days before each month modulo 7. 1901-01-01 sums to 464, and 464 % 7 = 2, a
// Tuesday. A bad month also returns 0.
uint16_t CLunarCalender::WeekDay(uint16_t year, uint16_t month, uint16_t day) {
    static const int offset[12] = {0, 3, 3, 6, 1, 4, 6, 2, 5, 0, 3, 5};
    if (month < 1 || month > 12) return 0;
    long y = year - 1;
    long w = y / 400 + offset[month - 1] - y / 100 + y % 7 + y / 4 + day;
    if (IsLeapYear(year) && month > 2) ++w;
    return static_cast<uint16_t>(w % 7);
}

// First date minus second, so positive when the first is later. Leap days of completed years come
// from the previous year's quotients; the current year's is added only after February. 1901-02-19
// against 1901-01-01 gives 31 + 19 - 1 = 49.
long CLunarCalender::CalcDateDiff(uint16_t y1, uint16_t m1, uint16_t d1, uint16_t y2, uint16_t m2, uint16_t d2) {
    long a = y1 - 1, b = y2 - 1;
    auto before = [](uint16_t m) { return m >= 1 && m <= 12 ? kDaysBefore[m - 1] : 0; };
    return (static_cast<long>(y1) - y2) * 365 + (a / 4 - b / 4) - (a / 100 - b / 100) + (a / 400 - b / 400) +
           before(m1) + d1 + (IsLeapYear(y1) && m1 > 2 ? 1 : 0) - before(m2) - d2 -
           (IsLeapYear(y2) && m2 > 2 ? 1 : 0);
}

uint16_t CLunarCalender::GetLeapMonth(uint16_t year) {
    if (!inTable(year)) return 0;
    int i = year - kFirstYear;
    // Two years share a byte: 1901 has the high half, 1902 the low half. Zero means no leap month.
    uint8_t b = kLeapMonths[i / 2];
    return static_cast<uint16_t>(i % 2 == 0 ? b >> 4 : b & 0x0F);
}

// Low 16 bits hold the month's length, high 16 bits that of the leap month repeating it, or 0.
// Callers must split the value before adding.
long CLunarCalender::LunarMonthDays(uint16_t year, uint16_t month) {
    if (year < kFirstYear) return 30;
    if (!inTable(year) || month < 1 || month > 12) return 29;
    uint16_t word = kMonthSizes[year - kFirstYear];
    int leap = GetLeapMonth(year);
    // Month 1 is at bit 15. A leap month takes the bit after its own month and shifts the later
    // ones: with leap month 4, month 4 is at bit 12, its repeat at 11 and month 5 at 10.
    int bit = (leap != 0 && month > leap) ? 15 - month : 16 - month;
    long low = (word >> bit) & 1 ? 30 : 29;
    long high = 0;
    if (month == leap) high = (word >> (bit - 1)) & 1 ? 30 : 29;
    return low | (high << 16);
}

uint16_t CLunarCalender::LunarYearDays(uint16_t year) {
    long days = 0;
    for (uint16_t m = 1; m <= 12; ++m) {
        long v = LunarMonthDays(year, m);
        days += (v & 0xFFFF) + (v >> 16);
    }
    return static_cast<uint16_t>(days);
}

// Takes days since 1901-01-01, which must not be negative. The result has no leap flag, so a day
// in a leap month looks the same as one in the month it repeats.
void CLunarCalender::l_CalcLunarDate(uint16_t& year, uint16_t& month, uint16_t& day, long days) {
    // The first 49 days belong to lunar 1900, outside the tables: 0 is 11/11, 18 is 11/29, 19 is
    // 12/1 and 48 is 12/30. Day 49 is the first day of lunar 1901.
    if (days <= 48) {
        year = 1900;
        if (days > 18) { month = 12; day = static_cast<uint16_t>(days - 18); }
        else { month = 11; day = static_cast<uint16_t>(days + 11); }
        return;
    }
    long n = days - 49;
    year = kFirstYear;
    while (inTable(year) && n >= LunarYearDays(year)) {
        n -= LunarYearDays(year);
        ++year;
    }
    month = 1;
    while (month <= 12) {
        long v = LunarMonthDays(year, month);
        long plain = v & 0xFFFF, leapDays = v >> 16;
        if (n < plain) break;
        n -= plain;
        if (leapDays) {
            if (n < leapDays) break;  // inside the leap month, numbered as the month it repeats
            n -= leapDays;
        }
        ++month;
    }
    day = static_cast<uint16_t>(1 + n);
}

uint16_t CLunarCalender::l_GetLunarHolDay(uint16_t year, uint16_t month, uint16_t day) {
    if (!inTable(year) || month < 1 || month > 12) return 0;
    uint8_t b = kSolarTerms[(year - kFirstYear) * 12 + month - 1];
    // The high half counts back from the 15th and the low half forward: a high half of 9 means the
    // 6th, a low half of 6 the 21st.
    int termDay = day < 15 ? 15 - (b >> 4) : 15 + (b & 15);
    if (day != termDay) return 0;
    // Terms are numbered from 1, two per Gregorian month, so March has 5 and 6. The name lists
    // start at 0, hence term 5 is code 128 in nameOf. Zero is kept for days without a term.
    return static_cast<uint16_t>(day <= 15 ? 2 * month - 1 : 2 * month);
}

uint16_t CLunarCalender::GetLunarDate(uint16_t year, uint16_t month, uint16_t day, uint16_t& lunarYear,
                                      uint16_t& lunarMonth, uint16_t& lunarDay) {
    l_CalcLunarDate(lunarYear, lunarMonth, lunarDay, CalcDateDiff(year, month, day, 1901, 1, 1));
    return l_GetLunarHolDay(year, month, day);
}

// ---- the daily table ----

namespace {
int64_t localMidnight(int y, int m, int d) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_isdst = 0;
    return static_cast<int64_t>(std::mktime(&tm));
}
}  // namespace

void CLunarDateInfo::Build() {
    m_start = localMidnight(1980, 1, 1);
    m_end = localMidnight(2030, 12, 31);
    // Both end days are included, hence the extra one.
    int count = static_cast<int>((m_end - m_start) / 86400 + 1);
    m_days.resize(count);
    for (int i = 0; i < count; ++i) {
        std::time_t t = static_cast<std::time_t>(m_start + static_cast<int64_t>(i) * 86400);
        std::tm tm{};
        if (!localtime_r(&t, &tm)) throw std::invalid_argument("local time");
        auto y = static_cast<uint16_t>(tm.tm_year + 1900), mo = static_cast<uint16_t>(tm.tm_mon + 1),
             d = static_cast<uint16_t>(tm.tm_mday);
        uint16_t ly, lm, ld;
        uint16_t term = CLunarCalender::GetLunarDate(y, mo, d, ly, lm, ld);
        // Weekdays are stored from 1 for Sunday to 7 for Saturday, unlike WeekDay, which starts at
        // 0.
        m_days[i] = {static_cast<int16_t>(ly), static_cast<uint8_t>(lm), static_cast<uint8_t>(ld),
                     static_cast<uint8_t>(tm.tm_wday + 1), static_cast<uint8_t>(term)};
    }
}

bool CLunarDateInfo::LoadOrBuild(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        int64_t start = 0, end = 0;
        int32_t count = 0;
        in.read(reinterpret_cast<char*>(&start), 8);
        in.read(reinterpret_cast<char*>(&end), 8);
        in.read(reinterpret_cast<char*>(&count), 4);
        // A count that does not match its range is a damaged file: rebuild it.
        if (in && count > 0 && end > start && (end - start) / 86400 + 1 == count && count < 100000) {
            // Read into a local vector first, so a file cut short leaves the members untouched and
            // falls through to Build.
            std::vector<tagLUNARDAY> days(static_cast<size_t>(count));
            in.read(reinterpret_cast<char*>(days.data()), static_cast<std::streamsize>(sizeof(tagLUNARDAY) * count));
            if (in) {
                m_start = start;
                m_end = end;
                m_days = std::move(days);
                return true;
            }
        }
    }
    Build();
    int32_t count = static_cast<int32_t>(m_days.size());
    std::string bytes;
    bytes.append(reinterpret_cast<const char*>(&m_start), 8);
    bytes.append(reinterpret_cast<const char*>(&m_end), 8);
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    // Records are written as raw memory and the header holds no record size, so a change to
    // tagLUNARDAY's layout requires old files to be discarded.
    bytes.append(reinterpret_cast<const char*>(m_days.data()), sizeof(tagLUNARDAY) * static_cast<std::size_t>(count));
    // A cache: the table is built in memory whether or not it could be kept.
    plat::sys::writeFileAtomically(path, bytes);
    return true;
}

const CLunarDateInfo& CLunarDateInfo::instance() {
    // Initialised once even when threads race here, and constant afterwards. If Build throws, the
    // next call tries again.
    static const CLunarDateInfo table = [] {
        CLunarDateInfo t;
        t.LoadOrBuild((plat::sys::programFolder() / "lunar.dat").string());
        return t;
    }();
    return table;
}

// Times outside the table are clamped to its first or last day; -1 comes back only for an empty
// table.
int CLunarDateInfo::DayIndex(int64_t t) const {
    if (m_days.empty()) return -1;
    int64_t i = (t - m_start) / 86400;
    return static_cast<int>(std::clamp<int64_t>(i, 0, static_cast<int64_t>(m_days.size()) - 1));
}

void gGetGanZhiStr(int code, std::wstring& out) { out = nameOf(code & 0xFFFF); }
// Codes 0-63 are hexagrams and 64-87 solar terms. The range check keeps negative codes from
// reaching the stem and branch names.
void gGetGuaStr(int code, std::wstring& out) { out = code < 0 || code > 87 ? std::wstring() : nameOf(60 + code); }
