// A custom group and a cloud stock pool sorted by every column of the title
// table, as a quote list asks the real data host while the test market
// server plays a frozen instant: each sortable column lists every member in
// the order of the value it shows, both ways; a column nothing can sort by
// is refused with one line that names it.

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "datahelpers/titlevalue.h"
#include "host_process.h"
#include "pipe_commands.h"
#include "reply_decoders.h"
#include "request_encoders.h"
#include "testkit/httpd/http_server.h"
#include "testkit/indexsvc/index_service.h"
#include "text/text.h"

namespace feedhost {
namespace {

// Id of the column that holds the members' own order; shown() values it by a member's position in
// the list, not by a stored figure.
constexpr auto kUserOrder = static_cast<eTitleID_T>(4096);
// Values of stTitle::kind that shown() switches on. Each picks where the expected value comes
// from: the commodity itself, its quote, a stored figure, or a calculation over both.
constexpr int kKindAttribute = 1, kKindQuote = 2, kKindTable = 3, kKindExpression = 7;

// strnlen stops at the array's size, so a field filled to its last byte without a terminator is
// still read within bounds.
std::string field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// The error log of the host's install, every day's file.
std::string errorLog(const fs::path& root) {
    std::string text;
    std::error_code ec;
    // With ec given, a Log directory that can't be opened yields an empty range instead of an
    // exception, and the log then reads as empty text.
    for (const auto& entry : fs::directory_iterator(root / "Log", ec)) {
        if (entry.path().string().find(".di.err") == std::string::npos) continue;
        std::ifstream in(entry.path());
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

std::size_t linesWith(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    std::istringstream in(text);
    // Adds one for a line however often the part occurs in it: "a a" and "a" on two lines count as
    // 2, not 3.
    for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
    return n;
}

class GroupsSortedOnTheHost : public FeedhostProcess {
protected:
    // The unsigned subtraction wraps to 0xFFFD0002; the 2 is the block id that SetUp() writes into
    // block_info.
    static constexpr std::uint32_t kGroup = 2u - 0x30000u;  // the user's second group

    void SetUp() override {
        FeedhostProcess::SetUp();
        // The index service goes onto the web server before it starts, and the server starts
        // before its base URL is put into the seed options.
        index_.install(web_);
        ASSERT_TRUE(web_.start());
        testkit::seed::SeedOptions options;
        options.serviceBaseUrl = web_.baseUrl();
        options.user = kUser;
        ASSERT_NO_FATAL_FAILURE(installWithMarket(world_, sim_, options));
        // Shares of both exchanges: the Shanghai ones are pulled, the
        // Shenzhen ones pushed.
        std::map<std::uint16_t, int> taken;
        for (const auto& c : world_.commodities()) {
            // The first three shares of a market go to group_ (counts 0 to 2), the next three to
            // pool_ (3 to 5), and the rest are passed over. Two markets thus give 3 + 3 members to
            // each list.
            if (c.kind != testkit::world::Kind::AShare || taken[c.market] >= 6) continue;
            (taken[c.market]++ < 3 ? group_ : pool_).push_back(c.id);
        }
        ASSERT_EQ(group_.size(), 6u);
        ASSERT_EQ(pool_.size(), 6u);

        sqlite3* db = nullptr;
        // The group is written straight into the client's database before startFirst(), so the
        // host finds it there when it starts.
        ASSERT_EQ(sqlite3_open((root_ / "Data" / "talvor_client.dat").c_str(), &db), SQLITE_OK);
        std::string sql = "insert into block_info values(2,'','sorted',NULL,1,'" + std::string(kUser) + "');";
        // The third value of a row is the member's index in group_, the same number shown()
        // expects for the user-order column.
        for (std::size_t i = 0; i < group_.size(); ++i)
            sql += "insert into block_code_info values(2," + std::to_string(group_[i]) + "," + std::to_string(i) +
                   ",'" + kUser + "');";
        // EXPECT, not ASSERT: a failed insert must not return before the database is closed.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);

        // The user's stock-picking indicator and the pool its script fills.
        index_.setIndexDocument(kUser, testkit::indexsvc::indexListDocument({{"1", {{"7", "trend", "", "2", ""}}}}));
        // The script clears the pool's rows before it inserts them, so running it twice doesn't
        // list a member twice. The name must be the same in both statements for that to hold.
        std::string script = "delete from stockid_tab where ss_stockname='trend(云)';";
        for (const std::uint32_t id : pool_)
            script += "insert into stockid_tab values(" + std::to_string(id) + ",'trend(云)');";
        // The literal is UTF-8 and its pool name has a Chinese character, so the script is
        // converted to GBK before it is served.
        index_.setSqlScript(kUser, plat::text::utf8ToGbk(script));

        startFirst();
        ASSERT_EQ(pipelink_connect(kPipeName, 3000, ignoreIncoming, nullptr), 1);
        stUserInfo info;
        std::snprintf(info.username, sizeof info.username, "%s", kUser);
        const auto user = feedport::request::SetUserInfo(info, false);
        ASSERT_GT(pipelink_send(user.data(), static_cast<int>(user.size())), 0);
        // The order matters: the user is set first, then the indicator list is updated, then the
        // pools that come from it, and only then is the list of pools read.
        ask(feedport::request::Empty(feedport::kUpdateUserIndex));
        ask(feedport::request::Empty(feedport::kUpdateCloudSelectStock));
        const auto pools = feedport::decodeBlockList(ask(feedport::request::FetchSubBlock(L"YXG")),
                                                     feedport::kFetchSubBlock);
        ASSERT_EQ(pools->size(), 1u) << "the user's indicator gives no pool";
        // The pool's block id is the host's to give, unlike kGroup, so it is taken from the reply.
        poolBlock_ = pools->front().id;
        titles_ = *feedport::decodeTitleList(ask(feedport::request::Empty(feedport::kFetchAllTitle)));
        ASSERT_FALSE(titles_.empty());
    }
    void TearDown() override {
        // The base class winds down first, while the web server is still there to answer.
        FeedhostProcess::TearDown();
        web_.stop();
    }

    std::shared_ptr<stQuoteListFetchData> page(std::uint32_t block, eTitleID_T column, unsigned direction,
                                               bool passive) {
        // The page carries the price alone, whatever the sort column: callers use the row ids and
        // get the sorted value from shown().
        return feedport::decodeListPage(ask(feedport::request::FetchTitleSortData(columns_, block, column, direction,
                                                                                  0, 0, 20, passive)),
                                        feedport::kFetchTitleSortData);
    }

    // Opens the block as a list does (sorted by the price: the members'
    // quotes are asked for) and waits until the quote table the data
    // service sorts the block over holds every member.
    void openAndWaitForQuotes(std::uint32_t block, const std::vector<std::uint32_t>& members) {
        const auto byPrice = static_cast<eTitleID_T>(TITLE_LAST);
        // One second back is more than the 500 ms below, so the first pass opens the block at
        // once; later passes repeat the opening request at most every half second.
        auto last = std::chrono::steady_clock::now() - 1s;
        std::size_t listed = 0;
        ASSERT_TRUE(waitFor(
            [&] {
                if (std::chrono::steady_clock::now() - last >= 500ms) {
                    page(block, byPrice, 0, false);
                    last = std::chrono::steady_clock::now();
                }
                // The passive request is made on each pass and its row count decides when the wait
                // ends.
                listed = page(block, byPrice, 0, true)->ids.size();
                return listed == members.size();
            },
            60s))
            << listed << " of " << members.size() << " members listed by their price";
    }

    stQuoteExt quote(std::uint32_t id) { return *feedport::decodeQuoteExt(ask(feedport::request::FetchQuoteData(id))); }
    double stored(eTitleID_T column, std::uint32_t id) {
        const auto values = feedport::decodeFinancialList(ask(feedport::request::FetchFinancialData({column}, id)));
        // DBL_MAX stands for no figure, also when the reply is empty; the table case of shown()
        // turns it into no value.
        return values->empty() ? DBL_MAX : values->front();
    }

    // The value a column shows for a member, as the data host gives it
    // apart from any sort; none for a text the test cannot order as the
    // sort's collation does.
    std::optional<double> shown(const stTitle& title, std::uint32_t id, const std::vector<std::uint32_t>& members) {
        const auto column = static_cast<eTitleID_T>(title.id);
        switch (title.kind) {
            case kKindQuote:
                return GetQuoteTitleValue(quote(id), title.id);
            case kKindTable:
                if (column == kUserOrder)
                    return static_cast<double>(std::find(members.begin(), members.end(), id) - members.begin());
                if (const double v = stored(column, id); v != DBL_MAX) return v;
                return std::nullopt;
            case kKindAttribute:
                if (title.id == 6) return static_cast<double>(id);
                // Codes are compared as numbers: "000001" becomes 1 and "600000" stays 600000, the
                // same order as their text while the codes are equally long.
                if (title.id == 7) return std::stod(world_.commodity(id)->code);
                return std::nullopt;
            case kKindExpression: {
                const stQuoteExt q = quote(id);
                // Quote value 120 as a percentage of stored column 99: 5 against 200 gives 2.5.
                if (title.id == 97) return GetQuoteTitleValue(q, 120) * 100.0 / stored(static_cast<eTitleID_T>(99), id);
                // Last price times stored column 200: 10.5 and 2000 give 21000.
                if (title.id == 210)
                    return static_cast<double>(q.quote.last) * stored(static_cast<eTitleID_T>(200), id);
                // A sortable expression column with no formula here fails the test rather than
                // going unchecked; its formula has to be added above.
                ADD_FAILURE() << "no way to tell the value of expression column " << title.id;
                return std::nullopt;
            }
            default:
                return std::nullopt;
        }
    }

    // Every sortable column lists every member, in its value's order, both
    // ways.
    void checkEverySortableColumn(std::uint32_t block, const std::vector<std::uint32_t>& members, bool userOrder) {
        // A sorted copy serves to compare membership, where a missing, foreign or repeated id
        // shows up. The original order must stay intact because shown() reads positions from it.
        std::vector<std::uint32_t> sortedMembers = members;
        std::sort(sortedMembers.begin(), sortedMembers.end());
        int checked = 0;
        for (const stTitle& title : titles_) {
            // A table name or sort expression shorter than two characters counts as none. The
            // refusal test below uses the exact opposite, so each title falls to one side or the
            // other.
            const bool sortable = field(title.table, sizeof title.table).size() >= 2 &&
                                  field(title.sort_expr, sizeof title.sort_expr).size() >= 2;
            if (!sortable || (title.id == kUserOrder && !userOrder)) continue;
            ++checked;
            std::map<unsigned, std::vector<std::uint32_t>> listed;
            for (const unsigned direction : {0u, 1u}) {
                SCOPED_TRACE("column " + std::to_string(title.id) + (direction == 0 ? " descending" : " ascending"));
                const auto rows = page(block, static_cast<eTitleID_T>(title.id), direction, true);
                listed[direction] = rows->ids;
                std::vector<std::uint32_t> ids = rows->ids;
                std::sort(ids.begin(), ids.end());
                EXPECT_EQ(ids, sortedMembers) << "not every member listed once";
                std::vector<std::optional<double>> values;
                // Values are fetched after the page came back, so the comparison relies on the
                // market standing still between the two.
                for (const std::uint32_t id : rows->ids) values.push_back(shown(title, id, members));
                for (std::size_t i = 1; i < values.size(); ++i) {
                    // A pair is compared only if both values are known; 9, none, 4 makes no
                    // comparison. Equal neighbours pass in either direction.
                    if (!values[i - 1] || !values[i]) continue;
                    if (direction == 0)
                        EXPECT_GE(*values[i - 1], *values[i]) << "rows " << i - 1 << " and " << i;
                    else
                        EXPECT_LE(*values[i - 1], *values[i]) << "rows " << i - 1 << " and " << i;
                }
            }
            // The two ways are one order read from both ends, ties aside.
            if (title.kind == kKindAttribute && title.id == 8) {
                // shown() has no value for this column, so its order is checked by mirroring
                // alone: A, B, C descending must be C, B, A ascending.
                std::vector<std::uint32_t> back = listed[0];
                std::reverse(back.begin(), back.end());
                EXPECT_EQ(back, listed[1]) << "column " << title.id;
            }
        }
        // Keeps an almost empty title table from passing with hardly anything checked.
        EXPECT_GT(checked, 40) << "the title table offers few sortable columns";
    }

    // The same name goes into the seed, the database rows, the index service and the login; they
    // have to agree for the host to find the user's data.
    static constexpr const char* kUser = "trader";
    // Declared before sim_, which is built from it, since members are initialised in declaration
    // order.
    const testkit::world::World world_{testkit::world::WorldConfig::small()};
    testkit::marketsim::MarketSim sim_{world_};
    testkit::HttpServer web_;
    testkit::indexsvc::IndexService index_;
    std::vector<std::uint32_t> group_, pool_;
    std::uint32_t poolBlock_ = 0;
    std::vector<stTitle> titles_;
    const std::vector<stTitleDesc> columns_{stTitleDesc{TITLE_LAST, 0}};
};

TEST_F(GroupsSortedOnTheHost, ACustomGroupSortsByEveryColumnBothWays) {
    // An ASSERT inside the helper only leaves the helper; the macro stops the test too, so no
    // sorting is checked over a half-filled block.
    ASSERT_NO_FATAL_FAILURE(openAndWaitForQuotes(kGroup, group_));
    checkEverySortableColumn(kGroup, group_, true);
    EXPECT_EQ(linesWith(errorLog(root_), "FetchTitleSortData, "), 0u) << errorLog(root_);
}

TEST_F(GroupsSortedOnTheHost, ACloudPoolSortsByEveryColumnBothWays) {
    ASSERT_NO_FATAL_FAILURE(openAndWaitForQuotes(poolBlock_, pool_));
    // The pool's script stores ids without positions, so the user-order column is left out.
    checkEverySortableColumn(poolBlock_, pool_, false);
    EXPECT_EQ(linesWith(errorLog(root_), "FetchTitleSortData, "), 0u) << errorLog(root_);
}

// A column without a table or an order expression gives an empty list,
// asked again and again, and the error log names it once.
TEST_F(GroupsSortedOnTheHost, AColumnNothingCanSortByIsRefusedOnceByName) {
    // The pointers lead into titles_, which isn't changed after SetUp().
    std::vector<const stTitle*> unsortable;
    for (const stTitle& title : titles_)
        if (field(title.table, sizeof title.table).size() < 2 || field(title.sort_expr, sizeof title.sort_expr).size() < 2)
            unsortable.push_back(&title);
    ASSERT_FALSE(unsortable.empty());
    // Six requests for each column: two blocks, three times each, the first not passive and the
    // other two passive. All six together may leave just one log line.
    for (const stTitle* title : unsortable)
        for (const std::uint32_t block : {kGroup, poolBlock_})
            for (int time = 0; time < 3; ++time)
                EXPECT_TRUE(page(block, static_cast<eTitleID_T>(title->id), 0, time > 0)->ids.empty())
                    << "column " << title->id;
    const std::string log = errorLog(root_);
    for (const stTitle* title : unsortable) {
        const std::string caption = plat::text::utf16ToUtf8(plat::text::readField16(title->name, std::size(title->name)));
        // The " (" after the number keeps column 12 from matching a line about column 120.
        EXPECT_EQ(linesWith(log, "column " + std::to_string(title->id) + " (" + caption + ")"), 1u)
            << "column " << title->id << ":\n" << log;
    }
    // The total matches too, so no other column was refused along the way.
    EXPECT_EQ(linesWith(log, "FetchTitleSortData, "), unsortable.size()) << log;
}

}  // namespace
}  // namespace feedhost
