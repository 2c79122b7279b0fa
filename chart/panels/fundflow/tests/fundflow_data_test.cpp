// The fund-flow data object: answers, the day file and its cache.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "breakeven_data.h"
#include "fundflow_fixture.h"
#include "testkit/support/wait_for.h"
#include "url_file.h"

namespace {

using fundflowtest::FundFlowFixture;
namespace fs = std::filesystem;

// One minute record with small amounts that are easy to add up: inflows 1+2+3+4 = 10, outflows
// 1+1+2+1 = 5, and a net inflow of 5 that agrees with them.
std::string fundFlowMinute(const char* time) {
    return std::string("{\"Time\":\"") + time +
           "\",\"NetInflow\":5,\"SupperIn\":1,\"BigIn\":2,\"SmallIn\":3,\"TinyIn\":4,\"SupperOut\":1,\"BigOut\":1,"
           "\"SmallOut\":2,\"TinyOut\":1,\"Other\":9}";
}

// One day record whose net inflow is chosen by the caller and need not match the other amounts
// (1000 in, 100 out). Tests use it as a mark to tell which answer a record came from.
std::string fundFlowDay(const char* date, int net) {
    return std::string("{\"Date\":\"") + date + "\",\"NetInflow\":" + std::to_string(net) +
           ",\"SupperIn\":100,\"BigIn\":200,\"SmallIn\":300,\"TinyIn\":400,\"SupperOut\":10,\"BigOut\":20,"
           "\"SmallOut\":30,\"TinyOut\":40,\"Other\":7}";
}

// Feeds answer texts straight into a data object, so that parsing can be tested without a content
// or a view.
class FundFlowData : public FundFlowFixture {
protected:
    // The data object holding `text` as the answer to its latest request.
    void hold(CBreakeven_Data& data, int kind, const std::string& text) {
        data.set_StockId(8);
        // The fetch has to come first, since it gives the request number the text is delivered
        // under. For kind 1 a false result is tolerated, because that kind also depends on the day
        // file.
        ASSERT_TRUE(data.fetch_Data(kind, 12) || kind == 1);
        service_.deliver(data.get_RequestNumber(), true, text);
    }
    void pump() { plat::Application::processEvents(); }
};

TEST_F(FundFlowData, MinuteAnswersKeepTradingMinutesOnly) {
    struct Case {
        const char* time;
        bool kept;
        std::int64_t key;
    };
    // The time becomes a number, 14:59 giving 1459. The kept range includes 09:30 and 11:30 and
    // ends before 15:00. In dropped cases the key 0 is a filler that is not compared.
    const Case cases[] = {{"09:29", false, 0}, {"09:30", true, 930}, {"14:59", true, 1459},
                          {"15:00", false, 0}, {"9:3x", false, 0},   {"11:30", true, 1130}};
    for (const auto& c : cases) {
        // A new object for each case, so that the records counted come from this answer alone.
        CBreakeven_Data data(&host_);
        hold(data, 2, "[" + fundFlowMinute(c.time) + "]");
        ASSERT_TRUE(data.parse_FundFlow()) << c.time;
        // A minute outside trading hours, or one that is no time at all such as 9:3x, is left out
        // without failing the parse.
        ASSERT_EQ(data.records().size(), c.kept ? 1u : 0u) << c.time;
        if (!c.kept) continue;
        const stFundFlowItem& r = data.records()[0];
        EXPECT_EQ(r.key, c.key);
        // Traced from the record: main in is 1+2 = 3, retail in 3+4 = 7, main out 1+1 = 2, retail
        // out 2+1 = 3. Other is carried over and enters neither total.
        EXPECT_EQ(r.total_in, 10);
        EXPECT_EQ(r.total_out, 5);
        EXPECT_EQ(r.net_inflow, 5);
        EXPECT_EQ(r.main_in, 3);
        EXPECT_EQ(r.retail_in, 7);
        EXPECT_EQ(r.main_out, 2);
        EXPECT_EQ(r.retail_out, 3);
        EXPECT_EQ(r.other, 9);
    }
}

TEST_F(FundFlowData, JsonpWrapperIsRemovedBeforeTheJsonIsRead) {
    // What stands between the brackets is returned as it is, inner blanks included, while blanks
    // before the name and the tail after the closing bracket go. Text without a wrapper comes back
    // unchanged.
    const struct {
        std::string text;
        std::string json;
    } cases[] = {{"callback([1,2]);", "[1,2]"},
                 {"  callback( {\"a\":1} )\n", " {\"a\":1} "},
                 {"[3]", "[3]"},
                 {"not json", "not json"}};
    for (const auto& c : cases) EXPECT_EQ(strip_Jsonp(c.text), c.json) << c.text;

    CBreakeven_Data data(&host_);
    // The wrapped text goes in whole, which shows that parse_FundFlow removes the wrapper itself.
    hold(data, 2, "callback([" + fundFlowMinute("10:01") + "," + fundFlowMinute("10:02") + "]);");
    ASSERT_TRUE(data.parse_FundFlow());
    ASSERT_EQ(data.records().size(), 2u);
    EXPECT_EQ(data.records()[1].key, 1002);
}

TEST_F(FundFlowData, BrokenAnswersFailTheParse) {
    // The second record lacks most of its fields. The parse fails, but the first record, read
    // before it, stays; a false result therefore does not mean that the records are empty.
    const std::string missing = "[" + fundFlowMinute("10:00") + ",{\"Time\":\"10:01\",\"NetInflow\":1}]";
    const std::string unreadable =
        "[{\"Time\":\"10:01\",\"NetInflow\":\"x\",\"SupperIn\":1,\"BigIn\":2,\"SmallIn\":3,\"TinyIn\":4,"
        "\"SupperOut\":1,\"BigOut\":1,\"SmallOut\":2,\"TinyOut\":1,\"Other\":9}]";
    // Amounts no stock trades in a day: their sums would pass the integer range.
    const std::string absurd =
        "[{\"Time\":\"10:01\",\"NetInflow\":1,\"SupperIn\":9223372036854775807,\"BigIn\":9223372036854775807,"
        "\"SmallIn\":3,\"TinyIn\":4,\"SupperOut\":1,\"BigOut\":1,\"SmallOut\":2,\"TinyOut\":1,\"Other\":9}]";
    // Empty text and an empty array differ: the first is a failed parse, the second a good answer
    // with no records. In the absurd case two inflows are the largest 64-bit value, so adding them
    // would overflow.
    const struct {
        std::string text;
        bool parsed;
        std::size_t kept;
    } cases[] = {{"", false, 0},        {"[{\"Time\":", false, 0}, {missing, false, 1},
                 {unreadable, false, 0}, {absurd, false, 0},        {"[]", true, 0}};
    for (const auto& c : cases) {
        CBreakeven_Data data(&host_);
        hold(data, 2, c.text);
        EXPECT_EQ(data.parse_FundFlow(), c.parsed) << c.text;
        EXPECT_EQ(data.records().size(), c.kept) << c.text;
    }
}

TEST_F(FundFlowData, DayAnswerReplacesTheSameLastDayAndAppendsANewerOne) {
    CBreakeven_Data data(&host_);
    data.set_StockId(8);
    // For kind 1 the day file is read during the fetch itself, so the history is there before any
    // answer has come.
    ASSERT_TRUE(data.fetch_Data(1, 12));
    const std::size_t cached = data.records().size();
    ASSERT_EQ(cached, days_.size());
    const int last = days_.back();
    char dashed[16];
    // The day is a number such as 20240103, split into 2024, 1 and 3 and written as 2024-01-03.
    // That takes ten characters and the end mark, which fit the buffer.
    std::snprintf(dashed, sizeof dashed, "%04d-%02d-%02d", last / 10000, last / 100 % 100, last % 100);
    service_.deliver(data.get_RequestNumber(), true, "[" + fundFlowDay(dashed, 4242) + "]");
    ASSERT_TRUE(data.parse_FundFlow());
    // The answer carries the same day as the last record, so the count stays and the net inflow of
    // 4242 shows that the new values won.
    ASSERT_EQ(data.records().size(), cached);
    EXPECT_EQ(data.records().back().key, last);
    EXPECT_EQ(data.records().back().net_inflow, 4242);
    // Delivered under the same request number, since no new fetch was made. The date lies after
    // the file's last day, so the record is added at the end.
    service_.deliver(data.get_RequestNumber(), true, "[" + fundFlowDay("2099-01-02", -1) + "]");
    ASSERT_TRUE(data.parse_FundFlow());
    ASSERT_EQ(data.records().size(), cached + 1);
    EXPECT_EQ(data.records().back().key, 20990102);
}

TEST_F(FundFlowData, DayFileRecordsSumTheirBlocks) {
    const fs::path file = home_ / "two_days.bin";
    std::string bytes = routes_.dayFile({20240102, 20240103}, "600007");
    bytes += std::string(84, '\x7f');  // 2500 bytes: a partial third record is ignored
    // The two whole records take 2416 bytes, 1208 each; the 84 bytes behind them are too few for a
    // third.
    ASSERT_EQ(bytes.size(), 2500u);
    // The stream is a temporary and closes at the end of this statement, so the bytes are on disk
    // before the file is read.
    std::ofstream(file, std::ios::binary) << bytes;
    CBreakeven_Data data(&host_);
    ASSERT_TRUE(data.load_BinFile(file.string()));
    ASSERT_EQ(data.records().size(), 2u);
    // The two days follow each other within a month, so adding i to the first gives the second.
    for (int i = 0; i < 2; ++i) {
        const int date = 20240102 + i;
        const auto f = routes_.servedDay("600007", date);
        const stFundFlowItem& r = data.records()[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.key, date);
        EXPECT_EQ(r.total_in, f.super_in + f.big_in + f.small_in + f.tiny_in);
        EXPECT_EQ(r.total_out, f.super_out + f.big_out + f.small_out + f.tiny_out);
        EXPECT_EQ(r.net_inflow, f.netInflow());
        EXPECT_EQ(r.main_in, f.super_in + f.big_in);
        EXPECT_EQ(r.retail_out, f.small_out + f.tiny_out);
        EXPECT_EQ(r.other, f.other);
    }
    // A file that does not exist counts as success and leaves the records already held untouched.
    EXPECT_TRUE(data.load_BinFile((home_ / "missing.bin").string()));
    EXPECT_EQ(data.records().size(), 2u);
    fs::remove(file);

    // A record carrying an amount no day trades (a damaged or hostile file)
    // is left out; the record beside it stays.
    std::string damaged = routes_.dayFile({20240102, 20240103}, "600007");
    const std::size_t firstEntry = 8;  // after the record's date
    // Sets the eight bytes to seven times ff and then 7f, which read as a little-endian signed
    // integer is the largest 64-bit value.
    for (int i = 0; i < 8; ++i) damaged[firstEntry + static_cast<std::size_t>(i)] = i == 7 ? '\x7f' : '\xff';
    std::ofstream(file, std::ios::binary) << damaged;
    CBreakeven_Data reread(&host_);
    ASSERT_TRUE(reread.load_BinFile(file.string()));
    // The damaged record comes first in the file, so finding the second day shows that reading
    // goes on past it.
    ASSERT_EQ(reread.records().size(), 1u);
    EXPECT_EQ(reread.records()[0].key, 20240103);
    fs::remove(file);
}

TEST_F(FundFlowData, CacheFileIsDownloadedOnceADay) {
    CBreakeven_Data data(&host_);
    data.set_StockId(7);
    // The download happens within the call: the file and the records are checked right after it,
    // with no events pumped.
    ASSERT_TRUE(data.fetch_Data(1, 12));
    EXPECT_EQ(served("/kmrdata/600007.bin"), 1);
    EXPECT_TRUE(fs::exists(cacheFile("600007")));
    EXPECT_EQ(data.records().size(), days_.size());
    ASSERT_FALSE(service_.calls.empty());
    // The day file does not replace the request; the current day is still asked for.
    EXPECT_EQ(service_.calls.back().url, server_.baseUrl() + "/kmr/stocksdeals.ashx?code=600007");

    // Same day: the cache is read, nothing downloaded.
    CBreakeven_Data again(&host_);
    again.set_StockId(7);
    ASSERT_TRUE(again.fetch_Data(1, 12));
    EXPECT_EQ(served("/kmrdata/600007.bin"), 1);
    EXPECT_EQ(again.records().size(), days_.size());

    // Written yesterday: downloaded again.
    fs::last_write_time(cacheFile("600007"), fs::last_write_time(cacheFile("600007")) - std::chrono::hours(36));
    // Thirty-six hours back is an earlier date at whatever hour the test runs.
    CBreakeven_Data next_day(&host_);
    next_day.set_StockId(7);
    ASSERT_TRUE(next_day.fetch_Data(1, 12));
    EXPECT_EQ(served("/kmrdata/600007.bin"), 2);
}

TEST_F(FundFlowData, FailedDownloadLeavesNoCacheFile) {
    struct Case {
        std::uint32_t goods;
        bool withheld;
        const char* why;
    };
    // The three goods fail at different points: the server withholds the file for 8, the code of 9
    // contains a path, and 42 has no goods record to take a code from.
    const Case cases[] = {{8, true, "withheld file"}, {9, false, "code leaving the cache folder"}, {42, false, "no goods record"}};
    routes_.withhold("/kmrdata/", true);
    for (const auto& c : cases) {
        const std::size_t calls = service_.calls.size();
        CBreakeven_Data data(&host_);
        data.set_StockId(c.goods);
        EXPECT_FALSE(data.fetch_Data(1, 12)) << c.why;
        // When the day file cannot be had, the fetch stops there and places no request.
        EXPECT_EQ(service_.calls.size(), calls) << c.why;
        EXPECT_TRUE(data.records().empty()) << c.why;
    }
    // A withheld file still counts as served once: the download was tried and not repeated.
    EXPECT_EQ(served("/kmrdata/000008.bin"), 1);
    EXPECT_FALSE(fs::exists(cacheFile("000008")));
    // The code of goods 9 is ../escape, so joined to the cache folder it would name a file one
    // level up, directly in home_.
    EXPECT_FALSE(fs::exists(home_ / "escape.bin"));
    // is_empty throws for a folder that does not exist, so that is checked first. An empty folder
    // also shows that no partial download was left.
    ASSERT_TRUE(fs::exists(home_ / "fundflow_temp"));
    EXPECT_TRUE(fs::is_empty(home_ / "fundflow_temp"));

    // A download that fails keeps yesterday's whole cache file as it was.
    routes_.withhold("/kmrdata/", false);
    // The results seen here are 0 for a stored file, 1 for a file the server withholds and 2 for a
    // server that cannot be reached.
    ASSERT_EQ(download_CacheFile(server_.baseUrl() + "/kmrdata/000008.bin", cacheFile("000008").string(), 10000), 0);
    const auto size = fs::file_size(cacheFile("000008"));
    routes_.withhold("/kmrdata/", true);
    EXPECT_EQ(download_CacheFile(server_.baseUrl() + "/kmrdata/000008.bin", cacheFile("000008").string(), 10000), 1);
    EXPECT_EQ(fs::file_size(cacheFile("000008")), size);
    EXPECT_EQ(download_CacheFile("http://127.0.0.1:1/kmrdata/000008.bin", cacheFile("000008").string(), 2000), 2);
    EXPECT_EQ(fs::file_size(cacheFile("000008")), size);
    // One entry, the cache file itself, means that neither failed download left a partial file
    // beside it.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(home_ / "fundflow_temp")) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST_F(FundFlowData, UrlsFollowDataTypeAndKind) {
    CBreakeven_Data data(&host_);
    // Without a goods there is no code to ask for, so the address is empty.
    EXPECT_EQ(data.make_URL(12, 3), "");
    data.set_StockId(7);
    const std::string base = server_.baseUrl();
    // Type 11 has one address whatever the kind. For type 12, kind 2 gives the minutes and the
    // other kinds tried give the days; the unknown type 13 gives an empty address.
    const struct {
        int type, kind;
        std::string url;
    } cases[] = {{11, 3, base + "/other/client/order_1.ashx?code=600007"},
                 {11, 2, base + "/other/client/order_1.ashx?code=600007"},
                 {12, 1, base + "/kmr/stocksdeals.ashx?code=600007"},
                 {12, 3, base + "/kmr/stocksdeals.ashx?code=600007"},
                 {12, 2, base + "/kmr/stockmins.ashx?code=600007&callback=callback"},
                 {13, 3, ""}};
    for (const auto& c : cases) EXPECT_EQ(data.make_URL(c.type, c.kind), c.url) << c.type << "/" << c.kind;
    data.set_StockId(9);
    // The slash in the code is percent-encoded, so the code stays a single query value.
    EXPECT_EQ(data.make_URL(12, 3), base + "/kmr/stocksdeals.ashx?code=..%2Fescape");
}

TEST_F(FundFlowData, OnlyTheLatestRequestIsAnsweredAndAccepted) {
    CBreakeven_Data data(&host_);
    int signals = 0;
    data.connect_Update([&] { ++signals; });
    data.set_StockId(7);
    ASSERT_TRUE(data.fetch_Data(3, 12));
    const int first = data.get_RequestNumber();
    // Same goods and same kind, yet a new number: the number stands for the request, not for what
    // is asked.
    ASSERT_TRUE(data.fetch_Data(3, 12));
    const int second = data.get_RequestNumber();
    ASSERT_NE(first, second);
    // An answer under the outdated number is dropped on delivery, so the text stays empty.
    service_.deliver(first, true, "[" + fundFlowDay("2024-01-02", 1) + "]");
    EXPECT_EQ(data.get_Text(), "");
    ASSERT_TRUE(service_.answer(service_.calls.back()));
    // The arrival is posted, not called directly, so events have to run before it can be seen.
    ASSERT_TRUE(testkit::pumpUntil([&] { return !host_.arrivals.empty(); }));
    // Comparing the whole list shows too that the dropped first answer posted nothing.
    EXPECT_EQ(host_.arrivals, std::vector<plat::WParam>{static_cast<plat::WParam>(second)});
    // An old number is refused before anything is read, and no update is signalled.
    EXPECT_FALSE(data.accept_Answer(first));
    EXPECT_EQ(signals, 0);
    EXPECT_TRUE(data.accept_Answer(second));
    EXPECT_EQ(signals, 1);
    const auto f = routes_.servedDay("600007", days_.back());
    ASSERT_TRUE(data.get_LastData().has_value());
    EXPECT_EQ(data.get_LastData()->key, days_.back());
    EXPECT_EQ(data.get_LastData()->net_inflow, f.netInflow());

    // A failed transfer empties the text and still announces it; the parse then fails.
    ASSERT_TRUE(data.fetch_Data(3, 12));
    service_.deliver(data.get_RequestNumber(), false, "ignored");
    ASSERT_TRUE(testkit::pumpUntil([&] { return host_.arrivals.size() == 2; }));
    EXPECT_EQ(data.get_Text(), "");
    // The number is the right one, but the text is empty and does not parse. Listeners are not
    // told, so the count stays at 1.
    EXPECT_FALSE(data.accept_Answer(data.get_RequestNumber()));
    EXPECT_EQ(signals, 1);
    // Breakeven answers need no parse.
    ASSERT_TRUE(data.fetch_Data(3, 11));
    // The text is no JSON on purpose: for type 11 it is accepted and signalled as it stands.
    service_.deliver(data.get_RequestNumber(), true, "anything");
    EXPECT_TRUE(data.accept_Answer(data.get_RequestNumber()));
    EXPECT_EQ(signals, 2);
}

}  // namespace
