/*
 * Exercises the SQLite wrapper on an in-memory database: the custom SQL function and collation,
 * bound values, batches and error types. Each test gets a fresh connection, and the custom
 * functions are registered after open because SQLite ties them to a connection.
 */
#include "feedgate/store/database.h"

#include <climits>

#include <gtest/gtest.h>

#include "feedgate/store/db_mgr.h"
#include "store_fixture.h"

using fgstore::Database;
using fgstore::DbError;

namespace {

struct MemoryDb : ::testing::Test {
    void SetUp() override {
        db.open(":memory:");
        CDBMgr::CreateCustomDBFunction(&db);
    }
    Database db;
};

TEST_F(MemoryDb, AlternativePicksBySelector) {
    struct Case {
        const char* selector;
        const char* expected;  // "" for NULL
    };
    // Only an integer selector picks a value; text '1', real 1.0 and NULL give NULL. 4294967297 is
    // 2^32 + 1, whose low 32 bits are 1, so it picks 'a'.
    const Case cases[] = {{"1", "a"},      {"0", "b"},     {"2", "b"},    {"-1", "b"},
                          {"'1'", ""},     {"1.0", ""},    {"NULL", ""},  {"4294967297", "a"}};
    for (const Case& c : cases) {
        auto q = db.prepare(std::string("select alternative(") + c.selector + ", 'a', 'b');");
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.getText(0), c.expected) << c.selector;
        EXPECT_EQ(q.isNull(0), *c.expected == 0) << c.selector;
    }
}

TEST_F(MemoryDb, PinyinCollationOrdersByGbkBytes) {
    db.execScript("create table t(name text); insert into t values('中国'),('阿里'),('北京'),('北'),('北京');");
    auto q = db.prepare("select name from t order by name collate pinyin;");
    std::vector<std::string> names;
    while (q.step()) names.push_back(q.getText(0));
    // Plain UTF-8 byte order would put 中国 first and 阿里 last; in GBK 阿 starts with B0, 北 with B1
    // and 中 with D6.
    EXPECT_EQ(names, (std::vector<std::string>{"阿里", "北", "北京", "北京", "中国"}));
}

TEST_F(MemoryDb, BoundValuesKeepQuotesAsData) {
    db.execScript("create table t(name text);");
    db.run("insert into t values(?);", {std::string("x'); drop table t; --")});
    auto q = db.prepare("select count(*), max(name) from t;");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.getInt(0), 1);
    EXPECT_EQ(q.getText(1), "x'); drop table t; --");
}

TEST_F(MemoryDb, FailedBatchRollsBackAtOnce) {
    db.execScript("create table t(id integer primary key);");
    // The second insert repeats the primary key, so the first must be undone too: the count is 0
    // and no transaction stays open to block the next batch.
    EXPECT_THROW(fgstore::runBatch(db, {{"insert into t values(1);", {}}, {"insert into t values(1);", {}}}), DbError);
    EXPECT_FALSE(db.inTransaction());
    auto q = db.prepare("select count(*) from t;");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.getInt(0), 0);
    EXPECT_EQ(fgstore::runBatch(db, {{"insert into t values(2);", {}}}), 1);
}

TEST_F(MemoryDb, ColumnPastTheEndIsNoDatabaseError) {
    auto q = db.prepare("select 1;");
    ASSERT_TRUE(q.step());
    EXPECT_THROW(q.getInt(3), std::out_of_range);
    EXPECT_THROW(db.prepare("select * from missing;"), DbError);
}

}  // namespace
