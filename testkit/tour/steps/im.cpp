// The IM steps: the demo user's IM client, made in this process as a
// second seat beside the one the terminal started (its main window told the
// terminal's view it is ready), chats with the second demo user and posts in the demo circle. The
// second user speaks raw XMPP to the demo world's server, so that what he
// receives comes off the wire, not out of this process's chat library.
//
// Qt runs on glib's default context, so the tour's pumping also runs the
// chat library's connection and timers.
#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include <purple.h>

#include "../modal_hand.h"
#include "../tour_context.h"
#include "../tour_steps.h"
#include "../tour_world.h"
#include "circle/circle_chat.h"
#include "circle/circle_chat_windows.h"
#include "circle/circles.h"
#include "core/app_options.h"
#include "core/char_format.h"
#include "core/skin_texts.h"
#include "core/stored_message.h"
#include "core/xml_escape.h"
#include "input_play/system_input.h"
#include "purple/buddy_services.h"
#include "purple/circle_services.h"
#include "purple/main_window_services.h"
#include "purple/talvor_account.h"
#include "skin_images.h"
#include "system/system.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/talvor_view.h"
#include "testkit/demo/demo_world.h"
#include "testkit/prosody/raw_xmpp_stream.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "ui/chat_rich_edit.h"
#include "ui/circle_tree.h"
#include "ui/conversation_window.h"
#include "ui/input.h"
#include "ui/main_window.h"
#include "ui/profile_dialog.h"
#include "edit.h"
#include "ui/message.h"
#include "ui/mouse_filter.h"
#include "ui/web_browser.h"
#include "uicontrols/push_buttons.h"

namespace testkit::tour {

namespace {

using demo::kDemoCircleName;
using demo::kDemoExpert;
using demo::kDemoPartner;
using demo::kDemoUser;
using demo::kXmppDomain;

std::string imJid(const char* user) {
    return std::string(user) + "@" + kXmppDomain;
}

// The demo user's IM client and the partner's raw stream, kept from the
// chat step to the circle step and ended with the tour's context (before
// the terminal's window, whose view the client reports to).
struct TourImSession {
    std::unique_ptr<CQirvoIMClientDlg> window;
    std::unique_ptr<RawXmppStream> partner;
    // What the partner received and has not been matched yet.
    std::string partnerInbox;

    ~TourImSession() {
        CloseAllCircleChatWindows();
        if (window) window->destroy();
        window.reset();
        SetMainWindowServices(nullptr);
        CTalvorAccount::Instance().SetLoginInfo(L"", L"");
    }

    // Pumps the windows until the partner received `text`; forgets what
    // came up to it.
    bool partnerReceives(const std::string& text) {
        return pumpUntil(
            [&] {
                partnerInbox += partner->readAvailable();
                const auto at = partnerInbox.find(text);
                if (at == std::string::npos) return false;
                partnerInbox.erase(0, at + text.size());
                return true;
            },
            kDataLimit);
    }
};

// The tour's client is the demo user's second seat: the terminal started
// the installed IM client at its first showing, signed on as the demo user,
// and a server keeps one session per resource. The seat has the
// installation's options under a resource of its own, so both stay signed
// on, as on two computers.
std::filesystem::path imSecondSeatFolder(TourContext& tour) {
    const std::filesystem::path folder = tour.world.folder() / "imclient";
    std::ifstream in(tour.world.folder() / "imconfig.xml", std::ios::binary);
    expectTrue(in.is_open(), "the installation's imconfig.xml cannot be read");
    std::stringstream options;
    options << in.rdbuf();
    static const std::regex resource(R"re((id="AccountResource"\s+option=")[^"]*")re");
    const std::string seat = std::regex_replace(options.str(), resource, "$1tour-seat\"");
    expectTrue(seat != options.str(), "the installation's imconfig.xml names no resource");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::ofstream out(folder / "imconfig.xml", std::ios::binary | std::ios::trunc);
    out << seat;
    expectTrue(out.flush().good(), "the second seat's imconfig.xml cannot be written");
    return folder;
}

// The client's messages travel in the stored form (markup and character
// format), escaped into the body.
std::string imStoredBody(const std::wstring& text) {
    const std::wstring stored = BuildMessageXml(text, ui::PackCharFormat(ui::DefaultCharFormat()));
    return "<body>" + plat::text::toUtf8(ui::EscapeXml(stored)) + "</body>";
}

std::wstring imShownText(const ui::CQvChatRichEdit& output) {
    return ui::GetTextRange(output, 0, -1);
}

// The session of the tour: made by the first IM step, signed on as the
// demo user against the demo world's server, the partner signed on beside.
TourImSession& tourImSession(TourContext& tour) {
    if (tour.imSession) return *static_cast<TourImSession*>(tour.imSession.get());
    const std::uint16_t port = tour.world.xmppPort();
    if (port == 0) throw TourStepSkipped{"the demo world runs no IM server"};
    auto session = std::make_shared<TourImSession>();
    // The client the terminal started has told the terminal's view it is
    // there; the seat made here tells it next, so that the view speaks to
    // the seat the steps drive.
    expectTrue(pumpUntil([&] { return tour.view()->ImWindow() != 0; }, kDataLimit),
               "the IM client the terminal started did not tell the terminal it is there");

    // The installation's options, as the program reads them (the demo world
    // wrote the server's port into them), for a seat of its own.
    expectTrue(LoadAppOptions(L"imconfig.xml", imSecondSeatFolder(tour), GetAppOptionTable()) == 1,
               "the installation's imconfig.xml cannot be read");
    expectTrue(GetAppOption(L"Port") == std::to_wstring(port),
               "imconfig.xml names port " + narrow(GetAppOption(L"Port")) + ", not the IM server's");
    // The client's pictures and texts as its program loads them; the
    // terminal's own pictures keep their ids (entries are never replaced).
    const std::filesystem::path skin = plat::sys::programFolder() / "pixmaps";
    ui::LoadSkinImagesAt(L"images.xml", skin);
    ui::LoadSkinTexts(L"texts.xml", skin);
    static const bool circlesInstalled = [] {
        InstallCircles();
        return true;
    }();
    (void)circlesInstalled;

    // Started by the terminal: its view's handle first, the window hidden
    // until the terminal shows it, signing on with the login cookie the
    // launcher got (the one the sign-in step wrote into token.dat).
    CTalvorAccount::Instance().SetLoginInfo(plat::text::fromUtf8(kDemoUser.name),
                                            plat::text::fromUtf8(kDemoUser.token));
    session->window = std::make_unique<CQirvoIMClientDlg>(
        std::vector<std::string>{std::to_string(tour.view()->handle()), "0", "0"}, false);
    session->window->coreFolder = tour.world.folder() / "imclient" / "purple";
    tour.imSession = session;
    expectTrue(session->window->Create(), "the IM client's main window was not made");
    expectTrue(pumpUntil([&] { return session->window->State() == CQirvoIMClientDlg::kSignedOn; }, kDataLimit),
               "the IM client did not sign on: " + narrow(session->window->StatusLine()));

    session->partner = std::make_unique<RawXmppStream>(port);
    expectTrue(session->partner->connected() &&
                   session->partner->signInAndBind(kXmppDomain, kDemoPartner.name, kDemoPartner.token, "tour"),
               std::string(kDemoPartner.name) + " could not sign on");
    return *session;
}

// The client's window on the screen while the user works in it, opened as
// the user opens it: the tool box's "我的股友" asks the terminal, which asks
// the client that told it last that it is there (the seat) to show its
// window. Closed again after by its close box, which hides the window of a
// client the terminal started.
class ImWindowShown {
public:
    ImWindowShown(TourContext& tour, CQirvoIMClientDlg& client) : client_(client), wasShown_(client.isVisible()) {
        if (!wasShown_) openImClientWindow(tour, client_);
    }
    ~ImWindowShown() {
        if (!wasShown_ && client_.exists() && client_.isVisible() && client_.btnClose)
            clickControl(client_, *client_.btnClose);
    }
    ImWindowShown(const ImWindowShown&) = delete;
    ImWindowShown& operator=(const ImWindowShown&) = delete;

private:
    CQirvoIMClientDlg& client_;
    bool wasShown_;
};

// A click on the client's tab `index` ("联系人" 0, "圈子" 1) that shows `tree`.
void chooseImTab(CQirvoIMClientDlg& client, int index, plat::Window& tree, const std::string& name) {
    const plat::Rect tab = client.TabButton(index)->rect;
    click(&client, {(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    expectTrue(pumpUntil([&] { return tree.isVisible(); }, kUiLimit), "the \"" + name + "\" tab did not show its tree");
}

// A double click on an item's line of one of the client's trees.
void doubleClickTreeLine(CTalvorTreeCtrl& tree, plat::TreeItem item, const std::string& what) {
    tree.ensureVisible(item);
    const plat::Rect line = tree.itemRect(item);
    expectTrue(!line.isEmpty(), what + "'s line is not shown in its tree");
    plat::systemInput::doubleClick(tree, {line.left + line.width() / 2, (line.top + line.bottom) / 2});
}

}  // namespace

std::filesystem::path stepChat(TourContext& tour) {
    TourImSession& im = tourImSession(tour);
    CQirvoIMClientDlg& client = *im.window;

    // demo2 is a seeded contact: the contact tree lists him; a double
    // click on his line opens the chat.
    PurpleBuddy* buddy = nullptr;
    expectTrue(pumpUntil(
                   [&] {
                       buddy = FindBuddy(imJid(kDemoPartner.name));
                       return buddy && client.ItemOf(reinterpret_cast<PurpleBlistNode*>(buddy)) != 0;
                   },
                   kDataLimit),
               "the contact tree does not list " + std::string(kDemoPartner.name));
    {
        const ImWindowShown shown(tour, client);
        chooseImTab(client, 0, client.ContactTree(), "联系人");
        doubleClickTreeLine(client.ContactTree(), client.ItemOf(reinterpret_cast<PurpleBlistNode*>(buddy)),
                            kDemoPartner.name);
    }
    PurpleAccount* account = purple_buddy_get_account(buddy);
    CConversationDlg* chat = nullptr;
    expectTrue(pumpUntil(
                   [&] {
                       PurpleConversation* c =
                           purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, imJid(kDemoPartner.name).c_str(), account);
                       chat = c ? client.ChatWindowOf(c) : nullptr;
                       return chat != nullptr;
                   },
                   kUiLimit),
               "the double click on the contact opened no chat window");

    // Typed and sent with Ctrl+Enter.
    const std::wstring question = L"你好，今天大盘怎么看？";
    click(&chat->Input(), chat->Input().clientRect().center());
    typeKeys(chat->Input(), question);
    pressKeyIn(chat->Input(), plat::VK_RETURN, true);
    expectTrue(im.partnerReceives(plat::text::toUtf8(question)),
               std::string(kDemoPartner.name) + " did not receive the message sent with Ctrl+Enter");

    // The partner answers; the answer shows under his name.
    const std::wstring answer = L"震荡向上，关注银行板块。";
    im.partner->send("<message type='chat' to='" + imJid(kDemoUser.name) + "'>" + imStoredBody(answer) + "</message>");
    expectTrue(pumpUntil([&] { return imShownText(chat->Output()).find(answer) != std::wstring::npos; }, kDataLimit),
               "the answer does not show in the chat window: " + narrow(imShownText(chat->Output())));
    const std::wstring shown = imShownText(chat->Output());
    expectTrue(shown.find(question) != std::wstring::npos && shown.find(question) < shown.find(answer),
               "the chat window does not show the question before the answer: " + narrow(shown));
    // Headed by the name the user knows the partner by, not by an address.
    expectTrue(shown.find(plat::text::fromUtf8(kDemoPartner.displayName)) != std::wstring::npos &&
                   shown.find(L"@") == std::wstring::npos,
               "the answer is not headed by its sender: " + narrow(shown));

    // Pictured where the client opened it, over the terminal.
    const std::filesystem::path picture = tour.pictureOf(chat, "chat");
    clickControlReading(*chat, L"关闭");
    tour.settle();
    return picture;
}

std::filesystem::path stepCirclePost(TourContext& tour) {
    TourImSession& im = tourImSession(tour);
    CQirvoIMClientDlg& client = *im.window;

    // The seeded circle is in the circle tree; the user opens it from there.
    PurpleCircle* circle = nullptr;
    expectTrue(pumpUntil(
                   [&] {
                       circle = purple_find_circle(kDemoCircleName, "member", nullptr, nullptr);
                       return circle && client.CircleItems().ItemOf(circle) != 0;
                   },
                   kDataLimit),
               "the circle tree does not list the demo circle");
    // The "圈子" tab shows the circle tree; a double click on the circle's
    // line opens it.
    {
        const ImWindowShown shown(tour, client);
        chooseImTab(client, 1, client.CircleTree(), "圈子");
        doubleClickTreeLine(client.CircleTree(), client.CircleItems().ItemOf(circle), "the demo circle");
    }
    CCircleChatDlg* window = nullptr;
    expectTrue(pumpUntil(
                   [&] {
                       PurpleConversation* chat = FindCircleNodeChat(circle);
                       window = chat ? FindCircleChatWindow(chat) : nullptr;
                       return window != nullptr;
                   },
                   kDataLimit),
               "opening the demo circle showed no circle chat window");

    // The partner enters the circle's room as his client would.
    const std::string room = CircleChatRoomId(imJid(kDemoExpert.name), kDemoCircleName);
    im.partner->send("<presence to='" + room + "/" + kDemoPartner.name +
                     "'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
    expectTrue(im.partnerReceives("status code='110'"), std::string(kDemoPartner.name) + " could not enter the circle's room");

    // Every seeded member is listed: the owner (offline) and both demo users.
    const int members = static_cast<int>(std::size(demo::kDemoUsers)) + 1;
    const int online = static_cast<int>(std::size(demo::kDemoUsers));
    const std::wstring heading = L"圈子成员[" + std::to_wstring(online) + L"/" + std::to_wstring(members) + L"]";
    expectTrue(pumpUntil([&] { return window->MemberHeading() == heading; }, kDataLimit),
               "the member heading shows " + narrow(window->MemberHeading()) + ", not " + narrow(heading));

    const std::wstring post = L"各位好，明天关注半导体。";
    click(&window->Input(), window->Input().clientRect().center());
    typeKeys(window->Input(), post);
    pressKeyIn(window->Input(), plat::VK_RETURN, true);
    expectTrue(im.partnerReceives(plat::text::toUtf8(post)),
               std::string(kDemoPartner.name) + " did not receive the post sent with Ctrl+Enter in the circle's room");
    expectTrue(pumpUntil([&] { return imShownText(window->Output()).find(post) != std::wstring::npos; }, kDataLimit),
               "the post does not show in the circle chat window: " + narrow(imShownText(window->Output())));

    // The title band's advertisement is a web page: the user sees it once
    // the engine has drawn it.
    if (ui::CTalvorWebBrowser* advert = window->Advertisement()) waitForWebPageDrawn(*advert);
    const std::filesystem::path picture = tour.pictureOf(window, "circle");
    clickControlReading(*window, L"关闭");
    tour.settle();
    return picture;
}

// 我的资料, opened by the portrait button of the client's caption, shows the
// account's data as the IM web service answers it.
std::filesystem::path stepMyProfile(TourContext& tour) {
    TourImSession& im = tourImSession(tour);
    CQirvoIMClientDlg& client = *im.window;
    const std::wstring account = plat::text::fromUtf8(kDemoUser.name);
    // The demo's community gives its users a profile: the name is one field.
    const std::wstring name = plat::text::fromUtf8(kDemoUser.displayName);
    CModifyUserInfoDlg* profile = nullptr;
    {
        const MessageBoxHand boxes;
        const ImWindowShown shown(tour, client);
        expectTrue(client.HeadButton() != nullptr, "the IM client's caption has no portrait button");
        clickControl(client, *client.HeadButton());
        const bool filled = pumpUntil(
            [&] {
                profile = client.ProfileWindow();
                return profile && profile->isVisible() && profile->okButton->IsEnabled() &&
                       profile->accountName->GetText() == account && profile->realName->GetText() == name;
            },
            kDataLimit);
        expectTrue(filled, "我的资料 does not show the account " + std::string(kDemoUser.name) + " of " +
                               kDemoUser.displayName +
                               (profile ? " (its fields read \"" + narrow(profile->accountName->GetText()) + "\", \"" +
                                              narrow(profile->realName->GetText()) + "\")"
                                        : " (no window opened)") +
                               boxes.said());
    }
    const std::filesystem::path picture = tour.pictureOf(profile, "my-profile");
    clickControlReading(*profile, L"取消");
    expectTrue(pumpUntil([&] { return !profile->isVisible(); }, kUiLimit), "取消 did not close 我的资料");
    return picture;
}

}  // namespace testkit::tour
