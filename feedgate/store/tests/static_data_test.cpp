/*
 * Checks the lookups of CStaticDataMgr and the id helpers against the seeded databases. Values
 * written by the seed from world() are read back through the manager and compared with the same
 * world, so expected numbers are mostly derived from it. Title values also pass through the
 * replaceable hooks of storeServices, which the tests set to fixed functions and the fixture
 * resets afterwards. Unknown keys mostly yield a default record or DBL_MAX and not an error, and
 * many cases pin those defaults.
 */
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "feedgate/store/static_services.h"
#include "qvutility.h"
#include "store_fixture.h"
#include "testkit/seed/schema.h"
#include "testkit/world/monitor_events.h"

namespace fs = std::filesystem;

namespace {

using StaticData = StoreTest;

TEST(IdSpace, KindsAndNumbers) {
    // The pairs sit on the range borders: kind 1 starts at 0xFFFC0000, 2 at 0xFFFD0000, 3 at
    // 0xFFFD8000, 4 at 0xFFFE0000, 5 at 0xFFFE1000 and 6 at 0xFFFE2000. An id just below the first
    // border has kind 0.
    const std::pair<std::uint32_t, int> kinds[] = {
        {0xFFFBFFFFu, 0}, {0xFFFC0000u, 1}, {0xFFFCFFFFu, 1}, {0xFFFD0000u, 2}, {0xFFFD7FFFu, 2},
        {0xFFFD8000u, 3}, {0xFFFDFFFFu, 3}, {0xFFFE0000u, 4}, {0xFFFE0FFFu, 4}, {0xFFFE1000u, 5},
        {0xFFFE1FFFu, 5}, {0xFFFE2000u, 6}, {0xFFFFFFFFu, 6}};
    for (const auto& [id, kind] : kinds) EXPECT_EQ(GetIdKind(id), kind) << std::hex << id;
    // The number is the distance from the start of the id's range, so 0xFFFE1003 gives 3. An id of
    // kind 0, such as 600000, is its own number.
    const std::pair<std::uint32_t, std::uint32_t> numbers[] = {
        {0xFFFD0001u, 1}, {0xFFFC0000u, 0}, {600000u, 600000u}, {0xFFFE2000u, 0}, {0xFFFE1003u, 3}};
    for (const auto& [id, number] : numbers) EXPECT_EQ(GetIdNumber(id), number) << std::hex << id;
}

TEST_F(StaticData, StringTablePerUserAndShared) {
    EXPECT_TRUE(mgr().ReadStringTable("NoSuchKey", false).empty());
    EXPECT_EQ(mgr().ReadStringTable("CustomCommodityInterfaceURL", false).size(), 5u);
    // The quote in the key must survive the SQL, and the unsorted values show that the written
    // order is kept.
    EXPECT_TRUE(mgr().WriteStringTable("Key'Quoted", {"b", "a", "c"}));
    EXPECT_EQ(mgr().ReadStringTable("Key'Quoted", true), (std::vector<std::string>{"b", "a", "c"}));
    // Writing an empty list clears the key, after which it reads like one that was never written.
    EXPECT_TRUE(mgr().WriteStringTable("Key'Quoted", {}));
    EXPECT_TRUE(mgr().ReadStringTable("Key'Quoted", true).empty());
    mgr().SetHisDataLastDate(1, 20251231);
    EXPECT_EQ(mgr().GetHisDataLastDate(1), 20251231);
    EXPECT_EQ(mgr().GetHisDataLastDate(2), 19901201);  // never downloaded
}

TEST_F(StaticData, MarketStatusGrowsAndIsShared) {
    auto status = mgr().FetchMarketStatus(3);
    EXPECT_EQ(status->market_id, 3);
    // 255 is the status of a record that nothing has set yet.
    EXPECT_EQ(status->market_status, 255);
    EXPECT_EQ(mgr().FetchMarketStatus(0)->market_id, 3);  // made by the same call
    EXPECT_EQ(mgr().FetchMarketStatus(3), status);
    mgr().SetMarketStatus(3, 20261211093000000LL, 2);
    // The change shows through the pointer fetched earlier, so holders share one record and do not
    // keep a snapshot.
    EXPECT_EQ(status->market_status, 2);
    EXPECT_EQ(mgr().ReadMarketStatus(3).time, 20261211093000000LL);
}

TEST_F(StaticData, StringTableWriteRecoversFromAForeignTransaction) {
    // SQLite does not nest transactions, so the one left open here makes the first write fail. The
    // second succeeds without further help, which means the failing call also ended the open
    // transaction.
    g_dbmgr.GetClientDB()->execScript("begin;");
    EXPECT_FALSE(mgr().WriteStringTable("Key", {"1"}));
    EXPECT_TRUE(mgr().WriteStringTable("Key", {"2"}));
    EXPECT_EQ(mgr().ReadStringTable("Key", true), (std::vector<std::string>{"2"}));
}

TEST_F(StaticData, MarketMonitorNamesLoadOnFirstLookup) {
    // Fetching the whole table does not load it. The name lookup below does, and the last line
    // then finds every kind.
    EXPECT_TRUE(mgr().FetchAllMarketMonitorEvent()->empty());
    EXPECT_EQ(mgr().GetMarketMonitorEventName(0), L"大笔卖出");
    EXPECT_EQ(mgr().GetMarketMonitorEventName(1), L"大笔买入");
    EXPECT_EQ(mgr().GetMarketMonitorEventName(3), L"封涨停板");
    EXPECT_EQ(mgr().GetMarketMonitorEventName(200), L"");
    EXPECT_EQ(mgr().FetchAllMarketMonitorEvent()->size(), std::size(testkit::world::kMonitorEventKinds));
}

TEST_F(StaticData, DebugSettingSetsTheWriteLogLevel) {
    // The last line decides, giving 5. The temporary stream closes at the end of the statement, so
    // the text is on disk before ResetState makes the manager read it again.
    std::ofstream(path("/debugsetting.dat")) << "writelog=2\n WRITELOG=9\nwritelog=5\n";
    mgr().ResetState();
    EXPECT_EQ(mgr().GetWriteLogLevel(), 5);
    std::ofstream(path("/debugsetting.dat")) << "writelog=x\n";
    mgr().ResetState();
    EXPECT_EQ(mgr().GetWriteLogLevel(), 0);
}

TEST_F(StaticData, TitlesLoadAndApplyRequestedFormats) {
    // An unknown title gives a record with id 0, not a null pointer.
    EXPECT_EQ(mgr().FetchTitle(static_cast<eTitleID_T>(9999))->id, 0);
    const auto all = mgr().FetchAllTitle();
    EXPECT_EQ(all->size(), testkit::seed::schema::titleRows().size());  // every seeded title
    auto name = mgr().FetchTitle(TITLE_NAME);
    EXPECT_EQ(std::u16string(name->name), u"名称");
    // The second member of a descriptor is the wanted format. 0 keeps the title's own format, here
    // 1, and 5 replaces it.
    auto titles = mgr().FetchTitles(std::vector<stTitleDesc>{{33, 0}, {33, 5}});
    EXPECT_EQ((*titles)[0].format, 1);
    EXPECT_EQ((*titles)[1].format, 5);
    EXPECT_EQ(mgr().FetchTitle(TITLE_LAST)->format, 1);
}

TEST_F(StaticData, TitleValuesFillPlaceholdersFromTheQuote) {
    auto& services = fgstore::storeServices();
    // The hook knows column 33 alone. DBL_MAX stands for a value that is not available.
    services.quoteTitleValue = [](const stQuoteExt&, int column) { return column == 33 ? 10.5 : DBL_MAX; };
    std::vector<std::string> formatted;
    // Cutting the value to a whole number keeps the expected texts easy to derive, whatever format
    // arguments arrive.
    services.formatString = [&](double v, std::int32_t, std::int32_t, std::uint32_t, std::int32_t) {
        formatted.push_back(std::to_string(v));
        return std::to_wstring(static_cast<long long>(v));
    };
    const testkit::world::Commodity* share = world().commodityByCode(1, "600000");
    stCommodity commodity;
    commodity.id = share->id;
    commodity.type = share->type;
    auto titles = mgr().FetchTitles(std::vector<eTitleID_T>{static_cast<eTitleID_T>(210), static_cast<eTitleID_T>(203),
                                                            static_cast<eTitleID_T>(200)});
    auto results = std::make_shared<std::vector<stTitleFetchData>>(3);
    ASSERT_EQ(mgr().FetchTitleData(titles, commodity, results), 0);
    // Title 210 multiplies the price from column 33 by the share count: with 1000 shares it would
    // read 10500.
    EXPECT_EQ((*results)[0].text, std::to_wstring(static_cast<long long>(10.5 * share->totalShares)));
    EXPECT_EQ((*results)[1].text.size(), 10u);  // a date text, format 4
    EXPECT_EQ((*results)[2].text, std::to_wstring(share->totalShares));
    commodity.id = 4242;  // no row: results stay untouched
    auto untouched = std::make_shared<std::vector<stTitleFetchData>>(3);
    EXPECT_EQ(mgr().FetchTitleData(titles, commodity, untouched), 0);
    // "--" is the text a result starts with. The call still returns 0, so the caller cannot tell a
    // missing row from the return value.
    EXPECT_EQ((*untouched)[0].text, L"--");
}

// The volume ratio (column 97) falls (state 1, the fall colour, index 2)
// under 1 and rises (state 2, the rise colour, index 1) from 1 on, as the
// quote panel colours a state without the column's colours; judged as it
// is shown, to two decimals (0.997 reads "1.00").
TEST_F(StaticData, VolumeRatioColourFollowsItsState) {
    // 0.997 and 0.994 lie on either side of the rounding border: the first shows as 1.00 and
    // rises, the second as 0.99 and falls.
    const struct {
        double ratio;  // the projected day volume (column 120) over the five days' average
        int state, colour;
    } cases[] = {{0.0, 1, 2}, {1e12, 2, 1}, {0.997, 2, 1}, {0.994, 1, 2}, {1.0, 2, 1}};
    const testkit::world::Commodity* share = world().commodityByCode(1, "600000");
    stCommodity commodity;
    commodity.id = share->id;
    commodity.type = share->type;
    // The ratio is column 120 divided by this average, so feeding ratio * average into column 120
    // makes column 97 come out as the wanted ratio. The two checks below rule out a zero divisor
    // and a missing value.
    const double average = (*mgr().FetchFinancialData({static_cast<eTitleID_T>(99)}, share->id))[0];
    ASSERT_GT(average, 0);
    ASSERT_LT(average, DBL_MAX);
    auto titles = mgr().FetchTitles(std::vector<eTitleID_T>{static_cast<eTitleID_T>(97)});
    auto& services = fgstore::storeServices();
    // The same text for every value shows that the state is not taken from the formatted result.
    services.formatString = [](double, std::int32_t, std::int32_t, std::uint32_t, std::int32_t) { return std::wstring(L"x"); };
    for (const auto& c : cases) {
        // The hook refers to the current case, so it is set anew in each round before the fetch.
        services.quoteTitleValue = [&](const stQuoteExt&, int column) {
            return column == 120 ? c.ratio * average : DBL_MAX;
        };
        auto results = std::make_shared<std::vector<stTitleFetchData>>(1);
        ASSERT_EQ(mgr().FetchTitleData(titles, commodity, results), 0);
        EXPECT_EQ((*results)[0].direction, c.state) << c.ratio;
        EXPECT_EQ((*results)[0].colour, c.colour) << c.ratio;
    }
}

TEST_F(StaticData, FinancialAndStaticValuesByValueType) {
    const testkit::world::Commodity* share = world().commodityByCode(1, "600000");
    const std::vector<eTitleID_T> ids{static_cast<eTitleID_T>(200), static_cast<eTitleID_T>(203), static_cast<eTitleID_T>(33)};
    auto financial = mgr().FetchFinancialData(ids, share->id);
    EXPECT_EQ((*financial)[0], static_cast<double>(share->totalShares));
    // A date is packed as yyyymmdd followed by nine digits of time, and the remainder is that
    // time. Doubles of this size are 4 apart, yet a midnight value is a multiple of 1000000000 and
    // is held exactly.
    EXPECT_EQ(static_cast<std::uint64_t>((*financial)[1]) % 1000000000ULL, 0u);  // a date with time 0
    EXPECT_GE((*financial)[1], 20000101000000000.0);
    EXPECT_EQ((*financial)[2], DBL_MAX);  // a quote column: no table value
    // Asking for a quote column among table columns is normal use and leaves no log line.
    EXPECT_EQ(errorLog(), "");
    auto values = mgr().FetchStaticData(ids, share->id);
    // The same three ids as above keep their stored type here: a whole number, a date as text, and
    // an empty value where the financial call gives DBL_MAX.
    EXPECT_EQ((*values)[0].kind, stStaticValue::kInt64);
    EXPECT_EQ((*values)[1].kind, stStaticValue::kText);
    EXPECT_EQ((*values)[2].kind, stStaticValue::kEmpty);
    EXPECT_EQ((*mgr().FetchFinancialData(ids, 4242))[0], DBL_MAX);
}

TEST_F(StaticData, ExchangesCarryTheirSessions) {
    auto sh = mgr().FetchExchangeInfo(1);
    EXPECT_EQ(sh->name, wstring2string(L"上海证券交易所"));
    EXPECT_EQ(sh->interval_count, 2);
    // Session times are minutes of the day: 570 is 09:30 and 900 is 15:00. The gap at index 1 is
    // the break before the second session.
    EXPECT_EQ(sh->open_begin[0], 570);
    EXPECT_EQ(sh->open_end[1], 900);
    EXPECT_EQ(sh->open_gap[1], 90);
    auto shfe = mgr().FetchExchangeInfo(4);
    EXPECT_EQ(shfe->interval_count, 4);
    EXPECT_EQ(shfe->cross_day[0], 1);
    // A session over midnight adds a day: 21:00 is 1260 and 02:30 is 150, so the length is 150 +
    // 1440 - 1260 = 330. The next gap is 540 - 150 = 390.
    EXPECT_EQ(shfe->open_length[0], 330);  // 21:00 to 02:30
    EXPECT_EQ(shfe->open_gap[1], 390);     // 02:30 to 09:00
    EXPECT_EQ(shfe->close_minute, 900);
    auto unknown = mgr().FetchExchangeInfo(0x10000 + 40);  // only the low 16 bits count
    EXPECT_EQ(unknown->code, 40);
    // An exchange without a row still gets a usable record, with 240 trading minutes and no
    // sessions.
    EXPECT_EQ(unknown->trade_mins, 240);
    EXPECT_EQ(unknown->interval_count, 0);
}

TEST_F(StaticData, CommodityLookupByCode) {
    // The code 000001 exists on both exchanges, so the exchange decides between the index 1000001
    // and the share 2000001.
    auto index = mgr().FetchCommodity(1, L"000001");
    EXPECT_EQ(index->id, 1000001u);
    EXPECT_EQ(index->type, 3);
    auto any = mgr().FetchCommodity(-1, L"000001");  // indices are skipped without an exchange
    EXPECT_EQ(any->id, 2000001u);
    EXPECT_EQ(std::u16string(any->code), u"000001");
    EXPECT_EQ(any->exchange, 2);
    // The quotes belong to the searched code and do not alter the query, so nothing matches and
    // the default record with id 0 and scale 100 returns.
    auto missing = mgr().FetchCommodity(1, L"x' or '1'='1");
    EXPECT_EQ(missing->id, 0u);
    EXPECT_EQ(missing->scale, 100u);
}

TEST_F(StaticData, DividendsGiveTheExRightsTerms) {
    // An event with a bonus is needed, as without one the share ratio would be 1 and prove little.
    const testkit::world::ExRights* event = nullptr;
    for (const auto& e : world().exRights())
        if (e.bonusPerShare > 0) event = &e;
    ASSERT_NE(event, nullptr);
    auto all = mgr().FetchAllocateData(event->id);
    ASSERT_EQ(all->size(), world().exRights(event->id).size());
    const stAllocate_T* found = nullptr;
    for (const auto& a : *all)
        if (a.dividend_date == static_cast<std::int64_t>(event->date) * 1000000000LL) found = &a;
    ASSERT_NE(found, nullptr);
    // Cash is scaled by 100. With 0.5 cash and 0.3 bonus shares per share, the terms are 50 for
    // the interest, 1.3 for the ratio and -50 for the adjustment.
    EXPECT_DOUBLE_EQ(found->alloc_interest, event->cashPerShare * 100);
    EXPECT_DOUBLE_EQ(found->share_ratio, 1.0 + event->bonusPerShare);
    EXPECT_DOUBLE_EQ(found->cash_adjust, -event->cashPerShare * 100);
    EXPECT_TRUE(mgr().FetchAllocateData(1000001)->empty());
}

TEST_F(StaticData, DamagedStaticDatabaseIsRestoredFromItsBackup) {
    EXPECT_TRUE(CStaticDataMgr::CheckStaticDB());
    const std::string backup = readFile(path("/sys/backup/talvor_static.bak"));
    {
        fgstore::Database db;
        db.open(path("/Data/talvor_static.dat"));
        // The file remains a valid database; an empty block_code_info is enough to have it judged
        // corrupted.
        db.run("delete from block_code_info;");
    }
    // The check reports false although it has already put the backup in place, so a caller has to
    // check again to learn that the database is usable.
    EXPECT_FALSE(CStaticDataMgr::CheckStaticDB());
    EXPECT_NE(errorLog().find("CDBMgr::OpenStaticDB, corrupted"), std::string::npos);
    EXPECT_EQ(readFile(path("/Data/talvor_static.dat")), backup);
    EXPECT_TRUE(CStaticDataMgr::CheckStaticDB());
    // Garbage in place of the file: the first table fails and the backup returns.
    std::ofstream(path("/Data/talvor_static.dat"), std::ios::trunc) << std::string(8192, 'x');
    EXPECT_FALSE(CStaticDataMgr::CheckStaticDB());
    EXPECT_NE(errorLog().find("CStaticDataMgr::CheckStaticDB, secu_ex_info, "), std::string::npos);
    EXPECT_EQ(readFile(path("/Data/talvor_static.dat")), backup);
    // With both the file and its backup gone there is nothing to restore, and the log names the
    // failed copy.
    fs::remove(path("/sys/backup/talvor_static.bak"));
    fs::remove(path("/Data/talvor_static.dat"));
    EXPECT_FALSE(CStaticDataMgr::CheckStaticDB());
    EXPECT_NE(errorLog().find("CDBMgr::OpenStaticDB, copy fail, error code:"), std::string::npos);
}

}  // namespace
