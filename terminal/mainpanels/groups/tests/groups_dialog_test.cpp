// The custom-stock group dialog against the real data service: Feedport
// starts Feedhost over a freshly seeded installation, whose client
// database holds the user's groups. The dialog adds, renames in place,
// deletes and drags groups, the data service keeps what it shows, the
// default group stays, a refused move keeps the list's order, and the
// main window hears UM_SELFBLOCKCHANGED after every change.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/api/feedgate_api.h"
#include "feedport.h"
#include "group_rules.h"
#include "list_item_editor.h"
#include "qvutility.h"
#include "service_fillers.h"
#include "stock_group_dlg.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/recording_window.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "view_messages.h"

namespace {

namespace fs = std::filesystem;
using groups::CStockGroupDlg;
using groups::kDefaultGroupId;

// Passed as the position to put a new group, or a new member of one, behind the existing ones.
constexpr unsigned kGroupsAtEnd = 0xFFFFFFFFu;

// One group as the data service holds it; the defaulted comparison lets whole groups be checked
// with a single EXPECT_EQ.
struct GroupsShown {
    std::uint32_t id;
    std::wstring name;
    std::uint32_t count;
    friend bool operator==(const GroupsShown&, const GroupsShown&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so a
// mismatch shows the hex id, name and count instead of raw bytes.
void PrintTo(const GroupsShown& g, std::ostream* os) {
    *os << std::hex << g.id << std::dec << " " << plat::text::toUtf8(g.name) << "(" << g.count << ")";
}

class GroupsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        // A service left from an earlier test is ended before its folder is seeded again.
        testkit::endFeedhostService();
        home_ = testkit::testFolders().home;
        ASSERT_TRUE(testkit::seedSmallHome(home_));
        ASSERT_TRUE(testkit::copyFromTestBin("pixmaps"));
        ASSERT_TRUE(testkit::copyFromTestBin("sys/theme.ini"));
        // The path manager is shared by the whole process, so the old root is kept and put back in
        // TearDown.
        savedRoot_ = CQvPathMgr::Instance().GetRootPath();
        CQvPathMgr::Instance().SetRootPath(home_.string());
        stUserInfo user{};
        std::snprintf(user.username, sizeof user.username, "default");
        // The first call starts the data service; it answers once it is up.
        ASSERT_TRUE(testkit::waitFor([&] {
            // The user is set again on each round, because an early call may come before the
            // service can answer. A non-empty group list is the sign that it is up.
            SetUserInfo(&user, false);
            return !service().empty();
        }, std::chrono::seconds(60)));
        ASSERT_TRUE(main_.open());
        main_.setCaption(L"Talvor 主窗口");
        // Message boxes are recorded and answered at once instead of blocking the test. boxAnswer_
        // is read at the time of the call, so a test can change the answer between two clicks.
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& box) {
            boxes_.push_back(box);
            return boxAnswer_;
        });
    }
    void TearDown() override {
        // The answerer captures this fixture, so it is removed first. The dialog is then destroyed
        // before main_, which it points to.
        plat::setMessageBoxAnswerer(nullptr);
        dialog_.reset();
        main_.destroy();
        testkit::endFeedhostService();
        CQvPathMgr::Instance().SetRootPath(savedRoot_);
    }

    // The user's groups as the data service keeps them, in its order.
    static std::vector<GroupsShown> service() {
        std::vector<GroupsShown> out;
        // A failed fetch gives an empty vector, which is what SetUp's wait relies on.
        if (const auto groups = FetchSubBlock(L"00"))
            for (const stBlock& g : *groups) out.push_back({g.id, plat::text::readField(g.name), g.count});
        return out;
    }
    // A failing ASSERT leaves only this helper, not the test that called it; the failure is still
    // recorded.
    static void makeGroup(std::uint32_t id, const std::wstring& name, std::vector<std::uint32_t> members = {}) {
        ASSERT_EQ(ModifyBlock(id, name, MODIFY_CREATE_BLOCK, kGroupsAtEnd), MODIFY_RESULT_OK) << std::hex << id;
        if (!members.empty()) {
            ASSERT_EQ(ModifyBlockCommodity(id, std::move(members), MODIFY_ADD_COMMODITY, kGroupsAtEnd), MODIFY_RESULT_OK);
        }
    }
    // Create shows the dialog without a modal loop, so the test keeps control and can feed it
    // messages itself.
    CStockGroupDlg& open() {
        dialog_ = std::make_unique<CStockGroupDlg>(&main_);
        EXPECT_TRUE(dialog_->Create());
        return *dialog_;
    }
    // What the dialog's list shows, with the groups' ids.
    std::vector<std::pair<std::wstring, std::uint32_t>> shown() const {
        std::vector<std::pair<std::wstring, std::uint32_t>> out;
        groups::CDragAndDropListBox& list = dialog_->List();
        for (int i = 0; i < list.count(); ++i) out.emplace_back(list.text(i), static_cast<std::uint32_t>(list.itemData(i)));
        return out;
    }
    void clickButton(ui::CTalvorButtonEx* button) { clickButton(button, *dialog_); }
    // Sends the mouse messages to the dialog window at the button's centre, so the click takes the
    // same path as a real one, including the check that the button is enabled. The dialog is a
    // parameter for the hook test, where dialog_ is empty.
    static void clickButton(ui::CTalvorButtonEx* button, CStockGroupDlg& dlg) {
        ASSERT_NE(button, nullptr);
        const plat::LParam at = plat::pointToLParam(button->rect.center());
        dlg.dispatch(plat::WM_MOUSEMOVE, 0, at);
        dlg.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
        dlg.dispatch(plat::WM_LBUTTONUP, 0, at);
    }
    void select(int index) {
        groups::CDragAndDropListBox& list = dialog_->List();
        // The item is scrolled into view first, because itemRect depends on the scroll position.
        list.setTopIndex(index);
        const plat::LParam at = plat::pointToLParam(list.itemRect(index).center());
        list.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
        list.dispatch(plat::WM_LBUTTONUP, 0, at);
        // Lets messages that are still queued be handled before the caller looks at the buttons.
        plat::Application::processEvents();
    }
    void dragBelowTheLast(int index) {
        groups::CDragAndDropListBox& list = dialog_->List();
        const plat::LParam from = plat::pointToLParam(list.itemRect(index).center());
        // Ten pixels under the last item's bottom edge, a point that lies on no item, so the drop
        // means the end of the list.
        const plat::LParam below = plat::pointToLParam({40, list.itemRect(list.count() - 1).bottom + 10});
        list.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, from);
        list.dispatch(plat::WM_MOUSEMOVE, plat::MK_LBUTTON, below);
        list.dispatch(plat::WM_LBUTTONUP, 0, below);
    }
    // The main window heard `count` group changes, each for all blocks.
    bool mainWindowHeard(std::size_t count) {
        // Waits for at least count messages, then requires exactly that number, so a surplus one
        // that has arrived fails too. The count runs from the start of the test, not from the
        // previous call.
        const bool heard = testkit::pumpUntil([&] { return main_.received(UM_SELFBLOCKCHANGED).size() >= count; });
        for (const auto& r : main_.received(UM_SELFBLOCKCHANGED))
            EXPECT_EQ(r.wparam, static_cast<plat::WParam>(-1));
        return heard && main_.received(UM_SELFBLOCKCHANGED).size() == count;
    }
    bool enabled(const ui::CTalvorButtonEx* b) const { return b && b->IsEnabled(); }

    fs::path home_;
    std::string savedRoot_;
    testkit::RecordingMainWindow main_;
    std::unique_ptr<CStockGroupDlg> dialog_;
    std::vector<plat::MessageBoxInfo> boxes_;
    int boxAnswer_ = plat::IDOK;
};

TEST_F(GroupsDialogTest, ListsTheGroupsWithTheirCountsAndGuardsTheDefaultGroup) {
    makeGroup(0xFFFD0002, L"短线", {600000, 600001});
    makeGroup(0xFFFD0003, L"长线");
    CStockGroupDlg& dlg = open();
    EXPECT_EQ(dlg.caption(), L"自选分组管理");
    EXPECT_EQ(shown(), (std::vector<std::pair<std::wstring, std::uint32_t>>{
                           {L"自选股(0)", kDefaultGroupId}, {L"短线(2)", 0xFFFD0002}, {L"长线(0)", 0xFFFD0003}}));
    EXPECT_EQ(static_cast<std::uint32_t>(dlg.List().m_nBoldItemData), kDefaultGroupId);
    EXPECT_EQ(dlg.List().curSel(), 0);
    EXPECT_TRUE(enabled(dlg.AddButton()));
    EXPECT_FALSE(enabled(dlg.DeleteButton())) << "the default group is selected";
    // Selecting with the mouse, not with setCurSel, makes the list notify the dialog, which is
    // what updates the delete button.
    select(1);
    EXPECT_TRUE(enabled(dlg.DeleteButton()));
    select(0);
    EXPECT_FALSE(enabled(dlg.DeleteButton()));
    // Even asked directly, the data service keeps the default group.
    EXPECT_NE(ModifyBlock(kDefaultGroupId, L"", MODIFY_DELETE_BLOCK, kGroupsAtEnd), MODIFY_RESULT_OK);
    EXPECT_EQ(service().front().id, kDefaultGroupId);
}

TEST_F(GroupsDialogTest, AddTakesTheFirstFreeIdAndStopsAtTenGroups) {
    makeGroup(0xFFFD0002, L"短线");
    makeGroup(0xFFFD0005, L"观察");
    CStockGroupDlg& dlg = open();
    clickButton(dlg.AddButton());
    // The ids end in 1, 2 and 5, so the first gap is 3. The new group takes that id but is placed
    // last in the list and in the service, not between 2 and 5.
    EXPECT_EQ(shown().back(), (std::pair<std::wstring, std::uint32_t>{L"新建分组(0)", 0xFFFD0003}));
    EXPECT_EQ(dlg.List().curSel(), 0) << "the selection stays";
    EXPECT_EQ(service().back(), (GroupsShown{0xFFFD0003, L"新建分组", 0}));
    ASSERT_TRUE(mainWindowHeard(1));

    // Six clicks bring the four groups to ten, taking the ids that end in 4, 6, 7, 8, 9 and 0A.
    for (int n = 4; n < 10; ++n) clickButton(dlg.AddButton());
    EXPECT_EQ(dlg.List().count(), 10);
    EXPECT_EQ(service().size(), 10u);
    EXPECT_FALSE(enabled(dlg.AddButton()));
    clickButton(dlg.AddButton());  // disabled: nothing
    EXPECT_EQ(service().size(), 10u);
    // One message from the first add and six from the loop; the click on the disabled button adds
    // none.
    ASSERT_TRUE(mainWindowHeard(7));
}

TEST_F(GroupsDialogTest, TenGroupsAtStartLeaveNoRoomUntilOneIsDeleted) {
    // Nine groups, 0xFFFD0002 to 0xFFFD000A, which with the default group make ten.
    for (std::uint32_t id = 0xFFFD0002; id <= 0xFFFD000A; ++id) makeGroup(id, L"组" + std::to_wstring(id & 0xFF));
    CStockGroupDlg& dlg = open();
    ASSERT_EQ(dlg.List().count(), 10);
    EXPECT_FALSE(enabled(dlg.AddButton()));

    // The last one: asked first, the item before it is selected after.
    select(9);
    boxAnswer_ = plat::IDCANCEL;
    // The cancelled click shows a box but must not reach the service, so two boxes are recorded
    // below and only one change is heard.
    clickButton(dlg.DeleteButton());
    EXPECT_EQ(service().size(), 10u) << "not confirmed";
    boxAnswer_ = plat::IDOK;
    clickButton(dlg.DeleteButton());
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, L"确定删除？");
    EXPECT_EQ(boxes_[1].caption, L"Talvor 主窗口");
    EXPECT_EQ(boxes_[1].type, plat::MB_OKCANCEL);
    EXPECT_EQ(service().size(), 9u);
    EXPECT_EQ(service().back().id, 0xFFFD0009u);
    EXPECT_EQ(dlg.List().count(), 9);
    // Index 9 was deleted and nine items remain, so the selection falls back to index 8.
    EXPECT_EQ(dlg.List().curSel(), 8);
    EXPECT_TRUE(enabled(dlg.AddButton()));
    EXPECT_TRUE(enabled(dlg.DeleteButton()));
    ASSERT_TRUE(mainWindowHeard(1));

    // Deleting the second selects the default group in its place.
    select(1);
    clickButton(dlg.DeleteButton());
    // The selection stays at index 1, where 0xFFFD0003 has moved up after 0xFFFD0002 was deleted.
    EXPECT_EQ(dlg.List().curSel(), 1);
    select(1);
    EXPECT_EQ(static_cast<std::uint32_t>(dlg.List().itemData(1)), 0xFFFD0003u);
}

TEST_F(GroupsDialogTest, RenameInPlaceKeepsTheCount) {
    makeGroup(0xFFFD0002, L"很长的分组名字", {600000, 600001, 600002});
    CStockGroupDlg& dlg = open();
    select(1);
    clickButton(dlg.RenameButton());
    // The in-place editor holds the mouse capture while it is open, which is how the test finds
    // its window.
    auto* editor = dynamic_cast<shell::CLBEditorWnd*>(plat::Window::fromHandle(plat::Window::capture()));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), L"很长的分组名") << "offered cut to six characters";
    editor->setText(L"重仓");
    editor->dispatch(plat::WM_KEYDOWN, plat::VK_RETURN);
    // Only the name changes: the count 3 comes from the old item text, and the id is attached
    // again.
    EXPECT_EQ(shown()[1], (std::pair<std::wstring, std::uint32_t>{L"重仓(3)", 0xFFFD0002}));
    EXPECT_EQ(dlg.List().curSel(), 1);
    EXPECT_EQ(service()[1], (GroupsShown{0xFFFD0002, L"重仓", 3}));
    ASSERT_TRUE(mainWindowHeard(1));

    // A cancelled or emptied editor renames nothing.
    for (int key : {plat::VK_ESCAPE, plat::VK_RETURN}) {
        // The previous editor has to release the capture first, or the lookup below could find the
        // old window.
        ASSERT_TRUE(testkit::pumpUntil([] { return plat::Window::capture() == 0; }));
        dlg.List().start_Edit();
        editor = dynamic_cast<shell::CLBEditorWnd*>(plat::Window::fromHandle(plat::Window::capture()));
        ASSERT_NE(editor, nullptr);
        // Escape comes with a usable name and Return with an empty one, so each round meets just
        // one of the two reasons for which OnRenameEnd ignores a result.
        editor->setText(key == plat::VK_RETURN ? L"" : L"别名");
        editor->dispatch(plat::WM_KEYDOWN, static_cast<plat::WParam>(key));
    }
    EXPECT_EQ(service()[1].name, L"重仓");
    EXPECT_EQ(shown()[1].first, L"重仓(3)");
}

TEST_F(GroupsDialogTest, DraggingMovesTheGroupAndARefusedMoveKeepsTheOrder) {
    makeGroup(0xFFFD0002, L"短线");
    makeGroup(0xFFFD0003, L"长线");
    makeGroup(0xFFFD0004, L"观察");
    CStockGroupDlg& dlg = open();
    // Index 2 is "长线"; dropped below the last item it goes to the end, and "观察" moves up to index
    // 2.
    dragBelowTheLast(2);
    const std::vector<std::pair<std::wstring, std::uint32_t>> moved = {
        {L"自选股(0)", kDefaultGroupId}, {L"短线(0)", 0xFFFD0002}, {L"观察(0)", 0xFFFD0004}, {L"长线(0)", 0xFFFD0003}};
    EXPECT_EQ(shown(), moved);
    std::vector<std::uint32_t> order;
    for (const GroupsShown& g : service()) order.push_back(g.id);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{kDefaultGroupId, 0xFFFD0002, 0xFFFD0004, 0xFFFD0003}));
    ASSERT_TRUE(mainWindowHeard(1));

    // Another program deleted the group meanwhile: the data service
    // refuses its move and the list stays as it was.
    ASSERT_EQ(ModifyBlock(0xFFFD0002, L"", MODIFY_DELETE_BLOCK, kGroupsAtEnd), MODIFY_RESULT_OK);
    dragBelowTheLast(1);
    EXPECT_EQ(shown(), moved);
    EXPECT_EQ(dlg.List().count(), 4);
    // The second message comes from the refused drag, since OnMove tells the main window whatever
    // the service answered.
    ASSERT_TRUE(mainWindowHeard(2));
}

TEST_F(GroupsDialogTest, OpensBesideTheTargetAndLooksFinished) {
    makeGroup(0xFFFD0002, L"短线精选", {600000, 600001, 600002, 600003});
    makeGroup(0xFFFD0003, L"长线价值", {600004, 600005});
    makeGroup(0xFFFD0004, L"科技龙头", {600006});
    makeGroup(0xFFFD0005, L"观察");
    ASSERT_EQ(ModifyBlockCommodity(kDefaultGroupId, {600000, 600004, 600008}, MODIFY_ADD_COMMODITY, kGroupsAtEnd),
              MODIFY_RESULT_OK);
    main_.move(plat::Rect::fromSize(100, 50, 1200, 800));
    dialog_ = std::make_unique<CStockGroupDlg>(&main_);
    // Set before Create, which runs onInitDialog and places the window; open() would create it too
    // early.
    dialog_->m_nTargetRight = 900;
    ASSERT_TRUE(dialog_->Create());
    const plat::Rect r = dialog_->windowRect();
    // There is no main view here, so the dialog's top lines up with client y 0 of the main window.
    const plat::Point target = main_.clientToScreen(plat::Point{900, 0});
    EXPECT_EQ(r.right, target.x);
    EXPECT_EQ(r.top, target.y);
    select(2);
    plat::Application::processEvents();
    // The picture is for a person to look at; the test checks only that it could be saved.
    EXPECT_TRUE(dialog_->grab().save(fs::path(MAINPANELS_SHOT_DIR) / "groups_dialog.png"));

    clickButton(dialog_->OkButton());
    EXPECT_TRUE(testkit::pumpUntil([&] { return !dialog_->isVisible(); }));
}

TEST_F(GroupsDialogTest, TheFrameHookRunsTheDialogModally) {
    shell::CTalvorApp::Services services;
    mainpanels::fillServices(services);
    ASSERT_TRUE(services.frame.stockGroupDialog);
    // Without the main view the dialog has no main window to stand beside:
    // it opens centred on the screen and lists the groups until OK.
    int listed = -1;
    // The task posts itself again until the dialog is visible. It has to be queued before the hook
    // is called, because the hook returns only when the dialog closes and the task then runs
    // inside the modal loop.
    std::function<void()> answer = [&] {
        const plat::Point centre = plat::Window::screens().front().geometry.center();
        plat::Window* w = plat::Window::atScreenPoint(centre);
        while (w && w->parent()) w = w->parent();
        auto* dlg = dynamic_cast<CStockGroupDlg*>(w);
        if (!dlg || !dlg->isVisible()) return plat::Application::postTask(answer);  // not shown yet
        listed = dlg->List().count();
        clickButton(dlg->OkButton(), *dlg);
    };
    plat::Application::postTask(answer);
    services.frame.stockGroupDialog(700);
    // The seeded home holds just the default group; -1 would mean that the task never reached the
    // dialog.
    EXPECT_EQ(listed, 1);
}

}  // namespace
