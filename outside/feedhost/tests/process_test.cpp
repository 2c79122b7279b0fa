// The real program: single instance, a request over the real pipe, and a
// clean end on SIGTERM. Each test gets its own install root and its own
// runtime folder, so it never meets another Feedhost of this user.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <signal.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "feedgate/api/byte_io.h"
#include "host_process.h"
#include "pipe_commands.h"
#include "pipe_host.h"
#include "pipelink.h"
#include "reply_decoders.h"
#include "request_encoders.h"
#include "system/system.h"
#include "testkit/httpd/http_server.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/seed/seed.h"
#include "testkit/world/world.h"
#include "wait_for.h"

namespace feedhost {
namespace {

TEST_F(FeedhostProcess, SecondInstanceExitsAtOnceAndTermEndsTheFirstCleanly) {
    startFirst();

    plat::sys::Process second;
    ASSERT_TRUE(second.start({program_.string()}, root_));
    ASSERT_TRUE(second.wait(15s)) << "the second instance kept running";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(first_.running());
    EXPECT_TRUE(pipelink_find(kPipeName));

    first_.terminate();
    ASSERT_TRUE(endsWhileWorking(first_)) << "SIGTERM did not end the host";
    EXPECT_EQ(first_.exitCode(), 0);
    EXPECT_FALSE(pipelink_find(kPipeName));
}

TEST_F(FeedhostProcess, EachStopSignalEndsTheHostCleanly) {
    // Ctrl-C, a closed session and a kill alike: the clients let go, the
    // history saved, the pipe gone.
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) {
        ASSERT_NO_FATAL_FAILURE(startFirst());
        ASSERT_EQ(::kill(first_.pid(), signal), 0);
        ASSERT_TRUE(first_.wait(20s)) << "signal " << signal << " did not end the host";
        EXPECT_EQ(first_.exitCode(), 0) << signal;
        EXPECT_FALSE(pipelink_find(kPipeName)) << signal;
        EXPECT_TRUE(fs::is_empty(root_ / "run")) << "the pipe and its lock went, signal " << signal;
    }
}

TEST_F(FeedhostProcess, AnswersARequestOverThePipeAndSavesOnTerm) {
    startFirst();
    ASSERT_EQ(pipelink_connect(kPipeName, 3000, ignoreIncoming, nullptr), 1);

    // Id 0 is never attended: the data service answers false.
    const auto request = feedport::request::AttendDataCheckRef(0, DATATYPE_QUOTE, PERIOD_NONE);
    ASSERT_GT(pipelink_send(request.data(), static_cast<int>(request.size())), 0);
    std::vector<std::uint8_t> reply(9);
    ASSERT_EQ(pipelink_reply(reply.data(), 8), 8);
    EXPECT_EQ(reply[0], feedport::kAttendDataCheckRef);
    EXPECT_EQ(reply[4], 9);  // header and one byte
    ASSERT_EQ(pipelink_reply(reply.data() + 8, 1), 1);
    EXPECT_FALSE(feedport::decodeBool(reply, feedport::kAttendDataCheckRef));
    pipelink_disconnect();

    first_.terminate();
    ASSERT_TRUE(endsWhileWorking(first_)) << "SIGTERM did not end the host";
    EXPECT_EQ(first_.exitCode(), 0);
}

}  // namespace
}  // namespace feedhost

namespace feedhost {
namespace {

// The line the host's start check writes once its data service has
// started, from whichever log it went to; empty until then.
std::string startCheckLine(const fs::path& root) {
    const std::string mark = "Feedhost::StartUp, hooks left empty:";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root / "Log", ec)) {
        std::ifstream log(entry.path());
        // A line is whole once its "\r\n" is written.
        for (std::string line; std::getline(log, line);)
            if (const auto at = line.find(mark); at != std::string::npos && line.back() == '\r')
                return line.substr(at, line.size() - 1 - at);
    }
    return {};
}

// The host's own start-up fills every entry of the data service's structs:
// the check derived from their tables finds none empty.
TEST_F(FeedhostProcess, StartsWithEveryDataServiceHookFilled) {
    const testkit::world::World world(testkit::world::WorldConfig::small());
    testkit::marketsim::MarketSim sim(world);
    ASSERT_NO_FATAL_FAILURE(installWithMarket(world, sim));
    startFirst();
    std::string line;
    ASSERT_TRUE(waitFor([&] { return !(line = startCheckLine(root_)).empty(); }, 60s)) << "no start check written";
    EXPECT_EQ(line, "Feedhost::StartUp, hooks left empty: none");
}

// The start-up opens and prepares the local stores before any client asks
// (the client database gains its added column and backup tables), so that
// a start's first call, the launcher's hand-over of the user, and the
// launcher's CloseDB behind it do not wait for that preparation.
TEST_F(FeedhostProcess, ItsStartUpPreparesTheLocalStoresBeforeAnyCall) {
    const testkit::world::World world(testkit::world::WorldConfig::small());
    testkit::marketsim::MarketSim sim(world);
    ASSERT_NO_FATAL_FAILURE(installWithMarket(world, sim));
    const auto prepared = [this] {
        sqlite3* db = nullptr;
        bool found = false;
        if (sqlite3_open_v2((root_ / "Data" / "talvor_client.dat").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* q = nullptr;
            const char* sql =
                "select (select count(*) from sqlite_master where name = 'block_info_bak') + "
                "(select count(*) from pragma_table_info('block_info') where name = 'fld_Groupid');";
            if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
                found = sqlite3_column_int(q, 0) == 2;
            sqlite3_finalize(q);
        }
        sqlite3_close(db);
        return found;
    };
    ASSERT_FALSE(prepared());
    startFirst();
    ASSERT_TRUE(waitFor([&] { return !startCheckLine(root_).empty(); }, 60s)) << "no start check written";
    EXPECT_TRUE(prepared());
}

// The launcher hands the user over with the synchronisation of the user's
// groups, then asks CloseDB before it starts the terminal: the answer does
// not wait for the synchronisation's web service, and the synchronisation
// still asks it. The service holds its first answer until the test lets it
// go, or for 8 s, within the data service's 10 s for a web call: a CloseDB
// that waits for the synchronisation comes after that answer.
TEST_F(FeedhostProcess, CloseDBIsAnsweredWhileTheUsersGroupsWaitForTheWeb) {
    const testkit::world::World world(testkit::world::WorldConfig::small());
    testkit::marketsim::MarketSim sim(world);
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false, letGo = false, answered = false;
    const auto release = [&] {
        std::lock_guard lock(mutex);
        letGo = true;
        changed.notify_all();
    };
    testkit::HttpServer web;
    web.route("*", "/custom/*", [&](const testkit::HttpRequest&) {
        std::unique_lock lock(mutex);
        asked = true;
        changed.notify_all();
        changed.wait_for(lock, 8s, [&] { return letGo; });
        answered = true;
        return testkit::HttpResponse{200, {}, "{\"stockno\":\"0\"}"};
    });
    ASSERT_TRUE(web.start());
    // The held answer goes before the server stops, however the test ends.
    const std::shared_ptr<void> letGoAtEnd(nullptr, [&](void*) { release(); });
    testkit::seed::SeedOptions options;
    options.serviceBaseUrl = web.baseUrl();
    ASSERT_NO_FATAL_FAILURE(installWithMarket(world, sim, options));
    startFirst();
    ASSERT_EQ(pipelink_connect(kPipeName, 3000, ignoreIncoming, nullptr), 1);

    stUserInfo info;
    std::snprintf(info.username, sizeof info.username, "%s", options.user.c_str());
    const auto user = feedport::request::SetUserInfo(info, true);
    ASSERT_GT(pipelink_send(user.data(), static_cast<int>(user.size())), 0);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return asked; })) << "the groups were never synchronised";
    }
    const auto reply = ask(feedport::request::Empty(feedport::kCloseDB));
    bool answeredWhileHeld = false;
    {
        std::lock_guard lock(mutex);
        answeredWhileHeld = !answered;
    }
    release();
    EXPECT_TRUE(answeredWhileHeld) << "CloseDB waited for the web service";
    EXPECT_EQ(feedport::decodeInt(reply, feedport::kCloseDB), 0);
    pipelink_disconnect();
    first_.terminate();
    ASSERT_TRUE(endsWhileWorking(first_)) << "SIGTERM did not end the host";
    EXPECT_EQ(first_.exitCode(), 0);
}

// The whole road with the real data service: a seeded install, the test
// market-data server, a registration and a subscription; the data service's
// pull signal reaches the client as its incoming message, and SIGTERM still
// ends the host cleanly with the managers holding data.
TEST_F(FeedhostProcess, ForwardsTheDataServicesSignalsToTheClient) {
    const testkit::world::World world(testkit::world::WorldConfig::small());
    testkit::marketsim::MarketSim sim(world);
    ASSERT_NO_FATAL_FAILURE(installWithMarket(world, sim));
    const std::uint32_t id = world.commodities().front().id;

    startFirst();
    Incoming incoming;
    ASSERT_EQ(pipelink_connect(kPipeName, 3000, &Incoming::collect, &incoming), 1);
    const auto reg = feedport::request::AttendDataPullRegister(DATATYPE_HISTORY);
    ASSERT_GT(pipelink_send(reg.data(), static_cast<int>(reg.size())), 0);
    const auto add = feedport::request::AttendDataAddRef(id, DATATYPE_HISTORY, PERIOD_DAY);
    ASSERT_GT(pipelink_send(add.data(), static_cast<int>(add.size())), 0);

    const auto commodity = feedport::decodeCommodity(ask(feedport::request::FetchCommodityData(id)),
                                                     feedport::kFetchCommodityDataOne);
    EXPECT_EQ(commodity->id, id);
    EXPECT_TRUE(
        feedport::decodeBool(ask(feedport::request::AttendDataCheckRef(id, DATATYPE_HISTORY, PERIOD_DAY)),
                             feedport::kAttendDataCheckRef));
    stDividedInfo_T divided;
    divided.time = 19700101080000000LL;
    // The host may still be signing in to the server: fetch again now and
    // then, as a chart does, until the answer is announced.
    const auto fetch =
        feedport::request::FetchKchartData(id, PERIOD_DAY, divided, 20301231000000000LL, -50, false, false);
    auto lastFetch = std::chrono::steady_clock::now() - 1s;
    EXPECT_TRUE(waitFor([&] {
        if (std::chrono::steady_clock::now() - lastFetch >= 500ms) {
            ask(fetch);
            lastFetch = std::chrono::steady_clock::now();
        }
        return incoming.has(79, id);
    })) << "no pulled history reached the client";

    pipelink_disconnect();
    first_.terminate();
    ASSERT_TRUE(endsWhileWorking(first_)) << "SIGTERM did not end the host";
    EXPECT_EQ(first_.exitCode(), 0);
}

}  // namespace
}  // namespace feedhost

namespace feedhost {
namespace {

using HistoryKey = std::pair<std::uint32_t, eTimePeriod_T>;

// The bar times of (id, period) in the history file of its market and
// period, ascending; empty when the file or its rows are missing.
std::vector<std::uint64_t> storedBarTimes(const fs::path& root, std::uint16_t market, eTimePeriod_T period,
                                          std::uint32_t id) {
    char name[64];
    std::snprintf(name, sizeof name, "talvor_history_%08u.dat",
                  static_cast<unsigned>(market) * 1000u + static_cast<unsigned>(period));
    std::vector<std::uint64_t> times;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((root / "Data" / name).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return times;
    }
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, "select time from t_history where commodity_id = ? and period = ? order by time;",
                           -1, &query, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(query, 1, id);
        sqlite3_bind_int64(query, 2, period);
        while (sqlite3_step(query) == SQLITE_ROW)
            times.push_back(static_cast<std::uint64_t>(sqlite3_column_int64(query, 0)));
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return times;
}

// The host's own log: each step of its way out is timed there.
std::string hostLog(const fs::path& root) {
    std::string text;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root / "Log", ec)) {
        if (entry.path().extension() != ".log") continue;
        std::ifstream in(entry.path());
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

// A second signal right after the first (a log-out's SIGTERM and SIGHUP)
// leaves the way out to end by itself: history saved, workers joined, the
// pipe's files gone.
TEST_F(FeedhostProcess, ASecondSignalDoesNotCutTheWayOutShort) {
    ASSERT_NO_FATAL_FAILURE(startFirst());
    ASSERT_EQ(::kill(first_.pid(), SIGTERM), 0);
    ASSERT_EQ(::kill(first_.pid(), SIGHUP), 0);
    ASSERT_TRUE(endsWhileWorking(first_)) << hostLog(root_);
    EXPECT_EQ(first_.exitCode(), 0) << hostLog(root_);
    EXPECT_NE(hostLog(root_).find("workers joined, exiting with 1 thread(s)"), std::string::npos) << hostLog(root_);
    EXPECT_TRUE(fs::is_empty(root_ / "run"));
}

// The host buffers the K-lines of every commodity of the world in two
// periods (a few hundred entries over several history files); SIGTERM saves
// each of them whole before the host ends.
TEST_F(FeedhostProcess, TermSavesEveryBufferedHistoryBeforeEnding) {
    const testkit::world::World world(testkit::world::WorldConfig::small());
    testkit::marketsim::MarketSim sim(world);
    ASSERT_NO_FATAL_FAILURE(installWithMarket(world, sim));
    std::map<HistoryKey, std::uint16_t> markets;
    for (const auto& c : world.commodities())
        if (c.market != 0)
            for (eTimePeriod_T period : {PERIOD_DAY, PERIOD_WEEK}) markets[{c.id, period}] = c.market;
    ASSERT_GT(markets.size(), 200u);

    startFirst();
    ASSERT_EQ(pipelink_connect(kPipeName, 3000, ignoreIncoming, nullptr), 1);
    stDividedInfo_T divided;
    divided.time = 19700101080000000LL;
    // The whole history of each: more rows than the world has days.
    const auto fetch = [&](const HistoryKey& key) {
        return feedport::decodeKchart(
            ask(feedport::request::FetchKchartData(key.first, key.second, divided, 20301231000000000LL, -5000,
                                                   false, false)),
            feedport::kFetchKchartData);
    };
    // The first fetch asks the server; the answer is buffered when a later
    // fetch returns bars.
    std::map<HistoryKey, std::vector<std::uint64_t>> fetched;
    auto lastRound = std::chrono::steady_clock::now() - 1s;
    ASSERT_TRUE(waitFor(
        [&] {
            if (std::chrono::steady_clock::now() - lastRound < 300ms) return false;
            lastRound = std::chrono::steady_clock::now();
            for (const auto& [key, market] : markets) {
                if (fetched.count(key)) continue;
                const auto answer = fetch(key);
                if (answer->count <= 0) continue;
                auto& times = fetched[key];
                for (const auto& bar : answer->items) times.push_back(bar.time);
            }
            return fetched.size() == markets.size();
        },
        60s))
        << fetched.size() << " of " << markets.size() << " histories buffered";
    pipelink_disconnect();

    first_.terminate();
    ASSERT_TRUE(endsWhileWorking(first_)) << "SIGTERM did not end the host; its log:\n" << hostLog(root_);
    EXPECT_EQ(first_.exitCode(), 0) << hostLog(root_);
    // The network IO, its requests and the saver ran: every one of their
    // threads was joined before main returned, the main thread alone left.
    EXPECT_NE(hostLog(root_).find("workers joined, exiting with 1 thread(s)"), std::string::npos) << hostLog(root_);
    EXPECT_TRUE(fs::is_empty(root_ / "run")) << "the pipe and its lock went with the host";
    for (const auto& [key, times] : fetched)
        EXPECT_EQ(storedBarTimes(root_, markets[key], key.second, key.first), times)
            << "commodity " << key.first << " period " << key.second;
}

}  // namespace
}  // namespace feedhost

namespace feedhost {
namespace {

// The data host with a custom group of six Shenzhen shares of the user's,
// as the terminal keeps it in the client database, opened as a quote list
// opens it.
class CustomGroupOnTheHost : public FeedhostProcess {
protected:
    static constexpr std::uint32_t kGroup = 2u - 0x30000u;  // the user's second group
    static constexpr auto kByGroupOrder = static_cast<eTitleID_T>(4096);

    void SetUp() override {
        FeedhostProcess::SetUp();
        ASSERT_NO_FATAL_FAILURE(installWithMarket(world_, sim_));
        for (const auto& c : world_.commodities())
            if (c.market == 2 && c.kind == testkit::world::Kind::AShare && ids_.size() < 6) ids_.push_back(c.id);
        ASSERT_EQ(ids_.size(), 6u);
        const std::string user = testkit::seed::SeedOptions{}.user;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((root_ / "Data" / "talvor_client.dat").c_str(), &db), SQLITE_OK);
        std::string sql = "insert into block_info values(2,'','szgroup',NULL,1,'" + user + "');";
        for (std::size_t i = 0; i < ids_.size(); ++i)
            sql += "insert into block_code_info values(2," + std::to_string(ids_[i]) + "," + std::to_string(i) +
                   ",'" + user + "');";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);

        startFirst();
        ASSERT_EQ(pipelink_connect(kPipeName, 3000, &Incoming::collect, &incoming_), 1);
        stUserInfo info;
        std::snprintf(info.username, sizeof info.username, "%s", user.c_str());
        for (const auto& message :
             {feedport::request::SetUserInfo(info, false), feedport::request::AttendDataPullRegister(DATATYPE_SORT),
              feedport::request::AttendDataPushRegister(DATATYPE_SORT),
              feedport::request::AttendDataAddRef(kGroup, DATATYPE_SORT, PERIOD_NONE)})
            ASSERT_GT(pipelink_send(message.data(), static_cast<int>(message.size())), 0);
    }

    std::shared_ptr<stQuoteListFetchData> page(bool passive, eTitleID_T column = kByGroupOrder,
                                               unsigned direction = 1) {
        return feedport::decodeListPage(
            ask(feedport::request::FetchTitleSortData(columns_, kGroup, column, direction, 0, 0, 20, passive)),
            feedport::kFetchTitleSortData);
    }
    // How many times the data service has told the group that something of
    // it arrived.
    std::size_t tells() {
        std::lock_guard lock(incoming_.mutex);
        std::size_t n = 0;
        for (const auto& [message, told] : incoming_.messages)
            if (message >= feedport::kDataArrivalFirst && message <= feedport::kDataArrivalLast &&
                std::find(told.begin(), told.end(), kGroup) != told.end())
                ++n;
        return n;
    }
    // Every row of the group's page has its price.
    bool priced() {
        const auto rows = page(true);
        if (!rows || rows->rows.size() != ids_.size()) return false;
        for (const auto& row : rows->rows)
            if (!row || row->empty() || row->front().text == L"--" || row->front().text == L"0.00") return false;
        return true;
    }
    // Opens the group as a list does (one request, then it reads again only
    // when told) and waits until it is priced; the number of tells read.
    std::size_t openAndWaitForPrices() {
        std::shared_ptr<stQuoteListFetchData> first;
        EXPECT_TRUE(waitFor([&] {
            first = page(false);
            return first && first->ids.size() == ids_.size();
        })) << "the group lists no members";
        if (first) {
            EXPECT_EQ(first->ids, ids_);
        }
        std::size_t read = 0;
        EXPECT_TRUE(waitFor([&] {
            const std::size_t now = tells();
            if (now == read) return false;
            read = now;
            return priced();
        })) << "the group was told " << read << " times, and its shares have no price";
        return read;
    }

    const testkit::world::World world_{testkit::world::WorldConfig::small()};
    testkit::marketsim::MarketSim sim_{world_};
    std::vector<std::uint32_t> ids_;
    Incoming incoming_;
    const std::vector<stTitleDesc> columns_{stTitleDesc{TITLE_LAST, 0}};
};

// Opened first thing, before anything else has asked about that market (as
// at sign-in): its quotes come at once, and every later push tells it.
TEST_F(CustomGroupOnTheHost, IsPricedFirstThingAndFollowsThePushes) {
    const std::size_t read = openAndWaitForPrices();
    EXPECT_TRUE(waitFor([&] { return tells() > read; })) << "the group heard nothing of the pushes";
}

// Sorting by 量比 reads the group's quotes through the quote view of the
// memory database: both directions list every member, and the data host
// logs no failure of its tables.
TEST_F(CustomGroupOnTheHost, SortsByVolumeRatio) {
    openAndWaitForPrices();
    const auto byVolumeRatio = static_cast<eTitleID_T>(97);
    std::vector<std::uint32_t> expected = ids_;
    std::sort(expected.begin(), expected.end());
    for (const unsigned direction : {0u, 1u}) {
        SCOPED_TRACE(direction);
        const auto rows = page(true, byVolumeRatio, direction);
        ASSERT_TRUE(rows);
        std::vector<std::uint32_t> listed = rows->ids;
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, expected);
    }
    std::string errors;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root_ / "Log", ec)) {
        std::ifstream in(entry.path());
        errors.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(errors.find("v_quote"), std::string::npos) << errors;
}

}  // namespace
}  // namespace feedhost
