// History archive downloads against the archive routes of the test HTTP
// host: month, day and commodity archives are downloaded, unpacked with the
// real 7za and imported into t_history, with progress notices; missing
// archives, failed transfers and cancelling.

#include "feedgate/netio/history_download.h"

#include <filesystem>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "datahelpers/qvtime.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "http_server.h"
#include "netio_fixture.h"
#include "testkit/hisarchive/his_archive.h"

namespace fs = std::filesystem;
namespace ha = testkit::hisarchive;

namespace {

using netiotest::ManagerTest;
using netiotest::waitFor;
using netiotest::world;

// The three columns the tests compare; the defaulted equality lets whole vectors of rows be
// checked in one EXPECT_EQ.
struct Row {
    std::uint64_t time;
    std::int32_t close;
    std::int64_t volume;
    bool operator==(const Row&) const = default;
};
// Googletest finds this by argument-dependent lookup, so a failed comparison prints
// time:close:volume instead of raw bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << r.time << ":" << r.close << ":" << r.volume; }

// Each test files a download through download(), which returns only once no task is left, and then
// reads the results: progress() for the notices, stored() against expected() for the rows,
// requested() for what was fetched.
class HistoryDownload : public ManagerTest {
protected:
    HistoryDownload() : archive_(world()) {
        // The routes are registered before the server starts, so that the first request already
        // finds them.
        archive_.addRoutes(server_);
        server_.start();
    }
    void SetUp() override {
        ManagerTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function; without this check the code
        // below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        // The archive server's address, as the installation's string table holds it.
        auto config = g_dbmgr.GetConfigDB();
        // Deleting first leaves one row of this name, whatever the table held before.
        config->run("delete from string_table where name = ?;", {std::string("HisDataDownloadURL")});
        config->run("insert into string_table values(?,?,?,'');",
                    {std::string("HisDataDownloadURL"), std::int64_t{0}, server_.baseUrl() + "/data/history/"});
        stock_ = archive_.marketCommodities(1).front();
    }

    // Files a download and waits until the worker has finished it.
    int download(std::vector<std::uint32_t> ids, std::int32_t start, std::int32_t end) {
        // The returned number identifies the task: progress notices carry it as their value, and
        // cancelling takes it too.
        const int number = mgr_->_network_io.RequestDownloadHisData(1, ids, start, end, 1);
        EXPECT_GT(number, 0);
        // The count covers all filed tasks, not just this one. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value.
        EXPECT_TRUE(waitFor([&] { return mgr_->_network_io.Sizes().task == 0; }, std::chrono::seconds(60)));
        return number;
    }

    // Keeps the notices of kind 103 whose value is the given task number, so two downloads in one
    // test do not mix. The optional flags are filled in step with the texts: flags[i] belongs to
    // texts[i].
    std::vector<std::string> progress(int number, std::vector<std::wstring>* flags = nullptr) {
        std::vector<std::string> texts;
        for (const auto& n : notices())
            if (n.kind == 103 && n.value == number) {
                texts.push_back(n.narrow);
                if (flags) flags->push_back(n.wide);
            }
        return texts;
    }

    // Sorted by time because the comparison with expected() goes position by position.
    std::vector<Row> stored(std::uint32_t id) {
        std::vector<Row> rows;
        auto db = g_dbmgr.GetHistoryDB(1, 1);
        auto q = db->prepare("select time, close, volume from t_history where commodity_id = ? and period = 1 order by time;",
                             {static_cast<std::int64_t>(id)});
        while (q.step()) rows.push_back({static_cast<std::uint64_t>(q.getInt64(0)), q.getInt(1), q.getInt64(2)});
        return rows;
    }

    // The archive's own records for the range, less those without volume, which the importer does
    // not write either.
    std::vector<Row> expected(std::uint32_t id, int from, int to) {
        std::vector<Row> rows;
        for (const auto& r : archive_.records(id, from, to))
            if (r.volume != 0) rows.push_back({static_cast<std::uint64_t>(r.time), r.close, r.volume});
        return rows;
    }

    bool requested(const std::string& name) {
        const auto names = archive_.requested();
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // Joins every .di.err file in directory order, which is unspecified, so look for a message
    // with find and do not rely on its position.
    std::string errorLog() {
        std::string log;
        for (const auto& e : fs::directory_iterator(root_ + "/Log"))
            if (e.path().string().ends_with(".di.err")) {
                std::ifstream in(e.path(), std::ios::binary);
                log += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return log;
    }

    bool downloadFolderEmpty() {
        const fs::path folder = root_ + "/HisDownload";
        // The directory check comes first because is_empty throws on a missing path; a missing
        // folder therefore counts as a failure, not as empty.
        return fs::is_directory(folder) && fs::is_empty(folder);
    }

    testkit::HttpServer server_;
    ha::HisArchive archive_;
    std::uint32_t stock_ = 0;
};

// An empty id list asks for the whole market. February 15 to April 10 touches three months, hence
// three notices, and the rows of the first and last month are cut to the requested days.
TEST_F(HistoryDownload, MonthArchivesAreImportedWithProgressNotices) {
    const int number = download({}, 20240215, 20240410);
    std::vector<std::wstring> flags;
    EXPECT_EQ(progress(number, &flags),
              (std::vector<std::string>{"[202402-202402] 1/3", "[202403-202403] 2/3", "[202404-202404] 3/3"}));
    EXPECT_EQ(flags, std::vector<std::wstring>(3, L"true"));
    const auto rows = stored(stock_);
    EXPECT_FALSE(rows.empty());
    EXPECT_EQ(rows, expected(stock_, 20240215, 20240410));
    // The stored date is the first day of the last imported month, not the requested end of
    // 20240410.
    EXPECT_EQ(CStaticDataMgr::Instance().GetHisDataLastDate(1), 20240401);
    EXPECT_TRUE(downloadFolderEmpty());
}

// Stepping from 202412 must give 202501, not 202413.
TEST_F(HistoryDownload, AMonthAcrossTheYearEndFollowsDecember) {
    const int number = download({}, 20241115, 20250120);
    EXPECT_EQ(progress(number),
              (std::vector<std::string>{"[202411-202411] 1/3", "[202412-202412] 2/3", "[202501-202501] 3/3"}));
    EXPECT_EQ(CStaticDataMgr::Instance().GetHisDataLastDate(1), 20250101);
}

TEST_F(HistoryDownload, AMissingMonthIsSkippedAndStaysDue) {
    archive_.setMissing("kld202403.bz2");
    const int number = download({}, 20240215, 20240410);
    std::vector<std::wstring> flags;
    // The missing month is still announced and flagged true; only a failed transfer gives false.
    EXPECT_EQ(progress(number, &flags).size(), 3u);
    EXPECT_EQ(flags, std::vector<std::wstring>(3, L"true"));
    // Both parts are in time order and February precedes April, so appending them matches the
    // sorted query.
    auto want = expected(stock_, 20240215, 20240229);
    const auto april = expected(stock_, 20240401, 20240410);
    want.insert(want.end(), april.begin(), april.end());
    EXPECT_EQ(stored(stock_), want);
    // The stored date does not pass the month that is still missing.
    EXPECT_EQ(CStaticDataMgr::Instance().GetHisDataLastDate(1), 20240201);
}

// Unlike a missing month, a failed transfer ends the task: its own notice carries false, April is
// never requested, and the February rows already imported stay.
TEST_F(HistoryDownload, ATransferFailureStopsTheDownload) {
    archive_.setFailing("kld202403.bz2");
    const int number = download({}, 20240215, 20240410);
    std::vector<std::wstring> flags;
    EXPECT_EQ(progress(number, &flags), (std::vector<std::string>{"[202402-202402] 1/3", "[202403-202403] 2/3"}));
    EXPECT_EQ(flags, (std::vector<std::wstring>{L"true", L"false"}));
    EXPECT_FALSE(requested("kld202404.bz2"));
    EXPECT_EQ(stored(stock_), expected(stock_, 20240215, 20240229));
    EXPECT_EQ(CStaticDataMgr::Instance().GetHisDataLastDate(1), 20240201);
}

TEST_F(HistoryDownload, CancellingStopsAtTheNextMonth) {
    int number = 0;
    auto conn = CStaticDataMgr::Instance().ConnectEventNotice(
        [&](eEventNoticeType_T kind, int value, const wchar_t*, const std::string&, unsigned) {
            // The number has to come from the notice, because download() returns it only after the
            // worker has finished.
            if (kind == 103) mgr_->_network_io.CancelBackgroundTask(value);
        });
    number = download({}, 20240215, 20240410);
    conn.disconnect();
    // The cancel arrives with the first month's notice, so March is neither announced nor
    // requested.
    EXPECT_EQ(progress(number), std::vector<std::string>{"[202402-202402] 1/3"});
    EXPECT_FALSE(requested("kld202403.bz2"));
}

TEST_F(HistoryDownload, TheNextCallerDoesNotWaitForARunningDownload) {
    std::future<int> second;
    auto conn = CStaticDataMgr::Instance().ConnectEventNotice(
        [&](eEventNoticeType_T kind, int, const wchar_t*, const std::string&, unsigned) {
            // The second download raises notices of kind 103 as well; checking the future keeps
            // this handler from filing again.
            if (kind != 103 || second.valid()) return;
            // Filed from another thread while the first download is under way.
            second = std::async(std::launch::async,
                                [&] { return mgr_->_network_io.RequestDownloadHisData(1, {}, 20240110, 20240110, 1); });
            // The wait sits inside the handler, so a request that needed this handler to return
            // first would time out here.
            EXPECT_EQ(second.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        });
    download({}, 20240215, 20240315);
    conn.disconnect();
    // Calling get() on a future that was never set is undefined, so the test stops here if no
    // notice came.
    ASSERT_TRUE(second.valid());
    const int number = second.get();
    EXPECT_GT(number, 0);
    ASSERT_TRUE(waitFor([&] { return mgr_->_network_io.Sizes().task == 0; }, std::chrono::seconds(60)));
    // A single day gives two notices, 1/2 and 2/2, as in the day archive test.
    EXPECT_EQ(progress(number).size(), 2u);
}

// Equal start and end dates select the day archive. It holds the whole market, so every commodity
// is checked, not just stock_.
TEST_F(HistoryDownload, ADayArchiveImportsThatDay) {
    const int number = download({}, 20240110, 20240110);
    EXPECT_EQ(progress(number),
              (std::vector<std::string>{"[20240110-20240110] 1/2", "[20240110-20240110] 2/2"}));
    for (auto id : archive_.marketCommodities(1))
        EXPECT_EQ(stored(id), expected(id, 20240110, 20240110)) << id;
    EXPECT_TRUE(downloadFolderEmpty());
}

// A reversed range is still accepted and numbered, since download() expects a positive number, but
// it finishes without a notice or a request.
TEST_F(HistoryDownload, StartAfterEndDownloadsNothing) {
    const int number = download({}, 20240410, 20240215);
    EXPECT_TRUE(progress(number).empty());
    EXPECT_TRUE(archive_.requested().empty());
}

// Passing ids switches to files per commodity: <id>kld.bz2 for past years and <id>kld2026.dat for
// the current one.
class CommodityDownload : public HistoryDownload {
protected:
    void SetUp() override {
        HistoryDownload::SetUp();
        if (HasFatalFailure()) return;
        auto s = mgr_->HistoryDownloadServices();
        // Pins the clock to 1 June 2026, which makes 2026 the current year; on the real clock the
        // choice of files would change with the calendar.
        s.now = [] { return qvtime_to_time_t(20260601100000000ULL); };
        mgr_->SetHistoryDownloadServices(s);
        ids_ = archive_.marketCommodities(1);
        // Needs a market of at least three commodities; with fewer, resize would pad the list with
        // id 0.
        ids_.resize(3);
    }
    // The first n notices of a run over all ids. The total stays ids_.size(), so codeTexts(2) ends
    // in 1/3 and 2/3.
    std::vector<std::string> codeTexts(std::size_t n) {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < n; ++i)
            texts.push_back("[" + world().commodity(ids_[i])->code + "] " + std::to_string(i + 1) + "/" +
                            std::to_string(ids_.size()));
        return texts;
    }
    std::vector<std::uint32_t> ids_;
};

// The range crosses New Year 2026, so each commodity needs both files, and their rows must join
// without a gap or a duplicate.
TEST_F(CommodityDownload, OldAndCurrentYearFilesAreImported) {
    const int number = download(ids_, 20251101, 20260131);
    EXPECT_EQ(progress(number), codeTexts(3));
    for (auto id : ids_) {
        const std::string s = std::to_string(id);
        EXPECT_TRUE(requested(s + "kld.bz2"));
        EXPECT_TRUE(requested(s + "kld2026.dat"));
        EXPECT_EQ(stored(id), expected(id, 20251101, 20260131)) << id;
    }
    EXPECT_TRUE(downloadFolderEmpty());
}

TEST_F(CommodityDownload, ARangeInsideTheCurrentYearFetchesOnlyTheYearFiles) {
    download(ids_, 20260105, 20260301);
    for (auto id : ids_) {
        EXPECT_FALSE(requested(std::to_string(id) + "kld.bz2"));
        EXPECT_EQ(stored(id), expected(id, 20260105, 20260301)) << id;
    }
}

TEST_F(CommodityDownload, ATransferFailureOfOneCommodityStopsBeforeTheNext) {
    archive_.setFailing(std::to_string(ids_[1]) + "kld.bz2");
    const int number = download(ids_, 20251101, 20251231);
    std::vector<std::wstring> flags;
    // The failing commodity is announced too, with false; the third gets no notice.
    EXPECT_EQ(progress(number, &flags), codeTexts(2));
    EXPECT_EQ(flags, (std::vector<std::wstring>{L"true", L"false"}));
    EXPECT_FALSE(requested(std::to_string(ids_[2]) + "kld.bz2"));
    EXPECT_EQ(stored(ids_[0]), expected(ids_[0], 20251101, 20251231));
}

// A server's 785-byte archive that expands to 1 GiB is stopped at what one
// commodity's records can hold: refused with a logged error, nothing of it
// written, and the next commodity imported as usual.
TEST_F(CommodityDownload, AnArchiveExpandingBeyondItsRecordsIsRefused) {
    const std::string bomb = std::to_string(ids_[0]) + "kld.bz2";
    {
        std::ifstream in(fs::path(NETIO_TEST_DATA) / "expands-to-1gib.bz2", std::ios::binary);
        archive_.setBytes(1, bomb,
                          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    const int number = download(ids_, 20251101, 20251231);
    // A refused archive does not end the task as a failed transfer does: all three commodities are
    // announced.
    EXPECT_EQ(progress(number), codeTexts(3));
    EXPECT_TRUE(stored(ids_[0]).empty());
    EXPECT_EQ(stored(ids_[1]), expected(ids_[1], 20251101, 20251231));
    EXPECT_TRUE(downloadFolderEmpty());
    const std::string log = errorLog();
    EXPECT_NE(log.find("history archive " + bomb + " refused: it expands beyond"), std::string::npos) << log;
}

// A year file served larger than a century of bars is refused before it is
// read, with a logged error.
TEST_F(CommodityDownload, AYearFileLargerThanItsRecordsCanHoldIsNotRead) {
    const std::string year = std::to_string(ids_[0]) + "kld2026.dat";
    // 2u << 20 is 2 * 1,048,576 = 2,097,152 bytes, the size the log line must name.
    archive_.setBytes(1, year, std::string(2u << 20, '\0'));
    download({ids_[0]}, 20260105, 20260301);
    EXPECT_TRUE(stored(ids_[0]).empty());
    EXPECT_NE(errorLog().find("history file " + year + " refused: 2097152 bytes, more than"),
              std::string::npos)
        << errorLog();
}

// The importer of one commodity file, fed with records made by hand.
TEST_F(HistoryDownload, RecordsWithoutVolumeOrOutsideTheRangeAreNotWritten) {
    NetworkIO::CommonRequestTast task;
    ha::DatRecord in_range{20240105000000000LL, 1000, 5000, 50, 0, 990, 995, 1010, 990};
    // Each copy differs from the accepted record in what should exclude it: this one lies inside
    // the range and lacks only volume.
    ha::DatRecord no_volume = in_range;
    no_volume.time = 20240108000000000LL;
    no_volume.volume = 0;
    ha::DatRecord too_late = in_range;
    // One day past the end date 20240131; the early record below falls just before the start.
    too_late.time = 20240201000000000LL;
    ha::DatRecord too_early = in_range;
    too_early.time = 20231229000000000LL;
    // The importer takes the commodity id from the digits that begin the file name.
    const std::string path = root_ + "/" + std::to_string(stock_) + "kld.dat";
    {
        std::ofstream out(path, std::ios::binary);
        out << ha::datFile({too_early, in_range, no_volume, too_late});
    }
    EXPECT_TRUE(task.HisDataFileToDB(path, 1, 1, 20240101, 20240131));
    EXPECT_EQ(stored(stock_), (std::vector<Row>{{20240105000000000ULL, 1000, 50}}));
    // Nothing accepted: nothing changed.
    {
        // Opening without append truncates the file, so only the record without volume remains.
        std::ofstream out(path, std::ios::binary);
        out << ha::datFile({no_volume});
    }
    EXPECT_FALSE(task.HisDataFileToDB(path, 1, 1, 20240101, 20240131));
    // A name without a commodity id is refused.
    EXPECT_FALSE(task.HisDataFileToDB(root_ + "/kld.dat", 1, 1, 20240101, 20240131));
}

}  // namespace
