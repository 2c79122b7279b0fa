// References to other formulas: lookup, self-reference, cycles, the
// alignment of another period's line to the run's bars, and each referenced
// formula run once per evaluation.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "quantcore/language/formula_lookup.h"
#include "run_fixture.h"

using namespace rt_test;

namespace {

std::map<std::wstring, std::unique_ptr<CFormula>>& store() {
    static std::map<std::wstring, std::unique_ptr<CFormula>> formulas;
    return formulas;
}

// Look-ups of a referenced formula by name: one per run of it.
int& lookups() {
    static int count = 0;
    return count;
}

const CFormula* lookup(const std::wstring& name) {
    ++lookups();
    auto it = store().find(name);
    return it == store().end() ? nullptr : it->second.get();
}

// Formulas may reference each other, so the lookup is installed first and
// each is compiled against what is already stored (placeholders first).
void define(const std::wstring& name, const std::wstring& source) {
    quantcore::setFormulaLookup(&lookup);
    store()[name] = compileFormula(source, 0, name);
}

class ReferenceTest : public ::testing::Test {
protected:
    void SetUp() override { quantcore::setFormulaLookup(&lookup); }
    void TearDown() override {
        CStkData::instance().set_server(false);
        CStkData::instance().clean();
    }
};

}  // namespace

TEST_F(ReferenceTest, OtherFormulaLine) {
    define(L"TWICE", L"OUT: C * 2;");
    Runner r;
    ASSERT_EQ(r.run(L"X: \"TWICE.OUT\"; Y: \"TWICE.OUT##DAY\";"), 0);
    EXPECT_FLOAT_EQ(r.at(0, 10), r.history().get_data(10).close * 2);
    EXPECT_EQ(r.begin(1), 1);  // the previous bar's value
    EXPECT_FLOAT_EQ(r.at(1, 10), r.history().get_data(9).close * 2);
}

TEST_F(ReferenceTest, SelfReferenceFails) {
    define(L"MA", L"MA1: MA(C, 5);");
    auto self = compileFormula(L"X: \"MA.MA1\";", 0, L"OTHER");
    self->set_name(L"MA");  // renamed after compiling: the run still refuses it
    CStkHisData bars = makeDaily(30);
    CFncRunner runner;
    runner.SetFormula(self.get());
    runner.SetHisData(&bars);
    EXPECT_EQ(runner.Run(), RUN_NO_FORMULA);
}

TEST_F(ReferenceTest, CycleEndsWithError) {
    define(L"CYA", L"A: C;");
    define(L"CYB", L"B: \"CYA.A\";");
    define(L"CYA", L"A: \"CYB.B\";");  // now CYA -> CYB -> CYA
    Runner r;
    EXPECT_EQ(r.run(L"X: \"CYA.A\";"), RUN_NO_FORMULA);
}

TEST_F(ReferenceTest, WeeklyLineOnDailyBars) {
    define(L"WK", L"N: BARPOS;");
    stCommodity c{};
    c.id = 500;
    c.code[0] = u'5';
    CStkData& cache = CStkData::instance();
    cache.add_stk(c);
    CStkHisData daily = makeDaily(40);
    // Weekly bars stamped with the last trading day of their week.
    CStkHisData weekly(PERIOD_WEEK, DIVIDED_FORWARD);
    const auto& days = daily.get_data();
    for (size_t i = 0; i < days.size(); ++i) {
        bool lastOfWeek = i + 1 == days.size() || (days[i + 1].time - days[i].time) > 86400 * 2;
        if (lastOfWeek) weekly.bars().push_back(days[i]);
    }
    cache.set_hisdata(500, weekly);
    cache.set_hisdata(500, daily);
    cache.set_server(true);  // the histories are delivered here, not fetched

    // The same formula's line on the run's own bars is another run of it.
    auto f = compileFormula(L"X: \"WK.N#WEEK\"; Y: \"WK.N\";");
    CFncRunner runner;
    runner.SetStock(cache.get_stock_by_id(500));
    runner.SetFormula(f.get());
    runner.SetHisData(cache.get_hisdata(500, PERIOD_DAY));
    ASSERT_EQ(runner.Run(), 0);
    const CDataArray* x = runner.m_pResults[0]->m_pData;
    // Bar 1 (Friday 2020-01-03) closes the first week.
    ASSERT_EQ(x->m_nBegin, 1);
    int week = 1;
    for (size_t i = 1; i < days.size(); ++i) {
        if (i > 1 && days[i].time - days[i - 1].time > 86400 * 2) ++week;
        EXPECT_FLOAT_EQ(x->m_pData[i], static_cast<float>(week)) << i;
    }
    const CDataArray* y = runner.m_pResults[1]->m_pData;
    for (size_t i = 0; i < days.size(); ++i) EXPECT_FLOAT_EQ(y->m_pData[i], static_cast<float>(i + 1)) << i;
    ASSERT_FALSE(runner.m_refCommodity.empty());
    EXPECT_EQ(runner.m_refCommodity[0], std::make_pair(500u, 2));
}

TEST_F(ReferenceTest, UnknownCommodityIsError39) {
    Runner r;
    EXPECT_EQ(r.run(L"X: \"999999$CLOSE\";"), RUN_NO_COMMODITY);
}

TEST_F(ReferenceTest, MissingLibraryGivesNoValues) {
    Runner r;
    ASSERT_EQ(r.run(L"X: \"NOSUCHLIB@F\"(C);"), 0);
    EXPECT_EQ(r.begin(0), -1);
}

TEST_F(ReferenceTest, FiveMinuteLineOnDailyBars) {
    define(L"M5", L"N: BARPOS;");
    stCommodity c{};
    c.id = 501;
    c.code[0] = u'7';
    CStkData& cache = CStkData::instance();
    cache.add_stk(c);
    CStkHisData daily = makeDaily(5);
    CStkHisData minutes(PERIOD_MIN5, DIVIDED_FORWARD);
    for (const tagSTKDATA& d : daily.get_data())
        for (int k = 1; k <= 4; ++k) {
            tagSTKDATA b = d;
            b.time = d.time + 9 * 3600 + 30 * 60 + 5 * 60 * k;
            minutes.bars().push_back(b);
        }
    cache.set_hisdata(501, minutes);
    cache.set_hisdata(501, daily);
    cache.set_server(true);  // the histories are delivered here, not fetched
    auto f = compileFormula(L"X: \"M5.N#MIN5\";");
    CFncRunner runner;
    runner.SetStock(cache.get_stock_by_id(501));
    runner.SetFormula(f.get());
    runner.SetHisData(cache.get_hisdata(501, PERIOD_DAY));
    ASSERT_EQ(runner.Run(), 0);
    const CDataArray* x = runner.m_pResults[0]->m_pData;
    ASSERT_EQ(x->m_nBegin, 0);
    for (int d = 0; d < 5; ++d) EXPECT_FLOAT_EQ(x->m_pData[d], static_cast<float>(4 * (d + 1))) << d;
}

// F1 ... Fd, each using the next k times: each formula of the chain runs
// once in the evaluation (one look-up each), not k^(i-1) times, and its
// values are those of running it afresh.
TEST_F(ReferenceTest, AChainOfReferencesRunsEachFormulaOnce) {
    constexpr int kDepth = 10, kUses = 4, kBars = 250;
    const auto name = [](int i) { return L"CHAIN" + std::to_wstring(i); };
    define(name(kDepth), L"X: C;");
    std::wstring uses;
    for (int i = kDepth - 1; i >= 1; --i) {
        const std::wstring next = L"\"" + name(i + 1) + L".X\"";
        uses = L"MAX(MAX(" + next + L", " + next + L"), MAX(" + next + L", " + next + L")) + 1";
        static_assert(kUses == 4, "four uses of the next formula");
        if (i > 1) define(name(i), L"X: " + uses + L";");
    }
    auto first = compileFormula(L"X: " + uses + L";");  // compiling looks the names up too
    CStkHisData bars = makeDaily(kBars);
    CFncRunner runner;
    runner.SetFormula(first.get());
    runner.SetHisData(&bars);
    lookups() = 0;
    ASSERT_EQ(runner.Run(), 0);
    EXPECT_EQ(lookups(), kDepth - 1);
    const CDataArray* x = runner.m_pResults[0]->m_pData;
    ASSERT_EQ(x->m_nBegin, 0);
    for (int bar = 0; bar < kBars; ++bar) {
        float expected = bars.get_data(bar).close;
        for (int i = 1; i < kDepth; ++i) expected = expected + 1.0f;
        ASSERT_EQ(x->m_pData[bar], expected) << bar;
    }
}

// Runs told apart by their parameters, and lines of one run, give what the
// same formulas written out in place give.
TEST_F(ReferenceTest, KeptRunsGiveTheValuesOfRunningAfresh) {
    define(L"MAN", L"INPUT: N(5); X: MA(C, N);");
    define(L"PAIR", L"INPUT: N(5); X: \"MAN.X\"(N) + \"MAN.X\"(N + 1); Y: \"MAN.X\"(N) * 2;");
    const struct {
        const wchar_t* referenced;
        const wchar_t* inPlace;
    } rows[] = {
        {L"\"PAIR.X\"(2) - \"PAIR.X\"(3)", L"(MA(C, 2) + MA(C, 3)) - (MA(C, 3) + MA(C, 4))"},
        {L"\"PAIR.X\"(2) + \"PAIR.Y\"(2) + \"MAN.X\"(2)", L"(MA(C, 2) + MA(C, 3)) + MA(C, 2) * 2 + MA(C, 2)"},
        {L"\"PAIR.X##DAY\"(3) + \"PAIR.X\"(3)", L"REF(MA(C, 3) + MA(C, 4), 1) + (MA(C, 3) + MA(C, 4))"},
        {L"\"MAN.X\" - \"MAN.X\"(5) + \"MAN.X\"(6)", L"MA(C, 5) - MA(C, 5) + MA(C, 6)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(narrow(row.referenced));
        auto referenced = evaluate(row.referenced, makeDaily(80));
        auto inPlace = evaluate(row.inPlace, makeDaily(80));
        ASSERT_EQ(referenced->begin(0), inPlace->begin(0));
        for (int bar = std::max(referenced->begin(0), 0); bar < 80; ++bar)
            EXPECT_EQ(referenced->at(0, bar), inPlace->at(0, bar)) << bar;
    }
}
