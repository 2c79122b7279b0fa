/*
 * Shows a date, a time or both in a QDateTimeEdit and converts between its value, DateTime and
 * time_t. The style bits fix the display format and the popup at creation, and onCreated() then
 * forwards value changes to the parent. setValue() and setRange() hold a Quiet while they change
 * the widget, so their changes go unreported; userSetValue() holds none and is reported.
 */
#include "date_picker.h"

#include <ctime>

#include <QDateTimeEdit>

#include "ui/qt_convert.h"

namespace plat {

DateTime localDateTime(std::int64_t time) {
    const std::time_t tt = static_cast<std::time_t>(time);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes January 2024.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::int64_t timeOfLocal(const DateTime& d) {
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    // -1 lets mktime work out whether daylight saving applies; a fixed 0 would shift summer times
    // in zones that have it. mktime returns -1 for a time it can't represent.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}
namespace {

QDateTimeEdit* edit(QWidget* w) { return static_cast<QDateTimeEdit*>(w); }

QDateTime toQt(const DateTime& v) {
    return QDateTime(QDate(v.year, v.month, v.day), QTime(v.hour, v.minute, v.second));
}

DateTime fromQt(const QDateTime& d) {
    return {d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(), d.time().second()};
}

}  // namespace

DatePicker::~DatePicker() { destroy(); }

QWidget* DatePicker::createWidget(QWidget* parent) {
    auto* e = new QDateTimeEdit(parent);
    // DTS_TIMEFORMAT (0x9) contains the DTS_UPDOWN bit (0x1), so the low four bits are compared as
    // a whole before that bit is tested.
    const std::uint32_t s = controlStyle();
    if (s & DTS_DATETIME) {
        e->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    } else if ((s & 0xF) == DTS_TIMEFORMAT) {
        e->setDisplayFormat("HH:mm:ss");
    } else {
        e->setDisplayFormat("yyyy-MM-dd");
    }
    e->setCalendarPopup((s & 0xF) != DTS_TIMEFORMAT && !(s & DTS_UPDOWN));
    return e;
}

void DatePicker::onCreated() {
    QDateTimeEdit* e = edit(nativeWidget());
    QObject::connect(e, &QDateTimeEdit::dateTimeChanged, e, [this](const QDateTime& d) {
        if (quiet()) return;
        NotifyDateTime n;
        n.value = fromQt(d);
        notifyParent(n.hdr, DTN_DATETIMECHANGE);
    });
}

bool DatePicker::setValue(const DateTime& v) {
    QDateTimeEdit* e = edit(nativeWidget());
    const QDateTime d = toQt(v);
    // Checked before the widget is touched, so a false result leaves the old value in place. 30
    // February, for example, fails isValid().
    if (!e || !d.isValid() || d < e->minimumDateTime() || d > e->maximumDateTime()) return false;
    Quiet q(*this);
    e->setDateTime(d);
    return true;
}

DateTime DatePicker::value() const {
    QDateTimeEdit* e = edit(nativeWidget());
    return e ? fromQt(e->dateTime()) : DateTime{};
}

void DatePicker::setRange(const DateTime& from, const DateTime& to) {
    QDateTimeEdit* e = edit(nativeWidget());
    if (!e) return;
    Quiet q(*this);
    e->setDateTimeRange(toQt(from), toQt(to));
}

void DatePicker::setFormat(const std::wstring& pattern) {
    if (QDateTimeEdit* e = edit(nativeWidget())) e->setDisplayFormat(qt::str(pattern));
}

void DatePicker::userSetValue(const DateTime& v) {
    QDateTimeEdit* e = edit(nativeWidget());
    const QDateTime d = toQt(v);
    if (e && d.isValid()) e->setDateTime(d);
}

}  // namespace plat
