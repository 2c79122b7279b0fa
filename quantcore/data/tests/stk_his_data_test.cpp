/*
 * Checks how a bar history loads fetch records, turns them into bars and per-field columns,
 * searches them by time and takes live changes, and how the stock cache holds such histories.
 * Conversion waits until something is read, so many tests fix the order of reads: columns or
 * searches first, bars after. The yardstick is CStkHisData::convert applied to one record at a
 * time, mostly compared bit for bit. Scale and type come from the process-wide CStkData instance
 * by id, so tests that need particular ones register their commodity there before loading.
 */
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "datahelpers/qvtime.h"
#include "quantcore/data/stk_data.h"

namespace {

// Gives the seconds of a local calendar time. mktime carries days past the end of a month into the
// next ones, so callers may pass 1 + i or 2 + i as the day for long runs.
int64_t local(int y, int m, int d, int hh = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = hh;
    tm.tm_isdst = 0;
    return static_cast<int64_t>(std::mktime(&tm));
}

// Every price follows from the close, so tests can work out the others: close 10 has open 9, high
// 11 and low 8.
tagSTKDATA bar(int64_t t, float close) {
    tagSTKDATA b;
    b.time = t;
    b.open = close - 1;
    b.high = close + 1;
    b.low = close - 2;
    b.close = close;
    b.volume = 100;
    return b;
}

// Builds n daily bars from 1 March 2024 with closes 10, 11, 12 and so on. The times rise, so each
// add_data appends.
CStkHisData days(int n) {
    CStkHisData h(PERIOD_DAY, DIVIDED_FORWARD);
    for (int i = 0; i < n; ++i) h.add_data(bar(local(2024, 3, 1 + i), 10.0f + static_cast<float>(i)));
    return h;
}

}  // namespace

TEST(StkHisDataTest, ConvertsKlineRecords) {
    stKchartFetchData data;
    stHistory_T r;
    r.time = 20240301000000000ULL;
    r.open = 1000;
    r.high = 1250;
    r.low = 950;
    r.close = 1200;
    r.volume = 5000;
    r.amount = 600000;
    // Two counts share this word: the low 16 bits, 9, come out as advance and the high 16 bits, 7,
    // as decline.
    r.open_interest = static_cast<int32_t>((7u << 16) | 9u);
    data.items.push_back(r);
    // Id 7777 is not registered here, and its prices are divided by 100: 1200 gives 12.0. The
    // amount is taken over undivided.
    CStkHisData h(7777u, data, PERIOD_DAY, DIVIDED_FORWARD);
    ASSERT_EQ(h.get_hisdata_count(), 1);
    const tagSTKDATA& b = h.get_data(0);
    EXPECT_EQ(b.time, local(2024, 3, 1));
    EXPECT_FLOAT_EQ(b.close, 12.0f);
    EXPECT_FLOAT_EQ(b.high, 12.5f);
    EXPECT_FLOAT_EQ(b.amount, 600000.0f);
    EXPECT_EQ(b.advance, 9);
    EXPECT_EQ(b.decline, 7);
}

TEST(StkHisDataTest, EmptyFetchGivesZeroRecord) {
    CStkHisData h(1u, stKchartFetchData{}, PERIOD_DAY, DIVIDED_FORWARD);
    EXPECT_EQ(h.get_hisdata_count(), 0);
    // Reading bar 0 of an empty history is allowed and gives a record with time 0, so the count is
    // what tells that there is no bar.
    EXPECT_EQ(h.get_data(0).time, 0);
    EXPECT_EQ(h.SearchIndexByTime(local(2024, 1, 1), 0, 0, -1), -1);
}

TEST(StkHisDataTest, AddDataReplacesSameTimeAndAppendsOthers) {
    CStkHisData h = days(3);
    // 3 March is the time of the newest of the three bars, so this one overwrites it and the count
    // stays at 3.
    h.add_data(bar(local(2024, 3, 3), 99));
    EXPECT_EQ(h.get_hisdata_count(), 3);
    EXPECT_FLOAT_EQ(h.get_data(2).close, 99);
    h.add_data(bar(local(2024, 2, 1), 5));  // older: appended after the newest
    EXPECT_EQ(h.get_hisdata_count(), 4);
    EXPECT_FLOAT_EQ(h.get_data(3).close, 5);
}

// The flags go to the search unchanged; an expected index of -1 means that no bar was found.
struct SearchCase {
    int64_t t;
    int floor, exact, expected;
};

TEST(StkHisDataTest, SearchOneBar) {
    CStkHisData h = days(1);
    // The single bar is 1 March. An hour within that day finds it. For a time before it, floor 0
    // takes the next bar, index 0, while floor 1 wants an earlier one and finds none. For a time
    // after it the two results change places.
    const SearchCase cases[] = {
        {local(2024, 3, 1, 10), 0, 0, 0},
        {local(2024, 2, 20), 0, 0, 0},
        {local(2024, 2, 20), 1, 0, -1},
        {local(2024, 3, 5), 1, 0, 0},
        {local(2024, 3, 5), 0, 0, -1},
    };
    for (const SearchCase& c : cases) EXPECT_EQ(h.SearchIndexByTime(c.t, c.floor, c.exact, -1), c.expected);
}

TEST(StkHisDataTest, SearchBetweenBars) {
    CStkHisData h(PERIOD_DAY, DIVIDED_FORWARD);
    // The days 1, 4, 6, 8 and 12 become indexes 0 to 4; the gaps give the searches times that no
    // bar has.
    for (int d : {1, 4, 6, 8, 12}) h.add_data(bar(local(2024, 3, d), 1));
    EXPECT_EQ(h.SearchIndexByTime(local(2024, 3, 6, 9), 0, 0, -1), 2);
    EXPECT_EQ(h.SearchIndexByTime(local(2024, 3, 5), 1, 0, -1), 1);  // last bar before
    EXPECT_EQ(h.SearchIndexByTime(local(2024, 3, 5), 0, 0, -1), 2);  // first bar after
    // With exact set, neither neighbour will do: 5 March has no bar, so the result is -1.
    EXPECT_EQ(h.SearchIndexByTime(local(2024, 3, 5), 0, 1, -1), -1);
}

TEST(StkHisDataTest, TradePriceAndExtremes) {
    CStkHisData h = days(5);
    // With 9 as the second argument the price is the close of the following bar. Index 4 is the
    // newest and has none after it, so the price is 0; index 3 gives the close of bar 4.
    EXPECT_FLOAT_EQ(h.GetTradePrice(4, 9), 0);
    EXPECT_FLOAT_EQ(h.GetTradePrice(3, 9), h.get_data(4).close);
    // With 0 the price is the mean of the bar's own high, low and close: (11 + 8 + 10) / 3.
    EXPECT_FLOAT_EQ(h.GetTradePrice(0, 0), (h.get_data(0).high + h.get_data(0).low + h.get_data(0).close) / 3);
    float lo = -1, hi = -1;
    // The window is bar 3 alone, whose close is 13, so low is 11 and high is 14.
    h.GetMinMaxData(lo, hi, 3, 3, 0, 0);
    EXPECT_FLOAT_EQ(lo, h.get_data(3).low);
    EXPECT_FLOAT_EQ(hi, h.get_data(3).high);
    lo = hi = -1;
    stRangeMaxPrice range;
    // This overload leaves lo and hi alone and reports through the range. Its high_all looks past
    // the window of bar 3: the value is the high of bar 4, 15.
    h.GetMinMaxData(lo, hi, 3, 3, 0, 0, range);
    EXPECT_FLOAT_EQ(lo, -1);
    EXPECT_FLOAT_EQ(hi, -1);
    EXPECT_FLOAT_EQ(range.high_all, h.get_data(4).high);
}

TEST(StkDataTest, ModeChangeAndClean) {
    CStkData cache;
    stCommodity c{};
    c.id = 42;
    c.code[0] = u'6';
    cache.add_stk(c);
    stKchartFetchData data;
    stHistory_T r;
    r.time = 20240301000000000ULL;
    r.open = r.high = r.low = r.close = 100;
    data.items.push_back(r);
    cache.add_hisdata(42, data, PERIOD_DAY, DIVIDED_FORWARD);
    // The cache keeps one history per id and period, whatever the mode, so the second load takes
    // the place of the first.
    cache.add_hisdata(42, data, PERIOD_DAY, DIVIDED_NONE);
    EXPECT_EQ(cache.get_hisdata(42, PERIOD_DAY)->get_divided_info(), DIVIDED_NONE);
    // This is not a plain read: asking with a mode other than the held one empties the history,
    // which is why the count is 0 on the next line.
    EXPECT_EQ(cache.get_last_data_qvtime(42, PERIOD_DAY, DIVIDED_FORWARD), 0u);
    EXPECT_EQ(cache.get_hisdata(42, PERIOD_DAY)->get_hisdata_count(), 0);
    // Cleaning one id drops its histories but keeps the stock's own entry.
    cache.clean(42);
    EXPECT_EQ(cache.get_hisdata(42, PERIOD_DAY), nullptr);
    EXPECT_NE(cache.get_stock_by_id(42), nullptr);
}

// Copies for reads of other stocks: a held history is copied bar for bar; a
// streamed run's (adopted, not yet taken back) is never handed out, whatever
// happens to it meanwhile, until it leaves the cache by any way.
TEST(StkDataTest, CopyForReadsLeavesStreamedHistoriesAlone) {
    // Each case lets the streamed history leave the cache in one way, or not at all. The later
    // store is a plain one, so a copy is expected only if leaving also lifted the mark on that id
    // and period.
    struct Case {
        const char* name;
        void (*leave)(CStkData&);  // null: the streamed history stays
        bool copied;               // a copy is handed out afterwards
    } cases[] = {
        {"held by a streamed run", nullptr, false},
        {"filled in place by add_hisdata meanwhile",
         [](CStkData& c) { c.add_hisdata(7, stKchartFetchData{}, PERIOD_DAY, DIVIDED_FORWARD); }, false},
        {"taken back, then stored by a plain load",
         [](CStkData& c) {
             c.take_hisdata(7, PERIOD_DAY);
             c.set_hisdata(7, days(5));
         },
         true},
        {"released, then stored", [](CStkData& c) {
             c.release_hisdata(7, PERIOD_DAY);
             c.set_hisdata(7, days(5));
         },
         true},
        {"cleaned by id, then stored", [](CStkData& c) {
             c.clean(7);
             c.set_hisdata(7, days(5));
         },
         true},
        {"cleaned, then stored", [](CStkData& c) {
             c.clean();
             c.set_hisdata(7, days(5));
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CStkData cache;
        // The streamed history has 9 bars and the plain ones stored later have 5, so the two can't
        // be mistaken for each other.
        auto streamed = std::make_unique<CStkHisData>(days(9));
        ASSERT_TRUE(cache.adopt_hisdata(7, streamed));
        if (k.leave) k.leave(cache);
        cache.set_hisdata(8, days(4));
        const std::unique_ptr<CStkHisData> copy = cache.copy_hisdata(7, PERIOD_DAY);
        ASSERT_EQ(copy != nullptr, k.copied);
        if (copy) {
            const CStkHisData* held = cache.get_hisdata(7, PERIOD_DAY);
            ASSERT_EQ(copy->get_hisdata_count(), held->get_hisdata_count());
            // The copy must be an object of its own, or a later change to the held history would
            // reach whoever reads the copy.
            EXPECT_NE(copy.get(), held);
            for (int i = 0; i < held->get_hisdata_count(); ++i)
                EXPECT_EQ(std::memcmp(&copy->get_data()[i], &held->get_data()[i], sizeof(tagSTKDATA)), 0) << i;
        }
        // Other stocks and periods are untouched by the mark.
        const std::unique_ptr<CStkHisData> other = cache.copy_hisdata(8, PERIOD_DAY);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->get_hisdata_count(), 4);
        // A period or an id with nothing stored gives null, not an empty history.
        EXPECT_EQ(cache.copy_hisdata(7, PERIOD_WEEK), nullptr);
        EXPECT_EQ(cache.copy_hisdata(9, PERIOD_DAY), nullptr);
    }
}

// The switch for a streamed run's own reads is per thread and nests.
TEST(StkDataTest, PrivateReadsArePerThread) {
    EXPECT_FALSE(CStkData::PrivateReads::active());
    {
        const CStkData::PrivateReads outer;
        {
            // When the inner object goes, the outer one must still count, so the end of a scope
            // can't simply switch the state off.
            const CStkData::PrivateReads inner;
            EXPECT_TRUE(CStkData::PrivateReads::active());
        }
        EXPECT_TRUE(CStkData::PrivateReads::active());
        // Starts as true so that the check below passes only if the other thread really wrote
        // false; join makes that write visible here.
        bool elsewhere = true;
        std::thread([&] { elsewhere = CStkData::PrivateReads::active(); }).join();
        EXPECT_FALSE(elsewhere);
    }
    EXPECT_FALSE(CStkData::PrivateReads::active());
}

// A column is every bar's field, shared until the bars change; every way of
// changing the bars gives a fresh column.
TEST(StkHisDataTest, ColumnsFollowTheBars) {
    CStkHisData h = days(3);
    // Columns are numbered in the order open, high, low, close, volume, amount, so 3 is the close
    // and 1 the high.
    auto close = h.column(3);
    ASSERT_TRUE(close);
    EXPECT_EQ(*close, (std::vector<float>{10, 11, 12}));
    EXPECT_EQ(h.column(3), close) << "gathered once, then shared";
    EXPECT_EQ(*h.column(1), (std::vector<float>{11, 12, 13}));
    // The valid indexes are 0 to kColumnCount - 1; anything outside gives a null column, so
    // callers must test it before use.
    EXPECT_FALSE(h.column(-1));
    EXPECT_FALSE(h.column(CStkHisData::kColumnCount));

    struct Change {
        const char* what;
        void (*apply)(CStkHisData&);
        std::vector<float> closes;
    };
    const Change changes[] = {
        {"add_data appends", [](CStkHisData& d) { d.add_data(bar(local(2024, 3, 9), 20)); }, {10, 11, 12, 20}},
        {"add_data overwrites the newest", [](CStkHisData& d) { d.add_data(bar(local(2024, 3, 3), 30)); },
         {10, 11, 30}},
        {"bars() edits", [](CStkHisData& d) { d.bars()[0].close = 5; }, {5, 11, 12}},
        {"another mode empties", [](CStkHisData& d) { d.get_last_qvtime(DIVIDED_NONE); }, {}},
        {"assignment", [](CStkHisData& d) { d = days(1); }, {10}},
    };
    // Each change is made to a copy that still shares its columns with h. A change written
    // straight into the shared column would show up in h, which the last check of the loop rules
    // out.
    for (const Change& c : changes) {
        CStkHisData copy = h;
        EXPECT_EQ(copy.column(3), close) << c.what << ": a copy shares the columns";
        c.apply(copy);
        EXPECT_EQ(*copy.column(3), c.closes) << c.what;
        EXPECT_EQ(*h.column(3), (std::vector<float>{10, 11, 12})) << c.what << ": the history copied from keeps its bars";
    }
}

namespace {

qvtime dayTime(int64_t seconds) { return time_t_to_qvtime(seconds); }

// A record with prices that do not divide evenly, so every quotient rounds.
stHistory_T recordAt(qvtime t, int i) {
    stHistory_T r;
    r.time = t;
    // The factors and the falling low give each index its own prices, so a bar converted from the
    // wrong record is noticed.
    r.open = 1001 + i * 7;
    r.high = 1333 + i * 13;
    r.low = 999 - i;
    r.close = 1234567 + i * 101;
    // Too large for 32 bits and for the 24-bit precision of a float, so the conversion has to
    // round it.
    r.volume = 98765432101LL + i;
    r.amount = 12345678901234LL - i;
    // The top bit is set, which makes the stored int32_t negative; the halves must still come out
    // as unsigned 16-bit counts.
    r.open_interest = static_cast<int32_t>(0x80010003u + static_cast<uint32_t>(i));
    return r;
}

// Compares the bytes, since == would take 0 and -0 as equal and a NaN as different from itself.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct SearchProbe {
    int64_t t;
    int floor, exact;
};

// Times on, between, before and after a history's bars, each searched every way.
std::vector<SearchProbe> searchProbes(const std::vector<qvtime>& times) {
    std::vector<int64_t> at;
    // Every seventh time keeps the number of searches down. For 400 days that is 58 times, each
    // with a second one 12 hours and a second later, plus one before and one after: 118 times, 472
    // probes.
    for (size_t i = 0; i < times.size(); i += 7) {
        at.push_back(qvtime_to_time_t(times[i]));
        at.push_back(qvtime_to_time_t(times[i]) + 12 * 3600 + 1);
    }
    // front() and back() need at least one element, and one of the histories tested is empty.
    if (!times.empty()) {
        at.push_back(qvtime_to_time_t(times.front()) - 86400);
        at.push_back(qvtime_to_time_t(times.back()) + 86400);
    }
    std::vector<SearchProbe> out;
    for (int64_t t : at)
        for (int floor : {0, 1})
            for (int exact : {0, 1}) out.push_back({t, floor, exact});
    return out;
}

}  // namespace

// Histories read one after another on one thread share what the bar-time
// reader remembers: whichever way each one's times meet the remembered ones
// (the same days, a late start with suspended days, a longer run that
// becomes the remembered one, times out of order or repeated, more new
// times than are remembered), every bar is the record converted on its own.
TEST(StkHisDataTest, HistoriesInTurnConvertAsTheirRecordsAlone) {
    struct Listed {
        uint32_t id;
        int type;
        uint32_t scale;
    };
    // Each row has its own scale and type, since both enter the conversion. Dividing by 3 gives
    // quotients that seldom end, so a different order of arithmetic would show in the last bit.
    const Listed listed[] = {{990101u, 0, 100}, {990102u, 14, 1000}, {990103u, 22, 3}};
    for (const Listed& l : listed) {
        stCommodity c{};
        c.id = l.id;
        c.code[0] = u'9';
        c.type = l.type;
        c.scale = l.scale;
        // The constructor gets only an id, so the scale and type have to be in the shared instance
        // before the first load below.
        CStkData::instance().add_stk(c);
    }
    std::vector<qvtime> days;
    // The last of these, day 401 counted from 1 January 2023, is 5 February 2024.
    for (int i = 0; i < 400; ++i) days.push_back(dayTime(local(2023, 1, 2 + i)));
    // Starts at index 37 and leaves out each multiple of 11, so the same position holds a
    // different day than in the full run.
    std::vector<qvtime> lateWithGaps;
    for (size_t i = 37; i < days.size(); ++i)
        if (i % 11 != 0) lateWithGaps.push_back(days[i]);
    std::vector<qvtime> longer = days;
    // Goes on at 6 February 2024, the day after the last one above, so the first 400 times are the
    // same as in days.
    for (int i = 0; i < 50; ++i) longer.push_back(dayTime(local(2024, 2, 6 + i)));
    std::vector<qvtime> disordered(days.begin(), days.begin() + 60);
    // One pair out of order and one time repeated, which a reader that expects rising times would
    // get wrong.
    std::swap(disordered[10], disordered[11]);
    disordered[30] = disordered[29];
    std::vector<qvtime> minutes;  // more new times than the reader remembers at once
    for (int i = 0; i < 70000; ++i) minutes.push_back(dayTime(local(2022, 1, 3) + i * 60));
    // The order of this list is part of the test, because what the reader remembers passes from
    // one history to the next. The days come back after the longer run and after the minutes, when
    // something else was remembered in between.
    const std::pair<const char*, std::vector<qvtime>> histories[] = {
        {"days", days},          {"days again", days}, {"late with gaps", lateWithGaps}, {"longer", longer},
        {"days after longer", days}, {"disordered", disordered}, {"minutes", minutes},   {"days after minutes", days},
        {"none", {}},            {"longer again", longer},
    };
    for (const Listed& l : listed)
        for (const auto& [what, times] : histories) {
            stKchartFetchData data;
            for (size_t i = 0; i < times.size(); ++i) data.items.push_back(recordAt(times[i], static_cast<int>(i)));
            // Searched and converted column by column before any bar record is built.
            CStkHisData unbuilt(l.id, data, PERIOD_DAY, DIVIDED_FORWARD);
            // These results are kept and compared later with the same searches on a history whose
            // bars have been read.
            std::vector<int> unbuiltFound;
            for (const SearchProbe& p : searchProbes(times))
                unbuiltFound.push_back(unbuilt.SearchIndexByTime(p.t, p.floor, p.exact, -1));
            std::vector<CStkHisData::Column> converted;
            for (int f = 0; f < CStkHisData::kColumnCount; ++f) converted.push_back(unbuilt.column(f));
            // A second history from the same records, read bar by bar first, so both orders of
            // conversion are covered.
            CStkHisData h(l.id, data, PERIOD_DAY, DIVIDED_FORWARD);
            ASSERT_EQ(h.get_hisdata_count(), static_cast<int>(times.size())) << what;
            for (size_t i = 0; i < times.size(); ++i) {
                // The expected bar comes from its record, scale and type alone, with no history
                // involved.
                const tagSTKDATA want = CStkHisData::convert(data.items[i], l.scale, l.type);
                const tagSTKDATA& got = h.get_data(static_cast<int>(i));
                ASSERT_EQ(got.time, want.time) << what << " type " << l.type << " bar " << i;
                ASSERT_TRUE(sameBits(got.open, want.open) && sameBits(got.high, want.high) &&
                            sameBits(got.low, want.low) && sameBits(got.close, want.close) &&
                            sameBits(got.volume, want.volume) && sameBits(got.amount, want.amount))
                    << what << " type " << l.type << " bar " << i;
                ASSERT_EQ(got.count_word(), want.count_word()) << what << " bar " << i;
                // The order must match the column numbers, since f indexes both this array and the
                // converted columns.
                const float fields[] = {want.open, want.high, want.low, want.close, want.volume, want.amount};
                for (int f = 0; f < CStkHisData::kColumnCount; ++f)
                    ASSERT_TRUE(sameBits((*converted[f])[i], fields[f]))
                        << what << " type " << l.type << " field " << f << " converted from the records, bar " << i;
            }
            // The probes depend only on the times, so they come out in the same order as before
            // and k pairs each result with its own search.
            const std::vector<SearchProbe> probes = searchProbes(times);
            for (size_t k = 0; k < probes.size(); ++k)
                ASSERT_EQ(unbuiltFound[k], h.SearchIndexByTime(probes[k].t, probes[k].floor, probes[k].exact, -1))
                    << what << " probe " << k << ": searched before and after the records were built";
            // The columns converted on demand hold the same fields.
            for (int f = 0; f < CStkHisData::kColumnCount; ++f) {
                const CStkHisData::Column column = h.column(f);
                ASSERT_TRUE(column && column->size() == times.size()) << what << " field " << f;
                for (size_t i = 0; i < times.size(); ++i) {
                    const tagSTKDATA& b = h.get_data(static_cast<int>(i));
                    const float fields[] = {b.open, b.high, b.low, b.close, b.volume, b.amount};
                    ASSERT_TRUE(sameBits((*column)[i], fields[f])) << what << " field " << f << " bar " << i;
                }
            }
        }
}

// A live bar goes into the columns set() wrote while nobody holds them; a
// column a caller holds never changes under it, and the history's next
// column shows the new bar.
TEST(StkHisDataTest, LiveBarsKeepTheColumnsRight) {
    stKchartFetchData data;
    for (int i = 0; i < 3; ++i) data.items.push_back(recordAt(dayTime(local(2024, 3, 1 + i)), i));
    CStkHisData h(990201u, data, PERIOD_DAY, DIVIDED_FORWARD);
    // Reads the bars anew at each call, so the columns are compared with the history as it stands
    // after the latest change.
    auto closes = [&h] {
        std::vector<float> v;
        for (const tagSTKDATA& b : h.get_data()) v.push_back(b.close);
        return v;
    };
    h.add_data(bar(local(2024, 3, 4), 50));
    // The column is held only until this statement ends, so nobody holds it when the next bar
    // arrives.
    EXPECT_EQ(*h.column(3), closes()) << "appended";
    h.add_data(bar(local(2024, 3, 4), 51));
    EXPECT_EQ(*h.column(3), closes()) << "the newest overwritten";
    EXPECT_EQ(h.column(3)->back(), 51.0f);
    // The newest bar was overwritten with close 51, so its open is 50.
    EXPECT_EQ(*h.column(0), (std::vector<float>{h.get_data(0).open, h.get_data(1).open, h.get_data(2).open, 50}));

    const CStkHisData::Column held = h.column(3);
    // A copy of the values, not another pointer to the column, or the later comparison would be of
    // the column with itself.
    const std::vector<float> before = *held;
    h.add_data(bar(local(2024, 3, 5), 60));
    EXPECT_EQ(*held, before) << "a held column keeps its values";
    EXPECT_EQ(*h.column(3), closes()) << "gathered again with the new bar";
}

namespace {

// A history as set() loads it: nothing converted yet. Open-interest words as words(i) gives them.
CStkHisData loaded(unsigned id, int count, uint32_t (*words)(int)) {
    stKchartFetchData data;
    for (int i = 0; i < count; ++i) {
        stHistory_T r = recordAt(dayTime(local(2024, 3, 1 + i)), i);
        // Replaces the word set by recordAt, so a test decides which bars carry one.
        r.open_interest = static_cast<int32_t>(words(i));
        data.items.push_back(r);
    }
    return CStkHisData(id, data, PERIOD_DAY, DIVIDED_FORWARD);
}

uint32_t noWords(int) { return 0; }
// Index 4 is the last bar of the five that the test below loads; its word holds 7 in the high half
// and 9 in the low half.
uint32_t lastWordOnly(int i) { return i == 4 ? 0x00070009u : 0; }
uint32_t everyWord(int i) { return 0x80010003u + static_cast<uint32_t>(i); }

// Uses checks that don't stop the test, so one run reports every bar that differs.
void expectSameBar(const tagSTKDATA& got, const tagSTKDATA& want, const std::string& what) {
    EXPECT_EQ(got.time, want.time) << what;
    EXPECT_TRUE(sameBits(got.open, want.open) && sameBits(got.high, want.high) && sameBits(got.low, want.low) &&
                sameBits(got.close, want.close) && sameBits(got.volume, want.volume) &&
                sameBits(got.amount, want.amount))
        << what;
    EXPECT_EQ(got.count_word(), want.count_word()) << what;
}

}  // namespace

// set() converts nothing; the bar records built when a bar is first read
// (after a column was) are the records converted one by one, count words
// included, whether no bar, one bar or every bar carries a word.
TEST(StkHisDataTest, BarsBuiltLaterAreTheConvertedRecords) {
    stCommodity future{};
    // Only this id is registered. The other id, 990302, stands for a share and is expected to
    // convert with scale 100 and type 0.
    future.id = 990301u;
    future.code[0] = u'9';
    future.type = 14;
    future.scale = 1000;
    CStkData::instance().add_stk(future);
    struct Case {
        const char* what;
        unsigned id;
        uint32_t (*words)(int);
    };
    const Case cases[] = {
        {"share, no words", 990302u, noWords},      {"share, the last bar's word", 990302u, lastWordOnly},
        {"share, every word", 990302u, everyWord},  {"future, no open interest", 990301u, noWords},
        {"future, open interest", 990301u, everyWord},
    };
    for (const Case& c : cases) {
        uint32_t scale = 100;
        int type = 0;
        CStkData::instance().scale_and_type(c.id, scale, type);
        CStkHisData h = loaded(c.id, 5, c.words);
        ASSERT_EQ(h.get_hisdata_count(), 5) << c.what;
        // The last time has to come from the loaded records, as no bar has been built at this
        // point.
        EXPECT_EQ(h.get_last_qvtime(DIVIDED_FORWARD), dayTime(local(2024, 3, 5))) << c.what << ": before any bar is read";
        // The columns first, then the bars they are built from.
        const CStkHisData::Column close = h.column(3);
        ASSERT_TRUE(close && close->size() == 5u) << c.what;
        for (int i = 0; i < 5; ++i) {
            // Makes the same record again that loaded() stored at this index, including its word.
            stHistory_T r = recordAt(dayTime(local(2024, 3, 1 + i)), i);
            r.open_interest = static_cast<int32_t>(c.words(i));
            expectSameBar(h.get_data(i), CStkHisData::convert(r, scale, type),
                          std::string(c.what) + " bar " + std::to_string(i));
            EXPECT_TRUE(sameBits((*close)[i], h.get_data(i).close)) << c.what;
        }
        // Building the bars in between must not throw away the column: the pointer is the same as
        // before.
        EXPECT_EQ(h.column(3), close) << c.what << ": a column is converted once";
    }
}

// Every change to a history whose bars were never read works on the bars
// set() loaded, and the columns follow; the history copied from keeps its own.
TEST(StkHisDataTest, ChangesBeforeAnyBarIsReadStartFromTheLoadedBars) {
    const CStkHisData source = loaded(990302u, 3, everyWord);
    // Copies the values out, so they stay a fixed reference whatever happens to the column.
    const std::vector<float> loadedCloses = *source.column(3);
    struct Change {
        const char* what;
        void (*apply)(CStkHisData&);
        int count;
        int changedAt;  // the bar whose close became 77, or -1
    };
    // The count and changedAt give the expected outcome. With these arguments tune_timezone leaves
    // every bar as it was, times included. The last case moves the history out and assigns it
    // back, so the object moved from must take a new value and work again.
    const Change changes[] = {
        {"add_data appends", [](CStkHisData& d) { d.add_data(bar(local(2024, 3, 9), 77)); }, 4, 3},
        {"add_data overwrites the newest", [](CStkHisData& d) { d.add_data(bar(local(2024, 3, 3), 77)); }, 3, 2},
        {"bars() edits", [](CStkHisData& d) { d.bars()[1].close = 77; }, 3, 1},
        {"tune_timezone", [](CStkHisData& d) { d.tune_timezone(0, 1, 0); }, 3, -1},
        {"another mode empties", [](CStkHisData& d) { d.get_last_qvtime(DIVIDED_NONE); }, 0, -1},
        {"moved away", [](CStkHisData& d) { CStkHisData taken(std::move(d)); d = taken; }, 3, -1},
    };
    for (const Change& c : changes) {
        CStkHisData h = source;
        c.apply(h);
        ASSERT_EQ(h.get_hisdata_count(), c.count) << c.what;
        const CStkHisData::Column close = h.column(3);
        ASSERT_TRUE(close && static_cast<int>(close->size()) == c.count) << c.what;
        for (int i = 0; i < c.count; ++i) {
            const std::string at = std::string(c.what) + " bar " + std::to_string(i);
            const float want = i == c.changedAt ? 77.0f : loadedCloses[static_cast<size_t>(i)];
            EXPECT_EQ(h.get_data(i).close, want) << at;
            EXPECT_EQ((*close)[static_cast<size_t>(i)], want) << at;
            // The source has only 3 bars, so an appended fourth has nothing to be compared with,
            // and the changed bar differs on purpose.
            if (i < 3 && i != c.changedAt) expectSameBar(h.get_data(i), source.get_data(i), at);
        }
        EXPECT_EQ(*source.column(3), loadedCloses) << c.what << ": the history copied from keeps its bars";
    }
}

// Threads reading one history whose bars were never read all see the same
// bars, whichever builds them, and so do copies taken meanwhile.
TEST(StkHisDataTest, ThreadsReadingTheFirstBarsAtOnceSeeTheSameBars) {
    const CStkHisData reference = loaded(990302u, 2000, everyWord);
    // Built on this thread before any reader starts, so the expected bars don't depend on how
    // threads meet.
    const std::vector<tagSTKDATA> want = reference.get_data();
    for (int round = 0; round < 20; ++round) {
        // The bars of a history are built once, so each round needs a fresh one to have its first
        // reads meet again.
        const CStkHisData h = loaded(990302u, 2000, everyWord);
        // Each reader writes only its own element, and the outer vector does not grow, so no lock
        // is needed.
        std::vector<std::vector<tagSTKDATA>> seen(6);
        std::vector<std::thread> readers;
        for (size_t t = 0; t < seen.size(); ++t)
            readers.emplace_back([&h, &seen, t] {
                // Odd readers copy the history while others may be building its bars; even ones
                // read the shared object bar by bar.
                if (t % 2) {
                    const CStkHisData copy = h;
                    seen[t] = copy.get_data();
                } else {
                    for (int i = 0; i < h.get_hisdata_count(); ++i) seen[t].push_back(h.get_data(i));
                }
            });
        // All readers must be done before seen is compared and before h goes out of scope at the
        // end of the round.
        for (std::thread& r : readers) r.join();
        for (size_t t = 0; t < seen.size(); ++t) {
            // The sizes must match before memcmp, which reads want.size() records from both sides.
            ASSERT_EQ(seen[t].size(), want.size()) << "reader " << t;
            EXPECT_EQ(std::memcmp(seen[t].data(), want.data(), want.size() * sizeof(tagSTKDATA)), 0)
                << "round " << round << " reader " << t;
        }
    }
}

// A column a caller holds keeps its values through every later load of the
// history, and each load's columns are its own records, whether the
// conversion writes over the column it had, over one set aside while held,
// or anew.
TEST(StkHisDataTest, HeldColumnsKeepTheirValuesAcrossLoads) {
    // The times are the same for each load and only the prices move with first, so a column left
    // over from another load shows up by its values.
    auto load = [](int first) {
        stKchartFetchData data;
        for (int i = 0; i < 4; ++i) data.items.push_back(recordAt(dayTime(local(2024, 3, 1 + i)), first + i));
        return data;
    };
    CStkHisData h(990302u, load(0), PERIOD_DAY, DIVIDED_FORWARD);
    struct Step {
        const char* what;
        bool holdBefore;    // take the close column before this load
        bool releaseAfter;  // let go of every held column after it
    };
    // The second step holds another column while the first is still held, then frees both. The
    // third loads right after that, when columns set aside earlier are free to be written again.
    const Step steps[] = {
        {"held while loaded", true, false}, {"held again", true, true},   {"set aside, now free", false, false},
        {"not held", false, false},         {"held once more", true, true}, {"after the release", false, false},
    };
    std::vector<std::pair<CStkHisData::Column, std::vector<float>>> held;
    int first = 0;
    for (const Step& s : steps) {
        // Keeps the column together with a copy of its values, so a later write into it can be
        // detected.
        if (s.holdBefore) held.emplace_back(h.column(3), *h.column(3));
        // A step of 10 with 4 bars per load means that no two loads share a record.
        first += 10;
        const stKchartFetchData data = load(first);
        h.set(990302u, data, PERIOD_DAY, DIVIDED_FORWARD);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(sameBits((*h.column(3))[static_cast<size_t>(i)],
                                 CStkHisData::convert(data.items[static_cast<size_t>(i)], 100, 0).close))
                << s.what << " bar " << i;
        // Looks at every column still held, also those taken before earlier loads, not just the
        // latest.
        for (const auto& [column, values] : held) EXPECT_EQ(*column, values) << s.what;
        if (s.releaseAfter) held.clear();
    }
}

// The fetch records handed over are the history's own, never copied, until
// its bar records are built or its bars change; threads asking for columns
// at once share one conversion of each.
TEST(StkHisDataTest, ColumnsConvertedOnceFromTheRecordsHandedOver) {
    auto data = std::make_shared<stKchartFetchData>();
    for (int i = 0; i < 3000; ++i) data->items.push_back(recordAt(dayTime(local(2020, 1, 1) + i * 86400LL), i));
    // Watches the records without keeping them alive, so expired() tells when the last owner has
    // let go.
    const std::weak_ptr<const stKchartFetchData> watch = data;
    for (int round = 0; round < 10; ++round) {
        CStkHisData h(PERIOD_DAY, DIVIDED_FORWARD);
        h.set(990302u, data, PERIOD_DAY, DIVIDED_FORWARD);
        std::vector<std::vector<CStkHisData::Column>> seen(8);
        std::vector<std::thread> readers;
        for (size_t t = 0; t < seen.size(); ++t)
            readers.emplace_back([&h, &seen, t] {
                // Column numbers 3, 1 and 2 put close, high and low at positions 0, 1 and 2, which
                // the checks below rely on.
                for (int f : {3, 1, 2}) seen[t].push_back(h.column(f));
            });
        for (std::thread& r : readers) r.join();
        // Compares pointers, not values: equal pointers mean that all eight readers got the same
        // column from one conversion.
        for (size_t t = 0; t < seen.size(); ++t)
            for (size_t k = 0; k < 3; ++k) ASSERT_EQ(seen[t][k], seen[0][k]) << "round " << round << " reader " << t;
        for (size_t i = 0; i < data->items.size(); ++i) {
            const tagSTKDATA want = CStkHisData::convert(data->items[i], 100, 0);
            ASSERT_TRUE(sameBits((*seen[0][0])[i], want.close) && sameBits((*seen[0][1])[i], want.high) &&
                        sameBits((*seen[0][2])[i], want.low))
                << "bar " << i;
        }
    }
    {
        CStkHisData h(PERIOD_DAY, DIVIDED_FORWARD);
        h.set(990302u, data, PERIOD_DAY, DIVIDED_FORWARD);
        // The test gives up its own reference, so from here on only histories keep the records
        // alive.
        data.reset();
        EXPECT_EQ(h.get_hisdata_count(), 3000);
        EXPECT_EQ(h.column(3)->size(), 3000u);
        EXPECT_FALSE(watch.expired()) << "kept while only columns were read";
        // The copy is made before any bar is read, so it shares the records and becomes their
        // second owner.
        const CStkHisData copy = h;
        // Reading a bar builds the bar records of h, which then needs the fetch records no more;
        // only the copy keeps them.
        EXPECT_EQ(h.get_data(2999).close, (*h.column(3))[2999]);
        EXPECT_TRUE(h.column(0) && h.column(0)->size() == 3000u) << "gathered from the records";
        EXPECT_FALSE(watch.expired()) << "the copy still reads them";
        // Now the copy builds its bars as well, and the last reference goes.
        EXPECT_EQ(copy.get_data(2999).close, h.get_data(2999).close);
        EXPECT_TRUE(watch.expired()) << "let go once every holder built its records";
    }
    struct Change {
        const char* what;
        void (*apply)(CStkHisData&);
    };
    const Change changes[] = {
        {"add_data", [](CStkHisData& d) { d.add_data(bar(local(2030, 3, 9), 77)); }},
        {"clear", [](CStkHisData& d) { d.clear(); }},
        {"a null load", [](CStkHisData& d) { d.set(990302u, std::shared_ptr<const stKchartFetchData>(), PERIOD_DAY, DIVIDED_FORWARD); }},
        {"another mode", [](CStkHisData& d) { d.get_last_qvtime(DIVIDED_NONE); }},
    };
    for (const Change& c : changes) {
        auto records = std::make_shared<stKchartFetchData>();
        records->items.push_back(recordAt(dayTime(local(2024, 3, 1)), 0));
        const std::weak_ptr<const stKchartFetchData> held = records;
        CStkHisData h(PERIOD_DAY, DIVIDED_FORWARD);
        // Moving the pointer in leaves the history as the only owner, so the records expire
        // exactly when the history drops them.
        h.set(990302u, std::move(records), PERIOD_DAY, DIVIDED_FORWARD);
        c.apply(h);
        EXPECT_TRUE(held.expired()) << c.what << " lets the records go";
    }
    // A cleared history has no bar, whether its records were built or not,
    // and loads again like a new one.
    auto records = [](int count) {
        auto data = std::make_shared<stKchartFetchData>();
        for (int i = 0; i < count; ++i) data->items.push_back(recordAt(dayTime(local(2024, 3, 1 + i)), i));
        return data;
    };
    for (bool built : {false, true}) {
        CStkHisData h(PERIOD_DAY, DIVIDED_FORWARD);
        h.set(990302u, records(5), PERIOD_DAY, DIVIDED_FORWARD);
        // Reads one bar only to have the bar records built; the value is not needed.
        if (built) (void)h.get_data(0);
        h.clear();
        EXPECT_EQ(h.get_hisdata_count(), 0) << built;
        // A cleared history still gives a column, one with no values; null is kept for an index
        // out of range.
        EXPECT_TRUE(h.column(3) && h.column(3)->empty()) << built;
        EXPECT_EQ(h.get_data(0).time, 0) << built;
        EXPECT_EQ(h.get_last_qvtime(DIVIDED_FORWARD), 0u) << built;
        // Four bars after five, so one left over from the first load would show in the count. The
        // pointer is kept here because the records are needed for the comparison below.
        const auto again = records(4);
        h.set(990302u, again, PERIOD_DAY, DIVIDED_FORWARD);
        EXPECT_EQ(h.get_hisdata_count(), 4) << built;
        EXPECT_EQ(h.column(3)->size(), 4u) << built;
        expectSameBar(h.get_data(3), CStkHisData::convert(again->items[3], 100, 0), "reloaded");
    }
}
