// The picker's rules: file names, the exported formula file, the chart
// flag, the answers taken, and the upload against the local service.
#include "formulapick/pick_rules.h"

#include <gtest/gtest.h>

#include "pick_fixture.h"
#include "test_dns.h"
#include "test_proxy.h"

namespace fs = std::filesystem;

namespace {

using formulapick::test::addPickFormula;

// The name becomes part of a path, so both kinds of slash, the tab, the empty name and the two dot
// names are refused. Blanks and dots inside a name are fine, as in "v1.2".
TEST(PickRules, PlainFileNames) {
    struct Case {
        std::wstring name;
        bool plain;
    } cases[] = {
        {L"MACD", true},  {L"均线 金叉", true}, {L"", false},     {L".", false},          {L"..", false},
        {L"a/b", false}, {L"..\\x", false},    {L"a\tb", false}, {L"v1.2", true},        {L"../../etc/x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(formulapick::isPlainFileName(c.name), c.plain) << plat::text::toUtf8(c.name);
}

TEST(PickRules, AnswersTaken) {
    struct Case {
        std::wstring answer;
        bool taken;
    } cases[] = {
        {L"OK", false},
        {L"", false},
        {L"http://x/y.alg", true},
        {L"a\\b", true},
        {L"c:", true},
        {L"http://" + std::wstring(formulapick::kMaxAnswerChars - 7, L'x'), true},
        {L"http://" + std::wstring(formulapick::kMaxAnswerChars - 6, L'x'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(formulapick::isAcceptedAnswer(c.answer), c.taken) << c.answer.size();
}

// Adds nothing to the base fixture but a suite name; the tests need its store and its "Data"
// folder.
class PickExport : public formulapick::test::PickServiceTest {};

// Only for an indicator does the main chart setting decide. Explorations and trading systems give
// 1 and candlestick patterns 0 whatever it is, and a null formula gives 0.
TEST_F(PickExport, ChartFlagByKind) {
    struct Case {
        int kind, mainChart;
        char flag;
    } cases[] = {{FORMULA_INDICATOR, 1, 1}, {FORMULA_INDICATOR, 0, 0}, {FORMULA_EXPLORATION, 0, 1},
                 {FORMULA_TRADE_SYSTEM, 0, 1}, {FORMULA_CANDLES_FORM, 0, 0}};
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each formula its own name, F0 to F4, so that none meets a namesake in
        // the store.
        CFormula* f = addPickFormula(c.kind, L"F" + std::to_wstring(n++), L"组", c.mainChart);
        EXPECT_EQ(formulapick::chartFlagOf(f), c.flag) << c.kind << " " << c.mainChart;
    }
    EXPECT_EQ(formulapick::chartFlagOf(nullptr), 0);
}

// Exporting also renames the record in the store, so code that keeps the untrimmed name cannot
// find the formula afterwards. The pointer stays the same.
TEST_F(PickExport, TrimmedNameInFileAndStore) {
    CFormula* f = addPickFormula(FORMULA_INDICATOR, L"  均线 ", L"趋势", 1);
    const std::wstring path = formulapick::exportFormulaFile(f, plat::text::fromUtf8((home_ / "Data").string()));
    EXPECT_EQ(path, plat::text::fromUtf8((home_ / "Data" / "均线.ALG").string()));
    ASSERT_TRUE(fs::exists(home_ / "Data" / "均线.ALG"));
    // The store holds the record under its trimmed name, and still owns it.
    EXPECT_EQ(f->GetName(), L"均线");
    EXPECT_EQ(CFormulaTree::instance()->GetFoumulaByName(L"均线"), f);
    EXPECT_EQ(CFormulaTree::instance()->GetFoumulaByName(L"  均线 "), nullptr);
    // The file holds that one formula.
    CFormulaTree read;
    // Read into a tree of its own, so that the count covers the file and not the store.
    ASSERT_GE(read.Import(path), 1);
    std::vector<CFormula*> all;
    read.get_formula(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->GetName(), L"均线");
}

// An empty path is the sign of failure, and the formula must stay in the store each time. The
// blanks trim down to an empty name, which is not a plain file name, and the missing folder is not
// created.
TEST_F(PickExport, NothingWrittenGivesAnEmptyPath) {
    struct Case {
        const char* what;
        std::wstring name;
        fs::path folder;
    } cases[] = {
        {"a name with a path in it", L"../escape", home_ / "Data"},
        {"a name of blanks only", L"   ", home_ / "Data"},
        {"a folder that does not exist", L"KDJ", home_ / "Missing"},
    };
    for (const Case& c : cases) {
        CFormula* f = addPickFormula(FORMULA_INDICATOR, c.name, L"");
        EXPECT_EQ(formulapick::exportFormulaFile(f, plat::text::fromUtf8(c.folder.string())), L"") << c.what;
        EXPECT_TRUE(CFormulaTree::instance()->IsExist(f)) << c.what;
    }
    // This is where "../escape" would end up if it were joined to "Data" unchecked.
    EXPECT_FALSE(fs::exists(home_ / "escape.ALG"));
    EXPECT_TRUE(fs::is_empty(home_ / "Data"));
}

class PickUpload : public formulapick::test::PickServiceTest {
protected:
    std::string url() const { return formulapick::indexServiceHost() + formulapick::kUploadPath; }
    // The content is no real formula file, since the upload passes the bytes on as they are.
    std::string writeFile() {
        const fs::path file = home_ / "Data" / "KDJ.ALG";
        std::ofstream(file, std::ios::binary) << "FORMULA-BYTES";
        return file.string();
    }
};

// Checks both ends of the upload: the address handed back to the caller, and the bytes, file name
// and user name that reached the service.
TEST_F(PickUpload, SendsFileAndEncodedNameDirectly) {
    EXPECT_EQ(formulapick::encodedUserName(), "%D5%C5%20%C8%FD");  // "张 三" in GBK
    std::string answer;
    ASSERT_TRUE(formulapick::PostIndexFile(writeFile(), formulapick::encodedUserName(), url(), answer, 5000));
    EXPECT_EQ(answer, server_.baseUrl() + "/kmrindex/file/1/KDJ.ALG");
    const auto uploads = route_.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].bytes, "FORMULA-BYTES");
    EXPECT_EQ(uploads[0].filename, "KDJ.ALG");
    EXPECT_EQ(uploads[0].username, "%D5%C5%20%C8%FD");
    EXPECT_EQ(uploads[0].userAgent, "QIRVO");
}

TEST_F(PickUpload, ThroughAnHttpProxy) {
    testkit::driversim::TestProxy proxy;
    ASSERT_TRUE(proxy.start());
    testkit::ScopedEnv env("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.port()));
    std::string answer;
    EXPECT_TRUE(formulapick::PostIndexFile(writeFile(), "u", url(), answer, 5000));
    // Two checks are needed: the proxy saw the request, and the service behind it received the
    // file.
    EXPECT_EQ(proxy.lastKind(), "http");
    EXPECT_EQ(route_.uploads().size(), 1u);
    proxy.stop();
}

// The first case fails at the server, so one request is counted. The other two must give up before
// anything is sent.
TEST_F(PickUpload, FailuresMakeNoOrAFailedRequest) {
    struct Case {
        const char* what;
        testkit::indexsvc::UploadRoute::Answer answer;
        bool brokenProxySettings;
        bool emptyPath;
        std::size_t requests;
    } cases[] = {
        {"server error", testkit::indexsvc::UploadRoute::Answer::Error, false, false, 1},
        {"no proxy configuration", testkit::indexsvc::UploadRoute::Answer::Address, true, false, 0},
        {"no file written", testkit::indexsvc::UploadRoute::Answer::Address, false, true, 0},
    };
    for (const Case& c : cases) {
        route_.setAnswer(c.answer);
        if (c.brokenProxySettings) breakProxySettings();
        // The server's list grows over all the cases, so each case looks at the difference only.
        const std::size_t before = server_.requests().size();
        std::string answer;
        EXPECT_FALSE(formulapick::PostIndexFile(c.emptyPath ? std::string() : writeFile(), "u", url(), answer, 5000))
            << c.what;
        EXPECT_EQ(server_.requests().size() - before, c.requests) << c.what;
        std::error_code ec;
        // Takes away what breakProxySettings made; otherwise the last case would fail for that
        // reason and not for its empty path.
        fs::remove_all(testkit::testFolders().config / "talvor", ec);
    }
}

// Names under ".invalid" are reserved and do not resolve in ordinary DNS, so the first attempt has
// to fail. The local DNS server then supplies the address, while the port comes from the URL and
// leads to the test's own service.
TEST_F(PickUpload, UnresolvedHostRetriedThroughTheDnsServersOfTheSettings) {
    testkit::driversim::TestDns dns({"index.formulapick.invalid"});
    ASSERT_TRUE(dns.start());
    quantcore::data::FormulaSettings settings;
    settings.fallback_dns_servers = "127.0.0.1:" + std::to_string(dns.port());
    settings.index_service_address = "http://index.formulapick.invalid:" + std::to_string(server_.port());
    setSettings(settings);
    std::string answer;
    EXPECT_TRUE(formulapick::PostIndexFile(writeFile(), "u", url(), answer, 5000));
    // Shows that the configured DNS server was really asked, and not that the name resolved some
    // other way.
    EXPECT_GT(dns.queries(), 0);
    EXPECT_EQ(route_.uploads().size(), 1u);
    dns.stop();
}

}  // namespace
