// The indicator manager against the testkit indicator web service: the
// user's lists and indicator files, the cloud stock-pool script in a real
// indicator database, the ranking queries and the store's service entries.

#include "feedgate/managers/index_data_mgr.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "datahelpers/qvlog.h"
#include "feedgate/managers/index_text.h"
#include "feedgate/netio/data_service.h"
#include "feedgate/store/database.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/record_text.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/static_services.h"
#include "qvutility.h"
#include "testkit/httpd/http_server.h"
#include "testkit/indexsvc/index_service.h"
#include "testkit/seed/seed.h"

namespace fs = std::filesystem;
using testkit::indexsvc::IndexEntry;
using testkit::indexsvc::IndexList;

namespace {

// Goes through a wide string to turn the UTF-8 literals of this source into the GBK bytes the
// service and the manager exchange; 张 becomes D5 C5.
std::string gbk(const std::string& utf8) {
    return wstring2string(utf8string2wstring(utf8));
}

// A missing file gives an empty string, the same as an empty file, so a test that must tell them
// apart has to check existence itself.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// With the error code passed in, a folder that does not exist yet gives an empty string instead of
// an exception. Directory order is unspecified, so checks may look for lines but not for an order
// across files.
std::string readFolder(const fs::path& folder, const std::string& suffix) {
    std::string text;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().string().ends_with(suffix)) text += readFile(entry.path());
    return text;
}

// Counts matches that do not overlap, since each search resumes behind the last match. part must
// not be empty, or the search would never move on.
int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Seconds since 1970 of a local (UTC+8) wall-clock time.
int64_t localSeconds(int y, int mo, int d, int h, int mi, int s) {
    // timegm reads the fields as UTC, so the 8 hours by which local time runs ahead are taken off
    // at the end: 1970-01-01 08:00:00 gives 28800 - 28800 = 0.
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return static_cast<int64_t>(timegm(&tm)) - 8 * 3600;
}

}  // namespace

// ---- Text and path rules ------------------------------------------------

TEST(IndexText, EncodesUserNamesAsUriComponents) {
    // Letters, digits and the marks of the second case pass unchanged; other bytes become % and
    // two upper-case hex digits. The work is done byte by byte, so a two-byte GBK character gives
    // two escapes, and a % in the input is itself escaped to %25.
    const std::pair<std::string, std::string> cases[] = {
        {"alice", "alice"},
        {"a-b_c.d!e~f*g'h(i)j", "a-b_c.d!e~f*g'h(i)j"},
        {"a b&c=d/e?f", "a%20b%26c%3Dd%2Fe%3Ff"},
        {"\xD5\xC5\xC8\xFD", "%D5%C5%C8%FD"},  // GBK bytes
        {"%+", "%25%2B"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(fgindex::EncodeURIComponent(in), out) << in;
}

// A date is required and the time may stop after any of its parts, with the missing ones taken as
// zero: "2024-3-5 7" is 07:00:00. Leading zeros are optional, but the dashes are not.
TEST(IndexText, ParsesIndicatorTimes) {
    struct Case {
        const char* text;
        bool ok;
        int64_t seconds;
    } cases[] = {
        {"2024-03-05 09:30:15", true, localSeconds(2024, 3, 5, 9, 30, 15)},
        {"2024-03-05", true, localSeconds(2024, 3, 5, 0, 0, 0)},
        {"2024-3-5 7", true, localSeconds(2024, 3, 5, 7, 0, 0)},
        {"2024-03-05 07:08", true, localSeconds(2024, 3, 5, 7, 8, 0)},
        {"1970-01-01 08:00:00", true, 0},
        {"2024/03/05 09:30:15", false, 0},
        {"20240305", false, 0},
        {"2024-03", false, 0},
    };
    for (const Case& c : cases) {
        // A start value that no case expects shows that a refused text leaves the output alone;
        // zero would not do, because the 1970 case rightly yields 0.
        int64_t seconds = -12345;
        EXPECT_EQ(fgindex::ParseIndexTime(c.text, seconds), c.ok) << c.text;
        EXPECT_EQ(seconds, c.ok ? c.seconds : -12345) << c.text;
    }
}

// The name is whatever follows the last slash or backslash, query text included. An empty result
// means refusal: it covers names with two dots in a row anywhere, a lone dot, control characters
// and addresses that end in a slash. "..%2F..%2Fevil" has no real slash in its last part and is
// refused for its dots.
TEST(IndexText, TakesOnlySafeFileNamesFromUrls) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://h/kmrinner/indexfile/trend.alg", "trend.alg"},
        {"http://h/files/a\\b\\macd.alg", "macd.alg"},
        {"http://h/get?name=x.alg", "get?name=x.alg"},
        {"http://h/files/..", ""},
        {"http://h/files/.", ""},
        {"http://h/files/", ""},
        {"http://h/files/..%2F..%2Fevil", ""},
        {"http://h/files/a..b", ""},
        {"http://h/files/bad\nname", ""},
        {"", ""},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(fgindex::IndexFileName(url), name) << url;
}

TEST(IndexText, MakesDirectoryChains) {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvor-idxdir-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string root = pattern;
    EXPECT_TRUE(fgindex::MakeDirectoryPath(root + "/index/alg1"));
    EXPECT_TRUE(fs::is_directory(root + "/index/alg1"));
    EXPECT_TRUE(fgindex::MakeDirectoryPath(root + "/index/alg1"));  // existing is no error
    // A single folder name of 260 characters is more than the 255 bytes that the usual Linux file
    // systems allow, so creation fails and the result must say so.
    EXPECT_FALSE(fgindex::MakeDirectoryPath(root + "/" + std::string(260, 'x')));
    fs::remove_all(root);
}

// ---- The manager against the web service ------------------------------

class IndexDataMgrTest : public ::testing::Test {
protected:
    // Order matters here. The databases are closed before the root path moves, the process-wide
    // store state is cleared so that nothing carries over from an earlier test, and the server
    // starts before the seeding because its address is written into the config database. The user
    // is set and the manager built last, once everything they may read is in place.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "talvor-index-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        ::setenv("TALVOR_HOME", root_.c_str(), 1);
        fs::create_directories(root_ + "/Data");
        g_dbmgr.CloseAllDB();
        CQvPathMgr::Instance().SetRootPath(root_);
        g_set_log_path("");
        moveProcessLog(root_ + "/log");
        fgstore::resetStoreServices();
        CStaticDataMgr::Instance().ResetState();

        ASSERT_TRUE(server_.start());
        service_.install(server_);
        testkit::seed::SeedOptions options;
        options.serviceBaseUrl = server_.baseUrl();
        options.user = "alice";
        ASSERT_TRUE(testkit::seed::writeConfigDb(root_ + "/Data/talvor_config.dat", options));
        ASSERT_TRUE(testkit::seed::writeClientDb(root_ + "/Data/talvor_client.dat", options));
        {
            fgstore::Database config;
            config.open(root_ + "/Data/talvor_config.dat");
            // The manager finds its web service through this string_table row. The address needs
            // its closing slash, and the requests then go to paths such as
            // /kmrinner/KMRIF/GetSqlByUserName.
            config.run("insert into string_table values('IndexWebServiceURL', 0, ?, '');",
                       {server_.baseUrl() + "/"});
        }
        setUser("alice");
        mgr_ = std::make_unique<CIndexDataMgr>();
        // Notices are kept as (code, kind) pairs in the order they arrive, so a test can compare
        // the sequence as well as the content.
        notices_ = mgr_->UpdateUserIndexNoticeRegister(
            [this](int code, int kind) { fired_.emplace_back(code, kind); });
    }

    void TearDown() override {
        // The callback writes into fired_, so it is cut off first. The manager then goes before
        // the databases are closed, and the folder is removed last, when its files are no longer
        // in use.
        notices_.disconnect();
        server_.stop();
        mgr_.reset();
        g_dbmgr.CloseAllDB();
        CStaticDataMgr::Instance().ResetState();
        fgstore::resetStoreServices();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The process log keeps its open file when its folder changes; a line
    // written with a size limit of one byte makes it take a file in the
    // new folder.
    static void moveProcessLog(const std::string& folder) {
        InitLog(1, "index", "log", folder.c_str(), 1, 0);
        WriteLog("[>>] test log");
        // Back to a limit of 10 MiB, so that the lines of the test itself collect in one file
        // instead of starting a new one each time.
        InitLog(1, "index", "log", folder.c_str(), 10485760, 0);
    }

    void setUser(const std::string& name) {
        stUserInfo user;
        std::strncpy(user.username, name.c_str(), sizeof user.username - 1);
        // The cookie is a marker text: StockPoolDownloadFailureChangesNothing searches both logs
        // for it to show that it was not written there.
        std::strncpy(user.cookie, "sid=secret-cookie;", sizeof user.cookie - 1);
        CStaticDataMgr::Instance().SetUserInfo(&user, false);
    }

    std::string fileUrl(const std::string& name) const {
        return server_.baseUrl() + testkit::indexsvc::IndexService::filePath(name);
    }
    // The two logs live in folders that differ only in the case of one letter, log and Log; the
    // file suffixes keep them apart as well.
    std::string processLog() const { return readFolder(root_ + "/log", ".log"); }
    std::string errorLog() const { return readFolder(root_ + "/Log", ".di.err"); }
    // The lines of this manager in the error log (the store logs its own
    // about the tables this fixture does not seed).
    std::string indexErrors() const {
        std::string lines;
        std::istringstream in(errorLog());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("CIndexDataMgr::", 0) == 0) lines += line + "\n";
        return lines;
    }
    int requestsTo(const std::string& path) const {
        int n = 0;
        for (const auto& r : server_.requests()) n += r.path == path;
        return n;
    }
    std::string indexFolder() const { return root_ + "/index"; }

    // Writes to the indicator database over a connection of its own, so limits the manager puts on
    // downloaded scripts do not apply to what a test prepares here.
    void execIndex(const std::string& sql) {
        fgstore::Database db;
        db.open(root_ + "/Data/talvor_index.dat");
        db.execScript(sql);
    }

    std::string root_;
    testkit::HttpServer server_;
    testkit::indexsvc::IndexService service_;
    std::unique_ptr<CIndexDataMgr> mgr_;
    // Kept so that TearDown can end the subscription by hand instead of leaving it to the order in
    // which members are destroyed.
    boost::signals2::connection notices_;
    std::vector<std::pair<int, int>> fired_;
};

using Fired = std::vector<std::pair<int, int>>;

TEST_F(IndexDataMgrTest, NoUserOrDefaultUserMakesNoRequest) {
    for (const char* user : {"", "default"}) {
        setUser(user);
        EXPECT_EQ(mgr_->UpdateUserIndex(), -1) << user;
        EXPECT_EQ(mgr_->RefreshUserIndexList(), -1) << user;
        EXPECT_EQ(mgr_->UpdateCloudSelectStock(), -1) << user;
    }
    // The -1 alone proves little, because a failed download gives the same value and so does a
    // stock-pool script that ran. The empty request list is what shows that the calls stopped
    // before reaching the network.
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_TRUE(fired_.empty());
}

TEST_F(IndexDataMgrTest, ListsOfEveryKindFillTheirSlotsAndFiles) {
    service_.setFile("k1a.alg", "formula one");
    service_.setFile("k3.alg", "formula three");
    service_.setFile("k5.alg", "formula five");
    // One document carries all five kinds, with and without a file address, so that a single
    // update shows which kinds are held as lists, which as files and which only have their files
    // fetched.
    service_.setIndexDocument("alice",
                              gbk(testkit::indexsvc::indexListDocument({
                                  {"1",
                                   {{"11", "趋势指标", fileUrl("k1a.alg"), "2", "2024-03-05 09:30:15"},
                                    {"12", "量能", "", "10", "2024-03-06"}}},
                                  {"2", {{"21", "波段", "", "1", ""}}},
                                  {"3", {{"31", "三号", fileUrl("k3.alg"), "2", ""}}},
                                  {"4", {{"41", "四号", "", "0", ""}}},
                                  {"5", {{"51", "五号", fileUrl("k5.alg"), "1", ""}}},
                              })));

    ASSERT_EQ(mgr_->UpdateUserIndex(), 0);

    // Kinds 1 and 2 are held both as files and as plain lists and give code 2, then code 1. Kinds
    // 3 and 4 are held as files only and give code 2 alone. Kind 5 has no slot and gives nothing.
    EXPECT_EQ(fired_, (Fired{{2, 1}, {1, 1}, {2, 2}, {1, 2}, {2, 3}, {2, 4}}));
    const auto users1 = mgr_->GetUserIndex(1);
    ASSERT_EQ(users1->count, 2);
    EXPECT_EQ(users1->type, 1);
    ASSERT_EQ(users1->items.size(), 2u);
    EXPECT_EQ(users1->items[0].indexid, 11);
    EXPECT_EQ(users1->items[0].indexname, L"趋势指标");
    EXPECT_EQ(users1->items[0].indextime, localSeconds(2024, 3, 5, 9, 30, 15));
    EXPECT_EQ(users1->items[1].indextime, localSeconds(2024, 3, 6, 0, 0, 0));

    const auto files1 = mgr_->GetUserIndexFile(1);
    ASSERT_EQ(files1->count, 2);
    EXPECT_EQ(files1->items[0].indexclass, 2);
    EXPECT_EQ(files1->items[0].filepath, string2wstring(indexFolder() + "/alg1/k1a.alg"));
    // An entry without an address stays in the list with an empty path; nothing is downloaded for
    // it.
    EXPECT_EQ(files1->items[1].filepath, L"");
    EXPECT_EQ(files1->items[1].indexclass, 10);
    EXPECT_EQ(readFile(indexFolder() + "/alg1/k1a.alg"), "formula one");

    EXPECT_EQ(mgr_->GetUserIndex(2)->items.at(0).indexname, L"波段");
    // A kind without a plain list answers with an empty object of type 0, not a null pointer, so
    // callers can read count without a check. That holds for 0, negative numbers and kinds beyond
    // the range as well.
    for (int kind : {3, 4, 0, 5, -1}) {
        const auto users = mgr_->GetUserIndex(kind);
        EXPECT_EQ(users->count, 0) << kind;
        EXPECT_EQ(users->type, 0) << kind;
        EXPECT_TRUE(users->items.empty()) << kind;
    }
    EXPECT_EQ(mgr_->GetUserIndexFile(3)->items.at(0).filepath,
              string2wstring(indexFolder() + "/alg3/k3.alg"));
    EXPECT_EQ(mgr_->GetUserIndexFile(4)->type, 4);
    EXPECT_EQ(mgr_->GetUserIndexFile(5)->type, 0);
    // A list of another kind still has its files downloaded, into its own folder.
    EXPECT_EQ(readFile(indexFolder() + "/alg5/k5.alg"), "formula five");
    // Kind 5 changed nothing held while the document changed: one diagnostic line.
    EXPECT_EQ(occurrences(processLog(), "比较出错 FALSE TRUE"), 1);
}

TEST_F(IndexDataMgrTest, UserNameTravelsPercentEncoded) {
    const std::string user = gbk("张 三");
    setUser(user);
    service_.setIndexDocument(user,
                              gbk(testkit::indexsvc::indexListDocument({{"1", {{"7", "x", "", "", ""}}}})));
    ASSERT_EQ(mgr_->UpdateUserIndex(), 0);
    ASSERT_EQ(server_.requests().size(), 1u);
    // The name is sent as GBK bytes, each escaped on its own, and the space becomes %20 rather
    // than a plus sign. The list that comes back shows that the service matched the decoded name.
    EXPECT_EQ(server_.requests()[0].target, "/kmrinner/KMRIF/GetMyIndexFileEx?fld_username=%D5%C5%20%C8%FD");
    EXPECT_EQ(mgr_->GetUserIndex(1)->count, 1);
}

TEST_F(IndexDataMgrTest, SameDocumentTwiceNotifiesOnce) {
    service_.setFile("a.alg", "A");
    service_.setIndexDocument("alice", testkit::indexsvc::indexListDocument({
                                           {"1", {{"1", "a", fileUrl("a.alg"), "2", "2024-01-02 03:04:05"}}},
                                           {"2", {{"2", "b", "", "1", ""}}},
                                       }));
    // The first update goes from empty slots to filled ones and so gives the full set of notices;
    // the copy taken next is the yardstick for the second update.
    ASSERT_EQ(mgr_->UpdateUserIndex(), 0);
    const Fired first = fired_;
    EXPECT_EQ(first, (Fired{{2, 1}, {1, 1}, {2, 2}, {1, 2}}));
    ASSERT_EQ(mgr_->UpdateUserIndex(), 0);
    EXPECT_EQ(fired_, first);
    // Files are fetched on each update, even when the document has not changed. Their local paths
    // come out the same, so the new lists compare equal to the held ones and no notice follows.
    EXPECT_EQ(requestsTo("/kmrinner/indexfile/a.alg"), 2);  // downloaded again, same path
    EXPECT_EQ(occurrences(processLog(), "比较出错"), 0);
}

TEST_F(IndexDataMgrTest, ChangedNameNotifiesItsKindAndFlagsTheOtherLists) {
    auto document = [](const std::string& name) {
        return testkit::indexsvc::indexListDocument({
            {"1", {{"1", name, "", "2", ""}, {"2", "two", "", "2", ""}}},
            {"2", {{"3", "three", "", "1", ""}}},
            {"3", {{"4", "four", "", "1", ""}}},
        });
    };
    service_.setIndexDocument("alice", document("one"));
    ASSERT_EQ(mgr_->UpdateUserIndex(), 0);
    // Drops the notices of the first fill, so that what remains comes from the renamed entry
    // alone.
    fired_.clear();
    service_.setIndexDocument("alice", document("ONE"));
    ASSERT_EQ(mgr_->UpdateUserIndex(), 0);
    EXPECT_EQ(fired_, (Fired{{2, 1}, {1, 1}}));
    EXPECT_EQ(mgr_->GetUserIndex(1)->items.at(0).indexname, L"ONE");
    // The log line is written for a list that stayed equal while the document as a whole changed.
    // Only kind 1 differs here, so kinds 2 and 3 give one line each.
    EXPECT_EQ(occurrences(processLog(), "比较出错 FALSE TRUE"), 2);
}

TEST_F(IndexDataMgrTest, ReorderedItemsCountAsAChange) {
    const IndexEntry a{"1", "a", "", "2", ""}, b{"2", "b", "", "2", ""};
    service_.setIndexDocument("alice", testkit::indexsvc::indexListDocument({{"1", {a, b}}}));
    ASSERT_EQ(mgr_->UpdateUserIndex(), 0);
    fired_.clear();
    service_.setIndexDocument("alice", testkit::indexsvc::indexListDocument({{"1", {b, a}}}));
    ASSERT_EQ(mgr_->UpdateUserIndex(), 0);
    // Lists are compared position by position, so the same two entries in another order count as a
    // change in both the file list and the plain list.
    EXPECT_EQ(fired_, (Fired{{2, 1}, {1, 1}}));
    EXPECT_EQ(mgr_->GetUserIndexFile(1)->items.at(0).indexid, 2);
}

TEST_F(IndexDataMgrTest, KindMissingFromALaterDocumentKeepsItsSlot) {
    service_.setIndexDocument("alice",
                              testkit::indexsvc::indexListDocument(
                                  {{"1", {{"1", "a", "", "", ""}}}, {"2", {{"2", "b", "", "", ""}}}}));
    ASSERT_EQ(mgr_->UpdateUserIndex(), 0);
    // The second document holds an empty list of kind 1 and no list of kind 2. The empty one
    // replaces what was held, leaving count 0 with type 1, while the absent one leaves its slot as
    // it was.
    service_.setIndexDocument("alice", testkit::indexsvc::indexListDocument({{"1", {}}}));
    ASSERT_EQ(mgr_->UpdateUserIndex(), 0);
    EXPECT_EQ(mgr_->GetUserIndex(1)->count, 0);
    EXPECT_EQ(mgr_->GetUserIndex(1)->type, 1);
    EXPECT_EQ(mgr_->GetUserIndex(2)->count, 1);
}

TEST_F(IndexDataMgrTest, FailedOrUnreadableDocumentsKeepTheHeldLists) {
    service_.setIndexDocument("alice",
                              testkit::indexsvc::indexListDocument({{"1", {{"1", "a", "", "", ""}}}}));
    ASSERT_EQ(mgr_->UpdateUserIndex(), 0);
    fired_.clear();

    service_.setFailing(true);
    // A download that fails gives -1. A document that arrives but cannot be used gives 0, as the
    // loop below shows; in both cases the held list stays and no notice is sent.
    EXPECT_EQ(mgr_->UpdateUserIndex(), -1);
    EXPECT_NE(processLog().find("指标xml下载失败 alice service failure"), std::string::npos);
    service_.setFailing(false);

    // The bodies fail at three depths: no XML, a wrong root element, and a right root without a
    // list. The second holds an empty list of kind 1, which would wipe the held entry if the
    // root's name were not checked.
    for (const char* body :
         {"not xml at all <", "<other><indexlist type=\"1\"/></other>", "<root><x/></root>"}) {
        service_.setIndexDocument("alice", body);
        EXPECT_EQ(mgr_->UpdateUserIndex(), 0) << body;
    }
    EXPECT_TRUE(fired_.empty());
    EXPECT_EQ(mgr_->GetUserIndex(1)->items.at(0).indexname, L"a");
}

TEST_F(IndexDataMgrTest, DocumentDefaultsDuplicatesAndOddSiblings) {
    // The document mixes the odd cases in one go. Within a list the element's name does not
    // matter, so <other> with id 6 is taken, while <header/> yields no entry. An id that is not a
    // number drops the entry, a missing id becomes 0, and of two equal ids the first one stays.
    // That leaves ids 5, 6 and 0.
    service_.setIndexDocument(
        "alice",
        "<root>"
        "<comment/>"
        "<indexlist type=\"1\">"
        "  <header/>"
        "  <indexinfo><indexid>5</indexid><indexname>first</indexname><indexclass>x</indexclass>"
        "    <indextime>2024/01/02</indextime></indexinfo>"
        "  <other><indexid>6</indexid></other>"
        "  <indexinfo><indexid>5</indexid><indexname>dup</indexname></indexinfo>"
        "  <indexinfo><indexid>abc</indexid><indexname>bad id</indexname></indexinfo>"
        "  <indexinfo><indexname>no id</indexname></indexinfo>"
        "</indexlist>"
        "<anything type=\"2\"><indexinfo><indexid>9</indexid></indexinfo></anything>"
        "<indexlist><indexinfo><indexid>8</indexid></indexinfo></indexlist>"
        "</root>");
    ASSERT_EQ(mgr_->UpdateUserIndex(), 0);
    const auto files = mgr_->GetUserIndexFile(1);
    ASSERT_EQ(files->count, 3);
    EXPECT_EQ(files->items[0].indexname, L"first");
    // The class "x" is not a number and the time uses slashes; both fall back to 0 and the entry
    // is kept.
    EXPECT_EQ(files->items[0].indexclass, 0);
    EXPECT_EQ(files->items[0].indextime, 0);
    EXPECT_EQ(files->items[1].indexid, 6);
    EXPECT_EQ(files->items[2].indexid, 0);
    EXPECT_EQ(files->items[2].indexname, L"no id");
    EXPECT_EQ(mgr_->GetUserIndex(1)->count, 3);
    // A list is known by its type attribute, not by its element name: this one came in as
    // <anything type="2">.
    EXPECT_EQ(mgr_->GetUserIndex(2)->items.at(0).indexid, 9);
    const std::string log = processLog();
    EXPECT_NE(log.find("解时间数据失败 \"2024/01/02\""), std::string::npos);
    // The duplicate is reported twice, once for the file list with the two classes added and once
    // for the plain list without them. The line end in the next search is what tells the shorter
    // line from the longer one.
    EXPECT_NE(log.find("重复数据 5=5 first=dup 0=0"), std::string::npos);
    EXPECT_NE(log.find("重复数据 5=5 first=dup\r\n"), std::string::npos);
}

TEST_F(IndexDataMgrTest, FailedAndUnsafeFileDownloadsKeepTheIndicator) {
    service_.setFile("good.alg", "good");
    // Entry 1 has a fitting name but no file on the service. Entries 2 to 4 give no usable name:
    // two dots, dots before escaped slashes, and an address that ends in a slash.
    service_.setIndexDocument("alice", testkit::indexsvc::indexListDocument(
                                           {{"1",
                                             {
                                                 {"1", "missing", fileUrl("missing.alg"), "", ""},
                                                 {"2", "dots", fileUrl(".."), "", ""},
                                                 {"3", "escaped", fileUrl("..%2F..%2Fevil.alg"), "", ""},
                                                 {"4", "folder", server_.baseUrl() + "/kmrinner/", "", ""},
                                                 {"5", "good", fileUrl("good.alg"), "", ""},
                                             }}}));
    ASSERT_EQ(mgr_->UpdateUserIndex(), 0);
    const auto files = mgr_->GetUserIndexFile(1);
    ASSERT_EQ(files->count, 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(files->items[i].filepath, L"") << i;
    EXPECT_EQ(files->items[4].filepath, string2wstring(indexFolder() + "/alg1/good.alg"));
    // Only names that stay in the folder were asked for.
    EXPECT_EQ(server_.requests().size(), 3u);

    // The proxy reader's own log (talvor.log in the program folder) is
    // written by whichever test first asks for a proxy in this process.
    std::vector<std::string> written;
    // Looks through the whole install folder, not just index, so a file written outside its place
    // would show up too. Databases and logs are left out because they change for other reasons.
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        if (entry.is_regular_file() && entry.path().string().find("/Data/") == std::string::npos &&
            entry.path().string().find("/log/") == std::string::npos &&
            entry.path().string().find("/Log/") == std::string::npos && entry.path() != fs::path(root_) / "talvor.log")
            written.push_back(entry.path().string());
    // A download lands whole under its name or not at all: the failed one
    // leaves neither its answer nor a temporary in the folder.
    EXPECT_EQ(written, (std::vector<std::string>{indexFolder() + "/alg1/good.alg"}));
    // One line for the download that failed and one for each of the three names that were refused.
    EXPECT_EQ(occurrences(processLog(), "公式下载失败"), 4);
}

// ---- Cloud stock pool ----------------------------------------------------

TEST_F(IndexDataMgrTest, StockPoolScriptFillsThePoolsAndNotifies) {
    // The script stores pool names with the ending (云), while the queries below ask for the bare
    // name, so the manager has to add the ending itself. The first statement empties the table, so
    // the counts come from this script alone.
    service_.setSqlScript(
        "alice", gbk("delete from stockid_tab;"
                     "insert into stockid_tab(ss_stockid, ss_stockname) values(600000, '趋势(云)');"
                     "insert into stockid_tab(ss_stockid, ss_stockname) values(1, '趋势(云)');"
                     "insert into stockid_tab(ss_stockid, ss_stockname) values(4294967295, '量能(云)');"));
    // Here -1 means that the script ran, and a script that fails gives 0. A failed download gives
    // -1 as well, so it takes the (0, 0) notice to tell success from that.
    EXPECT_EQ(mgr_->UpdateCloudSelectStock(), -1);
    EXPECT_EQ(fired_, (Fired{{0, 0}}));
    EXPECT_EQ(mgr_->GetCloudStockCount(gbk("趋势")), 2);
    EXPECT_EQ(*mgr_->GetCloudStockIds(gbk("趋势")), (std::vector<uint32_t>{600000, 1}));
    // The largest 32-bit id must come back whole; read as a signed 32-bit number it would turn
    // into -1.
    EXPECT_EQ(*mgr_->GetCloudPoolStocks(gbk("量能")), (std::vector<uint32_t>{4294967295u}));
    EXPECT_EQ(mgr_->GetCloudPoolSize("none"), 0);
    // Names are values, never SQL.
    EXPECT_EQ(mgr_->GetCloudStockCount("x' or '1'='1"), 0);
    EXPECT_TRUE(mgr_->GetCloudStockIds("x' or ss_stockid>0 or '")->empty());
    // A quote that reached the statement text would have caused a syntax error and a log line. No
    // line shows that the odd names were handled as plain values.
    EXPECT_EQ(indexErrors(), "");
}

TEST_F(IndexDataMgrTest, StockPoolScriptReachesOnlyItsTables) {
    // Has the store open the indicator database before the test adds a table of its own, keep,
    // which downloaded scripts must not reach.
    ASSERT_EQ(g_dbmgr.GetIndexDB() != nullptr, true);
    execIndex("create table keep(x); insert into keep values(1);");
    const char* refused[] = {
        "insert into keep values(2);",
        "drop table keep;",
        "create table evil(x);",
        "create temp table evil(x);",
        "attach database '/tmp/talvor-evil.dat' as evil;",
        "pragma writable_schema=1;",
        "create trigger t after insert on stockid_tab begin delete from keep; end;",
        "create view v as select * from keep;",
        "select x from keep;",
        "insert into stockid_tab select x, 'a(云)' from keep;",
        "select load_extension('/tmp/evil.so');",
    };
    int failures = 0;
    for (const char* script : refused) {
        // Each script opens with a permitted insert, so the 0 below comes from the statement
        // behind it and not from a script that is refused as a whole.
        service_.setSqlScript("alice", std::string("insert into stockid_tab values(7, 'p(云)');") + script);
        EXPECT_EQ(mgr_->UpdateCloudSelectStock(), 0) << script;
        // The log grows over the loop, so the expected number of lines rises by one with each
        // script; a refusal that logged nothing or logged twice would show at once.
        EXPECT_EQ(occurrences(errorLog(), "CIndexDataMgr::_InsertSqlFiles, "), ++failures) << script;
    }
    EXPECT_TRUE(fired_.empty());
    EXPECT_FALSE(fs::exists("/tmp/talvor-evil.dat"));
    {
        fgstore::Database check;
        // Reads over a separate connection, so it sees what is really stored. The count of 1 in
        // keep rules out the insert, the drop and the delete in the trigger.
        check.open(root_ + "/Data/talvor_index.dat");
        auto q = check.prepare("select count(*) from keep;");
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.getInt(0), 1);
        auto t = check.prepare("select count(*) from sqlite_master where name in ('evil', 't', 'v');");
        ASSERT_TRUE(t.step());
        EXPECT_EQ(t.getInt(0), 0);
    }

    // Its own tables: create, index, fill, drop.
    service_.setSqlScript(
        "alice",
        "drop table if exists tmp_stockindex_tab;"
        "create table tmp_stockindex_tab(fld_id integer primary key autoincrement, fld_stockid int,"
        " fld_stockcode text, fld_stock_market int, fld_indexid int, fld_indexname text, fld_ratetype int);"
        "create index ix_rank on tmp_stockindex_tab(fld_stockid);"
        "begin; insert into tmp_stockindex_tab(fld_stockid) values(1); commit;"
        "update tmp_stockindex_tab set fld_ratetype = 1 where fld_stockid = 1;");
    // Creating, indexing, filling and updating the ranking table is allowed, and so are begin and
    // commit inside the script. A refusal in this case would mean that the limits above are drawn
    // too tight.
    EXPECT_EQ(mgr_->UpdateCloudSelectStock(), -1) << indexErrors();
    EXPECT_EQ(fired_, (Fired{{0, 0}}));
}

TEST_F(IndexDataMgrTest, FailedScriptIsRolledBackAndTheNextOneRuns) {
    // The script opens a transaction itself and fails before its commit. If the manager did not
    // roll back, the first insert would stay visible and the begin of the next script would fail
    // inside the open transaction.
    service_.setSqlScript(
        "alice",
        gbk("begin; insert into stockid_tab values(1, 'p(云)'); insert into nowhere values(1); commit;"));
    EXPECT_EQ(mgr_->UpdateCloudSelectStock(), 0);
    const std::string err = errorLog();
    EXPECT_NE(err.find("CIndexDataMgr::_InsertSqlFiles, "), std::string::npos);
    // The error line carries the script text, which lets a reader see which download caused it.
    EXPECT_NE(err.find(", begin; insert into stockid_tab"), std::string::npos);
    EXPECT_EQ(mgr_->GetCloudStockCount("p"), 0);

    service_.setSqlScript("alice", gbk("begin; insert into stockid_tab values(2, 'p(云)'); commit;"));
    EXPECT_EQ(mgr_->UpdateCloudSelectStock(), -1);
    EXPECT_EQ(mgr_->GetCloudStockCount("p"), 1);
    // The list was never cleared, so the single notice belongs to the second script; the failed
    // one sent none.
    EXPECT_EQ(fired_, (Fired{{0, 0}}));
}

TEST_F(IndexDataMgrTest, StockPoolDownloadFailureChangesNothing) {
    service_.setFailing(true);
    EXPECT_EQ(mgr_->UpdateCloudSelectStock(), -1);
    EXPECT_TRUE(fired_.empty());
    // One request means that a failed download is not tried again within the same call.
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].target, "/kmrinner/KMRIF/GetSqlByUserName?username=alice");
    // The cookie of the signed-in user is neither sent nor written anywhere.
    EXPECT_EQ(server_.requests()[0].headers.count("cookie"), 0u);
    EXPECT_EQ(errorLog().find("secret-cookie"), std::string::npos);
    EXPECT_EQ(processLog().find("secret-cookie"), std::string::npos);
}

// ---- Ranking queries -------------------------------------------------------

class IndexRankingTest : public IndexDataMgrTest {
protected:
    void SetUp() override {
        // The ranking table is made here and not in the base fixture, because
        // RankingWithoutTableLogsAndAnswersEmpty needs a database that lacks it.
        IndexDataMgrTest::SetUp();
        execIndex(
            "create table tmp_stockindex_tab(fld_id integer primary key, fld_stockid int, fld_stockcode text,"
            " fld_stock_market int, fld_indexid int, fld_indexname text, fld_ratetype int);");
        std::string sql;
        // fld_id descending in insertion order, so the answer order is fld_id's.
        for (int i = 8; i >= 1; --i)
            sql += "insert into tmp_stockindex_tab values(" + std::to_string(i) + ", 600000, '600000', 1, " +
                   std::to_string(100 + i) + ", '指标" + std::to_string(i) + "', " + std::to_string(i % 2) +
                   ");";
        // A row of another commodity on market 2 with the same rate type as the odd rows; it must
        // stay out of the answers for 600000.
        sql += "insert into tmp_stockindex_tab values(20, 1, '000001', 2, 7, 'other', 1);";
        execIndex(sql);
    }
};

TEST_F(IndexRankingTest, RowsInIdOrderUpToTheMaximum) {
    // Rows with an odd fld_id have rate type 1 and those with an even one type 0, so type 1 gives
    // 101, 103, 105 and 107. A maximum of 2 cuts that to the first two, 5 returns all four, and
    // zero or a negative maximum means no rows rather than no limit.
    struct Case {
        int rateType, maxRows;
        std::vector<int> indexIds;
    } cases[] = {
        {1, 0, {}},
        {1, -3, {}},
        {1, 2, {101, 103}},
        {1, 5, {101, 103, 105, 107}},
        {0, 5, {102, 104, 106, 108}},
        {2, 5, {}},
    };
    for (const Case& c : cases) {
        // The three overloads look the commodity up by code and market, by id, and by id with one
        // more number. They must agree, so the 12345 in the last one has no effect on the rows.
        for (const auto& result : {mgr_->FetchIndexRankingData("600000", 1, c.rateType, c.maxRows),
                                   mgr_->FetchIndexRankingData(600000, c.rateType, c.maxRows),
                                   mgr_->FetchIndexRankingData(600000, 12345, c.rateType, c.maxRows)}) {
            ASSERT_EQ(result->count, static_cast<int>(c.indexIds.size())) << c.rateType << "/" << c.maxRows;
            ASSERT_EQ(result->items.size(), c.indexIds.size());
            for (std::size_t i = 0; i < c.indexIds.size(); ++i)
                EXPECT_EQ(result->items[i].indexid, c.indexIds[i]);
        }
    }
    const auto one = mgr_->FetchIndexRankingData("600000", 1, 1, 1);
    ASSERT_EQ(one->count, 1);
    const stIndexRankingItem& item = one->items[0];
    EXPECT_EQ(item.stockid, 600000);
    EXPECT_EQ(item.stockcode, L"600000");
    EXPECT_EQ(item.market, 1);
    EXPECT_EQ(item.indexname, L"指标1");
    EXPECT_EQ(item.ratetype, 1);
    // The code alone is not enough: 600000 is stored for market 1, so the same code on market 2
    // finds nothing.
    EXPECT_EQ(mgr_->FetchIndexRankingData("600000", 2, 1, 5)->count, 0);  // other market
    EXPECT_EQ(mgr_->FetchIndexRankingData("000001", 2, 1, 5)->count, 1);
}

TEST_F(IndexRankingTest, CodesAreValuesNeverSql) {
    EXPECT_EQ(mgr_->FetchIndexRankingData("x' or '1'='1", 1, 1, 50)->count, 0);
    // A code far longer than a real one also ends in an empty answer, without an error line.
    EXPECT_EQ(mgr_->FetchIndexRankingData(std::string(300, '6'), 1, 1, 50)->count, 0);
    EXPECT_EQ(indexErrors(), "");
}

TEST_F(IndexDataMgrTest, RankingWithoutTableLogsAndAnswersEmpty) {
    const auto result = mgr_->FetchIndexRankingData("600000", 1, 1, 5);
    EXPECT_EQ(result->count, 0);
    EXPECT_TRUE(result->items.empty());
    // The log line holds the full statement with its values, so a change to the wording or the
    // column order of the query has to be made here too.
    EXPECT_NE(
        errorLog().find("CIndexDataMgr::FetchIndexRankingData, no such table: tmp_stockindex_tab, SELECT "
                        "fld_stockid, fld_stockcode, fld_stock_market, fld_indexid, fld_indexname, "
                        "fld_ratetype FROM tmp_stockindex_tab where fld_stockcode='600000' and "
                        "fld_stock_market=1 and fld_ratetype = 1 order by fld_id;\r\n"),
        std::string::npos);
}

// ---- The store's service entries ----------------------------------------

TEST_F(IndexDataMgrTest, StoreBuildsCloudPoolBlocksThroughTheManager) {
    WireStoreServices(fgstore::storeServices());
    // The store's service entries work through the shared instance, so this test fills that one
    // and not mgr_. Its notices do not reach fired_, which is connected to mgr_ alone. TearDown
    // resets the entries, while the shared manager itself lives on in the process.
    CIndexDataMgr& shared = CIndexDataMgr::Instance();
    service_.setIndexDocument("alice", gbk(testkit::indexsvc::indexListDocument({
                                           {"1", {{"1", "趋势", "", "2", ""}, {"2", "研究", "", "1", ""}}},
                                           {"4", {{"3", "不取", "", "2", ""}}},
                                       })));
    service_.setSqlScript("alice", gbk("insert into stockid_tab values(600000, '趋势(云)');"
                                       "insert into stockid_tab values(600001, '趋势(云)');"));
    ASSERT_EQ(shared.UpdateUserIndex(), 0);
    ASSERT_EQ(shared.UpdateCloudSelectStock(), -1);

    const auto list = fgstore::storeServices().getIndexList(1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].name, L"研究");
    EXPECT_EQ(list[1].indexClass, 1);
    // A kind that has no plain list comes through the service entry as an empty list.
    EXPECT_TRUE(fgstore::storeServices().getIndexList(5).empty());

    const auto blocks = CStaticDataMgr::Instance().FetchSubBlock(L"YXG");
    // Three indicators are listed, but only 趋势 has stocks in the script, and it alone becomes a
    // block. The block is named without the (云) ending, and its count of 2 matches the two
    // inserted rows.
    ASSERT_EQ(blocks->size(), 1u);
    EXPECT_EQ(fgstore::wideOf(blocks->at(0).name), L"趋势");
    EXPECT_EQ(blocks->at(0).count, 2u);
    // Uses the id the store gave the block, which shows that the block also leads back to its
    // stocks and is more than a name with a count.
    const auto ids = CStaticDataMgr::Instance().FetchBlockCommodity({blocks->at(0).id});
    EXPECT_EQ(*ids, (std::vector<uint32_t>{600000, 600001}));
}
