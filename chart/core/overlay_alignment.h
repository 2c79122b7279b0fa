#pragma once
// The alignment of an overlaid goods' records to the main goods' records:
// one output record per main record, a copy of the overlay record with the
// same time or a filler carrying an overlay record's values. Shared by the
// K-line overlay and the time-share overlay.

#include <cstddef>
#include <cstdint>
#include <deque>

// The time of a filler K-line record (all bits set).
inline constexpr std::uint64_t kFillerBarTime = ~std::uint64_t{0};

// Aligns `own` (oldest first) to main[first..last]. A filler takes the
// fields of the overlay record that is newer than the main record (or of
// the overlay's last record after the walk) and, for K-line bars, the time
// kFillerBarTime; with `keep_main_time` (minutes) the main record's time.
// Records have a `time` field compared as unsigned 64-bit packed times.
template <class Record, class Alloc>
std::deque<Record, Alloc> align_Records(const std::deque<Record, Alloc>& main, std::size_t first, std::size_t last,
                                        const std::deque<Record, Alloc>& own, bool keep_main_time) {
    std::deque<Record, Alloc> out;
    if (main.empty() || first > last || own.empty()) return out;
    last = last < main.size() ? last : main.size() - 1;
    std::size_t m = first, o = 0;
    auto filler = [&](const Record& from, const Record& at) {
        Record f = from;
        f.time = keep_main_time ? at.time : static_cast<decltype(f.time)>(kFillerBarTime);
        out.push_back(f);
    };
    while (m <= last && o < own.size()) {
        const auto mt = static_cast<std::uint64_t>(main[m].time);
        const auto ot = static_cast<std::uint64_t>(own[o].time);
        if (ot == mt) {
            out.push_back(own[o]);
            ++m, ++o;
        } else if (ot < mt) {
            ++o;
        } else {
            filler(own[o], main[m]);
            ++m;
        }
    }
    for (; m <= last; ++m) filler(own.back(), main[m]);
    return out;
}
