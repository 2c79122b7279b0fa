// Circles from end to end with three signed-on users on a real Prosody with
// our circle module. One user runs the client's circle layer and windows
// in this process; the other two speak raw XMPP: the circle layer serves
// the process's one signed-on account (CreateCircle, the circle tree and
// the confirmation windows have no account of their own), so a second UI
// client cannot share the process, and raw streams let the test read
// exactly what reaches the others.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <purple.h>

#include "app/qirvo_im_client_app.h"
#include "button_ex.h"
#include "circle/circle_chat.h"
#include "circle/circle_chat_windows.h"
#include "circle/circle_info.h"
#include "circle/circle_list.h"
#include "circle/circle_list_menu.h"
#include "circle/circles.h"
#include "circle/create_circle.h"
#include "circle/join_confirm.h"
#include "circle_test_users.h"
#include "core/char_format.h"
#include "core/stored_message.h"
#include "core/xml_escape.h"
#include "edit.h"
#include "net/ui_dispatcher.h"
#include "purple/circle_services.h"
#include "purple/conversation_services.h"
#include "skin_images.h"
#include "ui/dialogs.h"
#include "ui/input.h"
#include "ui/list_ctrl.h"
#include "ui/live_room_hooks.h"
#include "ui/message_box.h"
#include "ui/window.h"
#include "ui_app.h"

namespace {

using circletest::RawCircleUser;
using circletest::circleOp;
using imtest::pumpUntil;

// The program's main window as far as circles go: the tree's operations
// are recorded, chats are handed to the circle windows' hooks.
class ThreeClientsMainWindow : public circletest::CircleTreeRecorder {
public:
    void PresentCircleChat(PurpleConversation* conversation) override {
        CircleTreeRecorder::PresentCircleChat(conversation);
        if (const auto& present = GetLiveRoomHooks().presentCircleChat) present(conversation);
    }
    void OnConversationWritten(PurpleConversation* conversation) override {
        CircleTreeRecorder::OnConversationWritten(conversation);
        if (const auto& written = GetLiveRoomHooks().circleChatWritten;
            written && purple_conversation_get_type(conversation) == PURPLE_CONV_TYPE_CHAT)
            written(conversation);
    }
    void CloseConversationWindow(PurpleConversation* conversation) override {
        if (const auto& close = GetLiveRoomHooks().closeCircleChat) close(conversation);
    }
};

// The join requests that reached the owner's client, passed on to the
// confirmation windows as the installed handler does.
int g_threeClientsJoinRequests = 0;
void countThreeClientsJoinRequest(const std::string& requester, const std::string& owner, const std::string& name,
                                  const void* groupXml, PurpleGroup* group) {
    ++g_threeClientsJoinRequests;
    ShowCircleSubscribeConfirm(requester, owner, name, groupXml, group);
}

// Runs what the UI dispatcher holds now.
void drainThreeClientsDispatcher() {
    bool done = false;
    utils::CAsyncFuncWndDispatcherImpl::Instance().Post([&done] { done = true; });
    pumpUntil([&done] { return done; });
}

std::wstring threeClientsOutput(CCircleChatDlg& window) { return ui::GetTextRange(window.Output(), 0, -1); }

// A groupchat message in the stored form the client sends.
std::string storedGroupchat(const std::string& room, const std::wstring& text) {
    const std::wstring stored = BuildMessageXml(text, ui::PackCharFormat(ui::DefaultCharFormat()));
    return "<message type='groupchat' to='" + room + "'><body>" + plat::text::toUtf8(ui::EscapeXml(stored)) +
           "</body></message>";
}

// Waits for the event of `kind` about `member` (events about others may
// come first); the event's stanza, or what came instead.
std::string waitForMemberEvent(RawCircleUser& user, const std::string& kind, const std::string& member) {
    std::string got;
    for (int i = 0; i < 5; ++i) {
        got = user.waitFor("kind='" + kind + "'");
        if (got.find(member) != std::string::npos) break;
    }
    return got;
}

void enterCircleRoom(RawCircleUser& user, const std::string& room, const std::string& nick) {
    user.send("<presence to='" + room + "/" + nick + "'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
    const std::string entered = user.waitFor("status code='110'");
    ASSERT_NE(entered.find("110"), std::string::npos) << entered;
}

class CircleThreeClients : public imtest::PurpleSession {
protected:
    void SetUp() override {
        imtest::uiApp();
        PurpleSession::SetUp();
        if (HasFatalFailure()) return;
        SetMainWindowServices(&tree_);
        const char* bin = std::getenv("TALVOR_TEST_BIN");
        ASSERT_NE(bin, nullptr);
        ui::LoadSkinImagesAt(L"images.xml", std::filesystem::path(bin) / "pixmaps");
        InstallCircles();
        g_threeClientsJoinRequests = 0;
        SetCircleSubscribeHandler(&countThreeClientsJoinRequest);
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& box) {
            boxes_.push_back(plat::text::toUtf8(box.caption + L"|" + box.text));
            return answer_;
        });
    }
    void TearDown() override {
        CloseAllCircleChatWindows();
        if (CCreateCircleDlg* open = CCreateCircleDlg::Instance()) open->onCancel();
        pumpUntil([] { return CCreateCircleDlg::Instance() == nullptr; });
        if (CCircleListDlg* list = CCircleListDlg::Existing()) delete list;
        CloseCircleInfo();
        CloseCircleSubscribeConfirms();
        SetCircleSubscribeHandler(nullptr);
        SetLiveRoomHooks({});
        plat::setMessageBoxAnswerer(nullptr);
        for (CGeneralMessageBox* box : OpenModelessMessageBoxes()) box->Choose(plat::IDOK);
        pumpUntil([] { return OpenModelessMessageBoxes().empty(); });
        SetMainWindowServices(&window_);
        PurpleSession::TearDown();
        ui::ReleaseSkinImageTable();
    }
    void signOnClient(const std::string& user) {
        PurpleAccount* account = signOn(user, user + "-cookie");
        ASSERT_TRUE(pumpUntil([&] { return connected(account); })) << server_->log();
    }
    bool boxed(const std::string& text) const {
        return std::find(boxes_.begin(), boxes_.end(), text) != boxes_.end();
    }
    static void click(ui::CTalvorButtonEx* button) {
        ui::CTalvorArgs args;
        button->clickSignal.emit(button, args);
    }
    static int memberRow(const CCircleChatDlg& window, const std::string& jid) {
        const auto& rows = window.MemberRows();
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
            if (rows[i].nameUtf8 == jid) return i;
        return -1;
    }

    ThreeClientsMainWindow tree_;
    std::vector<std::string> boxes_;
    int answer_ = plat::IDOK;
};

// alice (the expert) in the client; bob and carol on raw streams.
TEST_F(CircleThreeClients, TheExpertsCircleFromCreationToDissolution) {
    ASSERT_NO_FATAL_FAILURE(signOnClient("alice"));
    RawCircleUser bob(server_->port(), "bob");
    RawCircleUser carol(server_->port(), "carol");
    ASSERT_TRUE(bob.bound() && carol.bound());

    // A user who is no expert is refused by the server.
    const std::string refused = carol.iq("set", circleOp("create", "name='mine'"));
    EXPECT_NE(refused.find("not-allowed"), std::string::npos) << refused;

    // The create dialog checks the name; a good one makes the circle.
    CCreateCircleDlg* dialog = ShowCreateCircleDlg(nullptr);
    ASSERT_NE(dialog, nullptr);
    for (const wchar_t* bad : {L"Stocks", L"a b"}) {
        dialog->NameEdit()->SetText(bad);
        dialog->onOK();
    }
    EXPECT_EQ(boxes_, (std::vector<std::string>{"圈子|名字不能带大写字母",
                                                "圈子|名字不能带|, \", &, ', /, :, <, >, @, $, *, ?, 空格等非法字符"}));
    dialog->NameEdit()->SetText(L"stocks");
    dialog->DescriptionEdit()->SetText(L"股票讨论");
    dialog->onOK();
    ASSERT_TRUE(pumpUntil([] { return purple_find_circle("stocks", "owner", "alice@localhost", nullptr) != nullptr; }))
        << server_->log();
    EXPECT_TRUE(tree_.saw("InsertCircleNode stocks owned"));
    for (const char* name : {"bonds", "futures"}) ASSERT_TRUE(CreateCircle(name, ""));
    ASSERT_TRUE(pumpUntil([] { return CountOwnedCircles() == 3; }));
    // The fourth: the server refuses it and the user is told.
    ASSERT_NE(ShowCreateCircleDlg(nullptr), nullptr);
    CCreateCircleDlg::Instance()->NameEdit()->SetText(L"options");
    CCreateCircleDlg::Instance()->onOK();
    ASSERT_TRUE(pumpUntil([&] { return tree_.saw("ShowNotice 创建圈子\"options\"失败！"); }));
    EXPECT_EQ(CountOwnedCircles(), 3);
    PurpleCircle* stocks = purple_find_circle("stocks", "owner", "alice@localhost", nullptr);

    // Another user lists the circles and asks to join; so does a third.
    const std::string list = bob.iq("get", circleOp("list", ""));
    for (const char* name : {"name='stocks'", "name='bonds'", "name='futures'"})
        EXPECT_NE(list.find(name), std::string::npos) << list;
    EXPECT_EQ(list.find("name='options'"), std::string::npos) << list;
    EXPECT_NE(list.find("description='股票讨论'"), std::string::npos) << list;
    for (RawCircleUser* asker : {&bob, &carol}) {
        const std::string asked = asker->iq("set", circleOp("join", "owner='alice@localhost' name='stocks'"));
        EXPECT_NE(asked.find("type='result'"), std::string::npos) << asked;
    }

    // The owner's confirmation windows open minimised, one per request.
    const auto confirmOf = [](const char* requester) {
        return FindCircleSubscribeConfirm(requester, "alice@localhost", "stocks");
    };
    ASSERT_TRUE(pumpUntil([&] { return confirmOf("bob@localhost") && confirmOf("carol@localhost"); }));
    for (const char* requester : {"bob@localhost", "carol@localhost"}) EXPECT_TRUE(confirmOf(requester)->isMinimized());
    // They flash while the owner works elsewhere. (The offscreen window
    // system activates every window it shows, which ends the flashing that
    // a new window asks for; a repeated request flashes the open window
    // again, and that is seen here.)
    drainThreeClientsDispatcher();
    plat::Window elsewhere;
    ASSERT_TRUE(elsewhere.create(nullptr, plat::Rect::fromSize(0, 0, 80, 60), plat::ws::Frameless));
    elsewhere.show();
    elsewhere.bringToFront();
    for (const char* requester : {"bob@localhost", "carol@localhost"}) confirmOf(requester)->flash(false);
    for (RawCircleUser* asker : {&bob, &carol}) asker->iq("set", circleOp("join", "owner='alice@localhost' name='stocks'"));
    ASSERT_TRUE(pumpUntil([] { return g_threeClientsJoinRequests == 4; }));
    for (const char* requester : {"bob@localhost", "carol@localhost"})
        EXPECT_TRUE(pumpUntil([&] { return confirmOf(requester)->isFlashing(); })) << requester;
    // "同意" makes each a member.
    for (const char* requester : {"bob@localhost", "carol@localhost"}) click(confirmOf(requester)->agreeButton);
    EXPECT_NE(bob.waitFor("kind='agreed'").find("name='stocks'"), std::string::npos);
    EXPECT_NE(carol.waitFor("kind='agreed'").find("name='stocks'"), std::string::npos);
    ASSERT_TRUE(pumpUntil([&] { return !confirmOf("bob@localhost") && !confirmOf("carol@localhost"); }))
        << (confirmOf("bob@localhost") ? "bob " : "") << (confirmOf("carol@localhost") ? "carol" : "");

    // The owner opens the circle's chat; both members enter it.
    GetLiveRoomHooks().openCircleChat(stocks);
    ASSERT_TRUE(pumpUntil([&] { return FindCircleNodeChat(stocks) && FindCircleChatWindow(FindCircleNodeChat(stocks)); }))
        << server_->log();
    PurpleConversation* chat = FindCircleNodeChat(stocks);
    CCircleChatDlg* window = FindCircleChatWindow(chat);
    const std::string room = CircleChatRoomId("alice@localhost", "stocks");
    ASSERT_NO_FATAL_FAILURE(enterCircleRoom(bob, room, "bob"));
    ASSERT_NO_FATAL_FAILURE(enterCircleRoom(carol, room, "carol"));
    ASSERT_TRUE(pumpUntil([&] { return window->MemberHeading() == L"圈子成员[3/3]"; }))
        << plat::text::toUtf8(window->MemberHeading());
    ASSERT_EQ(window->MemberRows().size(), 3u);
    EXPECT_EQ(window->MemberRows()[0].nameUtf8, "alice@localhost");

    // The owner's message reaches both members and comes back to his window.
    window->Input().setFocus();
    window->Input().typeText(L"今天看银行");
    window->SendInput();
    EXPECT_NE(bob.waitFor("今天看银行").find("type='groupchat'"), std::string::npos);
    EXPECT_NE(carol.waitFor("今天看银行").find("type='groupchat'"), std::string::npos);
    ASSERT_TRUE(pumpUntil([&] { return threeClientsOutput(*window).find(L"今天看银行") != std::wstring::npos; }));
    // A member's message reaches the owner's window and the other member.
    bob.send(storedGroupchat(room, L"老师好"));
    ASSERT_TRUE(pumpUntil([&] { return threeClientsOutput(*window).find(L"bob (") != std::wstring::npos; }))
        << plat::text::toUtf8(threeClientsOutput(*window));
    EXPECT_NE(threeClientsOutput(*window).find(L"老师好"), std::wstring::npos);
    EXPECT_NE(carol.waitFor("老师好").find("from='" + room + "/bob'"), std::string::npos);

    // A new description reaches both members.
    ShowCircleInfo(stocks);
    CCircleInfoDlg* info = OpenCircleInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return info->descriptionEdit->GetText() == L"股票讨论"; }));
    info->descriptionEdit->SetText(L"只谈银行股");
    ui::CTalvorArgs changed;
    info->descriptionEdit->textChangedSignal.emit(info->descriptionEdit, changed);
    answer_ = plat::IDYES;
    click(info->cancelButton);
    EXPECT_NE(bob.waitFor("kind='changed'").find("description='只谈银行股'"), std::string::npos);
    EXPECT_NE(carol.waitFor("kind='changed'").find("description='只谈银行股'"), std::string::npos);
    ASSERT_TRUE(pumpUntil([&] { return stocks->description == "只谈银行股"; }));

    // Kick from the member menu: carol is told and leaves the room; the
    // heading and bob follow.
    answer_ = plat::IDOK;
    const int carolRow = memberRow(*window, "carol@localhost");
    ASSERT_GE(carolRow, 0);
    window->OnMemberCommand(carolRow, CCircleChatDlg::kKickMember);
    EXPECT_TRUE(boxed("圈子|确认踢掉\"carol\"吗？"));
    EXPECT_NE(carol.waitFor("kind='kicked'").find("name='stocks'"), std::string::npos);
    EXPECT_NE(waitForMemberEvent(bob, "member-removed", "carol@localhost").find("carol@localhost"), std::string::npos);
    ASSERT_TRUE(pumpUntil([&] { return window->MemberHeading() == L"圈子成员[2/2]"; }))
        << plat::text::toUtf8(window->MemberHeading());
    EXPECT_EQ(memberRow(*window, "carol@localhost"), -1);

    // Dissolving from the circle's menu: bob is told, the chat and its
    // window end, the tree loses the circle.
    answer_ = plat::IDYES;
    EXPECT_TRUE(RunCircleItemCommand(stocks, 4006));
    EXPECT_TRUE(boxed("圈子|确认解散圈子\"stocks\"吗？"));
    EXPECT_NE(bob.waitFor("kind='dissolved'").find("name='stocks'"), std::string::npos);
    ASSERT_TRUE(pumpUntil([&] { return FindCircleChatWindow(chat) == nullptr; })) << server_->log();
    EXPECT_TRUE(tree_.saw("RemoveCircleNode stocks"));
    EXPECT_EQ(CountOwnedCircles(), 2);
}

// bob in the client joins alice's circle, where carol is already a member.
TEST_F(CircleThreeClients, AMemberJoinsChatsKeepsQuietAndQuits) {
    RawCircleUser alice(server_->port(), "alice");
    RawCircleUser carol(server_->port(), "carol");
    ASSERT_TRUE(alice.bound() && carol.bound());
    ASSERT_NE(alice.iq("set", circleOp("create", "name='news' description='盘前消息'")).find("type='result'"),
              std::string::npos);
    ASSERT_NE(carol.iq("set", circleOp("join", "owner='alice@localhost' name='news'")).find("type='result'"),
              std::string::npos);
    alice.waitFor("requester='carol@localhost'");
    ASSERT_NE(alice.iq("set", circleOp("agree", "name='news' requester='carol@localhost'")).find("type='result'"),
              std::string::npos);
    ASSERT_NO_FATAL_FAILURE(signOnClient("bob"));

    // bob lists the circles and asks to join; the owner agrees.
    CCircleListDlg* list = CCircleListDlg::Instance();
    list->ShowForOwner(L"");
    ASSERT_TRUE(pumpUntil([&] { return list->list->itemCount() == 1; }));
    EXPECT_EQ(list->RowTexts(), std::vector<std::wstring>{L"news alice 盘前消息"});
    list->SelectRow(0);
    list->Join();
    EXPECT_NE(alice.waitFor("requester='bob@localhost'").find("kind='subscribe'"), std::string::npos);
    ASSERT_NE(alice.iq("set", circleOp("agree", "name='news' requester='bob@localhost'")).find("type='result'"),
              std::string::npos);
    ASSERT_TRUE(pumpUntil([] { return purple_find_circle("news", "member", "alice@localhost", nullptr) != nullptr; }));
    PurpleCircle* news = purple_find_circle("news", "member", "alice@localhost", nullptr);
    EXPECT_TRUE(tree_.saw("InsertCircleNode news joined"));

    // The three in the circle's chat.
    const std::string room = CircleChatRoomId("alice@localhost", "news");
    ASSERT_NO_FATAL_FAILURE(enterCircleRoom(alice, room, "alice"));
    ASSERT_NO_FATAL_FAILURE(enterCircleRoom(carol, room, "carol"));
    GetLiveRoomHooks().openCircleChat(news);
    ASSERT_TRUE(pumpUntil([&] { return FindCircleNodeChat(news) && FindCircleChatWindow(FindCircleNodeChat(news)); }))
        << server_->log();
    PurpleConversation* chat = FindCircleNodeChat(news);
    CCircleChatDlg* window = FindCircleChatWindow(chat);
    EXPECT_EQ(window->caption(), L"圈子 news");
    ASSERT_TRUE(pumpUntil([&] { return window->MemberHeading() == L"圈子成员[3/3]"; }))
        << plat::text::toUtf8(window->MemberHeading());
    EXPECT_TRUE(window->MemberRows()[0].owner);

    // bob's message reaches the owner and carol; theirs reach bob's window.
    window->Input().setFocus();
    window->Input().typeText(L"请问银行股");
    window->SendInput();
    EXPECT_NE(alice.waitFor("请问银行股").find("from='" + room + "/bob'"), std::string::npos);
    EXPECT_NE(carol.waitFor("请问银行股").find("from='" + room + "/bob'"), std::string::npos);
    alice.send(storedGroupchat(room, L"可以关注"));
    carol.send(storedGroupchat(room, L"同问"));
    ASSERT_TRUE(pumpUntil([&] {
        const std::wstring text = threeClientsOutput(*window);
        return text.find(L"alice (") != std::wstring::npos && text.find(L"carol (") != std::wstring::npos &&
               text.find(L"同问") != std::wstring::npos && text.find(L"可以关注") != std::wstring::npos;
    })) << plat::text::toUtf8(threeClientsOutput(*window));
    EXPECT_NE(threeClientsOutput(*window).find(L"bob ("), std::wstring::npos) << "bob's own message came back";
    // Every header starts flush left; every message is indented under it.
    const std::wstring written = threeClientsOutput(*window);
    for (const wchar_t* header : {L"bob (", L"alice (", L"carol ("}) {
        const auto at = static_cast<int>(written.find(header));
        EXPECT_EQ(window->Output().paragraphFormatAt(at).leftIndent.value_or(0), 0) << plat::text::toUtf8(header);
    }
    for (const wchar_t* text : {L"请问银行股", L"可以关注", L"同问"}) {
        const auto at = static_cast<int>(written.find(text));
        EXPECT_GT(window->Output().paragraphFormatAt(at).leftIndent.value_or(0), 0) << plat::text::toUtf8(text);
    }

    // The owner's new description reaches the member's circle.
    ASSERT_NE(alice.iq("set", circleOp("modify", "owner='alice@localhost' name='news' description='收盘点评'"))
                  .find("type='result'"),
              std::string::npos);
    ASSERT_TRUE(pumpUntil([&] { return news->description == "收盘点评"; }));

    // "接收不提示信息": the window closed stays shut while messages arrive;
    // asking for them again opens it for the next one.
    EXPECT_TRUE(RunCircleItemCommand(news, 4161));
    window->dispatch(plat::WM_CLOSE, 0, 0);
    ASSERT_EQ(FindCircleChatWindow(chat), nullptr);
    alice.send(storedGroupchat(room, L"不打扰"));
    ASSERT_TRUE(pumpUntil([&] {
        const ConversationUiData* data = GetConversationUiData(chat);
        return data && data->storedMessage.find(L"不打扰") != std::wstring::npos;
    })) << server_->log();
    EXPECT_EQ(FindCircleChatWindow(chat), nullptr);
    EXPECT_TRUE(RunCircleItemCommand(news, 4160));
    alice.send(storedGroupchat(room, L"明早见"));
    ASSERT_TRUE(pumpUntil([&] { return FindCircleChatWindow(chat) != nullptr; }));
    window = FindCircleChatWindow(chat);
    EXPECT_TRUE(window->isMinimized());
    ASSERT_TRUE(pumpUntil([&] { return threeClientsOutput(*window).find(L"明早见") != std::wstring::npos; }));
    EXPECT_EQ(threeClientsOutput(*window).find(L"不打扰"), std::wstring::npos);

    // carol quits: bob's list follows. Then bob quits: the owner is told
    // and bob's window goes.
    ASSERT_TRUE(pumpUntil([&] { return window->MemberHeading() == L"圈子成员[3/3]"; }))
        << plat::text::toUtf8(window->MemberHeading());
    ASSERT_NE(carol.iq("set", circleOp("quit", "owner='alice@localhost' name='news'")).find("type='result'"),
              std::string::npos);
    ASSERT_TRUE(pumpUntil([&] { return window->MemberHeading() == L"圈子成员[2/2]"; }))
        << plat::text::toUtf8(window->MemberHeading());
    answer_ = plat::IDYES;
    EXPECT_TRUE(RunCircleItemCommand(news, 4008));
    EXPECT_TRUE(boxed("圈子|确认退出圈子\"news\"吗？"));
    EXPECT_NE(waitForMemberEvent(alice, "member-removed", "bob@localhost").find("bob@localhost"), std::string::npos);
    ASSERT_TRUE(pumpUntil([&] { return FindCircleChatWindow(chat) == nullptr; })) << server_->log();
    EXPECT_TRUE(purple_clist_get_circles().empty());
}

}  // namespace
