/*
 * Runs the cookie store against a temporary data folder, then reads the file back through a
 * separate SQLite connection, so that the result does not rest on the store's own code. The
 * fixture redirects XDG_DATA_HOME before each test and puts it back afterwards.
 */
#include "crumbkeep.h"

#include <filesystem>
#include <optional>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class CrumbkeepTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "talvor-crumbkeep-XXXXXX").string();
        // mkdtemp() replaces the X characters in place, so pattern holds the real folder name only
        // after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        const char* old = std::getenv("XDG_DATA_HOME");
        saved_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        // Closed before the folder is removed, and harmless if the test closed the store already.
        crumbkeep_close();
        if (saved_) ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
    std::optional<std::string> saved_;
};

TEST_F(CrumbkeepTest, StoresOneRowPerCookieInAPrivateFile) {
    ASSERT_TRUE(crumbkeep_open());
    EXPECT_TRUE(crumbkeep_set(".h.cn", "/", 0, 1, 1900000000, "LoginStateCookie", "v1"));
    // Same domain, path and name as the call before, so v2 replaces v1.
    EXPECT_TRUE(crumbkeep_set(".h.cn", "/", 0, 1, 1900000001, "LoginStateCookie", "v2"));
    // A name holding SQL must be stored as plain text and leave the table standing.
    EXPECT_TRUE(crumbkeep_set(".h.cn", "/", 1, 0, 0, "x'); DROP TABLE cookies; --", "v"));
    EXPECT_FALSE(crumbkeep_set(nullptr, "/", 0, 0, 0, "n", "v"));
    crumbkeep_close();
    EXPECT_FALSE(crumbkeep_set(".h.cn", "/", 0, 0, 0, "late", "v"));

    const auto file = dir_ / "talvor" / "cookies.sqlite";
    EXPECT_EQ(std::string(crumbkeep::storeFileName()), file.string());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT value, http_only, expiry FROM cookies"
                                 " WHERE name = 'LoginStateCookie'",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "v2");
    EXPECT_EQ(sqlite3_column_int(stmt, 1), 1);
    EXPECT_EQ(sqlite3_column_int64(stmt, 2), 1900000001);
    // No second row: the replaced cookie left nothing behind.
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM cookies", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // Four accepted or refused calls before closing leave two rows: LoginStateCookie and the
    // SQL-like name.
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 2);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

}  // namespace
