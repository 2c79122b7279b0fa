// The daily hand-over of share requests to the page's K-line charts.
#include "terminal/helpers/cloud_auto_share.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http_server.h"
#include "platform/system/ini_file.h"
#include "testkit/support/test_environment.h"

namespace {

namespace fs = std::filesystem;

// Checks how a line of the share list becomes a request, then how a run goes when it is driven
// tick by tick. The fixture stands in for the surroundings: a local HTTP server gives out the
// list, an ini file holds the switches and the finished mark, and hooks supply the clock, the page
// and the receiver of the records. A test prepares these, calls tickAt, and can check at once,
// because download and posting are over when Tick returns.
TEST(AutoShareLine, FieldsInTheirPlaces) {
    struct Case {
        const char* line;
        bool parsed;
        AutoShareRequest r;  // commodity, formula, third, fourth, fifth, sixth
    };
    // Fields in the line run fifth, formula, commodity, sixth, third, fourth, so
    // "1,2,600000,0.5,7,9" gives commodity 600000 and sixth 0.5. Doubled commas count as one,
    // absent fields stay 0 and extra ones are ignored. The first field is read unsigned but kept
    // signed: 4294967295 becomes -1, while "-1" is refused.
    const Case cases[] = {
        {"1,2,600000,0.5,7,9", true, {600000, 2, 7, 9, 1, 0.5}},
        {"  1,,2,600000,0.5,,7,9  \r", true, {600000, 2, 7, 9, 1, 0.5}},
        {"", true, {0, 0, 0, 0, 0, 0}},
        {"3,4", true, {0, 4, 0, 0, 3, 0}},
        {"1,2,3,4,-5,-6,99,abc", true, {3, 2, -5, -6, 1, 4}},
        {"4294967295,2,3,1e2,9223372036854775807,0", true, {3, 2, INT64_MAX, 0, -1, 100}},
        {"1,x,3", false, {}},
        {"-1,2,3", false, {}},
        {"1,2,4294967296", false, {}},
        {"1,2,3,0.5z", false, {}},
    };
    for (const Case& c : cases) {
        const auto r = ParseAutoShareLine(c.line);
        ASSERT_EQ(r.has_value(), c.parsed) << c.line;
        if (!r) continue;
        EXPECT_EQ(r->commodityId, c.r.commodityId) << c.line;
        EXPECT_EQ(r->formulaId, c.r.formulaId) << c.line;
        EXPECT_EQ(r->third, c.r.third) << c.line;
        EXPECT_EQ(r->fourth, c.r.fourth) << c.line;
        EXPECT_EQ(r->fifth, c.r.fifth) << c.line;
        EXPECT_EQ(r->sixth, c.r.sixth) << c.line;
    }
}

class CloudAutoShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testkit::testFolders().temp / "autoshare";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ini_ = folder_ / "talvor.ini";
        server_.route("GET", "/autosharedl/zbyautoshareclasstip.txt", [this](const testkit::HttpRequest&) {
            testkit::HttpResponse r;
            std::lock_guard<std::mutex> hold(lock_);
            r.body = tipList_;
            return r;
        });
        ASSERT_TRUE(server_.start());
        set(L"autoshare_host", server_.baseUrl());
        set(L"autoshare_type", L"1");
    }
    // The server must stop here: its handler uses lock_ and tipList_, which are declared after
    // server_ and so are destroyed before it.
    void TearDown() override {
        share_.reset();
        server_.stop();
        fs::remove_all(folder_);
    }
    // Widens byte by byte, which is right for ASCII values such as the server's address.
    void set(const std::wstring& key, const std::string& value) { set(key, std::wstring(value.begin(), value.end())); }
    void set(const std::wstring& key, const std::wstring& value) {
        ASSERT_TRUE(plat::sys::writePrivateProfileString(L"Graph", key, value, ini_));
    }
    // -9 tells that the key was never written.
    int finished() { return plat::sys::getPrivateProfileInt(L"Graph", L"is_autoshare_finished", -9, ini_); }
    int downloads() {
        int n = 0;
        for (const auto& r : server_.requests()) n += r.path == "/autosharedl/zbyautoshareclasstip.txt";
        return n;
    }
    // Made on first use, so a test can change the ini file before the object exists.
    CloudAutoShare& share() {
        if (!share_) {
            CloudAutoShare::Hooks hooks;
            hooks.settingsFile = ini_;
            hooks.listFolder = folder_;
            // A negative hour means no clock. The date fields stay zero, so a new day shows here
            // only as an hour back below 17.
            hooks.localTime = [this]() -> std::optional<std::tm> {
                if (hour_ < 0) return std::nullopt;
                std::tm t{};
                t.tm_hour = hour_;
                t.tm_min = minute_;
                return t;
            };
            hooks.pageHasKLines = [this] { return hasPage_; };
            hooks.post = [this](std::unique_ptr<AutoShareRequest> r) {
                // Every record is handed over while the run is marked unfinished.
                EXPECT_EQ(finished(), 0);
                // Copied, because the record is freed when the hook returns.
                posted_.push_back(*r);
            };
            share_ = std::make_unique<CloudAutoShare>(std::move(hooks));
        }
        return *share_;
    }
    void tickAt(int hour, int minute) {
        hour_ = hour;
        minute_ = minute;
        share().Tick();
    }

    fs::path folder_, ini_;
    testkit::HttpServer server_;
    std::mutex lock_;
    // Three lines make three records, the empty one all zeros; "5,6,1" is formula 6 on commodity
    // 1.
    std::string tipList_ = "1,2,600000,0.5,7,9\n\n5,6,1\n";
    int hour_ = 0, minute_ = 0;
    bool hasPage_ = true;
    std::vector<AutoShareRequest> posted_;
    std::unique_ptr<CloudAutoShare> share_;
};

TEST_F(CloudAutoShareTest, OnceADayAfterFivePm) {
    tickAt(16, 59);
    EXPECT_EQ(downloads(), 0);
    EXPECT_TRUE(posted_.empty());

    tickAt(17, 0);
    EXPECT_EQ(downloads(), 1);
    ASSERT_EQ(posted_.size(), 3u);  // the empty line too
    EXPECT_EQ(posted_[0].commodityId, 600000u);
    EXPECT_EQ(posted_[0].sixth, 0.5);
    EXPECT_EQ(posted_[1].commodityId, 0u);
    EXPECT_EQ(posted_[2].formulaId, 6);
    EXPECT_EQ(finished(), 1);
    EXPECT_TRUE(fs::exists(folder_ / "zbyautoshareclasstip.txt"));

    tickAt(17, 1);
    tickAt(23, 59);
    EXPECT_EQ(posted_.size(), 3u);
    EXPECT_EQ(downloads(), 1);

    // The next day's first tick before five opens the next run.
    tickAt(9, 0);
    tickAt(17, 0);
    EXPECT_EQ(posted_.size(), 6u);
    EXPECT_EQ(downloads(), 2);
}

TEST_F(CloudAutoShareTest, InterruptedRunUsesTheListOnDisk) {
    set(L"is_autoshare_finished", L"0");
    {
        // The inner block closes the stream, so the list is on disk before the tick. Its commodity
        // 10 is not in the served list, which shows where the record came from.
        std::ofstream list(folder_ / "zbyautoshareclasstip.txt");
        list << "8,9,10\n";
    }
    tickAt(18, 0);
    EXPECT_EQ(downloads(), 0);
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].commodityId, 10u);
    EXPECT_EQ(finished(), 1);
}

TEST_F(CloudAutoShareTest, NothingToShareRetriesOnTheNextTick) {
    struct Case {
        const char* name;
        const wchar_t* kind;
        std::string list;
        int downloadsPerTick;
    };
    // The first list is valid, so kind 0 alone holds it back, before any download. The same object
    // serves all cases, so a changed kind must take effect without a new one.
    const Case cases[] = {
        {"kind 0", L"0", "1,2,3\n", 0},
        {"empty list", L"1", "", 1},
        {"bad lines only", L"1", "a,b\nx\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(L"autoshare_type", c.kind);
        {
            // Released before the tick: the handler needs this lock while Tick waits for its
            // answer.
            std::lock_guard<std::mutex> hold(lock_);
            tipList_ = c.list;
        }
        const int before = downloads();
        tickAt(17, 30);
        set(L"is_autoshare_finished", L"5");
        // The mark was set to 5, so the 1 read below was written by this tick. A run that posts
        // nothing does not use up the day: two ticks make two downloads.
        tickAt(17, 31);
        EXPECT_TRUE(posted_.empty());
        EXPECT_EQ(finished(), 1);
        EXPECT_EQ(downloads() - before, 2 * c.downloadsPerTick);
    }
}

TEST_F(CloudAutoShareTest, FailedDownloadRetries) {
    set(L"autoshare_host", server_.baseUrl() + "/nowhere");
    tickAt(17, 0);
    tickAt(17, 1);
    EXPECT_TRUE(posted_.empty());
    int misses = 0;
    // A prefix test, since downloads() counts just the exact list path.
    for (const auto& r : server_.requests()) misses += r.path.rfind("/nowhere", 0) == 0;
    EXPECT_EQ(misses, 2);
}

TEST_F(CloudAutoShareTest, NoPageOrNoClockDoesNothing) {
    hasPage_ = false;
    tickAt(18, 0);
    hasPage_ = true;
    tickAt(-1, 0);
    EXPECT_EQ(downloads(), 0);
    EXPECT_TRUE(posted_.empty());
    EXPECT_EQ(finished(), -9);
}

TEST_F(CloudAutoShareTest, StartsOnlyWhenSwitchedOn) {
    share().Start();
    EXPECT_FALSE(share().Enabled());
    // A fresh object meets the changed switch, whether it is read on construction or in Start.
    share_.reset();
    set(L"is_auto_share", L"1");
    share().Start();
    EXPECT_TRUE(share().Enabled());
    share().Stop();
    // A second Stop must do no harm.
    share().Stop();
}

}  // namespace
