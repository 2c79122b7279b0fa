// The order-entry panel's rules, the price input's rules and the quick
// reverse / quick close run, without windows.
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "display/number_text.h"
#include "panel/condition_form.h"
#include "panel/order_entry_rules.h"
#include "panel/price_input_rules.h"
#include "panel/quick_order_run.h"
#include "panel/spin_steps.h"

namespace {

// The order panel's decisions are checked as plain function calls on hand-built values, so neither
// a window nor an exchange takes part. goods() supplies a commodity record with its price step and
// its lower and upper limit. The quick reverse and quick close run is driven as a conversation:
// RunDouble records what the run asks for, while holding(), orders() and fills() build what it is
// told. Such a test loads lines, starts the run with the orders already known, reports a list with
// a new order number, then feeds in fills, timer ticks or cancel results.
GoodsInfoRecord goods(double spread, double down, double up) {
    GoodsInfoRecord g;
    g.CO_I = L"AG01";
    g.CO_N = L"白银";
    g.SPREAD = spread;
    g.SP_D = down;
    g.SP_U = up;
    return g;
}

TEST(OrderEntryRules, PriceKindsSetTheSidePricesOfTheirRow) {
    const spot::MarketQuote quote{9.5, 10.5, 10.0};
    const GoodsInfoRecord g = goods(0.5, 8, 12);
    // With this quote row 0 buys at 10.5 and sells at 9.5, row 1 swaps the two, and row 2 uses the
    // quote's third value for both sides. Rows 3 and 4 take the record's upper limit 12 and lower
    // limit 8 for both sides.
    struct Case {
        int row;
        double buy, sell;
    } cases[] = {{0, 10.5, 9.5}, {1, 9.5, 10.5}, {2, 10.0, 10.0}, {3, 12, 12}, {4, 8, 8}};
    for (const Case& c : cases) {
        const auto prices = spot::pricesForKind(c.row, quote, &g);
        ASSERT_TRUE(prices) << c.row;
        EXPECT_EQ(prices->buy, c.buy) << c.row;
        EXPECT_EQ(prices->sell, c.sell) << c.row;
        // The text of a kind has to lead back to its own row, because the box holds either such a
        // text or a typed number. A typed number gives -1, as the last check shows.
        EXPECT_EQ(spot::priceKindRow(spot::priceKindText(c.row)), c.row);
    }
    // The two limit rows need the commodity record, so without one they yield no prices instead of
    // zeros. Row 5 lies past the last kind and yields none even with a record.
    EXPECT_FALSE(spot::pricesForKind(3, quote, nullptr));
    EXPECT_FALSE(spot::pricesForKind(4, quote, nullptr));
    EXPECT_FALSE(spot::pricesForKind(5, quote, &g));
    EXPECT_EQ(spot::priceKindRow(L"10.5"), -1);
}

TEST(OrderEntryRules, DecimalsFollowThePriceStep) {
    // The count is the places needed to write the step: 0.05 needs 2 and 0.5 needs 1. A step of 0
    // or below falls back to 2. A coarse step may give a negative count (1e5 gives -4), so whoever
    // formats with the result must treat that as no decimals, as fixedText does.
    const std::map<double, int> cases = {{0.01, 2}, {0.1, 1}, {0.5, 1}, {1, 0},  {5, 0},     {0.05, 2},
                                         {0, 2},    {-1, 2},  {1e5, -4}, {1e-30, 30},
                                         // Steps beyond single precision: too fine shows 2, too coarse none.
                                         {2e-38, 2}, {1e-40, 2}, {1e-300, 2}, {1e39, 0},  {1e300, 0}};
    for (const auto& [step, decimals] : cases) EXPECT_EQ(spot::decimalsForStep(step), decimals) << step;
    EXPECT_EQ(spot::spinDecimals(0.01), 2);
    EXPECT_EQ(spot::spinDecimals(1), 0);
    // 1e-320 is a positive double below the normal range; the count is held at kMaxDecimals
    // instead of growing with the exponent.
    EXPECT_EQ(spot::spinDecimals(1e-320), spot::kMaxDecimals);
}

TEST(OrderEntryRules, CaptionsShowThePriceOverADashedLine) {
    EXPECT_EQ(spot::buyCaption(10.5, 2), L"10.50\n------\n买  入");
    EXPECT_EQ(spot::sellCaption(3, 0), L"3\n------\n卖  出");
    // A price of 0 leaves the first line empty but keeps the dashes, so the caption still has
    // three lines. A price as large as 10000001 drops both the number and the dashes and leaves
    // the bare word.
    EXPECT_EQ(spot::buyCaption(0, 2), L"\n------\n买  入");
    EXPECT_EQ(spot::buyCaption(10000001, 2), L"买  入");
    EXPECT_EQ(spot::sellCaption(10000001, 2), L"卖  出");
}

TEST(OrderEntryRules, TickCheckRoundsAndSkipsATickOfZeroUnits) {
    // The distance from the last price is counted in units of the shown decimals and must be a
    // multiple of the tick. At 2 decimals 10.03 lies 3 units from 10.00 and the tick 0.05 is 5
    // units, so it is refused; 9.95 lies 5 units below and passes. The last row is about 1e14
    // units, still under 2^53, so it can be checked exactly.
    struct Case {
        double price, last, tick;
        int decimals;
        bool valid;
    } cases[] = {
        {10.03, 10.00, 0.05, 2, false},
        {10.05, 10.00, 0.05, 2, true},
        {9.95, 10.00, 0.05, 2, true},
        // 0.29 * 100 is 28.999...: truncation would call this off the grid.
        {0.29, 0.30, 0.01, 2, true},
        {4.35, 4.20, 0.05, 2, true},
        {101, 100, 1, 0, true},
        {100.5, 100, 1, 1, false},
        // A tick below the shown decimals scales to 0 units: not checkable.
        {10.03, 10.00, 0.001, 2, true},
        {10.03, 10.00, 0, 2, true},
        // Prices, last prices or ticks beyond 2^53 units cannot be checked: refused.
        {1e300, 10.00, 0.01, 2, false},
        {10.00, 1e300, 0.01, 2, false},
        {-1e17, 1e17, 0.01, 2, false},
        {10.05, 10.00, 1e300, 2, false},
        {std::numeric_limits<double>::infinity(), 10.00, 0.01, 2, false},
        {std::numeric_limits<double>::quiet_NaN(), 10.00, 0.01, 2, false},
        {1e12 + 0.05, 1e12, 0.05, 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spot::priceOnTick(c.price, c.last, c.tick, c.decimals), c.valid) << c.price << " " << c.tick;
}

TEST(OrderEntryRules, OrderChecksEndInFocusOrMessage) {
    const GoodsInfoRecord g = goods(0.05, 9, 11);
    // The checks run in a fixed order and the first failure is the one reported. A price of 0.001
    // is also below the limit of 9, yet it only moves the focus to the price box. Volume comes
    // after the limits, and a wrong volume likewise moves the focus without a message.
    struct Case {
        double price;
        int volume;
        const GoodsInfoRecord* goods;
        spot::OrderCheck check;
        std::wstring message;
    } cases[] = {
        {0.001, 1, &g, spot::OrderCheck::FocusPrice, L""},
        {10.03, 1, &g, spot::OrderCheck::IllegalTick, L"您填写的价格不合法，请参照该品种的最小变动价位重新填写！！"},
        {8.50, 1, &g, spot::OrderCheck::BelowLimit, L"该品种的委托价格不能小于9.00，请重新填写！！"},
        {11.50, 1, &g, spot::OrderCheck::AboveLimit, L"该品种的委托价格不能大于11.00，请重新填写！！"},
        {10.05, 0, &g, spot::OrderCheck::FocusVolume, L""},
        {10.05, 3, &g, spot::OrderCheck::Ok, L""},
        // Unknown commodity: tick 1 against LAST, then a silent stop.
        {11.00, 3, nullptr, spot::OrderCheck::UnknownCommodity, L""},
        {10.50, 3, nullptr, spot::OrderCheck::IllegalTick,
         L"您填写的价格不合法，请参照该品种的最小变动价位重新填写！！"},
    };
    for (const Case& c : cases) {
        // For a null record the tick falls back to 1: 10.50 is half a step from the last price
        // 10.00 and is reported as an illegal tick, while 11.00 passes that check and only then
        // stops as an unknown commodity.
        const auto result = spot::checkOrder(c.price, c.volume, 10.00, c.goods, 2);
        EXPECT_EQ(result.check, c.check) << c.price;
        EXPECT_EQ(result.message, c.message) << c.price;
    }
}

TEST(OrderEntryRules, OrderRecordAndQuestionFollowTheTypeAndDirection) {
    // The panel counts direction from 0 and the record from 1, so direction 1 becomes BUY_SELL 2.
    // Types 1 and 2 both settle as a close (2); only type 2 also sets CLOSEMODE 2 and TIMEFLAG 1,
    // which is what tells the two closes apart.
    struct Case {
        int direction, type;
        int buySell, settle, closeMode, timeFlag;
    } cases[] = {{0, 0, 1, 1, 1, 0}, {1, 1, 2, 2, 1, 0}, {0, 2, 1, 2, 2, 1}};
    for (const Case& c : cases) {
        const ordersubmit order = spot::buildPanelOrder(L"AG01", 10.05, 3, c.direction, c.type);
        EXPECT_EQ(order.COMMODITY_ID, L"99AG01");
        EXPECT_EQ(order.BUY_SELL, c.buySell);
        EXPECT_EQ(order.SETTLE_BASIS, c.settle);
        EXPECT_EQ(order.CLOSEMODE, c.closeMode);
        EXPECT_EQ(order.TIMEFLAG, c.timeFlag);
    }
    // The last argument picks the wording set: 1 says 订立 and 转让, 0 says 开仓 and 平仓. The question
    // shows the code without the 99 prefix that the record itself carries.
    const ordersubmit order = spot::buildPanelOrder(L"AG01", 10.05, 3, 1, 0);
    EXPECT_EQ(spot::orderConfirmation(L"AG01", order, 1),
              L"商品代码： AG01\n商品价格： 10.05    商品数量： 3\n买卖方式： 卖出      订立\n\n         确定下委托单吗？");
    EXPECT_EQ(spot::settleWord(2, 0), L"平仓");
    EXPECT_EQ(spot::orderTypeTexts(0), (std::vector<std::wstring>{L"开 仓", L"平 仓", L"平 今"}));
    EXPECT_EQ(spot::orderTypeTexts(1)[2], L"转让今日");
}

TEST(OrderEntryRules, InfoLines) {
    // A side with nothing to close is left out of the line, and the fixed text 无持仓 appears only
    // when both sides are 0.
    EXPECT_EQ(spot::closingInfoLine(0, 0), L"可转让  无持仓");
    EXPECT_EQ(spot::closingInfoLine(5, 0), L"可转让买量：5");
    EXPECT_EQ(spot::closingInfoLine(5, 2), L"可转让买量：5； 卖量：2");
    EXPECT_EQ(spot::closingInfoLine(0, 2), L"可转让卖量：2");

    GoodsInfoRecord g = goods(1, 0, 1000);
    g.CT_S = 10;
    g.BMA = 20;
    g.TE_T = 1;
    g.FE_A = 1;
    // One lot at 100: amount 1000, fee 10, margin 200.
    EXPECT_EQ(spot::referenceQuantity(g, 100, 2100), 10);
    g.FE_A = 2;
    g.TE_T = 5;  // a fixed fee per lot
    // One lot now costs the margin of 200 plus the fixed fee of 5. 2049 / 205 is 9.995, and the
    // result is cut to 9, since a tenth lot could not be paid for.
    EXPECT_EQ(spot::referenceQuantity(g, 100, 2049), 9);
    // Negative funds give 0, not a negative number of lots.
    EXPECT_EQ(spot::referenceQuantity(g, 100, -500), 0);
    // No divisor: no price and no fee.
    g.TE_T = 0;
    EXPECT_EQ(spot::referenceQuantity(g, 0, 2100), 0);
    g.TE_T = -10;
    g.BMA = 0;
    // With the margin at 0 and a fee of -10 a lot would cost less than nothing; the answer is 0
    // here too, so a negative cost is handled like a zero one.
    EXPECT_EQ(spot::referenceQuantity(g, 100, 2100), 0);
    EXPECT_EQ(spot::openingInfoLine(7), L"参考可订立量:7");
    // The commodity line is also read back: codeOfLine must recover the code from what
    // commodityLine wrote, so the two have to change together.
    EXPECT_EQ(spot::codeOfLine(spot::commodityLine(goods(1, 0, 1))), L"AG01");
    EXPECT_EQ(spot::commodityLine(goods(1, 0, 1)), L"AG01      白银");
}

TEST(PriceInputRules, TakesDigitsAndPointsAndDropsBesideTheBox) {
    // Backspace arrives as a character like the digits do, so it must be accepted or typed text
    // could not be corrected.
    for (wchar_t c : std::wstring(L"0123456789.\b")) EXPECT_TRUE(spot::priceInputAccepts(c)) << int(c);
    for (wchar_t c : std::wstring(L"a-,+ 价")) EXPECT_FALSE(spot::priceInputAccepts(c)) << int(c);
    // The list keeps one pixel of distance from the box. Above, its bottom is 100 - 1 = 99 and its
    // top 99 - 110 = -11, which is not moved back to 0; below, it runs from 120 + 1 = 121 to 231.
    const plat::Rect edit{10, 100, 110, 120};
    const plat::Rect above = spot::priceDropRect(edit, 110, true);
    EXPECT_EQ(above.bottom, 99);
    EXPECT_EQ(above.top, -11);
    const plat::Rect below = spot::priceDropRect(edit, 110, false);
    EXPECT_EQ(below.top, 121);
    EXPECT_EQ(below.bottom, 231);
    EXPECT_EQ(below.left, 10);
    EXPECT_EQ(below.right, 110);
    EXPECT_EQ(spot::priceItemText(L"最新价", 6), L"最新价");
    // At 257 the text is replaced whatever it says, even when it is a single character.
    EXPECT_EQ(spot::priceItemText(L"x", 257), L"越界");
    bool raise = false;
    EXPECT_EQ(spot::priceChoiceRow(2, 5, 0, raise), 2);
    EXPECT_TRUE(raise);
    // A choice of -1 keeps the fallback row 3. raise is still true from the call before, so this
    // also proves that the function clears the flag itself.
    EXPECT_EQ(spot::priceChoiceRow(-1, 5, 3, raise), 3);
    EXPECT_FALSE(raise);
}

// ---- Conditional-order editor -------------------------------------------------

TEST(ConditionForm, SavedRecordsAndTheFormReadBack) {
    spot::ConditionForm form;
    form.code = L"AG01";
    form.priceKind = 2;
    form.count = 2;
    form.comparison = 1;
    form.threshold = 3456.5;
    form.direction = 1;
    form.orderType = 2;
    form.priceMode = -1;
    form.orderPrice = 3400.5;
    form.quantity = 0;
    // A quantity of 0 in the form means the default order quantity from the settings, and a
    // default of 0 or below is raised to 1, so the saved volume is at least one lot here.
    struct Case {
        int defaultOrdernum, volume;
    } volumes[] = {{5, 5}, {0, 1}, {-3, 1}};
    for (const Case& c : volumes) {
        const ConditionRec rec = spot::conditionRecord(form, c.defaultOrdernum, 77);
        EXPECT_EQ(rec.volume, c.volume) << c.defaultOrdernum;
        // The condition is stored as four numbers: the price kind counted from 1 (2 becomes 3),
        // the count, the comparison as it is, and the threshold with two decimals. Direction and
        // type are also stored counted from 1.
        EXPECT_EQ(rec.idx_text, L"3 2 1 3456.50");
        EXPECT_EQ(rec.t_direction, 2);
        EXPECT_EQ(rec.t_type, 3);
        EXPECT_EQ(rec.state, 1);
        EXPECT_EQ(rec.tri_time, 77);
    }
    // Price mode -1 shows the typed price; another mode shows the name of its price kind. The
    // quantity appears as entered, so 0 is not replaced by the default here.
    EXPECT_EQ(spot::conditionHeader(form), L"AG01， 价格 3400.50， 数量 0");
    form.priceMode = 2;
    form.quantity = 3;
    EXPECT_EQ(spot::conditionHeader(form), L"AG01， 价格 最新价， 数量 3");

    ConditionRec stored;
    stored.id = 9;
    stored.t_code = L"AG01";
    stored.idx_text = L"3 2 1 3456.50";
    stored.t_direction = 2;
    stored.t_type = 1;
    bool threshold = false, time = false;
    // Reading back undoes the shift by one: the stored 3 becomes kind 2 and direction 2 becomes 1.
    // The two flags tell the caller which part of the editor the record uses.
    spot::ConditionForm back = spot::formForRecord(stored, threshold, time);
    EXPECT_TRUE(threshold);
    EXPECT_FALSE(time);
    EXPECT_EQ(back.priceKind, 2);
    EXPECT_EQ(back.count, 2);
    EXPECT_EQ(back.comparison, 1);
    EXPECT_EQ(back.threshold, 3456.5);
    EXPECT_EQ(back.direction, 1);
    EXPECT_EQ(back.priceMode, 0) << "editing starts again at the counter price";
    EXPECT_EQ(back.quantity, 1);
    // For condition kind 2 the same text field holds one number, the trigger time in seconds, and
    // it must survive the way into the form and back.
    stored.cnd_idx = 2;
    stored.idx_text = L"1700000000";
    back = spot::formForRecord(stored, threshold, time);
    EXPECT_TRUE(time);
    EXPECT_EQ(back.time, 1700000000);
    EXPECT_EQ(spot::conditionRecord(back, 1, 0).idx_text, L"1700000000");
    stored.cnd_idx = 1;
    // Condition kind 1 needs no parameters, so the time text still in the record must not be
    // carried into the saved one.
    EXPECT_EQ(spot::conditionRecord(spot::formForRecord(stored, threshold, time), 1, 0).idx_text, L"");
}

TEST(ConditionForm, SaveIsRefusedForCountThresholdAndTypedPrice) {
    struct Case {
        int count;
        double threshold;
        int priceMode;
        double orderPrice;
        std::wstring message;
        int focus;
    } cases[] = {
        {0, 10, 0, 0, L"条件的行情笔数不能 <= 0,请重新设置！", 3027},
        {2, 0, 0, 0, L"条件填写的价格不能 <= 0, 请重新填写！", 3005},
        {2, 10, -1, 0, L"下单价格填写不正确, 请重新填写！", 0},
        {2, 10, -1, 9.5, L"", 0},
        {2, 10, 3, 0, L"", 0},
    };
    for (const Case& c : cases) {
        spot::ConditionForm form;
        form.count = c.count;
        form.threshold = c.threshold;
        form.priceMode = c.priceMode;
        form.orderPrice = c.orderPrice;
        // Starting at -1 shows that focus is written on each path, including the valid forms,
        // which must set it to 0.
        int focus = -1;
        EXPECT_EQ(spot::conditionFormProblem(form, focus), c.message) << c.count << " " << c.threshold;
        EXPECT_EQ(focus, c.focus);
    }
}

// ---- Quick reverse and quick close ------------------------------------------

struct RunDouble {
    std::vector<ordersubmit> placed;
    std::vector<std::int64_t> cancels;
    std::vector<int> timerStarts;
    int timerStops = 0;
    // What the host answers when asked to cancel; false means that no cancel was sent, so the run
    // must not wait for a result.
    bool answerCancel = true;
    // A fixed clock makes the log stamps predictable; the 7 milliseconds are what the log check
    // for ". 7>" looks for.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point{} + std::chrono::seconds(1357351201) +
                                                std::chrono::milliseconds(7);
    // The callbacks capture this object by pointer, so a RunDouble has to be declared before the
    // run that uses it and outlive it.
    spot::QuickOrderHost host() {
        spot::QuickOrderHost h;
        h.place = [this](const ordersubmit& o) { placed.push_back(o); };
        h.cancel = [this](std::int64_t id) {
            cancels.push_back(id);
            return answerCancel;
        };
        // Two different prices reveal which side was asked for: 2 gives 99.5, expected on sell
        // orders, anything else 100.5, expected on buy orders.
        h.price = [](const std::wstring&, unsigned which) { return which == 2 ? 99.5 : 100.5; };
        h.startTimer = [this](int ms) { timerStarts.push_back(ms); };
        h.stopTimer = [this] { ++timerStops; };
        h.now = [this] { return now; };
        return h;
    }
};

spot::stTradeOrder holding(const std::wstring& code, int buy, int sell) {
    spot::stTradeOrder line;
    line.CO_I = L"99" + code;
    line.BU_H = buy;
    line.SE_H = sell;
    return line;
}

// Only the order numbers are filled in, since the run finds its own order as the number that was
// not in the earlier list.
my_order_queryOutput orders(std::initializer_list<std::int64_t> ids) {
    my_order_queryOutput out;
    for (auto id : ids) {
        orderREC r;
        r.OR_N = id;
        out.list.push_back(r);
    }
    return out;
}

// The tests give a later stamp to each new reply; passing the same object twice plays a reply that
// is raised again.
sys_time_queryOutput fills(std::int64_t stamp, std::initializer_list<std::pair<std::int64_t, int>> list) {
    sys_time_queryOutput out;
    out.RETCODE = 0;
    out.TV_U = stamp;
    out.new_trade = true;
    for (auto [id, qty] : list) out.notices.push_back(tradeNoticeRec{id, L"", qty});
    return out;
}

TEST(QuickOrderRun, CloseOfTwoLongLinesSellsEachAndEnds) {
    RunDouble d;
    spot::QuickOrderRun run(d.host());
    run.load({holding(L"AG01", 2, 0), holding(L"CU02", 1, 0)});
    // Orders 1 and 2 exist before the run starts, so when the next list holds 1, 2 and 30, the run
    // must take 30 as its own.
    run.start(spot::QuickOrderRun::kClose, orders({1, 2}));
    ASSERT_EQ(d.placed.size(), 1u);
    EXPECT_EQ(d.placed[0].COMMODITY_ID, L"99AG01");
    EXPECT_EQ(d.placed[0].BUY_SELL, 2);
    EXPECT_EQ(d.placed[0].PRICE, 99.5);
    EXPECT_EQ(d.placed[0].QTY, 2);
    EXPECT_EQ(d.placed[0].SETTLE_BASIS, 2);

    run.onWeekOrders(orders({1, 2, 30}));
    EXPECT_EQ(run.watchedOrder(), 30);
    EXPECT_EQ(d.timerStarts, std::vector<int>{5000});
    // The fill of both lots ends the first line, and only then is the order for the second line
    // placed; the lines are worked one after the other.
    run.onServerTime(fills(1, {{30, 2}}));
    ASSERT_EQ(d.placed.size(), 2u);
    EXPECT_EQ(d.placed[1].COMMODITY_ID, L"99CU02");
    EXPECT_FALSE(run.finished());
    run.onWeekOrders(orders({1, 2, 30, 31}));
    run.onServerTime(fills(2, {{31, 1}}));
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(d.placed.size(), 2u);

    const std::wstring& log = run.log();
    for (const wchar_t* body :
         {L"对 AG01(买) 快捷平仓(平仓)", L"自动下单：AG01 卖出 平仓 2手 价格：99.50", L"下单完毕，委托号：30",
          L"委托单 30 已全部成交", L"对 CU02(买) 快捷平仓(平仓)", L"委托单 31 已全部成交"})
        EXPECT_NE(log.find(body), std::wstring::npos) << body;
    // rfind with position 0 can match only at the start, so this checks how the log begins.
    EXPECT_EQ(log.rfind(L"\n\r\n<", 0), 0u);
    EXPECT_NE(log.find(L". 7>  自动下单："), std::wstring::npos);
}

TEST(QuickOrderRun, AnExchangePriceOfAnySizeLogsAsAShortNumber) {
    RunDouble d;
    spot::QuickOrderHost host = d.host();
    host.price = [](const std::wstring&, unsigned) { return 1e300; };
    spot::QuickOrderRun run(host);
    run.load({holding(L"AG01", 2, 0)});
    run.start(spot::QuickOrderRun::kClose, orders({1}));
    // Fixed notation would put some 300 digits into the log line.
    EXPECT_NE(run.log().find(L"价格：1.00e+300"), std::wstring::npos);
}

TEST(QuickOrderRun, ReverseOfAShortLineBuysToCloseThenBuysToOpen) {
    RunDouble d;
    spot::QuickOrderRun run(d.host());
    run.load({holding(L"AG01", 0, 3)});
    run.start(spot::QuickOrderRun::kReverse, orders({}));
    run.onWeekOrders(orders({40}));
    // The opening order may go out only after the closing one is filled. Both buy 3 lots: the
    // first settles the short position, the second opens a long one of the same size.
    run.onServerTime(fills(1, {{40, 3}}));
    ASSERT_EQ(d.placed.size(), 2u);
    for (const ordersubmit& o : d.placed) {
        EXPECT_EQ(o.BUY_SELL, 1);
        EXPECT_EQ(o.PRICE, 100.5);
        EXPECT_EQ(o.QTY, 3);
    }
    EXPECT_EQ(d.placed[0].SETTLE_BASIS, 2);
    EXPECT_EQ(d.placed[1].SETTLE_BASIS, 1);
    // The log names the side that was held, so it still says 卖 while the run is buying to open.
    EXPECT_NE(run.log().find(L"对 AG01(卖) 快捷反手(开仓)"), std::wstring::npos);
    EXPECT_FALSE(run.finished());
    run.onWeekOrders(orders({40, 41}));
    run.onServerTime(fills(2, {{41, 3}}));
    EXPECT_TRUE(run.finished());
}

TEST(QuickOrderRun, PartialFillsCountOnceAndStopTheTimer) {
    RunDouble d;
    spot::QuickOrderRun run(d.host());
    run.load({holding(L"AG01", 3, 0)});
    run.start(spot::QuickOrderRun::kClose, orders({}));
    run.onWeekOrders(orders({50}));
    // Order 77 belongs to someone else in this reply; counting its lot too would bring the
    // remainder to 0 instead of 3 - 2 = 1.
    const auto partial = fills(1, {{50, 2}, {77, 1}});
    run.onServerTime(partial);
    EXPECT_EQ(run.remaining(), 1);
    EXPECT_NE(run.log().find(L"委托单 50 部分成交,剩余：1手"), std::wstring::npos);
    EXPECT_EQ(d.timerStarts.size(), 1u);
    EXPECT_GE(d.timerStops, 1);
    // The same reply raised again takes nothing more.
    run.onServerTime(partial);
    EXPECT_EQ(run.remaining(), 1);
    run.onServerTime(fills(2, {{50, 1}}));
    EXPECT_TRUE(run.finished());
}

TEST(QuickOrderRun, UnfilledOrderIsCancelledAndOnlyItsOpenQuantityPlacedAgain) {
    RunDouble d;
    spot::QuickOrderRun run(d.host());
    run.load({holding(L"AG01", 5, 0)});
    run.start(spot::QuickOrderRun::kClose, orders({}));
    run.onWeekOrders(orders({60}));
    run.onServerTime(fills(1, {{60, 2}}));
    // A cancel of some other order leaves the run alone.
    run.onCancel(ResultHeader{0, L""});
    EXPECT_EQ(d.placed.size(), 1u);

    run.onTimer();
    EXPECT_EQ(d.cancels, std::vector<std::int64_t>{60});
    // A refused cancel places nothing but leaves the run waiting, so the successful result that
    // follows still counts.
    run.onCancel(ResultHeader{-1, L"refused"});
    EXPECT_EQ(d.placed.size(), 1u);
    run.onCancel(ResultHeader{0, L""});
    ASSERT_EQ(d.placed.size(), 2u);
    // Of 5 lots 2 were filled before the cancel, so 3 are placed again; repeating all 5 would sell
    // more than is held.
    EXPECT_EQ(d.placed[1].QTY, 3);
    EXPECT_EQ(d.placed[1].SETTLE_BASIS, 2);
    EXPECT_NE(run.log().find(L"委托单 60到限定时间未成交，已撤单"), std::wstring::npos);
    // The cancel result came once: a second one is not ours.
    run.onCancel(ResultHeader{0, L""});
    EXPECT_EQ(d.placed.size(), 2u);
}

TEST(QuickOrderRun, DeclinedCancelKeepsWaitingAndHiddenRunIgnoresResults) {
    RunDouble d;
    d.answerCancel = false;
    spot::QuickOrderRun run(d.host());
    run.load({holding(L"AG01", 1, 0)});
    run.start(spot::QuickOrderRun::kClose, orders({}));
    run.onWeekOrders(orders({70}));
    run.onTimer();
    // The host declined to send the cancel, so this success must belong to another order; acting
    // on it would place a second order while 70 is still open.
    run.onCancel(ResultHeader{0, L""});
    EXPECT_EQ(d.placed.size(), 1u);

    run.hide();
    // The fill would end the run if it were showing. Once hidden, the run changes neither its
    // remainder nor its state.
    run.onServerTime(fills(1, {{70, 1}}));
    EXPECT_FALSE(run.finished());
    EXPECT_EQ(run.remaining(), 1);
}

TEST(QuickOrderRun, ButtonStopsARunningRunByCancellingItsOrder) {
    RunDouble d;
    spot::QuickOrderRun run(d.host());
    run.load({holding(L"AG01", 1, 0)});
    run.start(spot::QuickOrderRun::kClose, orders({}));
    run.onWeekOrders(orders({80}));
    // On a running run the button cancels the watched order, empties the log and ends the run at
    // once, without waiting for the cancel's result.
    run.onButton();
    EXPECT_EQ(d.cancels, std::vector<std::int64_t>{80});
    EXPECT_TRUE(run.log().empty());
    EXPECT_FALSE(run.active());
    // Without lines a run does not start.
    spot::QuickOrderRun empty(d.host());
    empty.start(spot::QuickOrderRun::kClose, orders({}));
    EXPECT_FALSE(empty.active());
}

TEST(NumericSpin, StepsStayInTheRangeAndShowTheStepsDecimals) {
    const spot::SpinRange price{4500, 5500, 0.01};
    const spot::SpinRange tick{4500, 5500, 5};
    const spot::SpinRange volume{0.001, 100000, 1};
    // The sum is held inside the range: 5499.995 + 0.01 would pass 5500 and stops there. The delta
    // counts steps, so 3 steps of 5 lead from 5000 to 5015, and the text takes its decimals from
    // the step.
    struct Case {
        double current;
        int delta;
        const spot::SpinRange* range;
        double value;
        std::wstring text;
    } cases[] = {
        {4999.99, 1, &price, 5000, L"5000.00"},
        {4500.01, -1, &price, 4500, L"4500.00"},
        {4500, -1, &price, 4500, L"4500.00"},  // held at the lower limit
        {5499.995, 1, &price, 5500, L"5500.00"},
        {5000, 3, &tick, 5015, L"5015"},
        {5000, 1, &volume, 5001, L"5001"},
        {0, 1, &volume, 1, L"1"},
        {100000, 1, &volume, 100000, L"100000"},
    };
    for (const Case& c : cases) {
        const double value = spot::spinStepped(c.current, c.delta, *c.range);
        EXPECT_DOUBLE_EQ(value, c.value) << c.current << " " << c.delta;
        EXPECT_EQ(spot::spinText(value, *c.range), c.text);
    }
    // Many small steps leave no dust behind.
    double walked = 4500;
    // 0.01 has no exact binary form, so plain adding would gather an error over 1000 steps; the
    // result must still equal 4510.
    for (int i = 0; i < 1000; ++i) walked = spot::spinStepped(walked, 1, price);
    EXPECT_EQ(spot::spinText(walked, price), L"4510.00");
    EXPECT_DOUBLE_EQ(walked, 4510);
}

TEST(PriceInput, LeavingTheBoxKeepsTheListOpenOnlyOverIt) {
    // A drop-down below a 20-pixel box: screen 100..220 wide, 141..251 high.
    const plat::Rect drop{100, 141, 220, 251};
    // The area that keeps the list open is smaller than the list and box together. x = 103 is
    // inside the list by 3 pixels and still closes it, and y = 125 is within the 20-pixel box
    // above the list but too far from it.
    struct Case {
        plat::Point p;
        bool open;
    } cases[] = {
        {{150, 200}, true},   // over the list
        {{150, 130}, true},   // over the box just above it
        {{150, 125}, false},  // above the box's upper part
        {{103, 200}, false},  // the list's left rim
        {{216, 200}, false},  // the list's right rim
        {{150, 260}, false},  // below the list
        {{90, 130}, false},   // beside the box
    };
    for (const Case& c : cases) EXPECT_EQ(spot::dropKeepsOpen(drop, 20, c.p), c.open) << c.p.x << "," << c.p.y;
}

}  // namespace
