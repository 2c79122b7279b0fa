#pragma once
// Date (and optionally time) picker with a drop-down calendar. Reports
// DTN_DATETIMECHANGE (NotifyDateTime) through WM_NOTIFY when the user
// changes the value.

#include <cstdint>

#include "control.h"

namespace plat {

inline constexpr std::uint32_t DTS_SHORTDATEFORMAT = 0x0;
inline constexpr std::uint32_t DTS_TIMEFORMAT = 0x9;
inline constexpr std::uint32_t DTS_UPDOWN = 0x1;
// Not a Windows style: date and time together.
inline constexpr std::uint32_t DTS_DATETIME = 0x10000000;

// The fields of a SYSTEMTIME that the picker shows.
struct DateTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The local date and time of a time_t, and back (mktime rules: a
// daylight-saving flag left to the system).
DateTime localDateTime(std::int64_t time);
std::int64_t timeOfLocal(const DateTime& value);

struct NotifyDateTime {
    NotifyHeader hdr;
    DateTime value;
};

class DatePicker : public Control {
public:
    ~DatePicker() override;
    // False for a value outside the range or not a date.
    bool setValue(const DateTime& value);
    DateTime value() const;
    void setRange(const DateTime& from, const DateTime& to);
    // Display format in Qt's date-time pattern ("yyyy-MM-dd").
    void setFormat(const std::wstring& pattern);
    // Changes the value as the user does (DTN_DATETIMECHANGE follows).
    void userSetValue(const DateTime& value);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;
};

}  // namespace plat
