// The cookie hand-over through the real Crumbkeep library of the build.
#include "crumbkeep_loader.h"

#include <cstring>
#include <stdlib.h>

#include <sqlite3.h>

#include "temp_folder.h"

namespace {

// The fixture points XDG_DATA_HOME into the temporary folder, so the library writes its cookie
// database there and the test can open the file with SQLite directly. The variable belongs to the
// whole process, so its old value is put back afterwards.
class CookieHandOver : public login::test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        const char* old = std::getenv("XDG_DATA_HOME");
        // The value is copied because the setenv call below may invalidate the pointer from
        // getenv. An unset variable is kept apart from an empty one, so that TearDown can remove
        // it again.
        saved_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override {
        if (saved_) ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
        TempFolderTest::TearDown();
    }
    static stCookieItem cookie(const char* name, std::int64_t expiry) {
        stCookieItem c{};
        std::strcpy(c.domain, ".talvor.test");
        std::strcpy(c.path, "/");
        std::strcpy(c.name, name);
        std::strcpy(c.value, "v");
        c.expiry = expiry;
        return c;
    }
    std::optional<std::string> saved_;
};

TEST_F(CookieHandOver, SessionCookiesLastOneDay) {
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    ASSERT_NE(bin, nullptr);
    const stCookieItem cookies[] = {cookie("session", 0), cookie("kept", 1900000000)};
    // The last argument stands for the current time. The session cookie has expiry 0 and gets this
    // time plus 86400 seconds, which is 1700086400, while the other cookie keeps its own expiry.
    ASSERT_TRUE(HandOverCookies(bin, cookies, 2, 1700000000));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir_ / "data/talvor/cookies.sqlite").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // Sorting by name fixes the row order: "kept" comes first and "session" second.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name, expiry FROM cookies ORDER BY name", -1, &stmt,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "kept");
    EXPECT_EQ(sqlite3_column_int64(stmt, 1), 1900000000);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(stmt, 1), 1700000000 + 86400);
    // The statement must go first, since sqlite3_close refuses to close a connection that still
    // has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(CookieHandOver, MissingLibraryFailsQuietly) {
    CCrumbkeep store;
    // The temporary folder holds no library, so Load fails. The calls after it show that a store
    // without a library answers false and can still be closed.
    EXPECT_FALSE(store.Load((dir_ / kCrumbkeepFile).string()));
    EXPECT_FALSE(store.Open());
    EXPECT_FALSE(store.Set("d", "/", 0, 0, 0, "n", "v"));
    store.Close();
    EXPECT_FALSE(HandOverCookies(dir_, nullptr, 0, 0));
}

}  // namespace
