#pragma once
// CLunarCalender: the Chinese calendar for the years 1901 to 2050 from
// built-in tables (leap months, lunar month sizes, solar-term days), and the
// daily lunar table of 1980-01-01 to 2030-12-31 kept in lunar.dat. Years
// outside the tables are refused: no leap month, 29-day months, no solar term.

#include <cstdint>
#include <string>
#include <vector>

class CLunarCalender {
public:
    CLunarCalender() = default;
    CLunarCalender(const CLunarCalender&) {}
    CLunarCalender& operator=(const CLunarCalender&) { return *this; }
    virtual ~CLunarCalender() = default;

    static int IsLeapYear(uint16_t year);
    static uint16_t MonthDays(uint16_t year, uint16_t month);
    static uint16_t WeekDay(uint16_t year, uint16_t month, uint16_t day);
    static long CalcDateDiff(uint16_t y1, uint16_t m1, uint16_t d1, uint16_t y2, uint16_t m2, uint16_t d2);
    static uint16_t GetLeapMonth(uint16_t year);
    static long LunarMonthDays(uint16_t year, uint16_t month);
    static uint16_t LunarYearDays(uint16_t year);
    static uint16_t GetLunarDate(uint16_t year, uint16_t month, uint16_t day, uint16_t& lunarYear,
                                 uint16_t& lunarMonth, uint16_t& lunarDay);
    static uint16_t l_GetLunarHolDay(uint16_t year, uint16_t month, uint16_t day);

private:
    static void l_CalcLunarDate(uint16_t& year, uint16_t& month, uint16_t& day, long days);
};

#pragma pack(push, 1)
struct tagLUNARDAY {
    int16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t weekday;  // 1 Sunday .. 7 Saturday
    uint8_t term;     // 0, or 1..24 on the day of a solar term
};
#pragma pack(pop)
static_assert(sizeof(tagLUNARDAY) == 6);

// The daily lunar table, one per process; loaded from (or built and written
// to) lunar.dat in the program folder on first use.
class CLunarDateInfo {
public:
    static const CLunarDateInfo& instance();
    // Loads path, or builds the table and writes it there.
    bool LoadOrBuild(const std::string& path);
    void Build();
    bool Loaded() const { return !m_days.empty(); }
    // Index of the day of calendar seconds t, limited to the table.
    int DayIndex(int64_t t) const;
    const tagLUNARDAY& Day(int index) const { return m_days[index]; }
    int Count() const { return static_cast<int>(m_days.size()); }

    int64_t m_start = 0;
    int64_t m_end = 0;

private:
    std::vector<tagLUNARDAY> m_days;
};

void gGetGanZhiStr(int code, std::wstring& out);
void gGetGuaStr(int code, std::wstring& out);
