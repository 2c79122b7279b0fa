// The serving core against a fake data service and a fake transport: the
// arguments of every command reach the data service as the client sent
// them, each request gets exactly one reply in order, one-way commands
// none, failures a default reply; signals reach each registered client
// once per firing through its own outbox; a client's references are given
// back when it goes.

#include "host.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdlib.h>
#include <thread>

#include <gtest/gtest.h>

#include "command_handlers.h"
#include "fake_service.h"
#include "feedgate/api/byte_io.h"
#include "feedgate/api/fault_report.h"
#include "pipe_commands.h"
#include "qvutility.h"
#include "reply_decoders.h"
#include "request_encoders.h"

namespace feedhost {
namespace {

namespace fs = std::filesystem;
namespace rq = feedport::request;
using namespace std::chrono_literals;
using test::FakeService;

// Keeps what the host sends, by client, in place of a pipe. Replies are there when send() returns
// and are read straight away; pushes may arrive later from another thread, so a test calls
// waitPushes() before it looks at them. One mutex guards all the state, because host threads and
// the test use it at the same time.
class FakeTransport : public Transport {
public:
    // Reports success each time, so the host does not see a failed delivery in these tests. There
    // is no notification, since nothing waits for replies.
    bool reply(ClientId client, const Message& m) override {
        std::lock_guard lock(mutex_);
        replies_[client].push_back(m);
        return true;
    }
    bool push(ClientId client, const Message& m) override {
        std::lock_guard lock(mutex_);
        pushes_[client].push_back(m);
        // Wakes waitPushes(), which then counts again.
        changed_.notify_all();
        return true;
    }
    // A blocked client is busy: the host keeps its pushes until release().
    bool busy(ClientId client) override {
        std::lock_guard lock(mutex_);
        if (blocked_.count(client) == 0) return false;
        // Counted only while the client is blocked, so a number above 0 proves that the host had
        // something for it and asked first.
        ++busyAnswers_[client];
        return true;
    }
    void block(ClientId c) {
        std::lock_guard lock(mutex_);
        blocked_.insert(c);
    }
    // Unblocks the client and tells the host, which would otherwise have no sign that the pushes
    // it kept can go out now.
    void release(ClientId c, Host& host) {
        {
            // The lock ends with this inner block. onWritable() may come back into busy() or
            // push() on the same thread, and std::mutex cannot be locked twice: holding it across
            // the call would deadlock.
            std::lock_guard lock(mutex_);
            blocked_.erase(c);
        }
        host.onWritable(c);
    }
    int busyAnswers(ClientId c) {
        std::lock_guard lock(mutex_);
        // operator[] adds a 0 for a client not seen yet, which is why this and the two readers
        // below are not const.
        return busyAnswers_[c];
    }
    std::vector<Message> replies(ClientId c) {
        std::lock_guard lock(mutex_);
        // Returned as a copy, so the test can walk through it without the lock while the host goes
        // on sending.
        return replies_[c];
    }
    std::vector<Message> pushes(ClientId c) {
        std::lock_guard lock(mutex_);
        return pushes_[c];
    }
    // Waits (with a generous deadline) until the client has `n` pushes.
    bool waitPushes(ClientId c, std::size_t n) {
        std::unique_lock lock(mutex_);
        // The condition is checked before the first wait, so pushes that came earlier count too.
        // It is met by `n` or more: a test that needs an exact number compares the size
        // afterwards. After 10 seconds without enough pushes the result is false.
        return changed_.wait_for(lock, 10s, [&] { return pushes_[c].size() >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<ClientId> blocked_;
    std::map<ClientId, int> busyAnswers_;
    std::map<ClientId, std::vector<Message>> replies_, pushes_;
};

// A message starts with two 32-bit words, low byte first: its id and its whole length.
// {0x63,0,0,0,8,0,0,0} is id 99 with length 8.
std::uint32_t idOf(const Message& m) {
    feedgate::ByteReader in(m);
    return in.u32();
}

// Joins a real Host to the fake service and the fake transport. `host_` is declared last, so it is
// destroyed before the two objects it works on.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "feedhost-core-XXXXXX").string();
        // mkdtemp() writes the final name over the X characters in place, so it needs the string's
        // own writable buffer.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        logs_ = pattern;
        // Set before a host exists, so that what the test logs lands in this folder, where the
        // cookie test searches for it.
        g_set_log_path(logs_.string());
    }
    void TearDown() override {
        // The host goes before its log folder is removed, while the service and the transport are
        // still there for its last calls.
        host_.reset();
        // With an error code remove_all() does not throw when the folder cannot be removed.
        std::error_code ec;
        fs::remove_all(logs_, ec);
    }
    // Makes the host on first use, and only then does `capacity` count: a test that wants a small
    // outbox calls host(10) before its first send(). The check and the creation are not guarded
    // against two threads.
    Host& host(std::size_t capacity = 8192) {
        if (!host_) host_ = std::make_unique<Host>(service_, transport_, HostOptions{capacity});
        return *host_;
    }
    // Handles the message on the calling thread, so calls and replies can be checked as soon as
    // this returns.
    void send(ClientId c, const Message& m) { host().onMessage(c, m.data(), m.size()); }

    fs::path logs_;
    FakeService service_;
    FakeTransport transport_;
    std::unique_ptr<Host> host_;
};

// ---- Arguments: what the client's encoder sends reaches the data service ----

TEST_F(HostTest, EveryCommandsArgumentsReachTheDataService) {
    stDividedInfo_T divided;
    divided.time = 19700101080000000LL;
    // Appears as the 2 in {19700101080000000,2} in the rows below.
    divided.mode = DIVIDED_BACKWARD;
    const std::vector<stTitleDesc> titles = {{1, 0}, {119, 4}};
    stUserInfo user;
    std::strcpy(user.username, "alice");
    std::strcpy(user.cookie, "sid=SECRET;");
    struct Row {
        Message message;
        const char* call;
    };
    // Each row pairs a message from the client's own encoder with the call the service must
    // record, so encoder and host are checked together. The values sit at the edges: null beside
    // empty strings, empty lists, negative counts, and numbers beyond the signed 32-bit range,
    // such as 0xFFFC0001, which must arrive as 4294705153.
    const Row rows[] = {
        {rq::AttendDataCheckRef(7, DATATYPE_MINUTE, PERIOD_TIMESHARE), "AttendDataCheckRef(7,4,11)"},
        {rq::FetchCommodityData(600000u), "FetchCommodityData(600000)"},
        {rq::FetchExchangeInfo(0xFFFF), "FetchExchangeInfo(65535)"},
        {rq::FetchMarketStatus(2), "FetchMarketStatus(2)"},
        {rq::FetchCommodity(-1, L"600000"), "FetchCommodity(-1,L\"600000\")"},
        {rq::FetchCommodity(1, nullptr), "FetchCommodity(1,null)"},
        {rq::FetchCommodity(1, L""), "FetchCommodity(1,L\"\")"},
        {rq::FetchCommodityData(std::vector<std::uint32_t>{1, 2}), "FetchCommodityData([1 2])"},
        {rq::FetchCommodityState({}), "FetchCommodityState([])"},
        {rq::FetchCommodityDataByMarketID(3), "FetchCommodityDataByMarketID(3)"},
        {rq::FetchBlockData(0xFFFC0001u), "FetchBlockData(4294705153)"},
        {rq::FetchParentBlock(5), "FetchParentBlock(5)"},
        {rq::FetchCommodityBlock(6, true), "FetchCommodityBlock(6,1)"},
        {rq::FetchIndexBlock(7), "FetchIndexBlock(7)"},
        {rq::FetchSubBlock(L"YXG"), "FetchSubBlock(L\"YXG\")"},
        {rq::FetchSubBlock(nullptr), "FetchSubBlock(null)"},
        {rq::FetchBlockCommodity({8, 9}), "FetchBlockCommodity([8 9])"},
        {rq::ModifyBlockCommodity(0xFFFD0001u, {1, 2}, MODIFY_ADD_COMMODITY, 0xFFFFFFFFu),
         "ModifyBlockCommodity(4294770689,[1 2],0,4294967295)"},
        {rq::ModifyBlock(0xFFFD0002u, L"自选股", static_cast<eModifyBlockType>(5), 3),
         "ModifyBlock(4294770690,L\"自选股\",5,3)"},
        {rq::ModifyBlock(0xFFFD0002u, L"", static_cast<eModifyBlockType>(4), 3),
         "ModifyBlock(4294770690,L\"\",4,3)"},
        {rq::FetchAllocateData(10), "FetchAllocateData(10)"},
        {rq::FetchFinancialData({static_cast<eTitleID_T>(201), static_cast<eTitleID_T>(202)}, 11),
         "FetchFinancialData([201 202],11)"},
        {rq::FetchStaticData({static_cast<eTitleID_T>(203)}, 12), "FetchStaticData([203],12)"},
        {rq::FetchTitleData(titles, 13, true), "FetchTitleData([1/0 119/4],13,1)"},
        {rq::FetchTitleListData(titles, {14, 15}, false), "FetchTitleListData([1/0 119/4],[14 15],0)"},
        {rq::FetchTitleSortData(titles, 0xFFFC0002u, static_cast<eTitleID_T>(91), 1, 16, 20, -30, true),
         "FetchTitleSortData([1/0 119/4],4294705154,91,1,16,20,-30,1)"},
        {rq::FetchFullSortData(titles, 17, false), "FetchFullSortData([1/0 119/4],17,0)"},
        {rq::FetchPriceStatchartData(18, true), "FetchPriceStatchartData(18,1)"},
        {rq::FetchDealchartData(19, -5, 100, false), "FetchDealchartData(19,-5,100,0)"},
        {rq::FetchMarketMonitor(1, 0, true, {3, 250}, 20240102093000000ull, -20, true, 77),
         "FetchMarketMonitor(1,0,1,[3 250],20240102093000000,-20,1,77)"},
        {rq::FetchMinchartData(20, 32535187200LL, 241, true, 5), "FetchMinchartData(20,32535187200,241,1,5)"},
        {rq::FetchMinchartData2(21, 1, -3, false, 6, true), "FetchMinchartData2(21,1,-3,0,6,1)"},
        {rq::FetchKchartData(22, PERIOD_WEEK, divided, 20240101000000000LL, -50, true, false),
         "FetchKchartData(22,2,{19700101080000000,2},20240101000000000,-50,1,0)"},
        {rq::FetchKchartDataFromDB(23, PERIOD_DAY, divided, 1, 2, false, true),
         "FetchKchartDataFromDB(23,1,{19700101080000000,2},1,2,0,1)"},
        {rq::FetchQuoteData(24u), "FetchQuoteData(24)"},
        {rq::FetchQuoteData(std::vector<std::uint32_t>{25}), "FetchQuoteData([25])"},
        {rq::FetchSortData(26, static_cast<eTitleID_T>(92), 0, 27, 28, 29),
         "FetchSortData(26,92,0,27,28,29)"},
        {rq::FetchFullSortData(30u), "FetchFullSortData(30)"},
        {rq::Empty(feedport::kFetchAllTitle), "FetchAllTitle()"},
        {rq::FetchURLData(31, "http://127.0.0.1/x", 2), "FetchURLData(31,\"http://127.0.0.1/x\",2)"},
        {rq::DownloadHisData(1, {}, 20240101, 20240301, PERIOD_DAY),
         "DownloadHisData(1,[],20240101,20240301,1)"},
        {rq::UpdateStaticData("/tmp/a.zip", true), "UpdateStaticData(\"/tmp/a.zip\",1)"},
        {rq::UpdateStaticDataEx("", false, 3), "UpdateStaticDataEx(\"\",0,3)"},
        {rq::Empty(feedport::kUserLogout), "UserLogout()"},
        {rq::Empty(feedport::kCloseDB), "CloseDB()"},
        {rq::Empty(feedport::kCheckDB), "CheckDB()"},
        {rq::Empty(feedport::kGetDefaultGrouplistStock), "GetDefaultGrouplistStock()"},
        {rq::GetUserDefaultStock("alice", 9), "GetUserDefaultStock(\"alice\",9)"},
        {rq::Empty(feedport::kUpdateIndexRankingData), "UpdateIndexRankingData()"},
        {rq::Empty(feedport::kUpdateUserIndex), "UpdateUserIndex()"},
        {rq::FetchIndexRankingData(std::string("600000"), 1, 2, 3),
         "FetchIndexRankingData(\"600000\",1,2,3)"},
        {rq::FetchIndexRankingData(4, 5, 6, 7), "FetchIndexRankingData(4,5,6,7)"},
        {rq::GetUserIndex(2), "GetUserIndex(2)"},
        {rq::GetUserIndexFile(3), "GetUserIndexFile(3)"},
        {rq::Empty(feedport::kUpdateCloudSelectStock), "UpdateCloudSelectStock()"},
        // One-way commands.
        {rq::AttendDataAddRef(32, DATATYPE_DEAL, PERIOD_NONE), "AttendDataAddRef(32,5,0)"},
        {rq::CancelBackgroundTask(-4), "CancelBackgroundTask(-4)"},
        {rq::Empty(feedport::kLoadStaticData), "LoadStaticData()"},
        {rq::SetUserInfo(user, true), "SetUserInfo({alice,cookie:11},1)"},
        {rq::set_request_networkio_option(false), "set_request_networkio_option(0)"},
    };
    for (const auto& r : rows) {
        // Without this the list would grow from row to row; with it the comparison also demands
        // exactly one call per message.
        service_.clearCalls();
        send(1, r.message);
        EXPECT_EQ(service_.calls(), std::vector<std::string>{r.call});
    }
}

// ---- Replies: one per request, in order, none for one-way commands ----------

TEST_F(HostTest, EachRequestGetsExactlyOneReplyInOrder) {
    // The handler fails in the middle of a request, and the reply with id 16 has to go out all the
    // same.
    service_.throwOn("FetchBlockData");
    Message shortRequest = rq::FetchKchartData(1, PERIOD_DAY, stDividedInfo_T{}, 0, 10, false, false);
    // Takes away the last five bytes of the arguments. The length is then corrected, so the frame
    // itself is sound and only reading the arguments can fail. Writing the low byte alone is
    // enough while the message is shorter than 256 bytes.
    shortRequest.resize(shortRequest.size() - 5);
    shortRequest[4] = static_cast<std::uint8_t>(shortRequest.size());  // consistent header, missing arguments
    Message lyingLength = rq::FetchQuoteData(5u);
    // The header now claims 200 bytes, which is not the size handed over. The id can still be
    // read, so the client gets its one reply.
    lyingLength[4] = 200;

    send(1, rq::Empty(feedport::kCheckDB));
    send(1, rq::AttendDataAddRef(1, DATATYPE_QUOTE, PERIOD_NONE));  // one way
    send(1, rq::FetchBlockData(9));                                 // throws
    send(1, rq::Empty(feedport::kLoadStaticData));                  // one way
    send(1, shortRequest);                                          // unusable arguments
    send(1, lyingLength);                                           // broken frame
    send(1, Message{0x63, 0, 0, 0, 8, 0, 0, 0});                    // no such command
    send(1, Message{1, 2, 3});                                      // no header
    send(1, rq::Empty(feedport::kCloseDB));

    const auto replies = transport_.replies(1);
    std::vector<std::uint32_t> ids;
    for (const auto& r : replies) ids.push_back(idOf(r));
    // Nine messages give five replies: two are one-way, one has an unknown id and one is too short
    // to have an id. What remains is CheckDB 53, the throwing block request 16, the cut request
    // 37, the wrong length 38 and CloseDB 52, in the order sent.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{53, 16, 37, 38, 52}));
    EXPECT_TRUE(feedport::decodeBool(replies[0], feedport::kCheckDB));
    // The data service was not called with made-up arguments.
    for (const auto& call : service_.calls()) {
        EXPECT_EQ(call.find("FetchKchartData"), std::string::npos);
        EXPECT_EQ(call.find("FetchQuoteData"), std::string::npos);
    }
}

// Sends a null result, a throwing call and a real object through the same path, so that a default
// reply can be told from one that carries data.
TEST_F(HostTest, FailedOrEmptyResultsGiveTheDefaultRecord) {
    service_.commodity = nullptr;  // a null result
    send(1, rq::FetchCommodityData(600000u));
    service_.throwOn("FetchMarketStatus");
    send(1, rq::FetchMarketStatus(1));
    stCommodity c;
    c.id = 600000;
    c.scale = 1000;
    service_.commodity = std::make_shared<stCommodity>(c);
    send(1, rq::FetchCommodityData(600000u));

    const auto replies = transport_.replies(1);
    ASSERT_EQ(replies.size(), 3u);
    // Compared with a newly made stCommodity and not with a number, so the test follows the
    // default if it changes.
    EXPECT_EQ(feedport::decodeCommodity(replies[0], feedport::kFetchCommodityDataOne)->scale,
              stCommodity{}.scale);
    // The whole default record goes, not a bare header: a client that does
    // not check lengths reads real defaults.
    EXPECT_EQ(replies[0].size(), 8u + 4u + feedport::kCommoditySize);
    // The call threw, so 255 is the status of a default record and not something the service
    // returned.
    EXPECT_EQ(feedport::decodeMarketStatus(replies[1])->market_status, 255);
    EXPECT_EQ(feedport::decodeCommodity(replies[2], feedport::kFetchCommodityDataOne)->scale, 1000);
}

TEST_F(HostTest, ScalarRepliesCarryTheResult) {
    service_.checkRef = true;
    send(1, rq::AttendDataCheckRef(3, DATATYPE_QUOTE, PERIOD_NONE));
    send(1, rq::ModifyBlock(0xFFFD0001u, L"x", static_cast<eModifyBlockType>(6), 0));
    send(1, rq::DownloadHisData(1, {2}, 1, 2, PERIOD_DAY));
    const auto replies = transport_.replies(1);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_TRUE(feedport::decodeBool(replies[0], feedport::kAttendDataCheckRef));
    // The test does not set this 2 or the 12 below: both are fixed answers of FakeService, unlike
    // checkRef above.
    EXPECT_EQ(feedport::decodeInt(replies[1], feedport::kModifyBlock), 2);
    EXPECT_EQ(feedport::decodeInt(replies[2], feedport::kDownloadHisData), 12);
}

TEST_F(HostTest, ClientsAreAnsweredApartFromEachOther) {
    host();  // made before the threads: both would make one otherwise, and one would go
    // Each thread plays one client and sends one kind of request, so a reply given to the wrong
    // client shows up as a foreign id. The two joins come before the counts, when all 400 requests
    // have been handled.
    std::thread a([&] {
        for (int i = 0; i < 200; ++i) send(1, rq::FetchQuoteData(static_cast<std::uint32_t>(i)));
    });
    std::thread b([&] {
        for (int i = 0; i < 200; ++i) send(2, rq::Empty(feedport::kCheckDB));
    });
    a.join();
    b.join();
    ASSERT_EQ(transport_.replies(1).size(), 200u);
    ASSERT_EQ(transport_.replies(2).size(), 200u);
    for (const auto& r : transport_.replies(1)) EXPECT_EQ(idOf(r), feedport::kFetchQuoteDataOne);
    for (const auto& r : transport_.replies(2)) EXPECT_EQ(idOf(r), feedport::kCheckDB);
}

// ---- Registrations and incoming messages ------------------------------------

TEST_F(HostTest, OneMessagePerFiringPerClientWithTheRegistrationsSlot) {
    send(1, rq::AttendDataPullRegister(DATATYPE_QUOTE));
    send(1, rq::AttendDataPullRegister(DATATYPE_QUOTE));  // again: still one message per firing
    send(1, rq::AttendDataPushRegister(DATATYPE_MINUTE));
    send(1, rq::AttendDataPullRegister(static_cast<eDataType_T>(7)));
    send(1, rq::AttendDataPullRegister(static_cast<eDataType_T>(10)));  // same kind slot as 7
    send(2, rq::AttendDataPullRegister(DATATYPE_QUOTE));
    // Registering is one-way: its only effect is the messages that come later.
    EXPECT_TRUE(transport_.replies(1).empty());

    service_.fireData(false, DATATYPE_QUOTE, {600000, 600001});
    // History minutes arrive on the minute signal: the message is chosen by
    // the registration's kind, the kind argument is passed on as fired.
    service_.fireData(true, DATATYPE_HISTORYMINUTE, {600000}, DATATYPE_MINUTE);
    // Client 1 registered kinds 7 and 10, which share a slot, and must get one message with id 81
    // for this, not two.
    service_.fireData(false, static_cast<eDataType_T>(7), {1});
    service_.fireData(true, DATATYPE_QUOTE, {600000});  // nobody registered push quotes
    service_.fireData(false, DATATYPE_QUOTE, {1});      // the last: outboxes keep their order

    // Client 1 is due the first, second, third and fifth firing, client 2 only the two pull
    // quotes. As an outbox keeps its order, a surplus message from an earlier firing would already
    // stand before the last one, and the exact size below would show it.
    ASSERT_TRUE(transport_.waitPushes(1, 4));
    ASSERT_TRUE(transport_.waitPushes(2, 2));
    const auto pushes = transport_.pushes(1);
    ASSERT_EQ(pushes.size(), 4u);
    // 65 stands for pull quotes, 78 for push minutes and 81 for the shared slot of the other pull
    // kinds.
    EXPECT_EQ(idOf(pushes[0]), 65u);
    EXPECT_EQ(idOf(pushes[1]), 78u);
    EXPECT_EQ(idOf(pushes[2]), 81u);
    EXPECT_EQ(idOf(pushes[3]), 65u);
    feedgate::ByteReader in(pushes[1]);
    // Passes over the id, the length and the count of commodity ids, 4 bytes each, to reach the
    // first commodity id. With one id in the list, the kind is the next word.
    in.skip(12);
    EXPECT_EQ(in.u32(), 600000u);
    EXPECT_EQ(in.u32(), 12u);  // the kind as fired
    ASSERT_EQ(transport_.pushes(2).size(), 2u);
    EXPECT_EQ(idOf(transport_.pushes(2)[0]), 65u);
}

TEST_F(HostTest, NoticesReachTheClientsThatRegisteredThem) {
    send(1, rq::Empty(feedport::kEventNoticeRegister));
    // A second registration by the same client must not double the message: two notices are
    // expected for client 1, not three.
    send(1, rq::Empty(feedport::kEventNoticeRegister));
    send(1, rq::Empty(feedport::kFetchDataEventNoticeRegister));
    send(2, rq::Empty(feedport::kUpdateUserIndexNoticeRegister));

    service_.fireEvent(NOTICE_USER_BLOCK_CHANGED, 12, nullptr, "");
    service_.fireFetchNotice({5}, DATATYPE_DEAL, NOTICE_REQUEST_FAILED);
    service_.fireUserIndex(1, 2);

    ASSERT_TRUE(transport_.waitPushes(1, 2));
    ASSERT_TRUE(transport_.waitPushes(2, 1));
    // Comes after the waits and before the exact counts, so the lists are compared when the host
    // is done with its clients.
    host().shutdown();
    const auto one = transport_.pushes(1);
    ASSERT_EQ(one.size(), 2u);
    // The ids tell the notices apart: 83 for an event, 84 for a fetch notice, 86 for the user
    // index.
    EXPECT_EQ(idOf(one[0]), 83u);
    EXPECT_EQ(idOf(one[1]), 84u);
    ASSERT_EQ(transport_.pushes(2).size(), 1u);
    EXPECT_EQ(idOf(transport_.pushes(2)[0]), 86u);
}

TEST_F(HostTest, ASlowClientNeitherBlocksTheFiringNorTheOthers) {
    // Has to be the first use of the host, as the outbox capacity of 10 is fixed when it is made.
    host(10);
    send(1, rq::AttendDataPullRegister(DATATYPE_DEAL));
    send(2, rq::AttendDataPullRegister(DATATYPE_DEAL));
    transport_.block(1);

    // Every firing returns, and client 2 gets each one, although client 1
    // takes nothing.
    for (std::uint32_t i = 0; i <= 100; ++i) {
        service_.fireData(false, DATATYPE_DEAL, {i});
        // Waiting after each firing keeps client 2's outbox from filling up. It also holds only 10
        // messages, so 101 firings in a row could make it drop some as well.
        ASSERT_TRUE(transport_.waitPushes(2, i + 1));
    }
    // How often the host asks depends on timing, so only the fact that it asked is checked.
    EXPECT_GT(transport_.busyAnswers(1), 0);
    EXPECT_TRUE(transport_.pushes(1).empty());

    const auto outbox = host().session(1)->outbox();
    EXPECT_EQ(outbox->dropped(), 91u);  // 101 fired, 10 kept
    EXPECT_EQ(outbox->queued(), 10u);
    // From here on the kept messages may leave, so the outbox counters are read before this.
    transport_.release(1, host());
    ASSERT_TRUE(transport_.waitPushes(1, 10));
    const auto pushes = transport_.pushes(1);
    ASSERT_EQ(pushes.size(), 10u);
    // The newest survive, in order; the oldest were dropped.
    for (std::size_t k = 0; k < pushes.size(); ++k) {
        feedgate::ByteReader in(pushes[k]);
        in.skip(12);
        // Ids 0 to 100 were fired and the last 10 kept: k = 0 is id 91 and k = 9 is id 100. The 12
        // bytes skipped are id, length and count.
        EXPECT_EQ(in.u32(), 91u + k);
    }
}

// ---- Subscriptions ----------------------------------------------------------

TEST_F(HostTest, DisconnectGivesBackWhatTheClientStillHolds) {
    send(1, rq::AttendDataPullRegister(DATATYPE_QUOTE));
    send(1, rq::AttendDataAddRef(600000, DATATYPE_QUOTE, PERIOD_NONE));
    // The second reference to the same item. One is released below, so one is still held at the
    // disconnect and exactly one release is due for 600000.
    send(1, rq::AttendDataAddRef(600000, DATATYPE_QUOTE, PERIOD_NONE));
    send(1, rq::AttendDataAddRef(600001, DATATYPE_MINUTE, PERIOD_TIMESHARE));
    send(1, rq::AttendDataRelease(600000, DATATYPE_QUOTE, PERIOD_NONE));
    send(2, rq::AttendDataAddRef(600002, DATATYPE_DEAL, PERIOD_NONE));
    // Client 1 holds no reference of 600002: its release must not end
    // client 2's subscription.
    send(1, rq::AttendDataRelease(600002, DATATYPE_DEAL, PERIOD_NONE));
    // Taken as a difference, so the check does not depend on how many connections the host holds
    // for other reasons; client 1 has one registration to lose.
    const std::size_t slotsBefore = service_.slotCount();
    service_.clearCalls();

    host().onDisconnect(1);
    auto calls = service_.calls();
    // The order in which the references are given back is left open, so both sides are compared
    // sorted.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls,
              (std::vector<std::string>{"AttendDataRelease(600000,2,0)", "AttendDataRelease(600001,4,11)"}));
    EXPECT_EQ(service_.slotCount(), slotsBefore - 1);

    // Firing after the disconnect reaches nobody.
    service_.fireData(false, DATATYPE_QUOTE, {600000});
    EXPECT_TRUE(transport_.pushes(1).empty());

    service_.clearCalls();
    host().onDisconnect(2);
    // Proves that the release client 1 sent for 600002 took nothing from client 2: its reference
    // is still there to be given back.
    EXPECT_EQ(service_.calls(), std::vector<std::string>{"AttendDataRelease(600002,5,0)"});
}

// One client holds no more than its bound of distinct items: a subscription
// to one more is refused with a reason, nothing subscribed; the items it
// holds may still gain references, and once it lets one go a new one is
// taken. Other clients have bounds of their own.
TEST_F(HostTest, ASubscriptionBeyondTheClientsBoundIsRefusedWithAReason) {
    std::vector<std::string> lines;
    std::mutex mutex;
    // The function refers to the local list and mutex, so it has to be taken out again before they
    // go. No ASSERT stands in between that could leave the test early.
    fgapi::setFaultSink([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    HostOptions options;
    options.maxSubscriptionsPerClient = 2;
    // Made here because host() can set only the outbox capacity; send() then finds this host and
    // uses it.
    host_ = std::make_unique<Host>(service_, transport_, options);
    static ClientId run = 0;  // faults are rate-limited per client: each run has its own
    // The first run gives 1010 and the next 1020; the gap leaves room for the neighbour, client +
    // 1.
    const ClientId client = 1000 + 10 * ++run;
    send(client, rq::AttendDataAddRef(600000, DATATYPE_QUOTE, PERIOD_NONE));
    send(client, rq::AttendDataAddRef(600001, DATATYPE_QUOTE, PERIOD_NONE));
    service_.clearCalls();
    send(client, rq::AttendDataAddRef(600002, DATATYPE_QUOTE, PERIOD_NONE));
    send(client, rq::AttendDataAddRef(600000, DATATYPE_QUOTE, PERIOD_NONE));
    // Of the two messages just sent only the second reaches the service: 600002 would be a third
    // item, while 600000 is already held and just gains a reference.
    EXPECT_EQ(service_.calls(), std::vector<std::string>{"AttendDataAddRef(600000,2,0)"});
    // Must be accepted, as the bound counts per client. A refusal would add a second line and fail
    // the count below.
    send(client + 1, rq::AttendDataAddRef(600002, DATATYPE_QUOTE, PERIOD_NONE));
    // Frees one of the two places, so the same request that was refused before now goes through.
    send(client, rq::AttendDataRelease(600001, DATATYPE_QUOTE, PERIOD_NONE));
    service_.clearCalls();
    send(client, rq::AttendDataAddRef(600002, DATATYPE_QUOTE, PERIOD_NONE));
    EXPECT_EQ(service_.calls(), std::vector<std::string>{"AttendDataAddRef(600002,2,0)"});
    fgapi::setFaultSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pipe client " + std::to_string(client)), std::string::npos) << lines[0];
    // The text in parentheses is commodity id, kind and period, so the reason names the refused
    // item and the bound of 2.
    EXPECT_NE(lines[0].find("(600002, 2, 0) refused: the client already holds 2 items"), std::string::npos)
        << lines[0];
}

TEST_F(HostTest, ShutdownEndsEveryClient) {
    send(1, rq::AttendDataPushRegister(DATATYPE_HISTORY));
    send(2, rq::Empty(feedport::kEventNoticeRegister));
    // The only reference held, by client 2; it must come back as "AttendDataRelease(7,8,1)"
    // although the client did not disconnect.
    send(2, rq::AttendDataAddRef(7, DATATYPE_HISTORY, PERIOD_DAY));
    service_.clearCalls();
    host().shutdown();
    EXPECT_EQ(service_.slotCount(), 0u);
    EXPECT_EQ(service_.calls(), std::vector<std::string>{"AttendDataRelease(7,8,1)"});
    // shutdown() ends the sessions but leaves the Host object in place, so host() returns the same
    // one and not a new one with 0 sessions.
    EXPECT_EQ(host().sessionCount(), 0u);
}

TEST_F(HostTest, TheCookieNeverReachesTheLogs) {
    stUserInfo user;
    std::strcpy(user.username, "alice");
    std::strcpy(user.cookie, "sid=TOPSECRET;");
    // Two paths could write the arguments to a log: a call that throws, and a message whose
    // arguments cannot be read. This sets up the first.
    service_.throwOn("SetUserInfo");
    send(1, rq::SetUserInfo(user, true));
    Message shortOne = rq::SetUserInfo(user, true);
    shortOne.resize(600);
    // 0x58 and 0x02 are 600 with the low byte first (2 * 256 + 88). The header agrees with the new
    // size, so the message gets as far as the reading of its arguments.
    shortOne[4] = 0x58, shortOne[5] = 0x02;  // 600
    send(1, shortOne);
    // Searches whatever was written below the folder given to g_set_log_path() in SetUp(), without
    // relying on file names.
    for (const auto& entry : fs::recursive_directory_iterator(logs_)) {
        std::ifstream file(entry.path());
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("TOPSECRET"), std::string::npos) << entry.path();
    }
    // SetUserInfo is one-way, so not even a failure may produce a reply: the client would take it
    // for the answer to its next request.
    EXPECT_TRUE(transport_.replies(1).empty());
}

}  // namespace
}  // namespace feedhost

namespace feedhost {
namespace {

// The host serves exactly the client's commands, answering those the
// client's table calls requests and no others.
TEST(CommandTable, EveryCommandOfTheClientHasItsHandlerAndNoOther) {
    // Compares the client's command table with the host's handlers in both directions. Equal
    // counts alone would not do, as one missing handler and one surplus handler cancel out.
    std::size_t commands = 0, handlers = 0;
    const feedport::CommandInfo* table = feedport::commandTable(commands);
    const CommandHandler* all = allHandlers(handlers);
    EXPECT_EQ(handlers, commands);
    for (std::size_t i = 0; i < commands; ++i) {
        const CommandHandler* h = findHandler(table[i].id);
        ASSERT_NE(h, nullptr) << table[i].call;
        // A default reply is what marks a handler as answering. A request without one would leave
        // the client waiting, and a one-way command with one would put the replies out of step.
        EXPECT_EQ(h->defaultReply != nullptr, table[i].kind == feedport::CommandKind::Request) << table[i].call;
    }
    for (std::size_t i = 0; i < handlers; ++i) EXPECT_TRUE(feedport::findCommand(all[i].id)) << all[i].id;
}

// Bytes the host cannot use are said in one reporter line each, and a
// request among them still gets its one reply.
TEST_F(HostTest, RefusedMessagesAreReportedOnce) {
    std::vector<std::string> lines;
    std::mutex mutex;
    fgapi::setFaultSink([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    Message wrongLength = rq::Empty(feedport::kCheckDB);
    // Changes only the length, so the id still names a request that is due a reply.
    wrongLength[4] = 99;
    // Lines are rate-limited per kind, and the kind names the client: each
    // run has clients of its own.
    static ClientId run = 0;
    // Gives clients 101 to 104 in the first run and 201 to 204 in the second.
    const ClientId base = 100 * ++run;
    // Each case has its own client, so the limit on lines cannot swallow one and the replies can
    // be counted apart. Id 65 is that of a pull quote message from host to client, which is no
    // command in the other direction.
    const struct {
        ClientId client;
        Message message;
        const char* expected;
    } cases[] = {
        {base + 1, Message{1, 2, 3}, "shorter than its header"},
        {base + 2, rq::Empty(static_cast<feedport::PipeCommand>(34)), "unknown command 34"},
        {base + 3, rq::Empty(static_cast<feedport::PipeCommand>(65)), "unknown command 65"},
        {base + 4, wrongLength, "wrong length 99"},
    };
    for (const auto& c : cases) send(c.client, c.message);
    fgapi::setFaultSink(nullptr);
    // An ASSERT, because the loop below indexes `lines` by case. The messages were sent one after
    // another on this thread, so line i belongs to case i.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NE(lines[i].find(cases[i].expected), std::string::npos) << lines[i];
        // Only the last case, with i equal to 3, names a known request and gets its reply. The
        // others have no id or an unknown one, so there is nothing to answer.
        EXPECT_EQ(transport_.replies(cases[i].client).size(), i == 3 ? 1u : 0u) << lines[i];
    }
}

}  // namespace
}  // namespace feedhost
