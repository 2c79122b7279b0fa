// The executer over world bars, and condition evaluation on a small fixture.

#include "quantcore/store/formula_executer.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "quantcore/data/stk_data.h"
#include "quantcore/language/data_array.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula_library.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/world/world.h"
#include "text/text.h"

namespace {

namespace tw = testkit::world;

// Records every hook call.
class Recorder : public CFormulaExecuter {
public:
    // Hook for combined conditions. It keeps the group and condition positions it is given, so a
    // test can tell which conditions were skipped.
    bool cal_excute_result(int, const select_stock_combine_condition&, const select_stock_condition_group&,
                           int group, const select_stock_condition&, int condition, CFormula* f,
                           const std::vector<CFormulaResultItem*>& lines) override {
        combined.push_back({group, condition, f->m_strName, lines.size()});
        return true;
    }
    bool cal_excute_result(int, CFormula* f, const std::vector<CFormulaResultItem*>& lines) override {
        single.push_back(f->m_strName);
        // These are borrowed pointers, and the next single run replaces the list. Tests read the
        // lines right after the run that produced them.
        lastLines = lines;
        return true;
    }
    // Counted apart from the results, so that a run which started but never reached a hook shows
    // up as a difference between starts and single.
    void start_execute() override { ++starts; }
    struct Combined {
        int group, condition;
        std::wstring formula;
        size_t lines;
    };
    std::vector<Combined> combined;
    std::vector<std::wstring> single;
    std::vector<CFormulaResultItem*> lastLines;
    int starts = 0;
};

// Takes the newest count trading days. The index is the number of days minus count, so count must
// lie between 1 and that number. With 300 days and a count of 250, the first bar would be day 50.
stKchartFetchData worldBars(const tw::World& world, uint32_t id, int count) {
    const auto& days = world.tradingDays();
    int from = days[days.size() - static_cast<size_t>(count)];
    stKchartFetchData data;
    for (const tw::Bar& b : world.dailyBars(id, from, days.back())) {
        stHistory_T h;
        h.time = b.time;
        h.open = b.open;
        h.high = b.high;
        h.low = b.low;
        h.close = b.close;
        h.last_close = b.lastClose;
        h.volume = b.volume;
        h.amount = static_cast<int64_t>(b.amount);
        data.items.push_back(h);
    }
    // Set from the bars found, which may be fewer than asked for; the caller that needs exactly
    // 250 checks this.
    data.count = static_cast<int32_t>(data.items.size());
    return data;
}

stCommodity record(const tw::Commodity& c) {
    stCommodity r;
    // Copies at most 31 characters and widens them one by one, which fits plain ASCII codes.
    for (size_t i = 0; i < c.code.size() && i < 31; ++i) r.code[i] = static_cast<char16_t>(c.code[i]);
    r.id = c.id;
    r.market = c.market;
    r.exchange = c.exchange;
    r.type = c.type;
    r.status = 1;
    r.scale = c.scale;
    return r;
}

// The system library in the process-wide tree, and one world share in the cache.
class ExecuterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Errors from all source files gather in this list and are checked once after the loop, so
        // a single broken formula fails the whole set-up.
        std::vector<std::string> errors;
        for (const auto& entry : std::filesystem::directory_iterator(TALVOR_FORMULA_SOURCES)) {
            if (entry.path().extension() != ".fml") continue;
            std::vector<uint8_t> bytes;
            quantcore::readWholeFile(entry.path().string(), bytes);
            auto parsed =
                quantcore::parse_formula_library(std::string(bytes.begin(), bytes.end()), "", errors);
            quantcore::build_formula_library(std::move(parsed), *CFormulaTree::instance(), "", errors);
        }
        ASSERT_TRUE(errors.empty());
        // Static because s_world, s_share and s_index point into it and are used by the tests
        // after this function has returned. A repeated run of the suite gets the same world.
        static tw::World world;
        s_world = &world;
        for (const auto& c : world.commodities()) {
            // The null check keeps the first share and the first index found, so the choice stays
            // the same as long as the world lists them in the same order.
            if (c.kind == tw::Kind::AShare && !s_share) s_share = &c;
            if (c.kind == tw::Kind::Index && !s_index) s_index = &c;
        }
        ASSERT_TRUE(s_share && s_index);
        CStkData::instance().add_stk(record(*s_share));
        CStkData::instance().add_stk(record(*s_index));
    }
    // The tree is process-wide: the next run of this suite (or another
    // suite) starts from an empty one.
    static void TearDownTestSuite() {
        CFormulaTree::instance()->clear();
        // Back to null so that the null checks in the next set-up choose again.
        s_share = s_index = nullptr;
    }
    static inline const tw::World* s_world = nullptr;
    static inline const tw::Commodity* s_share = nullptr;
    static inline const tw::Commodity* s_index = nullptr;
};

}  // namespace

TEST_F(ExecuterTest, EverySystemFormulaRunsOverWorldBars) {
    std::vector<CFormula*> all;
    CFormulaTree::instance()->get_formula(all);
    // Without this check an empty tree would let the loops below pass without running a formula.
    ASSERT_GT(all.size(), 40u);
    for (const tw::Commodity* c : {s_share, s_index}) {
        auto bars = worldBars(*s_world, c->id, 250);
        ASSERT_EQ(bars.count, 250);
        Recorder r;
        for (CFormula* f : all) {
            if (!f->m_bSystem) continue;
            // The empty map means that no series of other periods is supplied; the formulas have
            // to manage with the daily bars.
            int code = r.execute_formula(static_cast<int>(c->id), f, bars, {}, PERIOD_DAY, DIVIDED_FORWARD);
            const std::string name = plat::text::toUtf8(f->m_strName);
            EXPECT_EQ(code, 0) << name << " of " << c->code;
            // Every line has values, and a finite one on the newest bar.
            for (CFormulaResultItem* line : r.lastLines) {
                // Drawing outputs are left out, since the checks on values below are meant for
                // number lines.
                if (line->m_bDraw) continue;
                ASSERT_TRUE(line->m_pData) << name;
                // A negative begin marks a line without values. The newest of the 250 bars has
                // index 249, and a formula whose warm-up is longer than the series would fail
                // here.
                EXPECT_GE(line->m_pData->m_nBegin, 0) << name << " " << plat::text::toUtf8(line->m_strName);
                EXPECT_TRUE(std::isfinite(line->m_pData->m_pData[249])) << name;
            }
        }
        // Each start must have led to one hook call; a run that returned early would leave the two
        // numbers apart.
        EXPECT_EQ(r.single.size(), static_cast<size_t>(r.starts));
    }
    // The first form takes the cached daily bars; the lines carry their names.
    Recorder r;
    CFormula* macd = CFormulaTree::instance()->GetFoumulaByName(L"MACD");
    // No bars are passed here. The 250 values checked below match the daily series that the loop
    // above handed in, so this part depends on the loop.
    EXPECT_EQ(r.execute_formula(static_cast<int>(s_share->id), macd), 0);
    ASSERT_EQ(r.lastLines.size(), 3u);
    EXPECT_EQ(r.lastLines[0]->m_strName, L"DIF");
    EXPECT_EQ(r.lastLines[2]->m_strName, L"MACD");
    ASSERT_TRUE(r.lastLines[0]->m_pData);
    EXPECT_EQ(r.lastLines[0]->m_pData->m_nSize, 250);
    EXPECT_GE(r.lastLines[0]->m_pData->m_nBegin, 0);
}

TEST_F(ExecuterTest, MissingInputGivesMinusOneWithoutHook) {
    Recorder r;
    CFormula* ma = CFormulaTree::instance()->GetFoumulaByName(L"MA");
    EXPECT_EQ(r.execute_formula(999999999, ma), -1);
    EXPECT_EQ(r.execute_formula(static_cast<int>(s_share->id), nullptr), -1);
    auto bars = worldBars(*s_world, s_share->id, 30);
    std::map<unsigned, stKchartFetchData*> ten;
    // The ten entries point to the same valid bars, so it is the size of the map that is refused
    // and not its content.
    for (unsigned i = 0; i < 10; ++i) ten[i] = &bars;
    EXPECT_EQ(r.execute_formula(static_cast<int>(s_share->id), ma, bars, ten, PERIOD_DAY, DIVIDED_FORWARD),
              -1);
    select_stock_combine_condition empty;
    EXPECT_EQ(r.execute_formula(static_cast<int>(s_share->id), empty), -1);
    EXPECT_TRUE(r.single.empty());
    // Four calls failed and still counted four starts: start_execute runs before the input is
    // checked. An override must not take it as a sign that a result will follow.
    EXPECT_EQ(r.starts, 4);
}

TEST_F(ExecuterTest, CombinedConditionRunsEachCondition) {
    Recorder r;
    auto bars = worldBars(*s_world, s_share->id, 120);
    // The combined form receives just an id, so the bars have to be in the cache first, under the
    // period that the conditions name.
    CStkData::instance().add_hisdata(s_share->id, bars, PERIOD_DAY, DIVIDED_FORWARD);
    select_stock_combine_condition all;
    select_stock_condition_group g;
    // The unknown name sits in the middle on purpose. It is skipped, but KDJ keeps its position 2
    // instead of moving up to 1.
    for (const wchar_t* name : {L"MACD金叉", L"NO_SUCH_FORMULA", L"KDJ"}) {
        st_conditon_param p;
        p.formula_name = name;
        p.period = PERIOD_DAY;
        p.param_count = 3;
        p.params[0] = 9, p.params[1] = 3, p.params[2] = 3;
        select_stock_condition c;
        c.set_param(p);
        g.add(c);
    }
    st_conditon_param weekly;
    weekly.formula_name = L"MA";
    weekly.period = PERIOD_WEEK;  // no weekly bars cached: skipped
    select_stock_condition w;
    w.set_param(weekly);
    g.add(w);
    all.add(g);
    // Two of the four conditions cannot run, yet the result is 0: skipping a condition does not
    // fail the whole call.
    EXPECT_EQ(r.execute_formula(static_cast<int>(s_share->id), all), 0);
    ASSERT_EQ(r.combined.size(), 2u);
    EXPECT_EQ(r.combined[0].formula, L"MACD金叉");
    EXPECT_EQ(r.combined[1].condition, 2);
    EXPECT_EQ(r.combined[1].lines, 3u);
    EXPECT_EQ(r.execute_formula(999999999, all), -1);
}

// ---- condition evaluation ----

namespace {

struct Series {
    // Ties a result item to its own values. The item holds a plain pointer to the data member, so
    // a Series has to stay where it was built; a copy's item would still point to the first
    // object. Bars before begin count as having no value, and -1 means none at all.
    Series(std::vector<float> v, int begin) : data(static_cast<int>(v.size()), begin) {
        std::copy(v.begin(), v.end(), data.m_pData);
        data.m_nBegin = begin;
        item.m_pData = &data;
    }
    CDataArray data;
    CFormulaResultItem item;
};

std::vector<int> evaluate(const st_conditon_param& p, Series& x,
                          const std::vector<CFormulaResultItem*>& lines, int preBegin = 0, int preEnd = 0) {
    // Prefilled with 7 because the evaluation writes 0 or 1. A bar it skips can then be told from
    // one where the condition is false.
    std::vector<int> flags(static_cast<size_t>(x.data.m_nSize), 7);  // 7: untouched
    CalcByConditionType(p, flags.data(), &x.data, 0, x.data.m_nSize - 1, lines, preBegin, preEnd);
    return flags;
}

// When line1 or line2 is set, v1 or v2 is a zero-based index into the lines and not a level to
// compare with.
st_conditon_param cond(int type, float v1, float v2 = 0, bool line1 = false, bool line2 = false) {
    st_conditon_param p;
    p.compare_type = type;
    p.value1 = v1;
    p.value2 = v2;
    p.value1_is_line = line1;
    p.value2_is_line = line2;
    return p;
}

}  // namespace

TEST(ConditionEvaluation, EachTypeOnAFixture) {
    // Begin 1 leaves bar 0 without a value, so its flag stays 7 in each row. The last two values
    // test equality with 10: 10.000005 is near enough and 10.0001 is not.
    Series x({0, 1, 5, 12, 8, 3, 11, 10.000005f, 10.0001f}, 1);
    Series y({9, 9, 9, 9, 9, 9, 9, 9, 9}, 0);
    std::vector<CFormulaResultItem*> lines{&x.item, &y.item};
    // A crossing looks at the bar before, so its flags begin at bar 2: 5 to 12 crosses 9 upward at
    // bar 3, and 12 to 8 downward at bar 4. Types 6 and 7 with two periods begin at bar 3. For
    // type 7 with level 4, bars 3 and 4 hold 12 and 8, and the 3 at bar 5 sets the flag. The range
    // of type 3 includes both ends, 5 and 11. Type 9 is unknown and writes nothing.
    struct Row {
        st_conditon_param p;
        std::vector<int> flags;
    } rows[] = {
        {cond(0, 9), {7, 0, 0, 1, 0, 0, 1, 1, 1}},
        {cond(1, 9), {7, 1, 1, 0, 1, 1, 0, 0, 0}},
        {cond(2, 10), {7, 0, 0, 0, 0, 0, 0, 1, 0}},
        {cond(3, 5, 11), {7, 0, 1, 0, 1, 0, 1, 1, 1}},
        {cond(4, 9), {7, 7, 0, 1, 0, 0, 1, 0, 0}},  // never the first bar of the series
        {cond(5, 9), {7, 7, 0, 0, 1, 0, 0, 0, 0}},
        {cond(4, 1, 0, true), {7, 7, 0, 1, 0, 0, 1, 0, 0}},  // against line 1
        {cond(6, 2, 9), {7, 7, 7, 1, 0, 0, 1, 0, 0}},        // two bars below 9, then at or above
        {cond(7, 2, 4), {7, 7, 7, 0, 0, 1, 0, 0, 0}},
        {cond(9, 1), {7, 7, 7, 7, 7, 7, 7, 7, 7}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(evaluate(rows[i].p, x, lines), rows[i].flags) << i;
}

TEST(ConditionEvaluation, RefusedOperandsWriteNothing) {
    Series x({1, 2, 3}, 0);
    Series empty({0, 0, 0}, -1);
    Series drawing({1, 1, 1}, 0);
    drawing.item.m_bDraw = 1;
    std::vector<CFormulaResultItem*> lines{&x.item, &empty.item, &drawing.item};
    const std::vector<int> untouched{7, 7, 7};
    // Three lines give indexes 0 to 2, so 5 is out of range.
    EXPECT_EQ(evaluate(cond(0, 5, 0, true), x, lines), untouched);         // no such line
    EXPECT_EQ(evaluate(cond(0, 1, 0, true), x, lines), untouched);         // line without values
    EXPECT_EQ(evaluate(cond(0, 2, 0, true), x, lines), untouched);         // a drawing as operand A
    EXPECT_NE(evaluate(cond(3, 0, 2, false, true), x, lines), untouched);  // a drawing is fine as B
    std::vector<int> flags(3, 7);
    // A missing series is refused in the same way and does not crash.
    CalcByConditionType(cond(0, 1), flags.data(), nullptr, 0, 2, lines, 0, 0);
    EXPECT_EQ(flags, untouched);
}

TEST(ConditionEvaluation, LookBackWindow) {
    Series x({0, 10, 0, 0, 0, 0}, 0);
    std::vector<CFormulaResultItem*> lines{&x.item};
    std::vector<int> flags(6, 0);
    CalcByConditionType(cond(0, 5), flags.data(), &x.data, 0, 5, lines, 0, 3);
    EXPECT_EQ(flags, (std::vector<int>{0, 1, 1, 1, 1, 0}));  // held at bar 1: bars 1 to 4 see it
    // Cleared first, so that ones left by the earlier call cannot pass for results of the next.
    std::fill(flags.begin(), flags.end(), 0);
    // The window now starts two bars back. The hit at bar 1 is seen from bar 1 + 2 = 3 to bar 1 +
    // 3 = 4, and no longer at bar 1 itself.
    CalcByConditionType(cond(0, 5), flags.data(), &x.data, 0, 5, lines, 2, 3);
    EXPECT_EQ(flags, (std::vector<int>{0, 0, 0, 1, 1, 0}));
}

TEST(ConditionEvaluation, TmpData) {
    Series x({0.5f, 0.00001f, 0, 2, -1}, 1);
    std::vector<int> flags(5, 7);
    GetTmpData(flags.data(), &x.data, 0, 4);
    // Just the 2 sets a flag. Bar 0 lies before begin, 0.00001 counts as zero, and -1 is not
    // positive. The other flags keep their 7, as the function writes ones and no zeros.
    EXPECT_EQ(flags, (std::vector<int>{7, 7, 7, 1, 7}));
    // With either pointer null the call returns without touching anything.
    GetTmpData(nullptr, &x.data, 0, 4);
    GetTmpData(flags.data(), nullptr, 0, 4);
}

TEST_F(ExecuterTest, CheckTip) {
    // The clone belongs to the test and is freed here, while the tree keeps its own MACD.
    std::unique_ptr<CFormula> clone(CFormulaTree::instance()->GetFoumulaByName(L"MACD")->clone());
    EXPECT_EQ(clone->GetCheckTip(), L"不含引起未来数据的函数或引用\r\n不含VBS或JS代码或DLL调用");
    std::vector<std::string> errors;
    auto parsed =
        quantcore::parse_formula_library("formula: FUT\nkind: 0\nsource:\nZ:ZIG(3,10);\nend\n", "f", errors);
    // A local tree keeps FUT out of the process-wide one that the other tests share.
    CFormulaTree tree;
    ASSERT_EQ(quantcore::build_formula_library(std::move(parsed), tree, "f", errors), 1);
    EXPECT_EQ(tree.GetFoumulaByName(L"FUT")->GetCheckTip().substr(0, 2), L"含有");
}
