/*
 * Gives the quote manager singleton a full set of services that live in the fixture. Reads are
 * answered from a small commodity table and an in-memory database, and requests are only recorded,
 * with 0 returned. Because the manager outlives each test, SetUp installs the services and then
 * resets it, and TearDown undoes this in the opposite order. The helpers at the end look at the
 * quote table directly, past the manager.
 */
#include "qdm_fixture.h"

std::shared_ptr<stCommodity> QdmTest::commodity(std::uint32_t id) {
    auto c = std::make_shared<stCommodity>();
    // An id outside this list still gives a non-null commodity with default fields, so callers
    // tell it by its id and not by a null pointer.
    if (id == kStock1 || id == kStock2 || id == kStock3 || id == kPushStock || (id >= 3001 && id <= 3010)) {
        c->id = id;
        c->market = id == kPushStock ? 2 : 1;
        c->exchange = 1;
        c->type = 1;
        c->scale = 100;
    }
    return c;
}

void QdmTest::SetUp() {
    db_ = std::make_shared<fgstore::Database>();
    db_->open(":memory:");
    std::string columns = "commodity_id integer primary key";
    // Columns are named by position, c2 to c42, which makes 42 with the key; c3 is therefore the
    // third column.
    for (int i = 2; i <= 42; ++i) columns += ", c" + std::to_string(i) + " integer";
    db_->execScript("create table t_quote(" + columns + ");");
    // Each ":memory:" is a database of its own; attaching the second one to this connection makes
    // the client. prefix work.
    db_->execScript("attach ':memory:' as client;");
    db_->execScript("create table client.block_code_info(fld_ID integer, fld_Blockid integer, fld_User text);");
    // Block 2 is the low half of kUserBlock, 0xFFFD0002.
    for (std::uint32_t id : {kStock1, kStock2, kStock3})
        db_->run("insert into client.block_code_info values(?, 2, 'u');", {static_cast<std::int64_t>(id)});

    // Starts from the defaults, so a service not replaced below keeps its default.
    QuoteMgrServices s = defaultQuoteMgrServices();
    s.fetchCommodity = commodity;
    s.fetchExchange = [](std::uint32_t) { return std::make_shared<stExchangeInfo>(); };
    // Ids from 0xFFFC0000 up are blocks and belong to market 1, which takes in both kUserBlock and
    // kMarketBlock; lower ids use their commodity's market.
    s.marketOf = [](std::uint32_t id) -> std::uint16_t { return id >= 0xFFFC0000u ? 1 : commodity(id)->market; };
    // Hands out the shared connection itself, since a second connection to ":memory:" would see an
    // empty database.
    s.memoryDb = [this] { return db_; };
    s.requestOption = [this] { return option; };
    // Only column 39 has a value, the last price; any other column reads as 0.
    s.quoteTitleValue = [](const stQuoteExt& q, int column) { return column == 39 ? q.quote.last * 1.0 : 0.0; };
    s.formatString = [](double v, std::int32_t, std::int32_t, std::uint32_t, std::int32_t) {
        // The cast drops the fraction, so 12.9 is shown as 12, and the other arguments have no
        // effect.
        return std::to_wstring(static_cast<long long>(v));
    };
    s.requestQuote = [this](int n, const std::uint32_t* ids, const std::int64_t* times, const std::string& tag,
                            bool repeat) {
        // The arrays are copied into vectors, so the record does not depend on the caller's memory
        // after the call.
        quoteRequests.push_back({{ids, ids + n}, {times, times + n}, tag, repeat});
        return 0;
    };
    s.requestQuotePush = [this](int n, const std::uint32_t* ids, const std::int64_t* times, const std::string& tag) {
        pushRequests.push_back({{ids, ids + n}, {times, times + n}, tag, false});
        return 0;
    };
    s.requestQuoteSort = [this](std::uint16_t m, const SortPageKey& k, std::int64_t t, bool subscribe) {
        sortRequests.push_back({m, k, t, subscribe});
        return 0;
    };
    s.requestShortQuoteSort = [this](std::uint16_t m, const SortPageKey& k, std::int64_t t, bool subscribe) {
        shortSortRequests.push_back({m, k, t, subscribe});
        return 0;
    };
    s.requestFullSort = [this](std::uint16_t m, std::uint32_t block, std::int32_t rows, std::int64_t t,
                               bool subscribe) {
        // Block and rows are put into a page key so that full sorts can use the same record type;
        // its other fields keep their defaults.
        SortPageKey k;
        k.block_id = block;
        k.rows = rows;
        fullSortRequests.push_back({m, k, t, subscribe});
        return 0;
    };
    s.fetchTitles = [](const std::vector<stTitleDesc>& descs) {
        auto titles = std::make_shared<std::vector<stTitle>>();
        for (const auto& d : descs) {
            stTitle t;
            t.id = static_cast<std::int32_t>(d.id);
            t.kind = 2;
            // Derived from the id, so title 39 has format 390 and a mixed-up title shows.
            t.format = static_cast<std::int32_t>(d.id) * 10;
            t.up_colour = 11;
            t.down_colour = 12;
            t.equal_colour = 13;
            titles->push_back(t);
        }
        return titles;
    };
    s.buildQuoteListData = [](const std::vector<stTitle>& titles, const std::vector<std::uint32_t>& ids,
                              const std::string&, bool) {
        auto list = std::make_shared<stQuoteListFetchData>();
        for (auto id : ids) {
            // An unknown id gets an empty row, not a missing one, so rows and ids stay parallel.
            list->rows.push_back(std::make_shared<std::vector<stTitleFetchData>>(commodity(id)->id ? titles.size() : 0));
            list->ids.push_back(id);
        }
        list->count = static_cast<std::uint32_t>(ids.size());
        return list;
    };
    s.fillCommodityCells = nullptr;
    s.memberFlags = [](const std::vector<std::uint32_t>& ids) {
        std::vector<bool> flags;
        for (auto id : ids) flags.push_back(id == kStock2);
        return flags;
    };
    s.modifyBlock = [this](std::uint32_t block, const std::vector<std::uint32_t>& ids, int op) {
        blockChanges.push_back({block, ids, op});
    };
    s.now = [] { return 20261213150000000ULL; };
    // Services go in before the reset, so that anything Reset calls reaches the fixture's and not
    // the previous ones.
    mgr().SetServices(std::move(s));
    mgr().Reset();
}

void QdmTest::TearDown() {
    // Reset runs while the fixture's services still work. They capture this and read db_, so they
    // are replaced before the database is let go.
    mgr().Reset();
    mgr().SetServices(defaultQuoteMgrServices());
    db_.reset();
}

int QdmTest::quoteRows() const {
    auto st = db_->prepare("select count(*) from t_quote;");
    // An empty table still yields one row holding 0; -1 means the query gave no row at all.
    return st.step() ? st.getInt(0) : -1;
}

// Returns -1 when the table has no row for the id.
std::int64_t QdmTest::quoteLast(std::uint32_t id) const {
    auto st = db_->prepare("select c3 from t_quote where commodity_id = ?;", {static_cast<std::int64_t>(id)});
    return st.step() ? st.getInt64(0) : -1;
}

void QdmTest::clearQuoteTable() { db_->execScript("delete from t_quote;"); }
