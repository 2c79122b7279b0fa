/*
 * Runs page calls through ExecuteNative against a host that only records, then compares the
 * status, the messages handed on and the value returned. Tables cover the calls that send messages
 * or open addresses; separate tests cover the clipboard, scripts run in the page and the values
 * read from XML files. The host owns the login list, so what one call loads is still there for the
 * next call on the same host. The last test looks at the script that gives pages a wrapper for
 * each function.
 */
#include "core/natives.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QJsonArray>
#include <gtest/gtest.h>

#include "test_environment.h"
#include "text/text.h"

namespace {

using namespace browserhost;
using Status = NativeOutcome::Status;

// Records what the natives hand on.
class RecordingNativeHost : public NativeHost {
public:
    // Kept in the order of sending, because the tests compare messages position by position.
    void sendToHost(const ProcessMessage& m) override { sent.push_back(m); }
    // The fixed 7 comes back as the last item of the text that poppage2 sends, u#t#1#300#200#1#7.
    std::int32_t browserId() const override { return 7; }
    // Setting and reading share one string, so a test can also fill the clipboard directly before
    // a paste.
    void setClipboardText(const std::wstring& t) override { clipboard = t; }
    std::wstring clipboardText() override { return clipboard; }
    void copySelection(const std::wstring& frame) override { copiedFrames.push_back(frame); }
    void openExternal(const std::wstring& url) override { opened.push_back(url); }
    void runInMainFrame(const std::wstring& script) override { scripts.push_back(script); }
    // Empty unless a test sets it; NativesWithFiles points it at its temporary folder.
    std::filesystem::path sysFolder() const override { return sys; }
    // Handed out by reference, so a test can look into logins after getusername has filled it.
    LoginList& loginList() override { return logins; }
    void log(const std::string& line) override { lines.push_back(line); }

    std::vector<ProcessMessage> sent;
    std::wstring clipboard;
    std::vector<std::wstring> copiedFrames, opened, scripts;
    std::filesystem::path sys;
    LoginList logins;
    std::vector<std::string> lines;
};

// Builds the expected four positions of a typed text: type, a constant 0, context and reserve. The
// order must match what the senders build, since whole argument lists are compared.
ProcessMessage typed(std::string_view name, int type, const std::wstring& context, const std::wstring& reserve) {
    return {std::string(name), {{type}, {0}, {context}, {reserve}}};
}
// The three positions of a posted message; the middle one, the wParam, is 0 in the rows below.
ProcessMessage posted(std::string_view name, int message, int lParam) {
    return {std::string(name), {{message}, {0}, {lParam}}};
}

// Handled does not mean that something was sent: loadurl with a number is accepted and sends
// nothing, while without arguments it is NotHandled. Failed means an exception for the page. How
// strict a native is differs from one to the next, so gotoguba raises on a number where loadurl
// stays silent. Several arguments are joined into one context, mostly with "#", and a flag becomes
// 1: poppage with u, t, true, 300 and 200 sends u#t#1#300#200#0.
TEST(Natives, CallsHandOnWhatTheirRowSays) {
    const auto s = [](const char* t) { return QJsonValue(QString::fromUtf8(t)); };
    struct Case {
        const char* name;
        QJsonArray arguments;
        Status status;
        std::vector<ProcessMessage> sent;
    } const cases[] = {
        {"loadurl", {s("a.htm")}, Status::Handled, {typed(kCopyDataToParentWndMsg, 3, L"a.htm", L"0")}},
        {"loadurl", {}, Status::NotHandled, {}},
        {"loadurl", {5}, Status::Handled, {}},
        {"changetoolboxcontext", {s("x"), s("y")}, Status::Handled, {typed(kCopyDataToParentWndMsg, 3, L"x#y", L"1")}},
        {"nextto", {s("a"), s("b"), s("c")}, Status::Handled, {typed(kCopyDataToParentWndMsg, 5, L"a#b#c", L"")}},
        {"enablekeyboard", {true}, Status::Handled, {posted(kToLocalMainWndMsg, 45612, 1)}},
        {"enablekeyboard", {}, Status::Failed, {}},
        {"enablefocus", {false}, Status::Handled, {posted(kToLocalMainWndMsg, 45617, 0)}},
        {"onclose", {}, Status::Handled, {posted(kToBrowserOwnerMsg, 16, 0)}},
        {"onclose", {1}, Status::Failed, {}},
        {"OnWindowClose", {}, Status::Handled, {posted(kToBrowserOwnerMsg, 45626, 0)}},
        {"ShowFormulaDlg", {}, Status::Handled, {posted(kToLocalMainWndMsg, 45627, 0)}},
        {"entryliveroom", {s("r1")}, Status::Handled, {typed(kCopyDataToParentWndMsg, 6, L"r1", L"")}},
        {"installSelect", {s("A"), s("B")}, Status::Handled, {typed(kCopyDataToParentWndMsg, 7, L"A", L"B")}},
        {"gotolable", {s("a"), s("b"), s("c"), s("d")}, Status::Handled,
         {typed(kCopyDataToParentWndMsg, 8, L"a#b#c#d", L"")}},
        {"wapuserinfo", {s("a"), s("b"), s("c"), s("d")}, Status::Handled,
         {typed(kCopyDataToParentWndMsg, 11, L"a;b;c;d", L"")}},
        {"poppage", {s("u"), s("t"), true, 300, 200}, Status::Handled,
         {typed(kCopyDataToMainWndMsg, 16, L"u#t#1#300#200#0", L"")}},
        {"poppage2", {s("u"), s("t"), true, 300, 200}, Status::Handled,
         {typed(kCopyDataToMainWndMsg, 16, L"u#t#1#300#200#1#7", L"1")}},
        {"gotoguba", {s("a"), s("b"), s("c")}, Status::Handled, {typed(kCopyDataToParentWndMsg, 15, L"a#b#c", L"")}},
        {"gotoguba", {1, s("b"), s("c")}, Status::Failed, {}},
        {"PopFloatingPage", {s("u"), s("t"), 1, 2, 3, 4}, Status::Handled,
         {typed(kCopyDataToMainWndMsg, 19, L"u#t#1#2#3#4", L"")}},
        {"IndicatorsCloud", {s("f"), 7}, Status::Handled, {typed(kCopyDataToParentWndMsg, 20, L"f", L"7")}},
        {"IndicatorsCloud", {s("f"), s("7")}, Status::Handled, {}},
        {"callindexgroup", {s("g")}, Status::Handled, {typed(kCopyDataToParentWndMsg, 21, L"g", L"")}},
        {"call_QuantSelStock", {3, s("b"), s("c"), s("d")}, Status::Handled,
         {typed(kCopyDataToParentWndMsg, 22, L"3#b#c#d", L"")}},
        {"call_QuantSelStock", {s("3"), s("b"), s("c"), s("d")}, Status::Failed, {}},
        {"GetMD5", {s("x")}, Status::Handled, {}},
        {"GetInnerCode", {s("x")}, Status::Failed, {}},
        {"setQuoteCallback", {s("x"), s("y")}, Status::Failed, {}},
        {"removeQuoteCallback", {}, Status::Failed, {}},
        {"noSuchNative", {}, Status::Failed, {}},
        {"StartLive", {}, Status::Handled, {{std::string(kCopyDataToImRoomMsg), {{std::wstring(LR"({"id":100})")}}}}},
    };
    for (const Case& c : cases) {
        // A new host for each row, so messages from an earlier call cannot count towards this one.
        RecordingNativeHost host;
        const NativeOutcome out = ExecuteNative(c.name, c.arguments, host);
        EXPECT_EQ(out.status, c.status) << c.name;
        // The exception text is compared for failing rows only.
        if (c.status == Status::Failed) { EXPECT_EQ(out.exception, kInvalidArguments) << c.name; }
        EXPECT_EQ(host.sent.size(), c.sent.size()) << c.name;
        // A size mismatch above is reported without ending the test, so the loop stops at the
        // shorter list instead of reading past it.
        for (std::size_t i = 0; i < std::min(host.sent.size(), c.sent.size()); ++i) {
            EXPECT_EQ(host.sent[i].name, c.sent[i].name) << c.name;
            EXPECT_EQ(host.sent[i].arguments, c.sent[i].arguments) << c.name;
        }
    }
}

// Only http and https addresses are opened, with the scheme in either case. Other addresses still
// count as Handled, so the page sees no exception and the host is simply not asked. An empty
// address raises one, and so does an argument that is not a text.
TEST(Natives, OnlyWebAddressesReachTheDesktop) {
    struct Case {
        const char* native;
        const char* url;
        bool opened;
        Status status;
    } const cases[] = {
        {"openurl", "http://a.example/x", true, Status::Handled},
        {"openurl", "HTTPS://a.example/x", true, Status::Handled},
        {"openurl", "file:///etc/passwd", false, Status::Handled},
        {"openurl", "/usr/bin/xterm", false, Status::Handled},
        {"openurl", "", false, Status::Failed},
        {"openbydefaultbrowser", "https://b.example", true, Status::Handled},
        {"openbydefaultbrowser", "javascript:alert(1)", false, Status::Handled},
    };
    for (const Case& c : cases) {
        RecordingNativeHost host;
        const auto out = ExecuteNative(c.native, {QString::fromUtf8(c.url)}, host);
        EXPECT_EQ(out.status, c.status) << c.url;
        // Both outcomes need the count: a Handled row may have opened one address or none.
        EXPECT_EQ(host.opened.size(), c.opened ? 1u : 0u) << c.url;
    }
    RecordingNativeHost host;
    EXPECT_EQ(ExecuteNative("openbydefaultbrowser", {1}, host).status, Status::Failed);
}

// A first argument with text goes to the clipboard. When it is empty, the second argument names
// the frame whose selection is copied.
TEST(Natives, ClipboardFunctions) {
    RecordingNativeHost host;
    ExecuteNative("copy2", {QStringLiteral("abc"), QStringLiteral("")}, host);
    EXPECT_EQ(host.clipboard, L"abc");
    ExecuteNative("copy2", {QStringLiteral(""), QStringLiteral("")}, host);
    ExecuteNative("copy2", {QStringLiteral(""), QStringLiteral("side")}, host);
    // Two entries for three calls: the first call had a text and so asked for no selection.
    EXPECT_EQ(host.copiedFrames, (std::vector<std::wstring>{L"", L"side"}));
    // Longer than what a page may get at once: of these 3000 characters paste2 returns 1024.
    host.clipboard = std::wstring(3000, L'a');
    const auto out = ExecuteNative("paste2", {}, host);
    EXPECT_EQ(out.result.value_or(QJsonValue()).toString().size(), 1024);
}

TEST(Natives, ValuesReturnedToThePage) {
    RecordingNativeHost host;
    EXPECT_EQ(ExecuteNative("company", {}, host).result.value_or(QJsonValue()).toString(), QStringLiteral("qirvo"));
    ExecuteNative("SendGiftCallback", {QStringLiteral("a\"b"), QStringLiteral("x\ny"), QStringLiteral("中")}, host);
    // Ends the test here if no script ran, since the next line reads the first one.
    ASSERT_EQ(host.scripts.size(), 1u);
    // The quote and the line break are escaped so that each argument stays one script literal; the
    // Chinese character passes unchanged.
    EXPECT_EQ(host.scripts[0], L"SendGiftCallback(\"a\\\"b\",\"x\\ny\",\"中\")");
}

class NativesWithFiles : public ::testing::Test {
protected:
    void SetUp() override {
        host.sys = std::filesystem::temp_directory_path() / "natives-sys";
        // Clears what an interrupted run may have left, so a test for an absent file really starts
        // without it.
        std::filesystem::remove_all(host.sys);
        // Makes the system folder and its login subfolder in one go. write() creates no folders,
        // so tests can put files only into these two.
        std::filesystem::create_directories(host.sys / "login");
    }
    void TearDown() override { std::filesystem::remove_all(host.sys); }
    void write(const std::filesystem::path& relative, const std::string& text) {
        // Binary mode keeps the bytes as given, which the later comparison of the login file
        // relies on. The temporary stream closes at the end of the statement, so the file is
        // complete before a native reads it.
        std::ofstream(host.sys / relative, std::ios::binary) << text;
    }
    RecordingNativeHost host;
};

// Both users and acct elements count as accounts, in file order, which gives three here. The name
// trader occurs twice; the lookup takes the earlier one, the acct element with an empty password,
// and not the later one with password x.
TEST_F(NativesWithFiles, UserNameReadsTheLoginListWithoutWritingIt) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><logininfolist><logininfo>"
        "<users><username>first</username><password>p1</password><rememberpassword>1</rememberpassword></users>"
        "<acct><username>trader</username><password></password><rememberpassword>0</rememberpassword>"
        "<token>t</token></acct>"
        "<users><username>trader</username><password>x</password><rememberpassword>1</rememberpassword></users>"
        "</logininfo><currentuser>trader</currentuser><currentconfigver>3</currentconfigver>"
        "<autologin>1</autologin></logininfolist>";
    write("login/login.xml", xml);
    const auto out = ExecuteNative("getusername", {}, host);
    EXPECT_EQ(out.result.value_or(QJsonValue()).toString(), QStringLiteral("trader"));
    // Asserted because the next line reads the second account.
    ASSERT_EQ(host.logins.accounts.size(), 3u);
    EXPECT_EQ(host.logins.accounts[1].token, "t");
    EXPECT_TRUE(host.logins.autoLogin);
    LoginAccount current;
    ASSERT_TRUE(host.logins.FindCurrent(current));
    EXPECT_EQ(current.password, "");  // the first of two with that name
    std::ifstream in(host.sys / "login/login.xml", std::ios::binary);
    // Byte for byte the text written above: looking up the name must not save the list again.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), xml);
    // Read once per process: a changed file is not read again.
    write("login/login.xml", "<logininfolist><currentuser>other</currentuser></logininfolist>");
    // The file now names other, yet the answer stays trader because the list was loaded by the
    // first call.
    EXPECT_EQ(ExecuteNative("getusername", {}, host).result.value_or(QJsonValue()).toString(), QStringLiteral("trader"));
}

// A list without accounts and without a current user gives an empty name and no exception.
TEST_F(NativesWithFiles, UserNameEmptyWhenTheListStopsEarly) {
    write("login/login.xml", "<logininfolist><logininfo/></logininfolist>");
    EXPECT_EQ(ExecuteNative("getusername", {}, host).result.value_or(QJsonValue(1)).toString(), QString());
    EXPECT_TRUE(host.logins.accounts.empty());
}

TEST_F(NativesWithFiles, InstalledChannelsSortedAndComplete) {
    // Runs the native anew at each use, so every check sees the file as it is at that moment.
    const auto installed = [&] { return ExecuteNative("getInstalled", {}, host).result.value_or(QJsonValue()).toString(); };
    EXPECT_EQ(installed(), QString());  // no file
    write("brokerages.xml",
          "<brokerage><sel>B</sel><item><name>B</name><exepath>b.exe</exepath></item>"
          "<item><name>A</name><exepath>a.exe</exepath></item><item><name>C</name></item>"
          "<item><name>A</name><exepath>a2.exe</exepath></item></brokerage>");
    // Four items leave two names: C has no exepath and is skipped, the second A is a duplicate,
    // and the rest is sorted, so B, A becomes A;B.
    EXPECT_EQ(installed(), QStringLiteral("A;B"));
    write("brokerages.xml", "<brokerage><item>");
    // XML that breaks off gives an empty text, not the channels of the earlier file.
    EXPECT_EQ(installed(), QString());
}

TEST(BridgeScript, WrappersForEveryFunction) {
    const std::string script = BuildBridgeScript("__call");
    // rfind with position 0 tests for a prefix: the script has to begin with this text.
    EXPECT_EQ(script.rfind("var qvclient;if (!qvclient)  qvclient = {};", 0), 0u);
    EXPECT_NE(script.find("qvclient.uiapp.SelectStock = function(v1, v2) {"), std::string::npos);
    EXPECT_NE(script.find("qvclient.uiapp.poppage = function(val1, val2, val3, val4, val5) {"), std::string::npos);
    // The slice from 0 to 0 passes an empty array, so whatever a page hands to company is cut off
    // before the call.
    EXPECT_NE(script.find("__call(\"company\", Array.prototype.slice.call(arguments, 0, 0))"), std::string::npos);
    // Live room functions are defined ahead of the other natives.
    EXPECT_LT(script.find("uiapp.SwitchFormula ="), script.find("uiapp.loadurl ="));
    EXPECT_EQ(script.substr(script.size() - 5), "})();");
}

}  // namespace
