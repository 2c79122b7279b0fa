// The conditional-order store: its file, its rules and its reactions to the
// result store, with an injected clock.
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "conditions/condition_file.h"
#include "conditions/condition_mgr.h"
#include "conditions/condition_rules.h"
#include "protocol/operation_table.h"
#include "protocol/operations.h"
#include "store/query_result.h"
#include "transport/request_queue.h"

namespace {

// Local (China Standard Time) moment of a date and clock time.
std::time_t at(int date, int hour, int minute, int second) {
    std::tm t{};
    // Splits the date by digits: 20261211 gives 2026 - 1900 = 126, month 12 - 1 = 11 and day 11,
    // the ranges std::tm expects.
    t.tm_year = date / 10000 - 1900;
    t.tm_mon = date / 100 % 100 - 1;
    t.tm_mday = date % 100;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Lets mktime decide about summer time itself; the result depends on the time zone of the
    // process.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

ConditionRec priceRule(const std::wstring& idx, int state = kConditionRunning) {
    // A rule that buys 3 at the last price and does not expire with the day. The text in idx holds
    // four numbers: which price, how many records in a row, the comparison (0 for >=, 1 for <=)
    // and the threshold. So 1 3 0 100.00 means the last price at or above 100 three times running.
    ConditionRec r;
    r.state = state;
    r.t_code = L"600";
    r.cnd_idx = 0;
    r.idx_text = idx;
    r.t_direction = 1;
    r.t_type = 1;
    r.price_mode = 2;
    r.volume = 3;
    r.valid_idx = 1;
    r.tri_time = at(20261211, 10, 0, 0);
    return r;
}

commodity_data_queryOutput market(double last, double volume, double bid = 0, double offer = 0) {
    commodity_data_queryOutput m;
    commodityDataRec r;
    // The rules above say 600 and still apply to this record; a rule may also give the full 99600,
    // as the order cases below show.
    r.CO_I = L"99600";
    r.LAST = last;
    r.VO_T = volume;
    // A bid or offer left at 0 is not a price an order can carry, so tests of orders at those
    // prices must pass them.
    r.BID = bid;
    r.OFFER = offer;
    m.list.push_back(r);
    return m;
}

std::vector<std::string> pendingOrders() {
    std::vector<std::string> orders;
    // Other requests may wait in the same queue, so only order submissions are picked out. They
    // stay there until flush_requests, and counts add up across steps that do not flush.
    for (const auto& text : spot::pending_requests())
        if (text.find("\"ordersubmit\"") != std::string::npos) orders.push_back(text);
    return orders;
}

std::string fieldOf(const std::string& request, const std::string& key) {
    const auto begin = request.find("<" + key + ">");
    // The question mark tells a missing field from an empty one.
    if (begin == std::string::npos) return "?";
    // Skips the key and its two brackets: for PRICE the value starts 7 characters after the
    // opening bracket.
    const auto start = begin + key.size() + 2;
    return request.substr(start, request.find('<', start) - start);
}

class ConditionStore : public ::testing::Test {
protected:
    void SetUp() override {
        spot::flush_requests();
        // The result store lives as long as the process, so values and results left by an earlier
        // test must go before the session is set.
        QueryResult::instance()->reset_for_test();
        userloginOutput session;
        // A positive RETCODE serves as the session's id and reappears in orders as SESSION_ID.
        // Without a session no condition fires.
        session.RETCODE = 77;
        session.NAME = L"801";
        QueryResult::instance()->set_session(session);
        folder_ = std::filesystem::temp_directory_path() /
                  ("conditions-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder_);
        file_ = folder_ / "condition.xml";
    }
    void TearDown() override {
        // The store goes first, while its folder and the clock it reads from this fixture still
        // exist.
        store_.reset();
        spot::flush_requests();
        QueryResult::instance()->reset_for_test();
        std::filesystem::remove_all(folder_);
    }
    CCondition_Mgr& store() {
        // Opened on first use, so a test can prepare the file or now_ beforehand. After
        // store_.reset() the next call reads the file again, which is how tests check what was
        // really saved; references from before the reset are dead.
        if (!store_) {
            store_ = std::make_unique<CCondition_Mgr>(file_);
            // Reads now_ at each call, so moving now_ works without opening the store again.
            store_->set_clock([this] { return now_; });
        }
        return *store_;
    }
    void marketArrives(const commodity_data_queryOutput& data) {
        // Stored before the signal is raised, because the signal carries just the kind and
        // receivers read the data back. The slots have run when this returns, so pending orders
        // can be counted at once.
        QueryResult::instance()->set_market(data);
        QueryResult::instance()->raise(kCommodityDataQuery);
    }
    std::vector<ConditionRec> conditions(int filter) {
        std::vector<ConditionRec> out;
        // Filter 1 gives the waiting conditions, running and paused; 2 gives the triggered ones.
        // The call opens the store if it is not open yet.
        store().get_Conditions(filter, out);
        return out;
    }
    std::string fileText() {
        std::ostringstream text;
        text << std::ifstream(file_, std::ios::binary).rdbuf();
        return text.str();
    }

    std::filesystem::path folder_, file_;
    std::time_t now_ = at(20261211, 10, 0, 0);
    std::unique_ptr<CCondition_Mgr> store_;
};

TEST(ConditionFile, LayoutIsTwoTopLevelElementsWithTabs) {
    ConditionRec r = priceRule(L"3 2 1 3456.50");
    r.t_code = L"白银";
    // Mode -1 takes the order price from the price field, written with two decimals: 3456.5
    // becomes 3456.50.
    r.price_mode = -1;
    r.price = 3456.5;
    r.tri_time = 1765418400;
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
        "<version>3.0</version>\n"
        "<t_conditions>\n"
        "\t<condition>\n"
        "\t\t<state>1</state>\n"
        "\t\t<t_code>\xB0\xD7\xD2\xF8</t_code>\n"
        "\t\t<cnd_idx>0</cnd_idx>\n"
        "\t\t<idx_text>3 2 1 3456.50</idx_text>\n"
        "\t\t<t_direction>1</t_direction>\n"
        "\t\t<t_type>1</t_type>\n"
        "\t\t<price_mode>-1</price_mode>\n"
        "\t\t<price>3456.50</price>\n"
        "\t\t<volume>3</volume>\n"
        "\t\t<valid_idx>1</valid_idx>\n"
        "\t\t<tri_time>1765418400</tri_time>\n"
        "\t</condition>\n"
        "</t_conditions>\n";
    EXPECT_EQ(spot::conditionsToXml({r}), expected);
    // An empty list leaves out the t_conditions element altogether.
    EXPECT_EQ(spot::conditionsToXml({}), "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<version>3.0</version>\n");

    const auto back = spot::conditionsFromXml(expected);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].t_code, L"白银");
    EXPECT_EQ(back[0].price, 3456.5);
    EXPECT_EQ(back[0].price_mode, -1);
    EXPECT_EQ(back[0].tri_time, 1765418400);
    // hit_count has no element in the file, so a run in progress starts again from 0 after
    // loading.
    EXPECT_EQ(back[0].hit_count, 0);
}

TEST(ConditionFile, DamagedFilesLoadWhatCameBeforeTheFault) {
    // Varies volume and price and keeps the rest valid. The blanks around the 5 in tri_time are
    // deliberate: the number must still be read.
    const auto condition = [](const std::string& volume, const std::string& price) {
        return "<condition><state>1</state><t_code>600</t_code><cnd_idx>1</cnd_idx><idx_text/>"
               "<t_direction>1</t_direction><t_type>1</t_type><price_mode>0</price_mode><price>" + price +
               "</price><volume>" + volume + "</volume><valid_idx>0</valid_idx><tri_time> 5 </tri_time></condition>";
    };
    // In the first case volumes 1 and 2 load, the bad price x counting as 0; the volume abc ends
    // the reading, so the good condition after it is lost too. A missing version, an unclosed
    // element, missing fields or a volume of 1.5 load nothing.
    struct Case {
        std::string text;
        std::size_t loaded;
    } cases[] = {
        {"<version>3.0</version><t_conditions>" + condition("1", "1") + condition("2", "x") + condition("abc", "1") +
             condition("4", "1") + "</t_conditions>", 2},
        {"<t_conditions>" + condition("1", "1") + "</t_conditions>", 0},
        {"<version>3.0</version>", 0},
        {"<version>3.0</version><t_conditions>" + condition("1", "1"), 0},
        {"<version>3.0</version><t_conditions><condition><state>1</state></condition></t_conditions>", 0},
        {"<version>3.0</version><t_conditions>" + condition("1.5", "1") + "</t_conditions>", 0},
        // Nested 100,000 deep: more levels than a reader going one call
        // deeper a level has stack for.
        {"<version>3.0</version><t_conditions>" + [] {
             std::string deep;
             for (int i = 0; i < 100000; ++i) deep += "<a>";
             return deep;
         }(), 0},
    };
    for (const auto& c : cases) {
        const auto list = spot::conditionsFromXml(c.text);
        EXPECT_EQ(list.size(), c.loaded) << c.text;
        // Just the first case reaches two conditions, so these checks concern its second one.
        if (list.size() == 2) {
            EXPECT_EQ(list[1].price, 0) << "a price that is no number loads as 0";
            EXPECT_EQ(list[1].volume, 2);
            EXPECT_EQ(list[1].tri_time, 5);
        }
    }
}

// A price far out of range or a control character in a text once made a
// file that read back as no conditions at all.
TEST_F(ConditionStore, HostileValuesAreSavedSoEveryConditionReadsBack) {
    // The threshold sits inside idx_text and the order price in its own element, so the same huge
    // value tests two separate ways of writing and reading.
    ConditionRec huge = priceRule(spot::formatPriceCondition({1, 1, 0, 1e62}));
    huge.price_mode = -1;
    huge.price = 1e62;
    ConditionRec controls = priceRule(L"1 1 0 12.50");
    // Split into two literals because \000 in one piece would be a single octal escape; the length
    // carries the text past its NUL.
    controls.t_code = std::wstring(L"6\0" L"00\x01\t", 5);
    controls.price = 1e300;
    ConditionRec plain = priceRule(L"2 1 1 10.00");
    ASSERT_TRUE(spot::saveConditions(file_, {huge, controls, plain}));

    const auto back = spot::loadConditions(file_);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].price, 1e62);
    EXPECT_EQ(spot::parsePriceCondition(back[0].idx_text).threshold, 1e62);
    EXPECT_EQ(back[1].t_code, L"600") << "NUL and other controls are left out";
    EXPECT_EQ(back[1].price, 1e300);
    EXPECT_EQ(back[2].idx_text, L"2 1 1 10.00");

    // Through the store, as the dialogs save: reopened, nothing is lost.
    std::filesystem::remove(file_);
    // add_Condition also writes the new id into its argument.
    store().add_Condition(huge);
    store().add_Condition(controls);
    // Forces the next call to load from disk instead of answering from memory.
    store_.reset();
    EXPECT_EQ(conditions(1).size(), 2u);
}

TEST_F(ConditionStore, IdsRunInFileOrderAndEveryChangeIsSaved) {
    {
        // A store of its own in a block, so it is closed before the fixture's store opens the same
        // file.
        CCondition_Mgr first(file_);
        ConditionRec a = priceRule(L"1 1 0 10.00"), b = priceRule(L"2 1 1 20.00");
        first.add_Condition(a);
        first.add_Condition(b);
        EXPECT_EQ(a.id, 1);
        EXPECT_EQ(b.id, 2);
        EXPECT_NE(fileText().find("20.00"), std::string::npos) << "saved at once, not only at exit";
        first.delete_Condition(1);
        EXPECT_EQ(fileText().find("10.00"), std::string::npos);
        ConditionRec c = priceRule(L"3 1 0 30.00");
        first.add_Condition(c);
        // The id freed by deleting 1 is not given out again while the store is open.
        EXPECT_EQ(c.id, 3);
    }
    // Loading numbers the conditions afresh in file order: the one that was 2 is now 1. An id is
    // therefore good only for the life of one store and must not be kept beyond it.
    const auto loaded = conditions(1);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].id, 1);
    EXPECT_EQ(loaded[0].idx_text, L"2 1 1 20.00");
    EXPECT_EQ(loaded[1].id, 2);
    // rfind with position 0 returns 0 exactly when the name begins with .condition.xml, the form a
    // leftover temporary file would have.
    for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind("." + file_.filename().string(), 0), 0u) << "a temporary file was left";
}

TEST_F(ConditionStore, EditsRaiseChangedAndReceiversMayReadTheStore) {
    int raised = 0;
    std::size_t seen = 0;
    auto connection = store().changed([&] {
        ++raised;
        // Reads the store from inside its own signal, so the change must already be visible and
        // reading must not block at that point.
        seen = conditions(1).size() + conditions(2).size();
    });
    ConditionRec r = priceRule(L"1 1 0 1.00", kConditionTriggered);
    store().add_Condition(r);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(seen, 1u);

    ConditionRec edit = r;
    // Moves the condition from filter 2 back to filter 1; the 99 in tri_time is there to show that
    // an edit cannot change that field.
    edit.state = kConditionRunning;
    edit.tri_time = 99;
    edit.volume = 9;
    store().modify_Condition(edit);
    ASSERT_EQ(conditions(1).size(), 1u);
    EXPECT_EQ(conditions(1)[0].volume, 9);
    EXPECT_EQ(conditions(1)[0].tri_time, r.tri_time) << "tri_time stays";
    EXPECT_EQ(raised, 2);

    edit.id = 42;
    store().modify_Condition(edit);
    EXPECT_EQ(raised, 2) << "an unknown id raises nothing";
    // The two list calls raise once each although 42 matches nothing, taking the count from 2 to
    // 4; the single calls before and after raise nothing.
    store().update_Conditions({edit});
    store().delete_Conditions({42});
    EXPECT_EQ(raised, 4) << "list edits raise once, matched or not";
    store().delete_Condition(42);
    EXPECT_EQ(raised, 4);
    EXPECT_TRUE(conditions(3).empty());
}

TEST_F(ConditionStore, PriceConditionCountsConsecutiveChangedRecords) {
    ConditionRec running = priceRule(L"1 3 0 100.00");
    // Its run length of 1 would be met by the first record, so its staying put shows that paused
    // conditions are not checked.
    ConditionRec paused = priceRule(L"1 1 0 100.00", kConditionPaused);
    store().add_Condition(running);
    store().add_Condition(paused);
    struct Step {
        double last, volume;
        bool fires;
    } steps[] = {
        {100, 1, false},  // first data count as a change: 1
        {101, 2, false},  // 2
        {101, 2, false},  // unchanged: neither counts nor resets
        {99, 3, false},   // below: back to 0
        {100, 4, false},  // 1
        {100, 5, false},  // 2 (volume moved)
        {102, 6, true},   // 3: fires
        {103, 7, false},  // triggered: never checked again
    };
    for (const auto& step : steps) {
        // Empties the queue so each step counts just the orders it caused itself.
        spot::flush_requests();
        marketArrives(market(step.last, step.volume));
        EXPECT_EQ(pendingOrders().size(), step.fires ? 1u : 0u) << step.last << " " << step.volume;
    }
    const auto fired = conditions(2);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].id, running.id);
    EXPECT_EQ(fired[0].tri_time, now_);
    EXPECT_EQ(conditions(1).size(), 1u) << "the paused one still waits";

    marketArrives(commodity_data_queryOutput{});  // empty: nothing checked, previous kept
    EXPECT_TRUE(pendingOrders().empty());
}

TEST_F(ConditionStore, OpeningAndTimeConditionsFireInTheirSeconds) {
    // The date is years before the test's clock: a time condition compares the time of day and
    // ignores the day.
    ConditionRec time = priceRule(std::to_wstring(at(20200101, 14, 5, 30)));
    time.cnd_idx = 2;
    // cnd is cnd_idx: 1 for the opening, 2 for a time. A time condition holds from its second to
    // the end of that minute, 14:05:30 to 14:05:59, and 02:05:30 is not taken for the afternoon.
    // The 13:30 opening starts one second late, at 13:30:01.
    struct Case {
        int cnd;
        int hour, minute, second;
        bool fires;
    } cases[] = {
        {1, 9, 0, 0, true},   {1, 13, 30, 0, false}, {1, 13, 30, 1, true}, {1, 19, 0, 59, true},
        {1, 9, 1, 0, false},  {2, 14, 5, 29, false}, {2, 14, 5, 30, true}, {2, 14, 5, 59, true},
        {2, 14, 6, 0, false}, {2, 2, 5, 30, false},
    };
    for (const auto& c : cases) {
        // Closing the store is not enough; the file must go too, or the condition of the previous
        // case would be loaded and counted.
        store_.reset();
        std::filesystem::remove(file_);
        spot::flush_requests();
        ConditionRec r = c.cnd == 1 ? priceRule(L"") : time;
        r.cnd_idx = c.cnd;
        // Set before store() opens the store and before the market arrives, so the case's time
        // holds throughout.
        now_ = at(20261211, c.hour, c.minute, c.second);
        store().add_Condition(r);
        marketArrives(market(5000, 1, 4999, 5001));
        EXPECT_EQ(pendingOrders().size(), c.fires ? 1u : 0u) << c.cnd << " " << c.hour << ":" << c.minute << ":" << c.second;
    }
}

TEST_F(ConditionStore, WithoutSessionOrPriceNothingFiresAndTheConditionWaits) {
    ConditionRec r = priceRule(L"1 1 0 1.00");
    r.price_mode = 3;  // upper limit: needs the commodity list
    store().add_Condition(r);
    // The threshold is met but no commodity list gives an upper limit, so there is no price. The
    // condition must stay waiting instead of being marked as triggered.
    marketArrives(market(100, 1));
    EXPECT_TRUE(pendingOrders().empty());
    EXPECT_EQ(conditions(1).size(), 1u);

    GoodsInfoRecordOutput goods;
    goods.list.emplace_back();
    goods.list[0].CO_I = L"99600";
    goods.list[0].SP_U = 5500;
    QueryResult::instance()->set_commodities(goods);
    // An empty session now takes away the other requirement while the price has become available.
    QueryResult::instance()->set_session(userloginOutput{});
    marketArrives(market(101, 2));
    EXPECT_TRUE(pendingOrders().empty()) << "no session";

    userloginOutput session;
    session.RETCODE = 78;
    session.NAME = L"801";
    QueryResult::instance()->set_session(session);
    // Price and volume differ from the last arrival, so this counts as a changed record and the
    // condition is tried again.
    marketArrives(market(102, 3));
    const auto orders = pendingOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(fieldOf(orders[0], "PRICE"), "5500");
    EXPECT_EQ(fieldOf(orders[0], "SESSION_ID"), "78");
}

TEST(ConditionRules, OrdersTakeTheirPriceAndSettlementFromTheCondition) {
    userloginOutput session;
    session.RETCODE = 9;
    session.NAME = L"801";
    // Last 50, bid 49 and offer 51 are all different, so each price below shows which source was
    // used.
    commodity_data_queryOutput data = market(50, 1, 49, 51);
    GoodsInfoRecordOutput goods;
    goods.list.emplace_back();
    goods.list[0].CO_I = L"99600";
    goods.list[0].SP_U = 55;
    goods.list[0].SP_D = 45;
    // A price of 0 marks a case that must give no order, here the code 601, which matches no
    // record. Mode 0 takes the other side, so a buy pays the offer 51 and a sell gets the bid 49;
    // mode 1 takes the own side, the reverse. Modes 3 and 4 take the limits 55 and 45.
    struct Case {
        std::wstring code;
        int mode, direction, type;
        double price;
        int settle, closeMode, timeFlag;
    } cases[] = {
        {L"600", -1, 1, 1, 48.5, 1, 1, 0}, {L"600", 0, 1, 2, 51, 2, 1, 0}, {L"600", 0, 2, 3, 49, 2, 2, 1},
        {L"600", 1, 1, 1, 49, 1, 1, 0},    {L"600", 1, 2, 1, 51, 1, 1, 0}, {L"600", 2, 2, 1, 50, 1, 1, 0},
        {L"600", 3, 1, 1, 55, 1, 1, 0},    {L"600", 4, 2, 1, 45, 1, 1, 0}, {L"99600", 2, 1, 1, 50, 1, 1, 0},
        {L"601", 2, 1, 1, 0, 0, 0, 0},     {L"601", 3, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ConditionRec r = priceRule(L"");
        r.t_code = c.code;
        r.price_mode = c.mode;
        // Given to every case, but it may show up in the order for mode -1 alone.
        r.price = 48.5;
        r.t_direction = c.direction;
        r.t_type = c.type;
        const auto order = spot::conditionOrder(r, session, data, goods);
        ASSERT_EQ(order.has_value(), c.price != 0) << c.mode;
        if (!order) continue;
        EXPECT_EQ(order->PRICE, c.price) << c.mode;
        EXPECT_EQ(order->COMMODITY_ID, L"99600");
        EXPECT_EQ(order->SETTLE_BASIS, c.settle) << c.type;
        EXPECT_EQ(order->CLOSEMODE, c.closeMode) << c.type;
        EXPECT_EQ(order->TIMEFLAG, c.timeFlag) << c.type;
        EXPECT_EQ(order->QTY, 3);
        EXPECT_EQ(order->BUY_SELL, c.direction);
        EXPECT_EQ(order->SESSION_ID, 9);
    }
}

// Whatever price the exchange reports, only a sane one above the least
// price an order carries (no subnormal number) and within the commodity's
// limits becomes an order; the condition is left to wait.
TEST(ConditionRules, PricesNoOrderCanCarryGiveNoOrder) {
    userloginOutput session;
    session.RETCODE = 9;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double subnormal = std::numeric_limits<double>::denorm_min();
    // Both ends are probed: 0.002 passes and 0.001 does not, 1e9 passes and 1e10 does not.
    const struct {
        double price;
        bool orderable;
    } cases[] = {
        {50, true},     {1e9, true},        {0.002, true},       {1e300, false},
        {1e10, false},  {0, false},         {-1e300, false},     {-0.01, false},
        {nan, false},   {inf, false},       {-inf, false},       {1e-9, false},
        {0.001, false}, {subnormal, false}, {-subnormal, false}, {std::numeric_limits<double>::min(), false}};
    for (const auto& c : cases) {
        EXPECT_EQ(spot::orderablePrice(c.price), c.orderable) << c.price;
        // A typed price needs neither market data nor a commodity list, so both are passed empty;
        // with no list there are no day limits to check.
        ConditionRec typed = priceRule(L"");
        typed.price_mode = -1;
        typed.price = c.price;
        EXPECT_EQ(spot::conditionOrder(typed, session, {}, {}).has_value(), c.orderable) << c.price;
        // The same number now comes from the market record and must meet the same verdict.
        ConditionRec atLast = priceRule(L"");  // price_mode 2: the last price
        EXPECT_EQ(spot::conditionOrder(atLast, session, market(c.price, 1), {}).has_value(), c.orderable) << c.price;
    }
}

// With the commodity's day limits known, a price outside them is no order.
TEST(ConditionRules, PricesOutsideTheDayLimitsGiveNoOrder) {
    userloginOutput session;
    session.RETCODE = 9;
    GoodsInfoRecordOutput commodities;
    GoodsInfoRecord goods;
    goods.CO_I = L"99600";
    goods.SP_D = 9;
    goods.SP_U = 11;
    commodities.list.push_back(goods);
    // The limits themselves are allowed: 9 and 11 pass, 8.99 and 11.01 do not.
    for (const auto& [price, orderable] : {std::pair{10.0, true}, {9.0, true}, {11.0, true}, {8.99, false}, {11.01, false}}) {
        EXPECT_EQ(spot::orderablePrice(price, &goods), orderable) << price;
        ConditionRec atLast = priceRule(L"");
        EXPECT_EQ(spot::conditionOrder(atLast, session, market(price, 1), commodities).has_value(), orderable) << price;
    }
}

TEST_F(ConditionStore, UnorderablePricesKeepTheConditionRunning) {
    ConditionRec r = priceRule(L"1 1 0 1.00");  // last at or above 1, once
    r.price_mode = 0;                            // buy at the offer
    store().add_Condition(r);
    // The last price of 1e300 meets the condition, but the order would be at the offer, first
    // -1e300 and then not a number. The changing volume makes each arrival a new record, so the
    // condition is really tried each time.
    marketArrives(market(1e300, 1, nan(""), -1e300));
    marketArrives(market(1e300, 2, nan(""), nan("")));
    EXPECT_TRUE(pendingOrders().empty());
    EXPECT_EQ(conditions(1).size(), 1u);
    // The offer of 12 can be ordered at, so the waiting condition fires now; the last price is as
    // absurd as before and plays no part in the order.
    marketArrives(market(1e300, 3, 10, 12));
    ASSERT_EQ(pendingOrders().size(), 1u);
    EXPECT_EQ(fieldOf(pendingOrders()[0], "PRICE"), "12");
    EXPECT_EQ(conditions(2).size(), 1u);
}

TEST(ConditionRules, TextsNameConditionAndOrder) {
    ConditionRec price = priceRule(L"3 2 1 3456.5");
    // False gives the code and the condition; true leaves out the code and adds price, direction
    // and type of the order. Thresholds are shown with two decimals.
    EXPECT_EQ(spot::conditionText(price, false), L"600 卖价 连续2笔 <= 3456.50");
    // A run length of 1 is not mentioned in the text, unlike the run of 2 above.
    price.idx_text = L"1 1 0 7";
    price.price_mode = -1;
    price.price = 12;
    price.t_direction = 2;
    price.t_type = 3;
    EXPECT_EQ(spot::conditionText(price, true), L"最新价 >= 7.00 时以 ￥12.00 卖出平仓");
    ConditionRec opening = priceRule(L"");
    opening.cnd_idx = 1;
    opening.price_mode = 0;
    EXPECT_EQ(spot::conditionText(opening, true), L"开盘时 时以 对手价 买入开仓");
    ConditionRec time = priceRule(std::to_wstring(at(20261211, 14, 5, 30)));
    time.cnd_idx = 2;
    EXPECT_EQ(spot::conditionText(time, false), L"600 时间达到 14:05:30");
}

TEST_F(ConditionStore, TextOfAnUnknownIdIsEmpty) {
    ConditionRec r = priceRule(L"3 2 1 3456.50");
    store().add_Condition(r);
    std::wstring text;
    store().get_conditionText(text, r, false);
    EXPECT_EQ(text, L"600 卖价 连续2笔 <= 3456.50");
    ConditionRec unknown;
    unknown.id = 99;
    // text still holds the previous answer, so this shows that an unknown id clears it.
    store().get_conditionText(text, unknown, true);
    EXPECT_EQ(text, L"");
}

TEST_F(ConditionStore, NewTradingDayDropsPendingDayValidConditions) {
    ConditionRec dayRunning = priceRule(L""), dayPaused = priceRule(L"", kConditionPaused),
                 permanent = priceRule(L""), dayTriggered = priceRule(L"", kConditionTriggered);
    dayRunning.valid_idx = dayPaused.valid_idx = dayTriggered.valid_idx = 0;
    // Goes through pointers so that the ids are written into the originals; permanent.id is
    // compared below.
    for (ConditionRec* r : {&dayRunning, &dayPaused, &permanent, &dayTriggered}) store().add_Condition(*r);

    QueryResult::instance()->set_day_changed(0);
    // The time reply alone changes nothing; the day_changed flag set before it decides.
    QueryResult::instance()->raise(kSysTimeQuery);
    EXPECT_EQ(conditions(1).size() + conditions(2).size(), 4u);

    QueryResult::instance()->set_day_changed(1);
    QueryResult::instance()->raise(kSysTimeQuery);
    // Both day-valid conditions still waiting are gone, the paused one included. The triggered one
    // stays although it is day-valid too, as a record of what fired.
    ASSERT_EQ(conditions(1).size(), 1u);
    EXPECT_EQ(conditions(1)[0].id, permanent.id);
    ASSERT_EQ(conditions(2).size(), 1u);
    // The removal has reached the file as well, leaving the permanent and the triggered condition.
    EXPECT_EQ(spot::loadConditions(file_).size(), 2u);
}

TEST_F(ConditionStore, LoginPruningDropsDayValidConditionsOfEarlierTradingDays) {
    // What counts is the trading day, not the date. A condition made at 15:59 is gone by 19:30 the
    // same evening, while one made at 16:30 already belongs to the next day. 11 December 2026 is a
    // Friday, so its night session lasts into Monday's trading day.
    struct Case {
        std::time_t created, now;
        bool kept;
    } cases[] = {
        {at(20261210, 10, 0, 0), at(20261211, 10, 0, 0), false},  // yesterday's day session
        {at(20261211, 9, 0, 0), at(20261211, 14, 0, 0), true},    // the same day
        {at(20261210, 16, 30, 0), at(20261211, 10, 0, 0), true},  // after the close: the next day's
        {at(20261210, 20, 0, 0), at(20261211, 2, 0, 0), true},    // the night session
        {at(20261211, 15, 59, 0), at(20261211, 19, 30, 0), false},
        {at(20261211, 21, 0, 0), at(20261214, 10, 0, 0), true},   // Friday night belongs to Monday
        {at(20261211, 14, 0, 0), at(20261214, 10, 0, 0), false},
    };
    for (const auto& c : cases) {
        store_.reset();
        std::filesystem::remove(file_);
        ConditionRec dayValid = priceRule(L""), permanent = priceRule(L"");
        dayValid.valid_idx = 0;
        // remove_Expired judges the age of a waiting condition by its tri_time, so this is set to
        // the creation moment.
        dayValid.tri_time = permanent.tri_time = c.created;
        now_ = c.now;
        store().add_Condition(dayValid);
        store().add_Condition(permanent);
        // Pruning has to be asked for; adding an outdated condition does not remove it.
        store().remove_Expired();
        // The permanent condition survives each case, so a dropped day-valid one leaves 1, not 0.
        EXPECT_EQ(conditions(1).size(), c.kept ? 2u : 1u) << c.created << " " << c.now;
    }
}

}  // namespace
