/*
 * Turns the trading sessions of a day into tick labels along a strip of pixels, and a pixel column
 * back into a clock time. All of it rests on one scale, strip width divided by trading minutes, so
 * the pause between two sessions takes no width and the end of one shares its column with the
 * start of the next. Session times are hhmm numbers, so 930 is half past nine. The label builders
 * empty the caller's list before they fill it. Without trading minutes or strip width they leave
 * it empty, and the column lookup returns INT64_MAX.
 */
#include "time_axis_labels.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <string>

#include "datahelpers/qvtime.h"
#include "trade_minutes.h"

namespace {

std::wstring clockText(int hh, int mm) {
    wchar_t buf[16];
    std::swprintf(buf, 16, L"%02d:%02d", hh, mm);
    return buf;
}

int minutesOf(const st_OpenInterval& s) {
    // A session with equal start and end has no length, and this is settled before
    // get_SessionMinutes is asked.
    if (s.start == s.end) return 0;
    return get_SessionMinutes(stTradeHours{s.start, s.end});
}

void addLabel(std::vector<stAxisTick>& labels, int x, std::wstring text, bool isBreak, bool shown) {
    stAxisTick tick;
    tick.x = x;
    tick.text = std::move(text);
    tick.noon_break = isBreak;
    tick.text_shown = shown;
    labels.push_back(std::move(tick));
}

}  // namespace

int trade_MinutesOf(const std::vector<st_OpenInterval>& sessions) {
    int total = 0;
    for (const auto& s : sessions) total += minutesOf(s);
    return total;
}

// Walks each session in half-hour steps. x is the pixel position, hh and mm the clock at x, and f
// the same clock as hhmm, or -1 at a session start. last and s remember the position and time of
// the label placed before. For 930 to 1130 at 2 pixels a minute the candidates after 09:30 lie at
// 60, 120 and 180, and the end label at 240.
void build_SingleDayLabels(const std::vector<st_OpenInterval>& sessions, const stTimeAxisStrip& strip,
                           std::vector<stAxisTick>& labels) {
    labels.clear();
    const int T = trade_MinutesOf(sessions);
    if (T <= 0 || strip.right <= strip.left) return;
    labels.reserve(static_cast<std::size_t>(T / 30 + 10));
    const float p = static_cast<float>(strip.right - strip.left) / static_cast<float>(T);
    const double pd = static_cast<double>(p);
    const double minGap = 8.0 * strip.label_unit;
    double x = strip.left;
    double last = static_cast<double>(FLT_MIN);
    int carry = 0;
    const std::size_t n = sessions.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& session = sessions[i];
        const int start = std::abs(static_cast<int>(session.start));
        const int end = std::abs(static_cast<int>(session.end));
        const bool firstSession = i == 0;
        const bool lastSession = i + 1 == n;
        int hh = start / 100, mm = start % 100, f = -1, s = 0;
        // A session that crosses midnight first runs to 2400; its real end takes over once the
        // clock wraps.
        int E = session.start > session.end ? 2400 : end;
        do {
            // a. The candidate at x; the start of a later session shares its x
            // with the previous session's end label and is never placed.
            bool place;
            if (firstSession && f == -1) {
                place = true;
            } else {
                // Trading minutes since the last label. The next line turns them into an hhmm
                // step, 90 becoming 130, and adds s. A candidate is dropped if it is too close to
                // the last label, reaches the session end or lies outside the strip.
                const int m = static_cast<int>((x - last) / pd);
                place = !(x <= last + minGap) && !(m + (m / 60) * 40 + s >= E) && !(x > strip.right);
                if (f == -1) place = false;
            }
            if (place) {
                addLabel(labels, static_cast<int>(x), clockText(hh, mm), false, true);
                last = x;
                s = f;
            }
            // c. After the session start, continue on the half hours.
            if (f == -1) {
                // Moves an odd start onto the half-hour grid. From 9:45, mm becomes 30 and carry
                // 15, the next candidate is 10:00, and x advances by 30 - 15 = 15 minutes.
                if (mm > 30) {
                    carry = mm - 30;
                    mm = 30;
                } else if (mm > 0 && mm < 30) {
                    carry = 30 - mm;
                    mm = 0;
                }
            }
            // d. The next half hour.
            mm += 30;
            if (mm >= 60) {
                hh += 1;
                mm -= 60;
            }
            if (hh >= 24) {
                if (end > 2330 && end < 2400) {
                    hh = end / 100;
                    mm = end % 100;
                    f = E;
                    x += std::abs(30 - (2400 - end)) * pd;
                    carry = 0;
                    break;
                }
                // Past midnight the clock restarts and E becomes the real end: 2100 to 230 runs to
                // 2400, then from 0 to 230. s moves along, so a label placed at 2330 now counts as
                // 0.
                hh = 0;
                E = end;
                s -= 2330;
            }
            // e.
            int back;
            if (mm >= 1 && mm <= 29 && !firstSession && !lastSession) {
                back = mm;
                mm = 0;
            } else {
                back = carry;
            }
            f = hh * 100 + mm;
            x += (30 - back) * pd;
            carry = 0;
        } while (f < E);
        // The session's end label; an overshoot steps back to the end.
        if (f == E) {
            // The end label is added without a distance check, because candidates that reach the
            // end were already held back. It is marked as a break unless this is the last session.
            addLabel(labels, static_cast<int>(x), clockText(hh, mm), !lastSession, true);
            last = x;
        } else if (f > E) {
            // The loop went past an end that is off the half hour, so x goes back by r minutes.
            // For an end of 1115, f is 1130 and r is 15. For 1145, f is 1200, the difference is
            // -45, and r becomes 60 - 45 = 15.
            int r = (f % 100) - (end % 100);
            if (r <= 0) r = 60 - (end % 100);
            x -= r * pd;
            if (x < strip.left) x = strip.left + (end - start) * pd;
            addLabel(labels, static_cast<int>(x), clockText(end / 100, end % 100), !lastSession, true);
            last = x;
        }
    }
}

// Gives every day the same width and each session k equal parts: two for fewer than five days, one
// from five days on. With three days and two sessions of 120 minutes the strip spans 720 minutes
// and a part is 60.
void build_MultiDayLabels(const std::vector<st_OpenInterval>& sessions, const std::vector<st_DayRange>& days,
                          const stTimeAxisStrip& strip, std::vector<stAxisTick>& labels) {
    labels.clear();
    labels.reserve(15);
    const int T = trade_MinutesOf(sessions);
    // An empty list counts as one day, which keeps the divisor T * D above zero.
    const int D = days.empty() ? 1 : static_cast<int>(days.size());
    if (T <= 0 || strip.right <= strip.left) return;
    const float p = static_cast<float>(strip.right - strip.left) / static_cast<float>(T * D);
    const int k = D < 5 ? 2 : 1;
    double x = strip.left;
    int hh = 0, mm = 0;
    for (std::size_t d = 0; d < days.size(); ++d) {
        const std::time_t first = static_cast<std::time_t>(qvtime_to_time_t(static_cast<qvtime>(days[d].first)));
        std::tm tm{};
        wchar_t date[16] = L"";
        // If the time cannot be converted, the date stays an empty text and the tick is still
        // added.
        if (localtime_r(&first, &tm) != nullptr) std::wcsftime(date, 16, L"%m/%d", &tm);
        for (std::size_t j = 0; j < sessions.size(); ++j) {
            const auto& session = sessions[j];
            const int L = minutesOf(session);
            const int start = std::abs(static_cast<int>(session.start));
            const int end = std::abs(static_cast<int>(session.end));
            hh = start / 100;
            mm = start % 100;
            // Such a session is not split; it gets a label at its end. Its start is labelled just
            // for the first session of the first day, and with the clock time, so a day that opens
            // with one has no date label.
            if ((session.flag & 0xFF) == 1) {
                if (d == 0 && j == 0) addLabel(labels, static_cast<int>(x), clockText(hh, mm), true, true);
                x += L * static_cast<double>(p);
                hh = end / 100;
                mm = end % 100;
                addLabel(labels, static_cast<int>(x), clockText(hh, mm), true, true);
                continue;
            }
            const int step = L / k;
            for (int s = 0; s < k; ++s) {
                // The date stands at the start of the day. The other parts keep their clock text
                // but are marked as not shown, and the first part of each session is marked as a
                // break.
                if (j == 0 && s == 0)
                    addLabel(labels, static_cast<int>(x), date, true, true);
                else
                    addLabel(labels, static_cast<int>(x), clockText(hh, mm), s == 0, false);
                x += step * static_cast<double>(p);
                // Adds the step in plain minutes and wraps at 24 hours: 23:30 plus 60 gives 1470,
                // which reads 00:30.
                const int minutes = hh * 60 + mm + step;
                hh = (minutes / 60) % 24;
                mm = minutes % 60;
            }
        }
    }
    // Closes the strip with the time reached after the last part of the last day.
    addLabel(labels, static_cast<int>(x), clockText(hh, mm), false, true);
}

std::int64_t time_AtColumn(const std::vector<st_OpenInterval>& sessions, const stTimeAxisStrip& strip, int x) {
    const int T = trade_MinutesOf(sessions);
    if (T <= 0 || strip.right <= strip.left) return INT64_MAX;
    const float p1 = static_cast<float>(strip.right - strip.left) / static_cast<float>(T);
    int m = static_cast<int>(static_cast<float>(x - strip.left) / p1);
    for (const auto& session : sessions) {
        const int len = minutesOf(session);
        m -= len;
        // Exactly 0 stays in this session, so the shared column of a pause reads as the earlier
        // session's end. At 2 pixels a minute with sessions 930 to 1130 and 1300 to 1500, column
        // 240 gives 11:30, while column 300 leaves 30 minutes for the second session.
        if (m >= 1) continue;
        const int start = std::abs(static_cast<int>(session.start));
        const int t = len + m;
        const int h = t / 60;
        // Minute t reads as the time at which that minute begins: t = 30 from 9:30 gives 59, so
        // 09:59. The maximum keeps t = 0 at 09:30. Values of 60 or more carry into the hour below,
        // t = 45 giving 74 and so 10:14.
        int b = std::max((start % 100) + t - 60 * h - 1, start % 100);
        int hour = start / 100 + h;
        if (b >= 60) {
            hour += b / 60;
            b %= 60;
        }
        if (hour * 100 + b < 1) return INT64_MAX;
        // A position past midnight inside a session that crosses it reads as
        // that time of day.
        std::tm tm{};
        // The date is a fixed one, 10 October 2010, since months count from 0. Callers can use
        // just the time of day from the result.
        tm.tm_year = 2010 - 1900;
        tm.tm_mon = 9;
        tm.tm_mday = 10;
        tm.tm_hour = hour % 24;
        tm.tm_min = b;
        // Lets mktime decide whether daylight saving applies, so the local hour comes out as set.
        tm.tm_isdst = -1;
        return static_cast<std::int64_t>(std::mktime(&tm));
    }
    // The column lies beyond the last session.
    return INT64_MAX;
}
