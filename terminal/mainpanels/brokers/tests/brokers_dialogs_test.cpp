// The channel options dialog and the broker channel wizard, driven through
// their windows' messages, with the message boxes and the program chooser
// answered.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "terminal/mainpanels/brokers/broker_channels.h"
#include "terminal/mainpanels/brokers/brokerage_list.h"
#include "terminal/mainpanels/brokers/trade_option_dlg.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/message_ids.h"

namespace {

namespace fs = std::filesystem;

struct BrokersChannel {
    std::wstring name;
    std::string version, exepath;
};

void brokersWriteChannels(const std::vector<BrokersChannel>& channels) {
    CBrokerageList list;
    for (const BrokersChannel& c : channels) list.Add(plat::text::toGbk(c.name), c.version, c.exepath);
    ASSERT_TRUE(list.Save(brokers::BrokerageFilePath()));
}

CBrokerageList brokersReadChannels() {
    CBrokerageList list;
    list.Load(brokers::BrokerageFilePath());
    return list;
}

std::string brokersFileBytes() {
    std::ifstream in(brokers::BrokerageFilePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BrokersDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        home_ = std::make_unique<testkit::UiHome>();
        ASSERT_TRUE(testkit::copyFromTestBin("pixmaps", home_->root()));
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info);
            return answer_;
        });
    }
    void TearDown() override {
        plat::setMessageBoxAnswerer(nullptr);
        plat::setFileChooserAnswerer(nullptr);
        home_.reset();
    }

    std::unique_ptr<testkit::UiHome> home_;
    std::vector<plat::MessageBoxInfo> boxes_;
    int answer_ = plat::IDYES;
};

class BrokersOptionsTest : public BrokersDialogTest {
protected:
    void SetUp() override {
        BrokersDialogTest::SetUp();
        brokersWriteChannels({{L"安泽证券", "3.2", "/opt/anze/trade"},
                              {L"北辰证券", "1.0", "/opt/beichen/trade"},
                              {L"长河证券", "", "/opt/changhe/trade"},
                              {L"东岳期货", "5", "/opt/dongyue/trade"}});
        dlg_ = std::make_unique<brokers::CTradeOptionDlg>();
        ASSERT_TRUE(dlg_->Create());
    }
    void TearDown() override {
        dlg_.reset();
        BrokersDialogTest::TearDown();
    }
    std::vector<std::wstring> rows() {
        std::vector<std::wstring> texts;
        for (int i = 0; i < dlg_->List().itemCount(); ++i) texts.push_back(dlg_->List().itemText(i, 0));
        return texts;
    }
    // The list reports a notification as a click on a row does.
    void notify(std::int32_t code, int row) {
        if (row >= 0) {
            for (int i = 0; i < dlg_->List().itemCount(); ++i)
                dlg_->List().setItemState(i, i == row ? plat::LVIS_SELECTED : 0, plat::LVIS_SELECTED);
        }
        plat::NotifyItemActivate n;
        n.hdr.from = dlg_->List().handle();
        n.hdr.idFrom = brokers::CTradeOptionDlg::kListId;
        n.hdr.code = code;
        n.iItem = row;
        plat::send(dlg_->handle(), plat::WM_NOTIFY, brokers::CTradeOptionDlg::kListId,
                   reinterpret_cast<plat::LParam>(&n));
    }
    bool buttonsEnabled() const { return dlg_->DeleteButton()->IsEnabled() && dlg_->ModifyButton()->IsEnabled(); }
    // Runs the edit dialog that `open` opens: sets its path and presses OK.
    void editPath(const std::function<void()>& open, const std::wstring& path, std::string* versionShown) {
        plat::Application::postTask([&, path, versionShown] {
            brokers::CTradeEdit* edit = dlg_->CurrentEdit();
            ASSERT_NE(edit, nullptr);
            if (versionShown) *versionShown = edit->GetVersion();
            EXPECT_TRUE(edit->NameEdit()->isReadOnly());
            edit->PathEdit()->SetText(path);
            ui::CTalvorArgs args;
            edit->OnOk(nullptr, args);
        });
        open();
    }

    std::unique_ptr<brokers::CTradeOptionDlg> dlg_;
};

TEST_F(BrokersOptionsTest, DeletingMovesTheSelectionAndAsksFirst) {
    EXPECT_EQ(dlg_->caption(), L"修改委托");
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"安泽证券", L"北辰证券", L"长河证券", L"东岳期货"}));
    EXPECT_FALSE(dlg_->DeleteButton()->IsEnabled());
    EXPECT_FALSE(dlg_->ModifyButton()->IsEnabled());
    ui::CTalvorArgs args;

    notify(plat::NM_CLICK, 1);
    EXPECT_TRUE(buttonsEnabled());
    answer_ = plat::IDNO;
    dlg_->OnDelete(nullptr, args);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, L"您确定要删除【北辰证券】吗?");
    EXPECT_EQ(boxes_[0].caption, L"注意");
    EXPECT_EQ(rows().size(), 4u) << "No keeps the channel";

    answer_ = plat::IDYES;
    dlg_->OnDelete(nullptr, args);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"安泽证券", L"长河证券", L"东岳期货"}));
    EXPECT_EQ(dlg_->List().nextSelected(-1), 1) << "the row that moved up is selected";
    EXPECT_TRUE(buttonsEnabled());

    notify(plat::NM_CLICK, 2);
    dlg_->OnDelete(nullptr, args);
    EXPECT_EQ(dlg_->List().nextSelected(-1), -1) << "the last row leaves no selection";
    EXPECT_FALSE(dlg_->DeleteButton()->IsEnabled());
    EXPECT_FALSE(dlg_->ModifyButton()->IsEnabled());
    EXPECT_EQ(dlg_->WorkingCopy().GetCount(), 2);

    // Cancel leaves the file as it was; OK writes the working copy.
    const std::string before = brokersFileBytes();
    dlg_->OnCancel(nullptr, args);
    EXPECT_EQ(brokersFileBytes(), before);
    EXPECT_EQ(brokersReadChannels().GetCount(), 4);
}

TEST_F(BrokersOptionsTest, EditsKeepOrDropTheVersionAndOkSaves) {
    std::string shown;
    notify(plat::NM_CLICK, 0);
    editPath([&] {
        ui::CTalvorArgs args;
        dlg_->OnModify(nullptr, args);
    }, L"/opt/anze/v4/trade", &shown);
    EXPECT_EQ(shown, "3.2") << "Modify hands the version on";

    notify(plat::NM_CLICK, 1);
    editPath([&] { notify(plat::NM_DBLCLK, 1); }, L"/opt/beichen/v2/trade", &shown);
    EXPECT_EQ(shown, "");

    // A path cleared in the edit removes the channel.
    notify(plat::NM_CLICK, 2);
    editPath([&] { notify(plat::NM_DBLCLK, 2); }, L"", nullptr);

    ui::CTalvorArgs args;
    dlg_->OnOk(nullptr, args);
    const CBrokerageList saved = brokersReadChannels();
    ASSERT_EQ(saved.GetCount(), 3);
    const std::string anze = plat::text::toGbk(L"安泽证券"), beichen = plat::text::toGbk(L"北辰证券");
    EXPECT_EQ(saved.GetExePath(anze), "/opt/anze/v4/trade");
    EXPECT_EQ(saved.GetVersion(anze), "3.2");
    EXPECT_EQ(saved.GetExePath(beichen), "/opt/beichen/v2/trade");
    EXPECT_EQ(saved.GetVersion(beichen), "") << "a double-click edit loses the version";
    EXPECT_EQ(saved.GetName(plat::text::toGbk(L"长河证券")), "");
}

TEST_F(BrokersOptionsTest, BrowseFillsThePathFromTheChooser) {
    plat::setFileChooserAnswerer([](const plat::FileChooserInfo& info) {
        EXPECT_EQ(info.kind, plat::FileChooserInfo::Kind::Open);
        EXPECT_EQ(info.filters.at(0).name, L"券商软件");
        return std::vector<fs::path>{"/opt/chosen/trade"};
    });
    notify(plat::NM_CLICK, 3);
    plat::Application::postTask([&] {
        brokers::CTradeEdit* edit = dlg_->CurrentEdit();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->NameEdit()->text(), L"东岳期货");
        EXPECT_EQ(edit->PathEdit()->text(), L"/opt/dongyue/trade");
        ui::CTalvorArgs args;
        edit->OnBrowse(nullptr, args);
        EXPECT_EQ(edit->PathEdit()->text(), L"/opt/chosen/trade");
        edit->OnCancel(nullptr, args);
    });
    ui::CTalvorArgs args;
    dlg_->OnModify(nullptr, args);
    EXPECT_EQ(dlg_->WorkingCopy().GetExePath(plat::text::toGbk(L"东岳期货")), "/opt/dongyue/trade")
        << "Cancel in the edit changes nothing";
}

TEST_F(BrokersOptionsTest, TheHeadingSortsByNameThenReverses) {
    notify(plat::NM_CLICK, 2);
    notify(plat::LVN_COLUMNCLICK, -1);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"安泽证券", L"北辰证券", L"长河证券", L"东岳期货"}));
    notify(plat::LVN_COLUMNCLICK, -1);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"东岳期货", L"长河证券", L"北辰证券", L"安泽证券"}));
    EXPECT_EQ(dlg_->List().itemText(dlg_->List().nextSelected(-1), 0), L"长河证券") << "the selection follows its row";
}

TEST_F(BrokersOptionsTest, LooksFinished) {
    notify(plat::NM_CLICK, 1);
    dlg_->invalidate(true);
    EXPECT_TRUE(dlg_->grab().save((fs::path(MAINPANELS_SHOT_DIR) / "brokers_options.png").string()));
}

}  // namespace
