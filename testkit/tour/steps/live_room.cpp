// The live room: the demo user, an expert on the demo world's IM server,
// opens his own live room from the IM client as he would: the main
// window's chat-room button, then "进入聊天" in the expert's entry window.
// The room window asks the terminal for its page (copy-data 17); the
// terminal's manager of browser programs starts Qv3W, which reports ready
// (45602) and makes the room view for the room window, which it reports in
// turn; the page loads, asks to join, and the room is entered on the IM
// server. The page's text and picture are read through Qv3W's debugging
// port, which listens on 127.0.0.1 only.
//
// The IM client is the one the chat step signed on (made in this process
// as the terminal's companion).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "control_base.h"
#include "input_play/system_input.h"
#include "live/browser_pages.h"
#include "live/live_dlg.h"
#include "live/live_operations.h"
#include "live/live_registry.h"
#include "live/live_rooms.h"
#include "live/qv_live.h"
#include "platform/system/ini_file.h"
#include "purple/main_window_services.h"
#include "purple/talvor_account.h"
#include "qv3w_mgr.h"
#include "terminal/shell/main_frame.h"
#include "testkit/demo/demo_world.h"
#include "testkit/support/debugged_page.h"
#include "testkit/support/processes.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/main_window.h"
#include "ui/message.h"

namespace testkit::tour {

namespace fs = std::filesystem;

namespace {

// The page of an expert's own room (the room pages come with Qv3W).
constexpr const char* kExpertPage = "ChatBoxes/expert.html";

// The IM client's live rooms and their operations, as its program installs
// them at start (the rooms' hooks are asked only when a room opens).
void installLiveRooms() {
    static const bool installed = [] {
        InstallLiveRooms();
        InstallLiveOperations();
        return true;
    }();
    (void)installed;
}

// The browser program reads its debugging port from the installation's
// settings when it starts: a free one on 127.0.0.1, for the tour's reading.
int chooseDebuggingPort(const fs::path& installation) {
    const int port = freeLoopbackPort();
    plat::sys::writePrivateProfileString(L"Qv3W", L"DebugPort", std::to_wstring(port),
                                         installation / "sys" / "talvor.ini");
    return port;
}

// The terminal with the room window over it, the room's page (drawn by the
// browser program apart from this process) in the window's view area.
fs::path writeRoomPicture(TourContext& tour, CLiveDlg& room, const std::string& pagePng, const std::string& name) {
    tour.settle();
    tour.frame->invalidate(true);
    plat::Image shot = tour.frame->grab();
    room.invalidate(true);
    const plat::Image window = room.grab();
    const plat::Image page = plat::Image::loadFromMemory(pagePng.data(), pagePng.size());
    expectTrue(!page.isNull(), "the room's page could not be pictured");
    const plat::Rect at = room.windowRect();
    const plat::Point view = room.clientToScreen(plat::Point{0, CRoomBase::kTitleHeight});
    {
        plat::Canvas canvas(shot);
        canvas.drawImage(window, at.left, at.top);
        canvas.drawImage(page, view.x, view.y);
    }
    return tour.writePicture(std::move(shot), name);
}

}  // namespace

fs::path stepLiveRoom(TourContext& tour) {
    if (tour.world.xmppPort() == 0) throw TourStepSkipped{"the demo world runs no IM server"};
    expectTrue(tour.frame != nullptr, "the terminal is not open");
    auto* client = dynamic_cast<CQirvoIMClientDlg*>(MainWindowServices());
    expectTrue(tour.imSession != nullptr && client != nullptr && client->State() == CQirvoIMClientDlg::kSignedOn,
               "the IM client is not signed on (the chat step signs it on)");
    installLiveRooms();
    const int debuggingPort = chooseDebuggingPort(tour.world.folder());
    // Run as root, the browser program's engine needs its sandbox off.
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);

    // The server told the client that the demo user is an expert: the
    // chat-room button is enabled for him.
    const std::wstring user = plat::text::fromUtf8(demo::kDemoUser.name);
    expectTrue(pumpUntil([&] { return CTalvorAccount::Instance().IsMasterhand() && client->ChatRoomButton()->IsEnabled(); },
                         kDataLimit),
               "the demo user is no expert to the IM client: the chat-room button stays disabled");
    if (!client->isVisible()) openImClientWindow(tour, *client);
    clickControl(*client, *client->ChatRoomButton());
    CZhiboManagerDlg* entry = CZhiboManagerDlg::Instance();
    expectTrue(pumpUntil([&] { return entry->exists() && entry->isVisible(); }, kUiLimit),
               "the chat-room button did not show the expert's entry window");
    clickControl(*entry, *entry->enterButton);
    CQvLive* room = nullptr;
    expectTrue(pumpUntil([&] { return (room = CTalvorConversations::FindRoom(user)) != nullptr && room->roomWindow; },
                         kUiLimit),
               "\"进入聊天\" opened no live room");
    expectTrue(entry->btnClose != nullptr, "the expert's entry window has no close box");
    CLiveDlg& window = *room->roomWindow;

    // The terminal's manager started a browser program, which reported
    // ready to it; the program made the room view and reported it to the
    // room window.
    expectTrue(pumpUntil([] { return !Qv3wMgr::Instance().Browsers().empty(); }, kDataLimit),
               "the terminal started no browser program for the room's page, or it never reported ready");
    expectTrue(pumpUntil([&] { return window.link().browserWindow() != 0; }, kDataLimit),
               "the browser program did not report the room's view to the room window");
    expectTrue(plat::handleProcess(window.link().browserWindow()) != plat::handleProcess(window.handle()),
               "the room's view is not a window of the browser program");
    // The page loaded and asked to join: the room is entered on the server.
    expectTrue(pumpUntil([&] { return room->entered == 1 && room->conversation != nullptr; }, kDataLimit),
               "the room's page did not enter the room on the IM server");

    // The page as the browser program shows it: the expert's page of this
    // room, not yet broadcasting.
    DebuggedPage page([](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return pumpUntil(done, limit);
    });
    expectTrue(page.open(debuggingPort, kExpertPage),
               "the browser program lists no room page on its debugging port " + std::to_string(debuggingPort));
    const std::string title = page.evaluate("document.getElementById('room-title').textContent");
    expectTrue(title == demo::kDemoUser.name, "the room's page is titled \"" + title + "\", not with the room's name");
    expectTrue(page.evaluate("document.getElementById('live').textContent === '未开播' && "
                             "document.body.innerText.indexOf('今日关注') >= 0 ? 'y' : 'n'") == "y",
               "the room's page does not show the room: " + page.evaluate("document.body.innerText"));
    // The audience is whoever the IM server has in the room: the host.
    // (Texts compare inside the page: what it hands back is plain ASCII.)
    std::string audience;
    expectTrue(pumpUntil(
                   [&] {
                       audience = page.evaluate("document.getElementById('audience').textContent === '在线 1 人' ? "
                                                "'1' : document.getElementById('audience').textContent.replace(/\\D/g, '')");
                       return audience == "1";
                   },
                   kDataLimit),
               "the room with its host in shows " +
                   page.evaluate("encodeURIComponent(document.getElementById('audience').textContent)"));
    // The view fills the room window below its title bar.
    const plat::Rect area = window.clientRect();
    const std::string viewSize =
        std::to_string(area.width()) + "x" + std::to_string(area.height() - CRoomBase::kTitleHeight);
    std::string pageSize;
    expectTrue(pumpUntil(
                   [&] {
                       pageSize = page.evaluate("String(innerWidth) + 'x' + String(innerHeight)");
                       return pageSize == viewSize;
                   },
                   kUiLimit),
               "the room's page is " + pageSize + ", not the room window's view area " + viewSize);

    // The host says a line in his room: a click into the page's input box,
    // the line typed on the keyboard (which the desktop gives the browser
    // program's window, clicked), and a click on "发送". The IM server
    // sends the line back to everyone in the room, and the page shows it
    // with its sender and its text.
    const auto pagePoint = [&](const char* selector) {
        const std::string at = page.evaluate(
            std::string("(function () { var r = document.querySelector('") + selector +
            "').getBoundingClientRect(); return Math.round(r.left + r.width / 2) + ',' + "
            "Math.round(r.top + r.height / 2); })()");
        const std::size_t comma = at.find(',');
        expectTrue(comma != std::string::npos && at[0] != '<', std::string("the room's page shows no ") + selector);
        return plat::Point{std::atoi(at.c_str()) + area.left,
                           std::atoi(at.c_str() + comma + 1) + area.top + CRoomBase::kTitleHeight};
    };
    plat::systemInput::click(window, pagePoint("#say"));
    expectTrue(pumpUntil([&] { return page.evaluate("document.hasFocus() && document.activeElement.id === 'say' ? "
                                                    "'y' : 'n'") == "y"; },
                         kUiLimit),
               "a click into the room's input box did not give it the keyboard");
    plat::systemInput::typeText(window, L"Hello");
    plat::systemInput::pressKey(window, plat::VK_SPACE);
    plat::systemInput::typeText(window, L"600036");
    const std::string typed = "Hello 600036";
    expectTrue(pumpUntil([&] { return page.evaluate("document.getElementById('say').value") == typed; }, kUiLimit),
               "the room's input box holds \"" + page.evaluate("document.getElementById('say').value") +
                   "\", not the line typed");
    plat::systemInput::click(window, pagePoint("#input button"));
    const std::string lineCheck = std::string("(function () { var l = document.querySelectorAll('#messages .msg.public');"
                                  " for (var i = 0; i < l.length; ++i) { var w = l[i].querySelector('.who');"
                                  " if (w && w.textContent === '") + demo::kDemoUser.name +
                                  "' && l[i].querySelector('.text').textContent === '" + typed +
                                  "') return 'y'; } return 'n'; })()";
    expectTrue(pumpUntil([&] { return page.evaluate(lineCheck) == "y"; }, kDataLimit),
               "the room's page does not show the line sent: " +
                   page.evaluate("document.getElementById('messages').innerText"));
    expectTrue(page.evaluate("document.getElementById('say').value") == "", "the input box kept the line sent");
    const fs::path picture = writeRoomPicture(tour, window, page.screenshotPng(), "live-room");

    // The user closes the room with its title bar's close button: he leaves
    // the room's chat and the room ends.
    const plat::Rect close = window.buttonRect(CRoomBase::kClose);
    click(&window, plat::Point{(close.left + close.right) / 2, (close.top + close.bottom) / 2});
    expectTrue(pumpUntil([&] { return CTalvorConversations::FindRoom(user) == nullptr; }, kUiLimit),
               "the room's close button did not end the room");
    // Done with the IM client, the user puts its windows away by their close
    // boxes: the entry window (under the room's while the room was open)
    // and the client's own, which stand over the middle of the terminal.
    for (ui::CTalvorDialog* done : {static_cast<ui::CTalvorDialog*>(entry), static_cast<ui::CTalvorDialog*>(client)}) {
        if (!done->isVisible() || !done->btnClose) continue;
        // The room's page, a window of the browser program, goes a while
        // after the room.
        expectTrue(plat::systemInput::waitUntilShownAt(*done, done->btnClose->rect.center()),
                   "another window stays over an IM window's close box");
        clickControl(*done, *done->btnClose);
        expectTrue(pumpUntil([&] { return !done->isVisible(); }, kUiLimit), "an IM window's close box did not hide it");
    }
    tour.settle();
    return picture;
}

}  // namespace testkit::tour
