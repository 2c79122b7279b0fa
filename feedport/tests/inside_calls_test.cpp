// Calls answered inside the client: the display text of values, the cached
// column definitions, and what the library exports.

#include <dlfcn.h>

#include "client_fixture.h"
#include "datahelpers/fetchindexformula.h"
#include "feedgate/api/record_codec.h"

namespace feedport::test {
namespace {

TEST(FormatString, TextsByFormatType) {
    const struct {
        double value;
        int commodityType, format;
        unsigned precision;
        int column;
        const wchar_t* text;
    } rows[] = {
        {DBL_MAX, 1, 1, 100, 5, L"--"},
        {0, 1, 4, 100, 257, L"--"},
        {0, 1, 4, 100, 258, L"--"},
        {0, 1, 4, 100, 5, L"0.00"},
        {12.3456, 1, 1, 1000, 5, L"12.346"},
        {12.3456, 1, 1, 100, 5, L"12.35"},
        {12.3456, 1, 1, 1, 5, L"12"},
        {0.000001, 1, 1, 1000, 5, L"--"},
        {0.000001, 1, 1, 1000, 90, L"0.000"},
        {1.2345678e7, 8, 2, 0, 5, L"123.46\u4e07"},
        {1.23456789e8, 8, 2, 0, 5, L"1235\u4e07"},
        {5e13, 22, 2, 0, 5, L"500000\u4ebf"},
        {12345, 1, 2, 0, 5, L"123"},
        {1.23456789012e11, 1, 3, 0, 5, L"1234.57\u4ebf"},
        {2e12, 1, 3, 0, 5, L"2.00\u4e07\u4ebf"},
        {-15000, 1, 3, 0, 5, L"-1.50\u4e07"},
        {20240315093000.0, 1, 5, 0, 5, L"2024-03-15"},
        {20240315093000.0, 1, 6, 0, 5, L"09:30:00"},
        {20240315093000.0, 1, 7, 0, 5, L"2024-03-15 09:30:00"},
        {1234, 1, 8, 0, 5, L"12.34"},
        {1234, 1, 9, 0, 5, L"12.34%"},
        {1.23456789e9, 1, 10, 0, 5, L"12.35\u4ebf"},
        {123456789, 1, 10, 0, 5, L"12346\u4e07"},
        {-42.9, 1, 11, 0, 5, L"-42"},
        {3.14159, 1, 12, 0, 5, L"3.14"},
        {3.14159, 1, 0, 0, 5, L"3.14"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FormatString(r.value, eCommodityType_T(r.commodityType), eFormatType(r.format), r.precision,
                               eTitleID_T(r.column)),
                  r.text)
            << r.value << " format " << r.format;
}

Bytes titles(std::initializer_list<std::pair<int, int>> idAndFormat) {
    feedgate::ByteWriter w;
    w.u32(static_cast<std::uint32_t>(idAndFormat.size()));
    for (auto [id, format] : idAndFormat) {
        stTitle t;
        t.id = id;
        t.format = format;
        feedgate::Encode(w, t);
    }
    return message(kFetchAllTitle, w);
}

using TitleCache = ClientTest;

TEST_F(TitleCache, FilledOnceRefilledAfterStaticUpdates) {
    host_.respond(kFetchAllTitle, titles({}));
    DataProcessor::Instance().LoadTitleCache();  // start from an empty cache
    host_.clearReceived();
    EXPECT_EQ(FetchTitle(eTitleID_T(1))->id, 0);  // nothing held: a zeroed record, tried again next time
    host_.respond(kFetchAllTitle, titles({{1, 4}, {2, 3}, {1, 7}}));
    EXPECT_EQ(FetchTitle(eTitleID_T(1))->format, 7);  // a later record replaces an earlier one
    EXPECT_EQ(FetchTitle(eTitleID_T(2))->format, 3);
    EXPECT_EQ(FetchTitle(eTitleID_T(99))->id, 0);
    EXPECT_EQ(host_.received(kFetchAllTitle).size(), 2u);

    host_.respond(kFetchAllTitle, titles({{1, 9}}));
    host_.respond(kUpdateStaticData, message(kUpdateStaticData, Bytes{0, 0, 0, 0}));
    EXPECT_EQ(UpdateStaticData("", false), 0);
    EXPECT_EQ(FetchTitle(eTitleID_T(1))->format, 9);
    EXPECT_EQ(FetchTitle(eTitleID_T(2))->format, 0);
    EXPECT_EQ(host_.received(kFetchAllTitle).size(), 3u);
    EXPECT_EQ(UpdateStaticDataEx("x", true, 3), 0);
    EXPECT_EQ(host_.received(kFetchAllTitle).size(), 4u);
}

// The library exports the data API, its plain names, the lock and the
// shared helpers it brings (from datahelpers, which it loads), and nothing
// of its inside: a name it keeps to itself is found in no library, or in one
// of the libraries it loads, never in its own table.
TEST(Exports, TheApiAndNothingElse) {
    const std::string file = std::string(std::getenv("TALVOR_TEST_BIN") ? std::getenv("TALVOR_TEST_BIN") : ".") +
                             "/libFeedport.so";
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    for (const char* name :
         {"FeedportInit", "FeedportFini", "FeedportStartHost", "FeedportEndUnusedHost", "UpdateStaticData", "UpdateStaticDataEx", "g_criticalsection",
          "qvtime_to_time_t", "minindex_to_qvtime", "_Z14FetchQuoteDataj", "_Z10FetchTitle10eTitleID_T",
          "_ZN13CIndexFormula9CalculateEv"})
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    for (const char* name : {"WriteLog", "InitLog", "_Z17FetchExchangeInfoj", "_Z15SaveHistoryDatav",
                             "_Z9TestUnitv", "_Z12IsSamePeriodimm"}) {
        void* found = ::dlsym(library, name);
        Dl_info where{};
        if (found && ::dladdr(found, &where) != 0 && where.dli_fname) {
            EXPECT_FALSE(std::string(where.dli_fname).ends_with("/libFeedport.so")) << name;
        }
    }
    ::dlclose(library);
}

}  // namespace
}  // namespace feedport::test

namespace feedport::test {
namespace {

using IndexFormula = ClientTest;

// A built-in indicator costs the commodity (9) and the bars (37), fetched
// over the pipe, and is computed here.
TEST_F(IndexFormula, FetchesItsDataOverThePipe) {
    stCommodity commodity;
    commodity.id = 600000;
    feedgate::ByteWriter c;
    c.u32(kCommoditySize);
    feedgate::Encode(c, commodity);
    host_.respond(kFetchCommodityDataOne, message(kFetchCommodityDataOne, c));
    feedgate::ByteWriter k;
    k.u32(60);
    for (int i = 0; i < 60; ++i) {
        stHistory_T bar;
        bar.time = 20240101000000000ULL + static_cast<std::uint64_t>(i) * 1000000000ULL;
        bar.open = bar.high = bar.low = bar.close = 1000 + i;
        bar.volume = 100;
        feedgate::Encode(k, bar);
    }
    k.u32(60);
    k.u8(1);
    k.u8(1);
    k.i64(0);
    k.i64(0);
    k.u32(60);
    host_.respond(kFetchKchartData, message(kFetchKchartData, k));
    host_.clearReceived();

    stDividedInfo_T divided;
    const auto formula = FetchIndexFormula(600000, PERIOD_DAY, divided, kLatestDataTime, -60, L"MACD");
    ASSERT_TRUE(formula);
    EXPECT_EQ(formula->m_result, 0);
    EXPECT_EQ(formula->m_outputBars, 60);
    std::vector<std::uint32_t> ids;
    for (const auto& m : host_.received())
        if (idOf(m) > kAttendDataCheckRef) ids.push_back(idOf(m));  // what a new connection is told aside
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{kFetchCommodityDataOne, kFetchKchartData}));

    // An unknown commodity: the object comes back without values.
    host_.respond(kFetchCommodityDataOne, FakeHost::Responder{});
    EXPECT_EQ(FetchIndexFormula(5, PERIOD_DAY, divided, kLatestDataTime, -60, L"MACD")->m_result, 255);
}

}  // namespace
}  // namespace feedport::test
