// The data built-ins against the formula engine's managers over a recording
// data service: blocks, FINANCE and DYNAINFO values, PINGPAN, commodity
// lookups by code, and the signs of class-10 cloud formulas from the
// indicator web service of the testkit.
#include <gtest/gtest.h>

#include "datahelpers/qvtime.h"
#include "fake_data_api.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/exchange_mgr.h"
#include "quantcore/data/formula_settings.h"
#include "quantcore/data/kdata_mgr.h"
#include "quantcore/data/stock_block_mgr.h"
#include "run_fixture.h"
#include "testkit/httpd/http_server.h"
#include "testkit/indexsvc/formula_routes.h"

namespace rt_test {
namespace {

using qdata_test::block;
using qdata_test::commodity;

// SetUp fills the fake service first and only then has the manager singletons update from it, so
// data added to service_ after that point needs another update to be seen.
class DataFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        service_.commodities = {commodity(101, L"600000", L"浦发银行", 2, 1), commodity(102, L"600001", L"邯郸钢铁", 2, 1),
                                commodity(2318, L"000001", L"上证指数", 2, 3)};
        stExchangeInfo sh;
        sh.code = 2;
        service_.exchanges[2] = sh;
        // The last argument is the size the block itself reports. STKCOUNT is expected to give
        // this 300, although members[2] lists just three ids, while PINGPAN is worked out from
        // those three.
        service_.sub_blocks[L"XX"] = {block(1, L"银行", 2), block(2, L"沪深300", 300)};
        service_.sub_blocks[L"00"] = {block(9, L"自选", 1)};
        // Served with 102 ahead of 101, yet STKFROMBLK is expected to give 600001 (id 102) at
        // position 2, so the lookup must not depend on the served order.
        service_.members[1] = {102, 101};
        service_.members[2] = {2318, 101, 102};
        service_.members[9] = {101};
        std::vector<double> finance(CKDataMgr::kFinanceCount, 0);
        finance[7] = 1000;
        service_.finance[101] = finance;
        finance[7] = 2000;
        service_.finance[102] = finance;
        stQuoteExt quote;
        quote.quote.cid = 101;
        // DYNAINFO(7) is expected to turn this whole number into 12.34, two decimals down.
        quote.quote.last = 1234;
        service_.quotes[101] = quote;
        stQuoteExt index;
        index.quote.cid = 2318;
        // Two 16-bit counts share the field, which makes it 65537 here.
        index.quote.open_interest = 1 | (1 << 16);  // one up, one down
        service_.quotes[2318] = index;
        exchange_mgr::instance().update_exchange();
        CCommodityMgr::instance().update_commodity(false);
        stock_block_mgr::instance().update_system_block();
        stock_block_mgr::instance().update_self_block();
    }
    // CStkData is a singleton that outlives the fixture, so it is cleaned after each test.
    void TearDown() override { CStkData::instance().clean(); }

    // Runs the expression as the single output line X and returns its value on the last bar. The
    // stock must be an id CStkData holds, since the lookup result is dereferenced and copied into
    // the runner.
    float value(const std::wstring& expression, unsigned stock = 101) {
        Runner r;
        r.stock() = *CStkData::instance().get_stock_by_id(static_cast<int>(stock));
        EXPECT_EQ(r.run(L"X: " + expression + L";"), 0) << narrow(expression);
        return r.last();
    }

    // Declared before scope_, which is built from it, so it is constructed first and destroyed
    // last.
    qdata_test::FakeDataService service_;
    qdata_test::ScopedDataService scope_{service_};
};

TEST_F(DataFunctions, BlocksValuesAndLookups) {
    struct Case {
        const wchar_t* expression;
        float expected;
    };
    // String results are checked through STRCMP, where 0 means equal, because value() returns a
    // float. Position 0.5 in a block is expected to pick the first member, and position 3 of a
    // two-member block an empty string.
    const Case cases[] = {
        {L"INBLOCK('银行')", 1},
        {L"INBLOCK('自选')", 0},
        {L"STKINBLOCK('600001', '沪深300')", 1},
        {L"STKINBLOCK('999999', '沪深300')", 0},
        {L"STRCMP(STKFROMBLK('银行', 2), '600001')", 0},
        {L"STRCMP(STKFROMBLK('银行', 0.5), '600000')", 0},
        {L"STRLEN(STKFROMBLK('银行', 3))", 0},
        {L"STKCOUNT('沪深300')", 300},
        {L"FINANCE(7)", 1000},
        {L"FINANCE2(7, 'SH600001')", 2000},
        {L"FINANCE2(7, '600001')", 2000},
        {L"DYNAINFO(7)", 12.34f},
        {L"PINGPAN", 1},  // three members of the index's block, less one up and one down
        {L"STRCMP(STKNAMEEX('600001'), '邯郸钢铁')", 0},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(value(c.expression), c.expected) << narrow(c.expression);
}

// Both formula lines are the constant 0, so a 1 in the output can only come from the signs the
// local server holds. The settings must name that server before Run.
TEST_F(DataFunctions, CloudFormulaMarksServedSigns) {
    testkit::HttpServer server;
    testkit::indexsvc::FormulaRoutes routes("sign12345");
    routes.install(server);
    ASSERT_TRUE(server.start(0));
    quantcore::data::FormulaSettings s;
    s.index_service_address = server.baseUrl();
    quantcore::data::setFormulaSettings(s);

    Runner r;
    r.stock() = *CStkData::instance().get_stock_by_id(101);
    const auto& bars = r.history().get_data();
    const auto stamp = [&](int i) { return static_cast<int64_t>(time_t_to_qvtime(bars[i].time)); };
    // Each pair holds an entry time and an exit time, and the 0 in the second pair leaves it
    // without an exit. The ids 101 and 41 match the runner's stock and the formula's m_nID.
    routes.setSigns(101, 41, {{stamp(5), stamp(9)}, {stamp(20), 0}});
    auto f = compileFormula(L"ENTERLONG: 0; EXITLONG: 0;", 2);
    f->m_nIndexClass = 10;
    f->m_nID = 41;
    CFncRunner runner;
    runner.SetStock(&r.stock());
    // The runner gets a raw pointer while f keeps ownership, so f has to stay alive through Run.
    runner.SetFormula(f.get());
    runner.SetHisData(&r.history());
    ASSERT_EQ(runner.Run(), 0);
    ASSERT_EQ(runner.m_nResultCount, 2);
    const CDataArray* buy = runner.m_pResults[0]->m_pData;
    const CDataArray* sell = runner.m_pResults[1]->m_pData;
    // Checking every bar also proves that the pair without an exit adds no sell sign: only bar 9
    // has one.
    for (int i = 0; i < r.count(); ++i) {
        EXPECT_EQ(buy->m_pData[i], (i == 5 || i == 20) ? 1.0f : 0.0f) << i;
        EXPECT_EQ(sell->m_pData[i], i == 9 ? 1.0f : 0.0f) << i;
    }
    server.stop();
    // The settings are shared by the whole process, so they are put back to defaults for the tests
    // that follow.
    quantcore::data::setFormulaSettings({});
}

}  // namespace
}  // namespace rt_test
