// The circle windows' own rules and the small dialogs: the order of a circle
// chat's member rows and their heading, the checks of a new circle's name
// in the create-circle dialog, and a live room's member list against a
// real XMPP server (operators marked, the menu by rights, kick and black
// list taking the row away).
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <purple.h>

#include "app/qirvo_im_client_app.h"
#include "button_ex.h"
#include "circle/circle_chat_members.h"
#include "circle/circle_chat_windows.h"
#include "circle/create_circle.h"
#include "circle/room_members.h"
#include "core/app_options.h"
#include "edit.h"
#include "list_box.h"
#include "picture_box.h"
#include "purple/conversation_services.h"
#include "purple/room_moderation.h"
#include "purple/room_services.h"
#include "purple_session.h"
#include "skin_images.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/live_room_hooks.h"
#include "ui/message.h"
#include "ui_app.h"

namespace imtest {
namespace {

void ensureCircleDialogsApp() { uiApp(); }

// Without TALVOR_TEST_BIN no images are loaded and the test still goes on, so skin images are
// optional here. SetUp pairs this with ui::ReleaseSkinImageTable in TearDown.
void loadCircleDialogsSkin() {
    if (const char* bin = std::getenv("TALVOR_TEST_BIN"))
        ui::LoadSkinImagesAt(L"images.xml", std::filesystem::path(bin) / "pixmaps");
}

// The two flags stand in the order owner, online: circleMember("amy@h", false, true) is an online
// member who does not own the circle. `myself` stays false unless a case is about the user's own
// row.
CircleChatMember circleMember(const char* name, bool owner, bool online, bool myself = false) {
    CircleChatMember m;
    m.nameUtf8 = name;
    m.owner = owner;
    m.present = online;
    m.myself = myself;
    return m;
}

std::vector<std::string> circleRowNames(const std::vector<CircleChatMember>& rows) {
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r.nameUtf8);
    return names;
}

TEST(CircleChatMemberRows, OwnerOnlineMembersThenOfflineByName) {
    // The rows pin three sort keys in turn: online before offline, then the owner first within his
    // half, then the name. In the first case owner@h precedes carl@h although c sorts before o,
    // and bob@h and dan@h follow as offline. The heading reads online count over row count, here 2
    // of 4.
    const struct {
        const char* what;
        std::vector<CircleChatMember> members;
        std::vector<std::string> rows;
        std::wstring heading;
    } cases[] = {
        {"owner online, one of three others online",
         {circleMember("dan@h", false, false), circleMember("bob@h", false, false), circleMember("owner@h", true, true),
          circleMember("carl@h", false, true)},
         {"owner@h", "carl@h", "bob@h", "dan@h"},
         L"圈子成员[2/4]"},
        {"owner offline stands before the offline members",
         {circleMember("zed@h", false, false), circleMember("owner@h", true, false), circleMember("amy@h", false, true),
          circleMember("ann@h", false, false)},
         {"amy@h", "owner@h", "ann@h", "zed@h"},
         L"圈子成员[1/4]"},
        {"oneself counts as online whatever the presence says",
         {circleMember("me@h", false, false, true), circleMember("owner@h", true, false)},
         {"me@h", "owner@h"},
         L"圈子成员[1/2]"},
        {"no members", {}, {}, L"圈子成员[0/0]"},
    };
    for (const auto& c : cases) {
        const auto rows = OrderCircleChatMembers(c.members);
        EXPECT_EQ(circleRowNames(rows), c.rows) << c.what;
        EXPECT_EQ(CircleChatMemberHeading(true, rows), c.heading) << c.what;
        // The first argument says whether the member list has arrived. While it is false the rows
        // are ignored and the waiting text stands, even for a circle whose rows are already
        // filled.
        EXPECT_EQ(CircleChatMemberHeading(false, rows), L"正在获取成员列表...") << c.what;
    }
}

TEST(CircleChatMemberRows, OnlyTheFirst201MembersAreShown) {
    std::vector<CircleChatMember> many;
    // Starting at 1000 gives each name four digits, so text order and number order agree. The ten
    // online members m1000 to m1009 lead, and the cut after 201 rows leaves m1200 as the last. The
    // heading is built from the cut rows, so it says 201 and not 250.
    for (int i = 0; i < 250; ++i) many.push_back(circleMember(("m" + std::to_string(1000 + i) + "@h").c_str(), false, i < 10));
    const auto rows = OrderCircleChatMembers(many);
    ASSERT_EQ(rows.size(), 201u);
    EXPECT_EQ(CircleChatMemberHeading(true, rows), L"圈子成员[10/201]");
    EXPECT_EQ(rows.back().nameUtf8, "m1200@h");
}

TEST(CreateCircleName, FaultsOfNames) {
    const struct {
        std::wstring name;
        CircleNameFault fault;
    } cases[] = {
        {L"", CircleNameFault::kEmpty},
        {L"价值投资", CircleNameFault::kNone},
        {L"a=b", CircleNameFault::kNone},
        {L"top10_股票-圈", CircleNameFault::kNone},
        {L"Value", CircleNameFault::kUpperCase},
        {L"价值A", CircleNameFault::kUpperCase},
        {L"a b", CircleNameFault::kIllegalCharacter},
        {L"a\tb", CircleNameFault::kIllegalCharacter},
        {L"a\u200Bb", CircleNameFault::kIllegalCharacter},
        {L"a\u3000b", CircleNameFault::kIllegalCharacter},
        {L"a|b", CircleNameFault::kIllegalCharacter},
        {L"a\"b", CircleNameFault::kIllegalCharacter},
        {L"a&b", CircleNameFault::kIllegalCharacter},
        {L"a'b", CircleNameFault::kIllegalCharacter},
        {L"a/b", CircleNameFault::kIllegalCharacter},
        {L"a:b", CircleNameFault::kIllegalCharacter},
        {L"a*b", CircleNameFault::kIllegalCharacter},
        {L"a?b", CircleNameFault::kIllegalCharacter},
        {L"a<b", CircleNameFault::kIllegalCharacter},
        {L"a>b", CircleNameFault::kIllegalCharacter},
        {L"a@b", CircleNameFault::kIllegalCharacter},
        {L"a$b", CircleNameFault::kIllegalCharacter},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindCircleNameFault(c.name), c.fault) << plat::text::toUtf8(c.name);
}

// The create-circle dialog with the circle layer replaced by a recorder.
class CreateCircleDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureCircleDialogsApp();
        loadCircleDialogsSkin();
        // CreateFunction() hands out a reference to one shared function, so the real one is kept
        // before the recorder is assigned over it. The recorder captures this fixture and must be
        // gone again before the fixture is.
        circleLayerCreate_ = CCreateCircleDlg::CreateFunction();
        CCreateCircleDlg::CreateFunction() = [this](const std::wstring& name, const std::wstring& description) {
            created_.push_back({name, description});
        };
        // Each box is answered with OK and noted as "caption|text", which lets a test compare both
        // parts as one string. The lambda captures the fixture, so TearDown has to take it out.
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info.caption + L"|" + info.text);
            return plat::IDOK;
        });
    }
    void TearDown() override {
        // Tests may end with the dialog still open. It is cancelled and the event loop is run
        // until Instance() is null, because otherwise the next ShowCreateCircleDlg would return
        // this same dialog with its old text. Only then are the creation function, the answerer
        // and the images put back or released.
        if (CCreateCircleDlg* open = CCreateCircleDlg::Instance()) open->onCancel();
        pumpUntil([] { return CCreateCircleDlg::Instance() == nullptr; });
        // The circle layer's own creation again, for the tests that follow.
        CCreateCircleDlg::CreateFunction() = circleLayerCreate_;
        plat::setMessageBoxAnswerer(nullptr);
        ui::ReleaseSkinImageTable();
    }
    std::vector<std::pair<std::wstring, std::wstring>> created_;
    std::vector<std::wstring> boxes_;
    std::function<void(const std::wstring&, const std::wstring&)> circleLayerCreate_;
};

TEST_F(CreateCircleDialogTest, RefusedNamesKeepTheDialogAndTheLastOneCreatesTheCircle) {
    CCreateCircleDlg* dialog = ShowCreateCircleDlg(nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ShowCreateCircleDlg(nullptr), dialog) << "one dialog at a time";
    EXPECT_EQ(dialog->caption(), L"建圈子");
    // `left` is what the name box holds after the refusal: it is empty in each case, so a refused
    // name is wiped and has to be typed anew.
    const struct {
        std::wstring name;
        std::wstring box;
        std::wstring left;
    } refused[] = {
        {L"", L"圈子|请输入圈子名称", L""},
        {L"Value", L"圈子|名字不能带大写字母", L""},
        {L"价值 投资", L"圈子|名字不能带|, \", &, ', /, :, <, >, @, $, *, ?, 空格等非法字符", L""},
        {L"why?", L"圈子|名字不能带|, \", &, ', /, :, <, >, @, $, *, ?, 空格等非法字符", L""},
    };
    for (const auto& r : refused) {
        // Emptying the record first makes the size check below count the boxes of this one name. A
        // second box for the same refusal would fail the test.
        boxes_.clear();
        dialog->NameEdit()->SetText(r.name);
        dialog->onOK();
        ASSERT_EQ(boxes_.size(), 1u) << plat::text::toUtf8(r.name);
        EXPECT_EQ(boxes_.front(), r.box);
        EXPECT_EQ(dialog->NameEdit()->GetText(), r.left);
        EXPECT_TRUE(dialog->exists());
    }
    EXPECT_TRUE(created_.empty());

    // Enter (the template's default button) runs the same checks.
    boxes_.clear();
    dialog->NameEdit()->SetText(L"Upper");
    // The command goes through the dialog's message dispatch and not straight to onOK(), so this
    // covers the wiring of the default button as well as the check behind it.
    dialog->dispatch(plat::WM_COMMAND, CCreateCircleDlg::kDefaultCommand, 0);
    EXPECT_EQ(boxes_, std::vector<std::wstring>{L"圈子|名字不能带大写字母"});

    dialog->NameEdit()->SetText(L"价值=投资");
    dialog->DescriptionEdit()->SetText(L"长线持有\n只谈基本面");
    // The fixed size keeps the saved picture the same shape from run to run. The directory macro
    // is joined to the file name at compile time, so it has to be a string literal. Whether the
    // save succeeds is not checked.
    dialog->move(plat::Rect::fromSize(0, 0, 400, 240));
    dialog->grab().save(IMCLIENT_SHOT_DIR "imclient_create_circle.png");
    // This time the key itself is sent. The name holds an equals sign, which the rules allow, and
    // the description holds a line break, which must reach the creation function unchanged.
    dialog->dispatch(plat::WM_KEYDOWN, plat::VK_RETURN, 0);
    ASSERT_EQ(created_.size(), 1u);
    EXPECT_EQ(created_.front().first, L"价值=投资");
    EXPECT_EQ(created_.front().second, L"长线持有\n只谈基本面");
    // The dialog does not have to be gone when the key returns, so the event loop is run until
    // Instance() is null. The showing below would otherwise find the old dialog.
    EXPECT_TRUE(pumpUntil([] { return CCreateCircleDlg::Instance() == nullptr; }));

    // The next showing starts afresh.
    CCreateCircleDlg* again = ShowCreateCircleDlg(nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->NameEdit()->GetText(), L"");
    EXPECT_EQ(again->DescriptionEdit()->GetText(), L"");
}

TEST_F(CreateCircleDialogTest, TheBoxesTakeNoMoreThanTheirLimits) {
    CCreateCircleDlg* dialog = ShowCreateCircleDlg(nullptr);
    ASSERT_NE(dialog, nullptr);
    dialog->NameEdit()->setFocus();
    // The text is typed and not set with SetText, so the limit is met the way a user meets it. Of
    // 70 characters typed the box keeps the first 64, and of 130 in the description it keeps 128.
    dialog->NameEdit()->typeText(std::wstring(70, L'圈'));
    EXPECT_EQ(dialog->NameEdit()->GetText(), std::wstring(64, L'圈'));
    dialog->DescriptionEdit()->setFocus();
    dialog->DescriptionEdit()->typeText(std::wstring(130, L'x'));
    EXPECT_EQ(dialog->DescriptionEdit()->GetText(), std::wstring(128, L'x'));
    dialog->onOK();
    ASSERT_EQ(created_.size(), 1u);
    // A name of the full 64 characters passes the name checks and arrives uncut.
    EXPECT_EQ(created_.front().first.size(), 64u);
}

// A live room on the server with alice (its founder, so an operator) and
// bob, each in this process.
class RoomMemberListTest : public PurpleSession {
protected:
    void SetUp() override {
        ensureCircleDialogsApp();
        PurpleSession::SetUp();
        loadCircleDialogsSkin();
        // answer_ is read anew at each box, so a test can change it between two commands and have
        // one question cancelled and the next confirmed.
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info.caption + L"|" + info.text);
            return answer_;
        });
    }
    // The steps run backwards through SetUp: the lists close while the session they ask for
    // members is still up, and the base class comes last. Overriding replaces the base method, so
    // it has to be called by hand.
    void TearDown() override {
        CloseAllRoomMemberLists();
        plat::setMessageBoxAnswerer(nullptr);
        ui::ReleaseSkinImageTable();
        PurpleSession::TearDown();
    }
    // alice founds the room when `aliceFounds`, else bob does.
    void joinRoom(bool aliceFounds) {
        GetAppOptionTable()->entries[L"alice"] = L"SuperAdmin";
        alice_ = signOn("alice", "alice-cookie");
        ASSERT_TRUE(pumpUntil([&] { return connected(alice_); })) << server_->log();
        bob_ = signOnPartner("bob", "bob-cookie");
        ASSERT_TRUE(pumpUntil([&] { return connected(bob_); })) << server_->log();
        GetAppOptionTable()->entries[L"bob"] = L"SuperAdmin";
        // The founder is whoever enters first, since a room that does not exist yet is created by
        // its first occupant. Both names get the same option entry, so the flag changes only who
        // goes first.
        PurpleAccount* first = aliceFounds ? alice_ : bob_;
        PurpleAccount* second = aliceFounds ? bob_ : alice_;
        JoinChatRoom(first, "floor", "conference.localhost", aliceFounds ? "alice" : "bob");
        // The second account may not start before this holds. If both joined at once, either could
        // end up as founder and the operator checks would depend on luck.
        ASSERT_TRUE(pumpUntil([&] { return IsRoomJoined(first, room_) != 0; })) << server_->log();
        JoinChatRoom(second, "floor", "conference.localhost", aliceFounds ? "bob" : "alice");
        ASSERT_TRUE(pumpUntil([&] { return IsRoomJoined(second, room_) != 0; })) << server_->log();
        PurpleConversation* mine = purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, room_.c_str(), alice_);
        // An account counting as joined does not mean the other has heard of it. The wait is on
        // alice's own view of the room, which the tests work from, until both occupants are in it.
        ASSERT_TRUE(pumpUntil([&] { return g_list_length(purple_conv_chat_get_users(PURPLE_CONV_CHAT(mine))) == 2; }));
    }
    CMemberListDlg* openList() {
        CMemberListDlg* list = ShowRoomMemberList(room_, L"floor", nullptr);
        if (list == nullptr) return nullptr;
        // Two members and an enabled refresh button together mean the reply has been taken in, as
        // the button is off while a request runs. The result of the wait is dropped, so after a
        // timeout the list is returned as it is and the caller's checks fail.
        pumpUntil([&] { return list->Members().size() == 2 && list->RefreshButton()->enabled; });
        return list;
    }
    static std::vector<int> menuIds(const std::vector<CMemberListDlg::MenuEntry>& entries) {
        std::vector<int> ids;
        for (const auto& e : entries) ids.push_back(e.id);
        return ids;
    }
    // The position in Members() is also the row number that RowIsOperator, MemberMenu and
    // OnMemberCommand take. A nick that is not listed gives -1, which is no row.
    int rowOf(CMemberListDlg* list, const std::string& nick) const {
        const auto& m = list->Members();
        const auto it = std::find(m.begin(), m.end(), nick);
        return it == m.end() ? -1 : static_cast<int>(it - m.begin());
    }

    // This is the room name and the service from joinRoom put together. Change them together, or
    // the joined checks will look for another room.
    const std::string room_ = "floor@conference.localhost";
    PurpleAccount* alice_ = nullptr;
    PurpleAccount* bob_ = nullptr;
    std::vector<std::wstring> boxes_;
    int answer_ = plat::IDOK;
};

TEST_F(RoomMemberListTest, AnOperatorSeesEveryoneMarkedAndMayKickOrBan) {
    joinRoom(true);
    CMemberListDlg* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Members().size(), 2u);
    EXPECT_EQ(list->caption(), L"floor");
    const int alice = rowOf(list, "alice");
    const int bob = rowOf(list, "bob");
    ASSERT_GE(alice, 0);
    ASSERT_GE(bob, 0);
    EXPECT_TRUE(list->RowIsOperator(alice));
    EXPECT_FALSE(list->RowIsOperator(bob));
    // The mark is taken to be the first child of the row. The cast gives null if another kind of
    // control stands there, so a changed row layout stops the test before the picture is read.
    auto* role = dynamic_cast<ui::CTalvorPictureBox*>(list->List()->GetItem(alice)->children.GetAt(0));
    ASSERT_NE(role, nullptr);
    EXPECT_TRUE(static_cast<bool>(role->picture)) << "the operator's row shows the mark";

    using D = CMemberListDlg;
    EXPECT_EQ(menuIds(list->MemberMenu(alice)), std::vector<int>{D::kProfile}) << "nothing but the profile on one's own row";
    EXPECT_EQ(menuIds(list->MemberMenu(bob)),
              (std::vector<int>{D::kKick, D::kBlackList, D::kPrivateChat, D::kAddFriend, D::kProfile}));
    list->move(plat::Rect::fromSize(0, 0, 220, 480));
    list->grab().save(IMCLIENT_SHOT_DIR "imclient_room_members.png");

    // A cancelled black-list question changes nothing.
    answer_ = plat::IDCANCEL;
    list->OnMemberCommand(bob, D::kBlackList);
    EXPECT_EQ(boxes_, std::vector<std::wstring>{L"提示|请确认是否将用户bob加入黑名单?"});
    EXPECT_EQ(list->Members().size(), 2u);

    answer_ = plat::IDOK;
    list->OnMemberCommand(bob, D::kBlackList);
    // The event loop has not run since the command, so the row can't have gone because of a report
    // from the room: the list took it out itself.
    EXPECT_EQ(list->Members(), std::vector<std::string>{"alice"}) << "the row goes at once";
    std::vector<std::string> banned;
    bool listed = false;
    // The list is fetched back from the server to show that the ban got there. It names the
    // account, bob@localhost, where the member row had only the nick.
    RequestBlackList(room_, [&](const std::vector<std::string>& ids) { banned = ids, listed = true; });
    ASSERT_TRUE(pumpUntil([&] { return listed; })) << server_->log();
    EXPECT_EQ(banned, std::vector<std::string>{"bob@localhost"});
}

TEST_F(RoomMemberListTest, KickingTakesTheRowAwayBeforeTheRoomReportsIt) {
    joinRoom(true);
    CMemberListDlg* list = openList();
    ASSERT_NE(list, nullptr);
    list->OnMemberCommand(rowOf(list, "bob"), CMemberListDlg::kKick);
    EXPECT_EQ(list->Members(), std::vector<std::string>{"alice"});
    PurpleConversation* mine = purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, room_.c_str(), alice_);
    // The refresh must not start before the room has dropped bob, or the reply could still hold
    // him and bring his row back.
    ASSERT_TRUE(pumpUntil([&] { return g_list_length(purple_conv_chat_get_users(PURPLE_CONV_CHAT(mine))) == 1; }))
        << server_->log();
    // A fresh list shows the room as it is now.
    list->Refresh();
    EXPECT_FALSE(list->RefreshButton()->enabled) << "refresh waits for the reply";
    // The row was already taken out above, so the list looks right even before the reply. Only the
    // button coming back on shows that the next check is reading the server's answer.
    ASSERT_TRUE(pumpUntil([&] { return list->RefreshButton()->enabled != 0; }));
    EXPECT_EQ(list->Members(), std::vector<std::string>{"alice"});
}

TEST_F(RoomMemberListTest, AMemberWithoutRightsSeesNoKickAndAHiddenListIsReplaced) {
    // Here bob founds the room. Alice is a plain member although her option entry is the same as
    // in the other tests, so the rights in the menu follow the room and not that entry.
    joinRoom(false);
    CMemberListDlg* list = openList();
    ASSERT_NE(list, nullptr);
    const int bob = rowOf(list, "bob");
    const int alice = rowOf(list, "alice");
    ASSERT_GE(bob, 0);
    EXPECT_TRUE(list->RowIsOperator(bob));
    EXPECT_FALSE(list->RowIsOperator(alice));
    using D = CMemberListDlg;
    // Only the missing commands and the two ends of the menu are pinned, so entries between
    // private chat and profile may change without breaking this test.
    const auto ids = menuIds(list->MemberMenu(bob));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), D::kKick), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), D::kBlackList), 0);
    EXPECT_EQ(ids.front(), D::kPrivateChat);
    EXPECT_EQ(ids.back(), D::kProfile);
    // Kicking is not offered, and asking for it anyway does nothing.
    list->OnMemberCommand(bob, D::kKick);
    EXPECT_EQ(list->Members().size(), 2u);

    // Closing only hides; the next showing makes a new list.
    list->dispatch(plat::WM_CLOSE, 0, 0);
    EXPECT_TRUE(list->exists());
    EXPECT_FALSE(list->isVisible());
    // The live rooms reach the list through the circle windows' hook.
    InstallCircleChatWindows();
    ASSERT_TRUE(GetLiveRoomHooks().showRoomMembers);
    GetLiveRoomHooks().showRoomMembers(room_, L"floor");
    // The hooks are shared by the whole process. They are emptied right after use so that later
    // tests don't open circle windows through them.
    SetLiveRoomHooks({});
    CMemberListDlg* next = FindRoomMemberList(room_);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(pumpUntil([&] { return next->Members().size() == 2; }));

    // A reply for a list that is gone is dropped: replies come in order, so
    // once a later request is answered the list's own answer came too.
    next->Refresh();
    CloseAllRoomMemberLists();
    bool later = false;
    RequestRoomMembers(room_, [&](const std::vector<std::string>&) { later = true; });
    EXPECT_TRUE(pumpUntil([&] { return later; }));
    EXPECT_EQ(FindRoomMemberList(room_), nullptr);
}

}  // namespace
}  // namespace imtest
