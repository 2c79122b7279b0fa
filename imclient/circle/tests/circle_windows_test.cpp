// The circle list, the circle information window, the join confirmation
// and the circle tree's menus, with the owner signed on through the chat
// library against a real Prosody and the other users speaking raw XMPP.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <purple.h>

#include "circle/circle_chat.h"
#include "circle/circle_chat_windows.h"
#include "circle/circle_info.h"
#include "circle/circle_list.h"
#include "circle/circle_list_menu.h"
#include "circle/circles.h"
#include "circle/join_confirm.h"
#include "circle_test_users.h"
#include "edit.h"
#include "menu/menu.h"
#include "purple/circle_services.h"
#include "skin_images.h"
#include "ui/dialogs.h"
#include "ui/list_ctrl.h"
#include "ui/live_room_hooks.h"
#include "ui/message_box.h"
#include "ui_app.h"

namespace {

using circletest::RawCircleUser;
using circletest::circleOp;
using imtest::pumpUntil;

// The circle tree recorder that hands chat messages to the circle windows,
// as the program's main window does.
class CircleWindowsMainWindow : public circletest::CircleTreeRecorder {
public:
    // The recorder runs first, so its record is complete before a circle window reacts. The hook
    // may be empty, since TearDown resets the hooks before the session itself ends, hence the
    // check. Conversations that are not chats stay with the recorder.
    void OnConversationWritten(PurpleConversation* conversation) override {
        CircleTreeRecorder::OnConversationWritten(conversation);
        const auto& written = GetLiveRoomHooks().circleChatWritten;
        if (written && purple_conversation_get_type(conversation) == PURPLE_CONV_TYPE_CHAT) written(conversation);
    }
};

// Each test runs in a chat library session from the base class, with real circle windows. Message
// boxes do not wait for a user: they are recorded in boxes_ and answered with answer_, so a test
// sets answer_ before the step that raises the box.
class CircleWindows : public imtest::PurpleSession {
protected:
    void SetUp() override {
        imtest::uiApp();
        PurpleSession::SetUp();
        SetMainWindowServices(&tree_);
        const char* bin = std::getenv("TALVOR_TEST_BIN");
        // A fatal failure here leaves SetUp before the circles and the box answerer are installed,
        // and the test body is then skipped, though TearDown still runs.
        ASSERT_NE(bin, nullptr);
        ui::LoadSkinImagesAt(L"images.xml", std::filesystem::path(bin) / "pixmaps");
        InstallCircles();
        // The lambda holds this fixture, so TearDown has to take it out again. It reads answer_
        // when a box comes up, not when it is installed, which lets a test switch between Yes and
        // No.
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& box) {
            boxes_.push_back(plat::text::toUtf8(box.caption + L": " + box.text));
            return answer_;
        });
    }
    // The windows close while the chat library is still running, then the handlers and hooks go,
    // and the session ends last. Reversing this would leave windows open on conversations and
    // circles of a library that has shut down.
    void TearDown() override {
        CloseAllCircleChatWindows();
        if (CCircleListDlg* list = CCircleListDlg::Existing()) delete list;
        CloseCircleInfo();
        CloseCircleSubscribeConfirms();
        SetCircleSubscribeHandler(nullptr);
        SetLiveRoomHooks({});
        plat::setMessageBoxAnswerer(nullptr);
        // Modeless boxes stay open until someone chooses, so the ones left by a test are ended
        // here. Their removal can take some turns of the event loop, hence the wait.
        for (CGeneralMessageBox* box : OpenModelessMessageBoxes()) box->Choose(plat::IDOK);
        pumpUntil([] { return OpenModelessMessageBoxes().empty(); });
        PurpleSession::TearDown();
    }
    // Stands for the user's typing: the tests call it right after SetText, so that the window's
    // own change handling runs.
    static void emitDescriptionChange(CCircleInfoDlg* info) {
        ui::CTalvorArgs args;
        info->descriptionEdit->textChangedSignal.emit(info->descriptionEdit, args);
    }
    // Closes the information window as its Cancel button does.
    static void closeCircleInfo(CCircleInfoDlg* info) {
        // With an unsaved change this raises the save question within the call, so answer_ must be
        // set beforehand.
        ui::CTalvorArgs args;
        info->cancelButton->clickSignal.emit(info->cancelButton, args);
    }

    // The second argument of signOn is the name with "-cookie" added, so "alice" signs on with
    // "alice-cookie". A failed ASSERT returns from this helper alone, not from the test that
    // called it.
    void signOnClient(const std::string& user) {
        PurpleAccount* account = signOn(user, user + "-cookie");
        ASSERT_TRUE(pumpUntil([&] { return connected(account); })) << server_->log();
    }
    // A box with this text was answered ("caption: text", or the end of one).
    bool boxed(const std::string& text) const {
        // The size check comes first because the subtraction would wrap around for a box shorter
        // than the text. A text of 3 bytes is compared with a box of 10 from byte 7 on. Boxes stay
        // recorded for the whole test, so an earlier one with the same ending matches too.
        for (const auto& b : boxes_)
            if (b.size() >= text.size() && b.compare(b.size() - text.size(), text.size(), text) == 0) return true;
        return false;
    }

    CircleWindowsMainWindow tree_;
    std::vector<std::string> boxes_;
    int answer_ = plat::IDYES;
};

TEST_F(CircleWindows, TheListShowsCirclesNewestFirstSortsAndAsksToJoin) {
    // Alice is here twice: this raw connection creates the circles, and the client then signs on
    // under the same name and receives them as their owner.
    RawCircleUser alice(server_->port(), "alice");
    ASSERT_TRUE(alice.bound());
    for (const char* c : {"name='bonds' description='债券行情'", "name='stocks' description='股票讨论'",
                          "name='futures' description='期货交流'"})
        ASSERT_NE(alice.iq("set", circleOp("create", c)).find("type='result'"), std::string::npos);
    signOnClient("alice");
    ASSERT_TRUE(pumpUntil([] { return CountOwnedCircles() == 3; }));

    CCircleListDlg* dialog = CCircleListDlg::Instance();
    // An empty owner means no filter. Carol's test below lists alice's circle the same way.
    dialog->ShowForOwner(L"");
    ASSERT_TRUE(pumpUntil([&] { return dialog->list->itemCount() == 3; }));
    std::vector<std::wstring> rows = dialog->RowTexts();
    EXPECT_EQ(rows.size(), 3u);

    // The name column: first descending, then ascending.
    dialog->SortByColumn(0);
    // A row's text is its name, owner and description joined by spaces, so the order shows in the
    // first words.
    EXPECT_EQ(dialog->RowTexts(), (std::vector<std::wstring>{L"stocks alice 股票讨论", L"futures alice 期货交流",
                                                             L"bonds alice 债券行情"}));
    dialog->SortByColumn(0);
    EXPECT_EQ(dialog->RowTexts(), (std::vector<std::wstring>{L"bonds alice 债券行情", L"futures alice 期货交流",
                                                             L"stocks alice 股票讨论"}));
    dialog->SortByColumn(2);
    EXPECT_EQ(dialog->RowTexts().front(), L"bonds alice 债券行情") << "the description column keeps the order";
    dialog->grab().save(IMCLIENT_SHOT_DIR "imclient_circle_list.png");

    // Joining: nothing chosen, then one's own circle.
    dialog->Join();
    // Checked without pumping, so this box has to come up inside Join(). The refusal for one's own
    // circle is waited for instead.
    EXPECT_TRUE(boxed("圈子: 请先选择圈子"));
    dialog->SelectRow(0);
    dialog->Join();
    ASSERT_TRUE(pumpUntil([&] { return boxed("圈子: 您不能加入自己创建的圈子！"); }));

    // An owner filter that differs in letter case lists nothing.
    dialog->ShowForOwner(L"Alice");
    ASSERT_TRUE(pumpUntil([&] { return dialog->list->itemCount() == 0; }));
    // The full address works as a filter too, although the rows show the owner as plain "alice".
    dialog->ShowForOwner(L"alice@localhost");
    ASSERT_TRUE(pumpUntil([&] { return dialog->list->itemCount() == 3; }));
}

// The roles are split here: the client is carol, who wants to join, while the owner alice answers
// over raw XMPP.
TEST_F(CircleWindows, AMemberJoinsThroughTheListAndTheOwnersConfirmation) {
    RawCircleUser alice(server_->port(), "alice");
    ASSERT_TRUE(alice.bound());
    ASSERT_NE(alice.iq("set", circleOp("create", "name='news' description='market news'")).find("type='result'"),
              std::string::npos);
    signOnClient("carol");
    CCircleListDlg* dialog = CCircleListDlg::Instance();
    dialog->ShowForOwner(L"");
    ASSERT_TRUE(pumpUntil([&] { return dialog->list->itemCount() == 1; }));
    dialog->SelectRow(0);
    dialog->Join();
    // The notice of a sent request is a modeless box, so it is looked for among the open ones and
    // not in boxes_.
    ASSERT_TRUE(pumpUntil([&] {
        for (CGeneralMessageBox* box : OpenModelessMessageBoxes())
            if (box->Text() == L"发送加入圈子\"news\"请求成功，等待圈主认证！") return true;
        return false;
    }));
    const std::string asked = alice.waitFor("kind='subscribe'");
    EXPECT_NE(asked.find("requester='carol@localhost'"), std::string::npos) << asked;
    // The reply is not looked at; the wait for the "member" role below shows that the agreement
    // reached the client.
    alice.iq("set", circleOp("agree", "name='news' requester='carol@localhost'"));
    ASSERT_TRUE(pumpUntil([] { return purple_find_circle("news", "member", nullptr, nullptr) != nullptr; }));
    // The same row is still selected, but carol is now a member, so the same call ends in a
    // refusal.
    dialog->Join();
    ASSERT_TRUE(pumpUntil([&] { return boxed("圈子: 您已经是圈子成员！"); }));

    // The member's information window: read-only description from the server.
    PurpleCircle* news = purple_find_circle("news", nullptr, nullptr, nullptr);
    ShowCircleInfo(news);
    CCircleInfoDlg* info = OpenCircleInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return info->descriptionEdit->GetText() == L"market news"; }));
    EXPECT_EQ(info->nameEdit->GetText(), L"news");
    EXPECT_EQ(info->ownerEdit->GetText(), L"alice");
    EXPECT_FALSE(info->descriptionEdit->IsEnabled());
    EXPECT_FALSE(info->applyButton->IsEnabled()) << "filling the box is no change";

    // The member's menu of the circle.
    ::menu::CTalvorMenu menu;
    menu.Create(info);
    BuildCircleItemMenu(news, menu);
    std::vector<std::pair<int, bool>> entries;
    for (const auto& item : menu.RootPanel()->items) entries.emplace_back(item->command, item->checked);
    // The order counts as well as each command and its check mark. Of the commands run below, 4161
    // stores the setting against flashing, and 4008 asks whether to leave the circle.
    EXPECT_EQ(entries, (std::vector<std::pair<int, bool>>{
                           {4009, false}, {2008, false}, {4008, false}, {0, false}, {4160, true}, {4161, false}}));
    EXPECT_TRUE(RunCircleItemCommand(news, 4161));
    EXPECT_TRUE(purple_clist_node_get_bool(news, "circle_msg_receive_not_flash"));
    answer_ = plat::IDNO;
    // The command counts as run even when the question is answered with No, so the result does not
    // tell whether the circle was left. The second run, with Yes, is the one that empties the
    // circle list.
    EXPECT_TRUE(RunCircleItemCommand(news, 4008));
    EXPECT_TRUE(boxed("圈子: 确认退出圈子\"news\"吗？"));
    answer_ = plat::IDYES;
    EXPECT_TRUE(RunCircleItemCommand(news, 4008));
    ASSERT_TRUE(pumpUntil([] { return purple_clist_get_circles().empty(); }));
    EXPECT_NE(alice.waitFor("kind='member-removed'").find("carol@localhost"), std::string::npos);
}

TEST_F(CircleWindows, AMemberHearsACircleHeNeverOpenedSinceSigningOn) {
    RawCircleUser alice(server_->port(), "alice");
    ASSERT_TRUE(alice.bound());
    ASSERT_NE(alice.iq("set", circleOp("create", "name='news' description='market news'")).find("type='result'"),
              std::string::npos);
    {
        // The block ends the raw carol before the client signs on under her name; only her request
        // to join outlives it.
        RawCircleUser carol(server_->port(), "carol");
        ASSERT_TRUE(carol.bound());
        ASSERT_NE(carol.iq("set", circleOp("join", "owner='alice@localhost' name='news'")).find("type='result'"),
                  std::string::npos);
    }
    // The request has to reach the owner before she can agree to it.
    alice.waitFor("kind='subscribe'");
    ASSERT_NE(alice.iq("set", circleOp("agree", "name='news' requester='carol@localhost'")).find("type='result'"),
              std::string::npos);

    // The member signs on: the circle list arrives and its room is entered
    // without a window.
    signOnClient("carol");
    ASSERT_TRUE(pumpUntil([] { return purple_find_circle("news", "member", "alice@localhost", nullptr) != nullptr; }));
    PurpleCircle* news = purple_find_circle("news", "member", "alice@localhost", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return FindCircleNodeChat(news) != nullptr; })) << server_->log();
    PurpleConversation* chat = FindCircleNodeChat(news);
    EXPECT_EQ(FindCircleChatWindow(chat), nullptr) << "entering the room opened a window";

    // The owner speaks in the room: the member's window opens minimised and
    // asks for attention.
    const std::string room = CircleChatRoomId("alice@localhost", "news");
    // A room takes messages from its occupants, so alice enters first and waits until her own
    // presence comes back. The closing quote in the awaited text pins the end of the address, so a
    // longer nickname would not match.
    alice.send("<presence to='" + room + "/alice'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
    alice.waitFor(room + "/alice'");
    alice.send("<message to='" + room + "' type='groupchat' id='m1'><body>今日开盘</body></message>");
    // Nothing in the test opens the window. The incoming message does, by way of
    // OnConversationWritten in CircleWindowsMainWindow.
    ASSERT_TRUE(pumpUntil([&] { return FindCircleChatWindow(chat) != nullptr; })) << server_->log();
    CCircleChatDlg* window = FindCircleChatWindow(chat);
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(window->isFlashing());
}

TEST_F(CircleWindows, TheOwnerConfirmsOncePerRequestAndEditsTheDescription) {
    signOnClient("alice");
    ASSERT_TRUE(CreateCircle("club", "old words"));
    ASSERT_TRUE(pumpUntil([] { return CountOwnedCircles() == 1; }));
    RawCircleUser bob(server_->port(), "bob");
    RawCircleUser carol(server_->port(), "carol");
    ASSERT_TRUE(bob.bound() && carol.bound());
    bob.iq("set", circleOp("join", "owner='alice@localhost' name='club'"));
    // Bob asks twice on purpose. The check further down that no confirmation is left after a
    // single Agree() shows that the repeat got no window of its own.
    bob.iq("set", circleOp("join", "owner='alice@localhost' name='club'"));
    carol.iq("set", circleOp("join", "owner='alice@localhost' name='club'"));
    ASSERT_TRUE(pumpUntil([] {
        return FindCircleSubscribeConfirm("bob@localhost", "alice@localhost", "club") &&
               FindCircleSubscribeConfirm("carol@localhost", "alice@localhost", "club");
    }));
    CCircleSubscribConfirm* forBob = FindCircleSubscribeConfirm("bob@localhost", "alice@localhost", "club");
    // Minimised, out of the owner's way (whether the window system lets it
    // flash depends on its activation rules, which the offscreen one
    // does not keep).
    EXPECT_TRUE(forBob->isMinimized());
    forBob->show();
    forBob->grab().save(IMCLIENT_SHOT_DIR "imclient_circle_join_confirm.png");
    forBob->Agree();
    EXPECT_NE(bob.waitFor("kind='agreed'").find("name='club'"), std::string::npos);
    FindCircleSubscribeConfirm("carol@localhost", "alice@localhost", "club")->Deny();
    EXPECT_NE(carol.waitFor("kind='denied'").find("name='club'"), std::string::npos);
    ASSERT_TRUE(pumpUntil([] {
        return !FindCircleSubscribeConfirm("bob@localhost", "alice@localhost", "club") &&
               !FindCircleSubscribeConfirm("carol@localhost", "alice@localhost", "club");
    }));

    // The owner's information window: a changed description, closed with
    // "No", sends nothing; with "Yes" it is sent once.
    PurpleCircle* club = purple_find_circle("club", "owner", nullptr, nullptr);
    ShowCircleInfo(club);
    CCircleInfoDlg* info = OpenCircleInfo();
    // Editing starts after the server's text has arrived, so that filling the box cannot overwrite
    // the new words.
    ASSERT_TRUE(pumpUntil([&] { return info->descriptionEdit->GetText() == L"old words"; }));
    EXPECT_TRUE(info->descriptionEdit->IsEnabled());
    info->descriptionEdit->SetText(L"讨论期货和股票");
    emitDescriptionChange(info);
    EXPECT_TRUE(info->applyButton->IsEnabled());
    info->grab().save(IMCLIENT_SHOT_DIR "imclient_circle_info.png");
    answer_ = plat::IDNO;
    closeCircleInfo(info);
    EXPECT_TRUE(boxed("圈子: 您已经对资料做了修改, 是否保存?"));
    ShowCircleInfo(club);
    // The earlier pointer belonged to the window just closed, so the new one is fetched again.
    info = OpenCircleInfo();
    ASSERT_TRUE(pumpUntil([&] { return info->descriptionEdit->GetText() == L"old words"; }))
        << "No sent nothing";
    info->descriptionEdit->SetText(L"讨论期货和股票");
    emitDescriptionChange(info);
    answer_ = plat::IDYES;
    closeCircleInfo(info);
    // The change shows in two places: the owner's own circle gets the new description, and bob, a
    // member since Agree(), is told of it.
    ASSERT_TRUE(pumpUntil([&] { return club->description == "讨论期货和股票"; }));
    EXPECT_NE(bob.waitFor("kind='changed'").find("讨论期货和股票"), std::string::npos);

    // The owner's menu dissolves after asking.
    ShowCircleInfo(club);
    ::menu::CTalvorMenu menu;
    menu.Create(OpenCircleInfo());
    BuildCircleItemMenu(club, menu);
    EXPECT_EQ(menu.RootPanel()->items[1]->text, L"修改圈子资料");
    // The third entry is 4006 for the owner, where a member's menu has 4008.
    EXPECT_EQ(menu.RootPanel()->items[2]->command, 4006);
    // answer_ is still Yes from the save question, so the circle is dissolved at once.
    EXPECT_TRUE(RunCircleItemCommand(club, 4006));
    EXPECT_TRUE(boxed("圈子: 确认解散圈子\"club\"吗？"));
    ASSERT_TRUE(pumpUntil([] { return CountOwnedCircles() == 0; }));
    EXPECT_NE(bob.waitFor("kind='dissolved'").find("name='club'"), std::string::npos);
}

}  // namespace
