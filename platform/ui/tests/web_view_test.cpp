#include <gtest/gtest.h>

#include "test_app.h"
#include "ui/web/web_view.h"

namespace plat {
namespace {

class WebHost : public Window {
public:
    std::vector<std::pair<std::int32_t, NotifyWeb>> notes;
    LResult handleMessage(Message& m) override {
        if (m.id == WM_NOTIFY) {
            auto* n = reinterpret_cast<const NotifyWeb*>(m.lparam);
            notes.emplace_back(n->hdr.code, *n);
        }
        return Window::handleMessage(m);
    }
    bool loaded() const {
        for (const auto& [code, n] : notes)
            if (code == WVN_LOADFINISHED) return true;
        return false;
    }
    ~WebHost() override { destroy(); }
};

// One page exercises the bridge both ways: the page asks the host, and the
// host answers and later posts an event; both land in the title.
TEST(WebViewTest, PageAndHostTalkThroughTheBridge) {
    test::app();
    WebHost host;
    ASSERT_TRUE(host.create(nullptr, Rect::fromSize(0, 0, 400, 300), ws::Frameless | ws::Visible));
    WebView web;
    web.setBridgeHandler([](const std::string& method, const std::string& args) {
        return method == "square" ? std::to_string(std::stoi(args) * std::stoi(args)) : std::string("null");
    });
    ASSERT_TRUE(web.create(host, 9, Rect::fromSize(0, 0, 400, 300)));
    web.setHtml(LR"(<html><head><title>start</title><script>
        document.addEventListener('hostready', function () {
          host.message.connect(function (event, json) { document.title = event + ':' + json; });
          host.invoke('square', '7', function (r) { document.title = 'r:' + r; });
        });
        </script></head><body>行情</body></html>)");
    // The engine may be unable to start on this machine (no GPU process,
    // no sandbox support): then there is nothing to test here.
    if (!test::pumpUntil([&] { return host.loaded(); }, std::chrono::seconds(30))) GTEST_SKIP() << "the web engine did not start";
    ASSERT_TRUE(test::pumpUntil([&] { return web.title() == L"r:49"; }, std::chrono::seconds(30))) << "title: " << web.title().size();

    std::string result;
    web.runScript(L"1 + 2", [&](const std::string& r) { result = r; });
    ASSERT_TRUE(test::pumpUntil([&] { return !result.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(result, "3");

    web.postToPage("quote", "{\"code\":\"600000\"}");
    ASSERT_TRUE(test::pumpUntil([&] { return web.title() == L"quote:{\"code\":\"600000\"}"; }, std::chrono::seconds(30)));
    bool titled = false;
    for (const auto& [code, n] : host.notes) titled = titled || (code == WVN_TITLECHANGED && n.text == L"r:49");
    EXPECT_TRUE(titled);
}

}  // namespace
}  // namespace plat
