/*
 * Hands page requests to the process message delegate and checks the typed text that arrives at
 * real windows. Receiver decodes each WM_COPYDATA and keeps the latest result, while WindowHost
 * tells the delegate which window is the main one and which is the parent. The test pumps messages
 * until the target's count rises, then compares the stored fields.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/process_message_delegate.h"
#include "process_msg.h"
#include "ui/window.h"
#include "ui_home.h"

namespace {

// A window that decodes what arrives by WM_COPYDATA.
class Receiver : public plat::Window {
public:
    // Destroys the window while this class's handleMessage can still be called; once the base
    // destructor runs, virtual calls no longer reach it.
    ~Receiver() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_COPYDATA) {
            CRecvProcessMsg text(reinterpret_cast<const plat::CopyDataStruct*>(m.lparam));
            ok = text.justdoit();
            // The decoder is local to this block, so its results are copied into members for the
            // test to read later.
            type = text.m_type;
            context = text.getcontext();
            reserve = text.getreserve();
            // Counted after the fields are stored, so a raised count means they belong to the new
            // message.
            ++received;
            return 1;
        }
        return Window::handleMessage(m);
    }
    int received = 0;
    bool ok = false;
    MSGTYPE type = 0;
    std::wstring context, reserve;
};

// Real windows; only the window tree and the room are left out.
class WindowHost : public browserhost::HostWindows {
public:
    WindowHost(plat::Handle main, plat::Handle parent) : main_(main), parent_(parent) {}
    plat::Handle mainWindow() const override { return main_; }
    plat::Handle launchParentWindow() const override { return parent_; }
    plat::Handle parentOf(plat::Handle) const override { return 0; }
    void post(plat::Handle to, std::uint32_t id, plat::WParam wparam, plat::LParam lparam) override {
        plat::post(to, id, wparam, lparam);
    }
    void sendPacketToRoom(const std::string&, plat::Handle) override {}
    void log(const std::string&) override {}

private:
    plat::Handle main_, parent_;
};

TEST(TypedTextWindows, APageRequestArrivesAsATypedText) {
    testkit::uiApp(true);
    Receiver main, parent;
    ASSERT_TRUE(main.create(nullptr, plat::Rect{0, 0, 10, 10}, plat::ws::Frameless));
    ASSERT_TRUE(parent.create(nullptr, plat::Rect{0, 0, 10, 10}, plat::ws::Frameless));
    // Takes the handles by value, so both windows must already be created.
    WindowHost host(main.handle(), parent.handle());
    talvor_delegate::CTalvorProcessMessageDelegate delegate(host);

    struct Case {
        browserhost::ProcessMessage message;
        Receiver* target;
        MSGTYPE type;
        std::wstring context, reserve;
    } const cases[] = {
        {browserhost::RequestCopyDataToParentWindow(16, L"600000#浦发银行#", L"1"), &parent, 16, L"600000#浦发银行#",
         L"1"},
        {browserhost::RequestCopyDataToMainWindow(19, L"http://a/#1#2", L""), &main, 19, L"http://a/#1#2", L""},
    };
    for (const auto& c : cases) {
        // Taken before the request goes out, so an arrival during the call counts as well as one
        // during pumping.
        const int before = c.target->received;
        ASSERT_TRUE(delegate.OnProcessMessageReceived(0, c.message));
        ASSERT_TRUE(testkit::pumpUntil([&] { return c.target->received == before + 1; }));
        EXPECT_TRUE(c.target->ok);
        EXPECT_EQ(c.target->type, c.type);
        EXPECT_EQ(c.target->context, c.context);
        EXPECT_EQ(c.target->reserve, c.reserve);
    }
    // Two requests make two arrivals in total; a stray copy to the other window would raise the
    // sum to three.
    EXPECT_EQ(main.received + parent.received, 2);
}

}  // namespace
