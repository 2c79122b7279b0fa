/*
 * Tests the settings reader with files and environment variables in a folder of each test's own,
 * mostly on CGetIEProxyConfig objects and once through the built library. The checks cover the
 * answers, the output buffers that must stay untouched, and the log text. The watch test replaces
 * the clock and waits on two counters, the callback's and the reader's, rather than sleeping for
 * fixed times. Its callback and clock are plain functions, so their state is global and is reset
 * when that test starts.
 */
#include "proxywatch/proxywatch.h"

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/text/text.h"
#include "proxywatch/proxy_config.h"
#include "proxywatch/proxy_log.h"
#include "proxywatch/proxy_settings.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"

namespace fs = std::filesystem;
using proxywatch::CGetIEProxyConfig;

namespace {

// Names the folder after the process id and the test, so runs side by side do not share files. The
// proxy variables are cleared before and after, because one set in the developer's shell would
// answer whenever the settings file is missing.
class ProxywatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               (std::string("proxywatch-") + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Only a path so far: the conf folder and the file stay missing until a test makes them,
        // which the environment test relies on.
        settings_ = dir_ / "conf" / "proxy.ini";
        log_ = dir_ / "talvor.log";
        for (const char* name : kProxyVars) ::unsetenv(name);
    }
    void TearDown() override {
        for (const char* name : kProxyVars) ::unsetenv(name);
        fs::remove_all(dir_);
    }
    void writeSettings(const std::string& body) {
        fs::create_directories(settings_.parent_path());
        // Written beside and renamed over, as editors do.
        fs::path tmp = settings_.parent_path() / "proxy.ini.tmp";
        // The unnamed stream is closed at the end of this statement, so the body is complete
        // before the rename puts it in place.
        std::ofstream(tmp, std::ios::binary) << body;
        fs::rename(tmp, settings_);
    }
    std::string logText() const {
        std::ifstream in(log_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static int occurrences(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }

    static constexpr const char* kProxyVars[] = {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy",
                                                 "no_proxy",   "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY",
                                                 "NO_PROXY"};
    fs::path dir_, settings_, log_;
};

TEST_F(ProxywatchTest, ProxyListsGiveKindsAndTexts) {
    struct Row {
        const char* settings;
        bool result;
        std::int32_t kind;
        const char* text;
        const char* bySchemes;  // GetProxyConfig for 2, 3, 4, 5 joined by '|'
    };
    // A list that names several schemes answers http before https, and https before ftp. The
    // trailing ';' of the second row adds an empty piece, so the bare host no longer stands alone
    // and selects nothing. A list with only unknown names gives false and kind 0, while having no
    // proxy list at all means a direct connection, kind 1.
    const Row rows[] = {
        {"ProxyServer=p:8080", true, 2, "p:8080", "p:8080|p:8080|p:8080|p:8080"},
        {"ProxyServer=p:8080;", false, 0, "", "|||"},
        {"ProxyServer=http=a:80;https=b:443", true, 2, "a:80", "a:80||b:443|"},
        {"ProxyServer=socks=s:1080", true, 3, "s:1080", "|s:1080||"},
        {"ProxyServer=https=b:443;ftp=f:21", true, 4, "b:443", "||b:443|f:21"},
        {"ProxyServer=ftp=f:21;;gopher=g:70", true, 5, "f:21", "|||f:21"},
        {"AutoDetect=1", true, 1, "", "|||"},
        {"ProxyEnable=0\nProxyServer=p:8080", true, 1, "", "|||"},
        {"ProxyServer=gopher=g:70", false, 0, "", "|||"},
        {"ProxyServer=HTTP=a:80", false, 0, "", "|||"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.settings);
        writeSettings(r.settings);
        CGetIEProxyConfig reader(settings_, log_);
        // -1 is no kind, so finding 0 afterwards shows that the reader wrote it even though it
        // answered false.
        std::int32_t kind = -1;
        char text[kProxyTextSize] = "untouched";
        EXPECT_EQ(reader.GetCurrentConfig(&kind, text), r.result);
        EXPECT_EQ(kind, r.kind);
        EXPECT_STREQ(text, r.result ? r.text : "untouched");
        std::string joined;
        for (std::int32_t scheme : {2, 3, 4, 5}) {
            char t[kProxyTextSize] = "untouched";
            // A scheme without a proxy still answers true and writes "", which gives the empty
            // fields between the bars.
            EXPECT_TRUE(reader.GetProxyConfig(scheme, t));
            if (scheme != 2) joined += '|';
            joined += t;
        }
        EXPECT_EQ(joined, r.bySchemes);
        for (std::int32_t bad : {0, 1, 6}) {
            // Shorter than kProxyTextSize, which works only because a refused number must write
            // nothing.
            char t[8] = "keep";
            EXPECT_FALSE(reader.GetProxyConfig(bad, t));
            EXPECT_STREQ(t, "keep");
        }
    }
}

// The path exists but is no regular file, so ReadProxySettings gives nullopt and the environment
// is not asked. The failed reading must not create a log either.
TEST_F(ProxywatchTest, UnreadableSettingsLeaveTheAnswerUntouched) {
    fs::create_directories(settings_);  // a folder where the file should be
    CGetIEProxyConfig reader(settings_, log_);
    std::int32_t kind = 7;
    char text[16] = "keep";
    EXPECT_FALSE(reader.GetCurrentConfig(&kind, text));
    EXPECT_EQ(kind, 7);
    EXPECT_STREQ(text, "keep");
    EXPECT_FALSE(reader.GetProxyConfig(2, text));
    EXPECT_FALSE(fs::exists(log_));
}

TEST_F(ProxywatchTest, LongProxyTextIsCutToTheBuffer) {
    writeSettings(std::string("ProxyServer=") + std::string(400, 'h') + ":8080");
    CGetIEProxyConfig reader(settings_, log_);
    char text[kProxyTextSize + 8];
    // The proxy text has 405 characters, of which 259 and the terminator fit. The '#' bytes past
    // the 260th show any write beyond the promised room.
    std::memset(text, '#', sizeof text);
    std::int32_t kind = 0;
    EXPECT_TRUE(reader.GetCurrentConfig(&kind, text));
    EXPECT_EQ(std::strlen(text), 259u);
    EXPECT_EQ(text[kProxyTextSize], '#');
}

TEST_F(ProxywatchTest, EnvironmentWhenThereIsNoSettingsFile) {
    struct Row {
        std::vector<std::pair<const char*, const char*>> vars;
        std::int32_t kind;
        const char* text;
        const char* https;
    };
    // In the first row the scheme, the credentials and the last slash are cut away. A socks
    // all_proxy serves socks alone, so https stays empty, while an http one serves every scheme
    // without a variable of its own. no_proxy alone names no proxy, so the answer is direct.
    const Row rows[] = {
        {{{"http_proxy", "http://user:secret@a:80/"}, {"https_proxy", "b:443"}}, 2, "a:80", "b:443"},
        {{{"all_proxy", "socks5://s:1080"}}, 3, "s:1080", ""},
        {{{"all_proxy", "http://p:3128"}}, 2, "p:3128", "p:3128"},
        {{{"https_proxy", "https://b:443"}, {"all_proxy", "http://p:3128"}}, 2, "p:3128", "b:443"},
        {{{"no_proxy", "localhost,.example.com"}}, 1, "", ""},
        {{}, 1, "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        // Variables left from the row before would mix into this one.
        for (const char* name : kProxyVars) ::unsetenv(name);
        for (const auto& [name, value] : r.vars) ::setenv(name, value, 1);
        CGetIEProxyConfig reader(settings_, log_);
        std::int32_t kind = -1;
        char text[kProxyTextSize] = {};
        EXPECT_TRUE(reader.GetCurrentConfig(&kind, text));
        EXPECT_EQ(kind, r.kind);
        EXPECT_STREQ(text, r.text);
        EXPECT_TRUE(reader.GetProxyConfig(4, text));
        EXPECT_STREQ(text, r.https);
    }
    // All rows share one log, so this also covers the first row, whose URL carries the password.
    EXPECT_EQ(logText().find("secret"), std::string::npos);
}

// Refresh reports a change for the proxy list or the auto-configuration address, not for the
// bypass list. Of the five refreshes here the first, fourth and fifth count, and the log gets one
// settings block for each.
TEST_F(ProxywatchTest, OnlyProxyAndAddressChangesCount) {
    writeSettings("ProxyServer=p:1\nProxyOverride=<local>\nAutoConfigURL=http://u:pw@pac/x.pac");
    CGetIEProxyConfig reader(settings_, log_);
    bool changed = false;
    EXPECT_TRUE(reader.Refresh(&changed));
    EXPECT_TRUE(changed);  // the first reading always counts
    EXPECT_TRUE(reader.Refresh(&changed));
    EXPECT_FALSE(changed);

    writeSettings("ProxyServer=p:1\nProxyOverride=*.x\nAutoConfigURL=http://u:pw@pac/x.pac");
    EXPECT_TRUE(reader.Refresh(&changed));
    EXPECT_FALSE(changed);  // bypass alone
    writeSettings("ProxyServer=p:1\nProxyOverride=*.x");
    EXPECT_TRUE(reader.Refresh(&changed));
    EXPECT_TRUE(changed);  // the address went away
    writeSettings("ProxyServer=p:2\nProxyOverride=*.x");
    EXPECT_TRUE(reader.Refresh(&changed));
    EXPECT_TRUE(changed);

    const std::string log = logText();
    EXPECT_EQ(occurrences(log, "IE Settings:"), 3);
    // Pins the exact layout of the block, with the user part of the address masked and the bypass
    // text as first read.
    EXPECT_NE(log.find("Proxywatch, IE Settings:\n\tfAutoDetect      = 0\n\tlpszAutoConfigUrl= http://***@pac/x.pac\n"
                       "\tlpszProxy        = p:1\n\tlpszProxyBypass  = <local>\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("lpszAutoConfigUrl= NULL"), std::string::npos);
    EXPECT_EQ(log.find(":pw@"), std::string::npos);
}

TEST_F(ProxywatchTest, LogIsEmptiedAboveOneMegabyte) {
    for (std::size_t size : {std::size_t{1048575}, std::size_t{1048576}}) {
        SCOPED_TRACE(size);
        std::ofstream(log_, std::ios::binary) << std::string(size, 'x');
        proxywatch::WriteProxyLog(log_, L"有变化");
        const std::string tail = std::string("Proxywatch, ") + plat::text::toGbk(L"有变化") + "\n";
        const std::string text = logText();
        // At 1048575 bytes the line is appended and the file grows. One byte more and the file is
        // emptied first, so only the new line remains and the size drops.
        EXPECT_EQ(text.size() > size, size == 1048575) << text.size();
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
}

// The change callback of the watch tests: a plain function, as the export takes.
std::mutex g_mutex;
// Raised on the watch thread, hence the mutex in onChange and waitCalls.
int g_calls = 0;
void onChange() {
    std::lock_guard<std::mutex> hold(g_mutex);
    ++g_calls;
}

// Bounds against a broken watch, not timing conditions.
bool waitCalls(int n) {
    // Waits for exactly n: a count that has already gone past n never matches and ends in the
    // timeout.
    return testkit::waitFor(
        [n] {
            std::lock_guard<std::mutex> hold(g_mutex);
            return g_calls == n;
        },
        std::chrono::seconds(20));
}

// Accepts more than n, since the count may move on between two looks.
bool waitEvents(CGetIEProxyConfig& reader, std::uint64_t n) {
    return testkit::waitFor([&] { return reader.EventsHandled() >= n; }, std::chrono::seconds(20));
}

// Stands still until the test moves it, so the two-second refresh window ends only where the test
// wants it to.
std::int64_t g_now = 1000;
std::int64_t testClock() { return g_now; }

TEST_F(ProxywatchTest, WatchNoticesSettingsChanges) {
    g_calls = 0;
    g_now = 1000;
    writeSettings("ProxyServer=p:1");
    CGetIEProxyConfig reader(settings_, log_);
    reader.SetClock(testClock);
    std::int32_t kind = 0;
    char text[kProxyTextSize] = {};
    // The first reading always counts as a change, so it is taken before the watch starts; the
    // first callback then belongs to p:2.
    ASSERT_TRUE(reader.GetCurrentConfig(&kind, text));
    ASSERT_TRUE(reader.StartMonitor(onChange));
    EXPECT_FALSE(reader.StartMonitor(onChange));  // one watch at a time

    writeSettings("ProxyServer=p:2");
    ASSERT_TRUE(waitCalls(1));
    // Later steps count events from here, so the first one must be finished before the clock
    // moves.
    ASSERT_TRUE(waitEvents(reader, 1));
    EXPECT_TRUE(reader.GetCurrentConfig(&kind, text));
    EXPECT_STREQ(text, "p:2");

    // Moves from 1000 to 1002, out of the window of the last refresh, so the next event is read.
    g_now += 2;
    writeSettings("ProxyServer=p:2\nProxyOverride=*.x");  // bypass only: no callback
    ASSERT_TRUE(waitEvents(reader, 2));
    writeSettings("ProxyServer=p:3");  // within the same two seconds: not read
    ASSERT_TRUE(waitEvents(reader, 3));
    EXPECT_EQ(g_calls, 1);
    g_now += 2;
    // The skipped p:3 was never taken in, so the reader still holds p:2. This event reads p:3 for
    // the first time and brings the second callback, though the write itself alters only the
    // bypass list.
    writeSettings("ProxyServer=p:3\nProxyOverride=*.y");
    ASSERT_TRUE(waitCalls(2));
    reader.StopMonitor();
    EXPECT_EQ(g_calls, 2);

    const std::string log = logText();
    // One such line for each callback, and none for the bypass change or the skipped event.
    EXPECT_EQ(occurrences(log, plat::text::toGbk(L"有变化")), 2);
    EXPECT_NE(log.find(plat::text::toGbk(L"进入监视线程...")), std::string::npos);
    EXPECT_NE(log.find(plat::text::toGbk(L"监视注册表变化的线程正常终止。")), std::string::npos);
    EXPECT_NE(log.find(plat::text::toGbk(L"离开监视线程.")), std::string::npos);

    // Stopped: further changes go unnoticed, and a new watch can start.
    writeSettings("ProxyServer=p:5");
    EXPECT_TRUE(reader.StartMonitor(nullptr));
    reader.StopMonitor();
}

TEST_F(ProxywatchTest, LibraryExportsByName) {
    // The library writes its log in the program folder (the install root
    // named by TALVOR_HOME), so the build's own folder stays untouched.
    ASSERT_TRUE(testkit::copyFromTestBin("libProxywatch.so", dir_));
    // Both variables are set before the library is loaded, so its settings and log paths lead into
    // the test folder whether it reads them at load or at the first call.
    testkit::ScopedEnv config("XDG_CONFIG_HOME", dir_.string());
    testkit::ScopedEnv home("TALVOR_HOME", dir_.string());
    fs::create_directories(dir_ / "talvor");
    std::ofstream(dir_ / "talvor" / "proxy.ini") << "ProxyServer=http=lib:81";
    void* lib = ::dlopen((dir_ / "libProxywatch.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto get = reinterpret_cast<bool (*)(std::int32_t*, char*)>(::dlsym(lib, "GetCurrentConfig"));
    ASSERT_NE(get, nullptr);
    EXPECT_NE(::dlsym(lib, "StartMonitorIEConfig"), nullptr);
    EXPECT_NE(::dlsym(lib, "StopMonitorIEConfig"), nullptr);
    EXPECT_NE(::dlsym(lib, "GetProxyConfig"), nullptr);
    // The mangled name of ApplyProxyList. It must follow any change of that signature, or the
    // lookup gives null without proving that the function is hidden.
    EXPECT_EQ(::dlsym(lib, "_ZN10proxywatch14ApplyProxyListERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERNS_10ProxyTextsE"),
              nullptr);  // the inside stays inside
    std::int32_t kind = 0;
    char text[kProxyTextSize] = {};
    EXPECT_TRUE(get(&kind, text));
    EXPECT_EQ(kind, 2);
    EXPECT_STREQ(text, "lib:81");
    ::dlclose(lib);
    // The first reading logs the settings, so the file must exist by now.
    EXPECT_TRUE(fs::exists(dir_ / "talvor.log"));
}

}  // namespace
