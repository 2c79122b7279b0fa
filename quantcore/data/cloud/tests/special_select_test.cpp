// Selection signs from the indicator web service of the testkit.
#include "quantcore/data/cloud/special_select.h"

#include "cloud_fixture.h"
#include "testkit/indexsvc/formula_routes.h"

namespace cloud_test {
namespace {

// Serves signs from the local server, so a test can set them and then inspect the requests that
// fetched them.
class Signs : public LocalService {
protected:
    void SetUp() override {
        LocalService::SetUp();
        routes_.install(server_);
    }
    testkit::indexsvc::FormulaRoutes routes_{"testsign9"};
};

TEST_F(Signs, TradingAndOtherKinds) {
    // A second time of 0 marks a pair that has no second time.
    routes_.setSigns(600, 41, {{20240102000000000, 20240105000000000}, {20240110000000000, 0}});
    std::vector<st_special_sign> out;
    // Kind 2 goes out as type 1 and brings both times; kind 0, fetched further down, goes out as
    // type 2.
    special_select_stock_data().fetch_signs(600, 41, 2, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].first_time, 20240102000000000);
    EXPECT_EQ(out[0].second_time, 20240105000000000);
    EXPECT_EQ(out[0].stock_id, 600u);
    EXPECT_EQ(out[0].formula_id, 41);
    out.clear();
    special_select_stock_data().fetch_signs(600, 41, 0, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].first_time, 20240110000000000);
    EXPECT_EQ(out[1].second_time, 0);
    // Each call asks again, with other wrapping digits; the number sits inside.
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string a = requests[0].query.at("indexid"), b = requests[1].query.at("indexid");
    // Four characters come before the number, so 41 is found at offsets 4 and 5.
    EXPECT_EQ(a.substr(4, 2), "41");
    EXPECT_EQ(requests[0].query.at("type"), "1");
    EXPECT_EQ(requests[1].query.at("type"), "2");
    EXPECT_EQ(requests[0].headers.at("host"), "index.test.talvor");
}

TEST(SignDocuments, Table) {
    // One document with the expected result: ok is the return value, and signs are the pairs that
    // parsing must add.
    struct Case {
        const char* what;
        std::string xml;
        bool trading;
        bool ok;
        std::vector<std::pair<int64_t, int64_t>> signs;
    };
    // With trading set the times come from attributes, otherwise from the element's text. An empty
    // root is a valid answer with no signs, while a root element of another name is refused.
    // Numbers are read up to the first character that is not a digit: 20240102093000000x loses its
    // x, and none gives 0. Values outside 64 bits stop at INT64_MAX or INT64_MIN.
    const Case cases[] = {
        {"empty root", "<root/>", false, true, {}},
        {"not xml", "<root", false, false, {}},
        // Overflowed the stack as it was read.
        {"nested 100,000 deep", "<root>" + [] {
             // The tags are never closed, so the document is malformed as well as deep, and the
             // parser must return false.
             std::string deep;
             for (int i = 0; i < 100000; ++i) deep += "<a>";
             return deep;
         }(), false, false, {}},
        {"no root", "<other><a>1</a></other>", false, false, {}},
        {"missing sell time", "<root><s fld_buytime=\"20240102000000000\"/></root>", true, true,
         {{20240102000000000, 0}}},
        {"leading digits", "<root><s>20240102093000000x</s><s>none</s></root>", false, true,
         {{20240102093000000, 0}, {0, 0}}},
        {"more digits than 64 bits hold", "<root><s>2024010230000930000123</s><s>-99999999999999999999</s></root>",
         false, true, {{INT64_MAX, 0}, {INT64_MIN, 0}}},
    };
    for (const Case& c : cases) {
        // The entry already in the vector shows that parsing appends. A failed parse must leave
        // the size at 1, and two parsed signs make it 3.
        std::vector<st_special_sign> out(1);  // kept on failure
        EXPECT_EQ(special_select_stock_data::parse_signs(c.xml, 1, 2, c.trading, out), c.ok) << c.what;
        ASSERT_EQ(out.size(), 1 + c.signs.size()) << c.what;
        for (size_t i = 0; i < c.signs.size(); ++i) {
            // Index 0 is the entry from before the call, so expected sign i is found at 1 + i.
            EXPECT_EQ(out[1 + i].first_time, c.signs[i].first) << c.what;
            EXPECT_EQ(out[1 + i].second_time, c.signs[i].second) << c.what;
        }
    }
}

}  // namespace
}  // namespace cloud_test
