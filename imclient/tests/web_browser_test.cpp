// The IM windows' web pages: no scroll bars, the external object answers
// the page, and Ctrl+N never reaches it.
#include "ui/web_browser.h"

#include <gtest/gtest.h>

#include "purple_session.h"
#include "ui/window.h"
#include "ui_app.h"

namespace imtest {
namespace {

// Control with N is swallowed only while G is up; the other rows each change one condition and the
// key goes through.
TEST(WebBrowserKeys, OnlyCtrlNWithoutGIsKeptFromThePage) {
    const struct {
        int vk;
        bool control, g, swallowed;
    } rows[] = {
        {'N', true, false, true},
        {'N', true, true, false},
        {'N', false, false, false},
        {'C', true, false, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ui::CTalvorWebBrowser::IsSwallowedKey(r.vk, r.control, r.g), r.swallowed)
            << char(r.vk) << r.control << r.g;
}

class ImWebHost : public plat::Window {
public:
    // Destroyed here, while the object is still an ImWebHost, so messages sent during the
    // destruction still reach this handleMessage.
    ~ImWebHost() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        // The code is read through lparam only after the id matched, since lparam points to a
        // NotifyHeader just for WM_NOTIFY.
        if (m.id == plat::WM_NOTIFY && reinterpret_cast<const plat::NotifyHeader*>(m.lparam)->code == plat::WVN_LOADFINISHED)
            loaded = true;
        return plat::Window::handleMessage(m);
    }
    bool loaded = false;
};

TEST(WebBrowserPage, ShowsNoScrollBarsAndReachesTheExternalObject) {
    uiApp();
    ImWebHost host;
    ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 300, 200), plat::ws::Frameless | plat::ws::Visible));
    ui::CTalvorWebBrowser web;
    std::vector<std::string> calls;
    // Arguments and answer both travel as JSON text, so the answer carries its own quotes and the
    // page has to parse it.
    web.SetExternal([&calls](const std::string& method, const std::string& args) {
        calls.push_back(method + "(" + args + ")");
        return std::string("\"好\"");
    });
    ASSERT_TRUE(web.Create(host, 1072, plat::Rect::fromSize(0, 0, 300, 200)));
    EXPECT_TRUE(web.HasExternal());
    // The body is 3000px high in a 200 high window, so it would need a scroll bar if overflow were
    // not hidden.
    web.setHtml(LR"(<html><body style="height:3000px"><script>
        document.addEventListener('hostready', function () {
          host.invoke('openStock', '"600000"', function (r) { document.title = 'r:' + JSON.parse(r); });
        });
        </script>长页面</body></html>)");
    // The engine may be unable to start on this machine: then there is
    // nothing to look at.
    if (!pumpUntil([&] { return host.loaded; })) GTEST_SKIP() << "the web engine did not start";
    // The title proves the whole round trip: hostready fires, openStock reaches the lambda, and
    // its quoted answer is parsed back into 好 for the callback.
    ASSERT_TRUE(pumpUntil([&] { return web.title() == L"r:好"; }));
    EXPECT_EQ(calls, std::vector<std::string>{"openStock(\"600000\")"});
    std::string overflow;
    // The script's result comes later and as JSON, hence the wait for a non-empty string and the
    // quotes around hidden below.
    web.runScript(L"getComputedStyle(document.body).overflow", [&](const std::string& r) { overflow = r; });
    ASSERT_TRUE(pumpUntil([&] { return !overflow.empty(); }));
    EXPECT_EQ(overflow, "\"hidden\"");
}

}  // namespace
}  // namespace imtest
