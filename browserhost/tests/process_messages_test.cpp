/*
 * Follows a request between processes from both ends: the senders that build a named message with
 * a list of arguments, and the delegate that picks the target window by that name. A recording
 * host replaces real windows and turns each action into a line of text, so a test compares plain
 * strings. Reading arguments by position and the reports about focus in editable fields are
 * checked on their own.
 */
#include "core/process_messages.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/focus_reporter.h"
#include "core/process_message_delegate.h"
#include "process_msg.h"

namespace {

using browserhost::ListValue;
using browserhost::ProcessMessage;
using browserhost::ValueList;

// Any distinct nonzero numbers would do; they appear as the targets in the expected event texts.
constexpr plat::Handle kMain = 100;
constexpr plat::Handle kParent = 200;

// Records what the delegate does; windows form a small tree.
class RecordingHost : public browserhost::HostWindows {
public:
    plat::Handle mainWindow() const override { return kMain; }
    // A test may set this to 0, which stands for a launch without a parent window.
    plat::Handle launchParentWindow() const override { return parent; }
    plat::Handle parentOf(plat::Handle window) const override {
        const auto it = parents.find(window);
        // A window that is not in the map has parent 0, which ends the way up the tree.
        return it == parents.end() ? 0 : it->second;
    }
    void post(plat::Handle to, std::uint32_t id, plat::WParam wparam, plat::LParam lparam) override {
        // Reads as target, message, wParam, lParam: "post 100 45612 0 1" is message 45612 to the
        // main window with lParam 1.
        events.push_back("post " + std::to_string(to) + " " + std::to_string(id) + " " + std::to_string(wparam) + " " +
                         std::to_string(lparam));
    }
    void sendTypedText(plat::Handle to, CSendProcessMsg& message) override {
        // Each wide character is cut to one byte, so rows that check typed texts have to keep to
        // ASCII.
        const std::wstring text = message.text();
        events.push_back("copydata " + std::to_string(to) + " " + std::string(text.begin(), text.end()));
    }
    void sendPacketToRoom(const std::string& packet, plat::Handle room) override {
        events.push_back("room " + std::to_string(room) + " " + packet);
    }
    void log(const std::string& line) override { logged.push_back(line); }

    plat::Handle parent = kParent;
    std::map<plat::Handle, plat::Handle> parents;
    std::vector<std::string> events;
    std::vector<std::string> logged;
};

// The first argument of RequestPostMessage picks the target: 1 is the main window and 2 the
// browser's owner. Any other number, such as 3 here, gives no message, so callers have to check
// the result before using it.
TEST(ProcessMessages, SendersBuildTheirArgumentLists) {
    const auto toMain = browserhost::RequestPostMessage(1, 45612, 1);
    ASSERT_TRUE(toMain);
    EXPECT_EQ(toMain->name, "to_local_mainwnd_msg");
    EXPECT_EQ(toMain->arguments, (ValueList{{45612}, {0}, {1}}));

    const auto toOwner = browserhost::RequestPostMessage(2, 45611, -3);
    ASSERT_TRUE(toOwner);
    EXPECT_EQ(toOwner->name, "to_browser_owner_msg");
    // Negative values have to survive, since an lParam may carry an error code.
    EXPECT_EQ(toOwner->intAt(2), -3);
    EXPECT_FALSE(browserhost::RequestPostMessage(3, 1, 1));

    const ProcessMessage text = browserhost::RequestCopyDataToParentWindow(16, L"a#b", L"1");
    EXPECT_EQ(text.name, "copydata_to_parentwnd_msg");
    EXPECT_EQ(text.arguments, (ValueList{{16}, {0}, {std::wstring(L"a#b")}, {std::wstring(L"1")}}));
    EXPECT_EQ(browserhost::RequestCopyDataToMainWindow(3, L"", L"").name, "copydata_to_mainwnd_msg");
    EXPECT_EQ(browserhost::RequestCopyDataToRoom(L"{}").stringAt(0), L"{}");
}

// A position that holds another kind, or lies past the end, reads as the empty value of the type
// asked for. Nothing is converted: the text 7 read as a number gives 0, and so does 2.5.
TEST(ProcessMessages, PositionsReadWithoutCheckingTheirKind) {
    const ProcessMessage m{"x", {{std::wstring(L"7")}, {}, {true}, {2.5}, {ValueList{{1}}}}};
    EXPECT_EQ(m.intAt(0), 0);
    EXPECT_EQ(m.intAt(1), 0);
    EXPECT_EQ(m.stringAt(2), L"");
    EXPECT_TRUE(m.boolAt(2));
    EXPECT_EQ(m.intAt(3), 0);
    EXPECT_EQ(m.intAt(9), 0);
    EXPECT_EQ(m.stringAt(0), L"7");
}

// The result tells whether the name is known, not whether something was sent. The index formula
// message and a typed text without a parent are both handled and leave no event. A post to the
// owner climbs one level, from 300 to 301, while a live packet climbs two, from 400 over 401 to
// 402.
TEST(ProcessMessageDelegate, EachNameReachesItsTarget) {
    constexpr plat::Handle kPopupBrowser = 300, kPopupWindow = 301;
    constexpr plat::Handle kRoomBrowser = 400, kRoomView = 401, kRoomWindow = 402;
    struct Case {
        const char* what;
        plat::Handle browserWindow;
        // The rows take the value out of RequestPostMessage unchecked, which holds because they
        // use only the targets 1 and 2.
        ProcessMessage message;
        plat::Handle parent;
        bool handled;
        std::vector<std::string> events;
    } const cases[] = {
        {"post to main", kPopupBrowser, *browserhost::RequestPostMessage(1, 45612, 1), kParent, true,
         {"post 100 45612 0 1"}},
        {"post to the pop-up that holds the page", kPopupBrowser, *browserhost::RequestPostMessage(2, 45611, 0),
         kParent, true, {"post 301 45611 0 0"}},
        {"owner of a browser without a parent", 999, *browserhost::RequestPostMessage(2, 45611, 0), kParent, true,
         {}},
        {"typed text to main", kPopupBrowser, browserhost::RequestCopyDataToMainWindow(16, L"t#u", L"1"), kParent,
         true, {"copydata 100 type=16;my=0;context=t#u;reverse=1;"}},
        {"typed text to parent", kPopupBrowser, browserhost::RequestCopyDataToParentWindow(6, L"c", L""), kParent,
         true, {"copydata 200 type=6;my=im;context=c;reverse=;"}},
        {"typed text with no parent given", kPopupBrowser, browserhost::RequestCopyDataToParentWindow(3, L"c", L""),
         0, true, {}},
        {"live packet to the room window", kRoomBrowser, browserhost::RequestCopyDataToRoom(L"{\"packet\":1}"),
         kParent, true, {"room 402 {\"packet\":1}"}},
        {"index formula", kPopupBrowser, ProcessMessage{"index_formula_msg", {}}, kParent, true, {}},
        {"focus report is not the delegate's", kPopupBrowser,
         ProcessMessage{"ClientRenderer.FocusedNodeChanged", {{true}}}, kParent, false, {}},
        {"names compare case-sensitively", kPopupBrowser, ProcessMessage{"TO_LOCAL_MAINWND_MSG", {{1}, {0}, {0}}},
         kParent, false, {}},
        {"names compare whole", kPopupBrowser, ProcessMessage{"to_local_mainwnd_msg2", {{1}, {0}, {0}}}, kParent,
         false, {}},
        {"missing arguments read as 0", kPopupBrowser, ProcessMessage{"to_local_mainwnd_msg", {}}, kParent, true,
         {"post 100 0 0 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        host.parent = c.parent;
        // Window 999 is left out on purpose: it is the browser without a parent, for which the
        // owner message goes nowhere.
        host.parents = {{kPopupBrowser, kPopupWindow}, {kRoomBrowser, kRoomView}, {kRoomView, kRoomWindow}};
        talvor_delegate::CTalvorProcessMessageDelegate delegate(host);
        EXPECT_EQ(delegate.OnProcessMessageReceived(c.browserWindow, c.message), c.handled);
        EXPECT_EQ(host.events, c.events);
    }
}

// The packet arrives as wide text and is turned into UTF-8 once for both uses, so the character in
// it must show as the bytes E4 B8 AD in the log line and in what the room gets.
TEST(ProcessMessageDelegate, LivePacketsAreLoggedAsUtf8) {
    RecordingHost host;
    // Two steps up from browser 1, so the packet is expected at window 3.
    host.parents = {{1, 2}, {2, 3}};
    talvor_delegate::CTalvorProcessMessageDelegate delegate(host);
    ASSERT_TRUE(delegate.OnProcessMessageReceived(1, browserhost::RequestCopyDataToRoom(L"{\"t\":\"中\"}")));
    EXPECT_EQ(host.logged, (std::vector<std::string>{"[>>] CTalvorDelegate, message_body={\"t\":\"\xE4\xB8\xAD\"}"}));
    EXPECT_EQ(host.events, (std::vector<std::string>{"room 3 {\"t\":\"\xE4\xB8\xAD\"}"}));
}

TEST(FocusReports, OneMessagePerChangeOfEditableFocus) {
    // One delegate for the whole sequence, because it compares each move with the one before. It
    // starts as not editable, so the first link reports nothing.
    ClientRenderDelegate delegate;
    // link, text field, text field, link, link, text field
    const bool moves[] = {false, true, true, false, false, true};
    // Moving from one text field to the next, or from link to link, changes nothing and stays
    // silent; six moves give three messages.
    const bool reported[] = {false, true, false, true, false, true};
    for (std::size_t i = 0; i < std::size(moves); ++i) {
        const auto message = delegate.OnFocusedNodeChanged(moves[i]);
        ASSERT_EQ(message.has_value(), reported[i]) << i;
        // The assertion above has already confirmed that no message was due here.
        if (!message) continue;
        EXPECT_EQ(message->name, "ClientRenderer.FocusedNodeChanged");
        EXPECT_EQ(message->arguments, ValueList{{moves[i]}});
    }
}

}  // namespace
