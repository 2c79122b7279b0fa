// The user's own blocks in the output-block dialog: "新建" takes the lowest
// free id through the data service and starts naming it; renaming keeps
// names to six characters; the main window hears of each change.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_clicks.h"
#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/runs/block_choice_dlgs.h"
#include "evaldesk/stock_tree_wnd.h"
#include "quantcore/data/data_api.h"
#include "quantcore/data/stock_block_mgr.h"
#include "test_app.h"
#include "testkit/support/recording_window.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"
#include "view_messages.h"

namespace {


// Each row pairs the ids already taken with the id that must be handed out next. The third row is
// the second one shuffled, so the search may not rely on the list being sorted. With 0xFFFD0001 to
// 0xFFFD0009 taken, the next id is 0xFFFD000A.
TEST(UserBlockIds, LowestFreeIdFromTheFirst) {
    struct Case {
        std::vector<std::uint32_t> have;
        std::uint32_t made;
    } cases[] = {
        {{}, 0xFFFD0001},
        {{0xFFFD0001, 0xFFFD0002, 0xFFFD0004}, 0xFFFD0003},
        {{0xFFFD0004, 0xFFFD0001, 0xFFFD0002}, 0xFFFD0003},
        {{0xFFFD0002}, 0xFFFD0001},
        {{0xFFFD0001, 0xFFFD0002, 0xFFFD0003, 0xFFFD0004, 0xFFFD0005, 0xFFFD0006, 0xFFFD0007, 0xFFFD0008,
          0xFFFD0009},
         0xFFFD000A},
    };
    for (const Case& c : cases) EXPECT_EQ(evaldesk::newUserBlockId(c.have), c.made) << c.have.size();
}

// A data service holding the user's blocks, which creates and renames them
// as asked (or refuses while `refuse` is set).
class UserBlockDialog : public ::testing::Test {
protected:
    // One call of modifyBlock as the service saw it, whether it was granted or refused.
    struct Change {
        std::uint32_t id;
        std::wstring name;
        eModifyBlockType type;
    };

    // Puts the fake service, the main window's handle and the message box answerer in place before
    // a test creates a dialog. All three are process-wide, so TearDown has to undo them.
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        quantcore::data::DataApi api = quantcore::data::offlineDataApi();
        // Reads blocks_ at the time of the call, so a test can change the list after SetUp. Any
        // parent other than "00" gets an empty list, not a null pointer.
        api.fetchSubBlock = [this](const wchar_t* no) {
            auto out = std::make_shared<std::vector<stBlock>>();
            if (std::wstring(no) == L"00")
                for (const auto& [id, name] : blocks_) out->push_back(block(id, name));
            return out;
        };
        api.modifyBlock = [this](std::uint32_t id, std::wstring name, eModifyBlockType type, unsigned) {
            // Recorded before the refusal is looked at, so a test can tell a refused request from
            // one that was never sent.
            changes_.push_back({id, name, type});
            if (refuse_) return MODIFY_RESULT_FAILED;
            if (type == MODIFY_CREATE_BLOCK) blocks_.push_back({id, name});
            for (auto& b : blocks_)
                if (type == MODIFY_RENAME_BLOCK && b.first == id) b.second = name;
            return MODIFY_RESULT_OK;
        };
        quantcore::data::setDataApi(api);
        ASSERT_TRUE(main_.open());
        CFmlTreeWnd::MainWindow() = main_.handle();
        // Answers each box with OK and keeps its text, so no test waits for a user.
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info.text);
            return plat::IDOK;
        });
    }
    // The installed lambdas hold a pointer to this fixture and must be gone before it is
    // destroyed. The offline service goes in before the block manager is refreshed; in the other
    // order the manager would load this test's blocks again.
    void TearDown() override {
        plat::setMessageBoxAnswerer(nullptr);
        CFmlTreeWnd::MainWindow() = 0;
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        stock_block_mgr::instance().update_self_block();
    }
    static stBlock block(std::uint32_t id, const std::wstring& name) {
        stBlock b{};
        b.id = id;
        plat::text::writeField(b.name, std::size(b.name), name);
        return b;
    }
    // Gives consecutive ids and names: a count of 3 makes 0xFFFD0001 to 0xFFFD0003, called 组1 to
    // 组3. The manager is refreshed last so that it loads the finished list.
    void haveBlocks(std::uint32_t count) {
        blocks_.clear();
        for (std::uint32_t i = 0; i < count; ++i) blocks_.push_back({0xFFFD0001 + i, L"组" + std::to_wstring(i + 1)});
        stock_block_mgr::instance().update_self_block();
    }
    // Handles pending events until the main window has received at least `count` change messages.
    // The count runs from the start of the test, so a second change is awaited with 2, not 1.
    bool mainWindowHeard(std::size_t count) {
        return testkit::waitFor([&] {
            plat::Application::processEvents();
            return main_.received(UM_SELFBLOCKCHANGED).size() >= count;
        });
    }

    testkit::RecordingMainWindow main_;
    // The service's own list, which creating and renaming alter. Code that assigns it directly
    // must also refresh the block manager.
    std::vector<std::pair<std::uint32_t, std::wstring>> blocks_;
    std::vector<Change> changes_;
    std::vector<std::wstring> boxes_;
    bool refuse_ = false;
};

TEST_F(UserBlockDialog, NewBlockTakesTheGapAndIsNamedAtOnce) {
    // Ids 1, 2 and 4 of the range are taken, which leaves 0xFFFD0003 as the lowest gap.
    blocks_ = {{0xFFFD0001, L"最近浏览"}, {0xFFFD0002, L"我的自选"}, {0xFFFD0004, L"短线"}};
    stock_block_mgr::instance().update_self_block();
    CSelectBlockDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(dlg.FindControl(1030)->IsEnabled());
    click(dlg, dlg.FindControl(1030));
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(changes_[0].id, 0xFFFD0003u);
    EXPECT_EQ(changes_[0].name, L"新建分组");
    EXPECT_EQ(changes_[0].type, MODIFY_CREATE_BLOCK);
    plat::TreeView* tree = dlg.BlockTree().Tree();
    // The handle is kept because the rename further down must change this same item, not replace
    // it.
    const plat::TreeItem made = tree->selected();
    EXPECT_EQ(tree->text(made), L"新建分组");
    EXPECT_EQ(tree->itemData(made), 0xFFFD0003u);
    EXPECT_TRUE(tree->isEditingLabel());
    EXPECT_EQ(dlg.m_nBlockId, 0xFFFD0003u);
    // The message is awaited by handling events, not expected as soon as the click returns. Its
    // wparam carries the id of the changed block.
    ASSERT_TRUE(mainWindowHeard(1));
    EXPECT_EQ(main_.received(UM_SELFBLOCKCHANGED)[0].wparam, 0xFFFD0003u);
    plat::Application::processEvents();
    EXPECT_TRUE(dlg.grab().save(std::filesystem::path(EVALDESK_SHOT_DIR) / "evaldesk_select_block_new.png"));

    // Seven characters are refused and the naming starts again; six are taken.
    tree->endEditLabel(L"七个字的名字啊", false);
    EXPECT_EQ(boxes_, std::vector<std::wstring>{L"名称不能超过6个字！！"});
    // Still only the creation: the name that is too long never reached the service.
    EXPECT_EQ(changes_.size(), 1u);
    // Naming does not have to resume inside endEditLabel, so events are handled until the label is
    // open again.
    ASSERT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return tree->isEditingLabel();
    }));
    tree->endEditLabel(L"六个字的名字", false);
    ASSERT_EQ(changes_.size(), 2u);
    EXPECT_EQ(changes_[1].id, 0xFFFD0003u);
    EXPECT_EQ(changes_[1].name, L"六个字的名字");
    EXPECT_EQ(changes_[1].type, MODIFY_RENAME_BLOCK);
    EXPECT_EQ(tree->text(made), L"六个字的名字");
    ASSERT_TRUE(mainWindowHeard(2));
    dlg.EndDialog(plat::IDCANCEL);
}

// Making a block from 8 gives 9 and the button stays enabled; from 9 it gives 10 and the button
// goes off; with 10 it is off from the start.
TEST_F(UserBlockDialog, TenBlocksAreTheMost) {
    struct Case {
        std::uint32_t have;
        bool enabledAtStart, enabledAfterNew;
    } cases[] = {{8, true, true}, {9, true, false}, {10, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.have);
        haveBlocks(c.have);
        // The fixture is shared by all rows, so requests from the row before must not be counted.
        changes_.clear();
        CSelectBlockDlg dlg;
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(dlg.FindControl(1030)->IsEnabled() != 0, c.enabledAtStart);
        // Calls the handler directly, past the disabled button, so the handler itself has to
        // refuse an eleventh block.
        dlg.OnBtnNew();
        EXPECT_EQ(changes_.size(), c.have < 10 ? 1u : 0u);
        EXPECT_EQ(dlg.FindControl(1030)->IsEnabled() != 0, c.enabledAfterNew);
        dlg.EndDialog(plat::IDCANCEL);
    }
}

TEST_F(UserBlockDialog, RefusedChangesLeaveTheTree) {
    haveBlocks(3);
    refuse_ = true;
    CSelectBlockDlg dlg;
    ASSERT_TRUE(dlg.Create());
    plat::TreeView* tree = dlg.BlockTree().Tree();
    const plat::TreeItem folder = tree->childItem(plat::kTreeRoot);
    // Walks the siblings anew on each call, so the counts before and after show whether an item
    // was added.
    auto children = [&] {
        int n = 0;
        for (plat::TreeItem i = tree->childItem(folder); i; i = tree->nextSibling(i)) ++n;
        return n;
    };
    const int before = children();
    dlg.OnBtnNew();
    // The request did go out and was refused; the item count and the closed label show that
    // nothing followed from it.
    EXPECT_EQ(changes_.size(), 1u);
    EXPECT_EQ(children(), before);
    EXPECT_FALSE(tree->isEditingLabel());

    const plat::TreeItem first = tree->childItem(folder);
    const std::wstring text = tree->text(first);
    ASSERT_TRUE(tree->editLabel(first));
    tree->endEditLabel(L"新名字", false);
    // The rename reached the service as the second request, and after the refusal the item shows
    // its old text again.
    EXPECT_EQ(changes_.size(), 2u);
    EXPECT_EQ(tree->text(first), text);
    // The main window heard nothing: a later message arrives alone.
    plat::post(main_.handle(), UM_SELFBLOCKCHANGED + 1, 0, 0);
    ASSERT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return !main_.received(UM_SELFBLOCKCHANGED + 1).empty();
    }));
    // This relies on posted messages arriving in order: a change message posted earlier would have
    // been received by now.
    EXPECT_TRUE(main_.received(UM_SELFBLOCKCHANGED).empty());
    dlg.EndDialog(plat::IDCANCEL);
}

}  // namespace
