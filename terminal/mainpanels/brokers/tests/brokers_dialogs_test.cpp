// The channel options dialog and the broker channel wizard, driven through
// their windows' messages, with the message boxes and the program chooser
// answered.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http_server.h"
#include "process_msg.h"
#include "system/system.h"
#include "terminal/mainpanels/brokers/broker_channels.h"
#include "terminal/mainpanels/brokers/brokerage_list.h"
#include "terminal/mainpanels/brokers/trade_option_dlg.h"
#include "terminal/mainpanels/brokers/trade_setup_step.h"
#include "terminal/mainpanels/brokers/trade_wizard.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;

// One channel as a test states it. The name is wide text that is converted to GBK when written;
// version and path go into the list unchanged, so the tests keep them in ASCII.
struct BrokersChannel {
    std::wstring name;
    std::string version, exepath;
};

// Starts from an empty list and saves it whole, so the file afterwards holds exactly these
// channels. The home must exist first, as the file goes into its data folder. A failed ASSERT here
// ends this helper but not the test that called it.
void brokersWriteChannels(const std::vector<BrokersChannel>& channels) {
    CBrokerageList list;
    for (const BrokersChannel& c : channels) list.Add(plat::text::toGbk(c.name), c.version, c.exepath);
    ASSERT_TRUE(list.Save(brokers::BrokerageFilePath()));
}

// The result of Load is not checked; a file that cannot be read gives an empty list, which the
// callers' checks of counts and paths then show.
CBrokerageList brokersReadChannels() {
    CBrokerageList list;
    list.Load(brokers::BrokerageFilePath());
    return list;
}

// The raw bytes let a test prove that the file was not touched: a rewrite with different content
// shows here even if it would load as the same channels.
std::string brokersFileBytes() {
    std::ifstream in(brokers::BrokerageFilePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Base of the dialog tests: a fresh home for each test, and message boxes that are recorded in
// boxes_ and answered with answer_ rather than waiting for a user.
class BrokersDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        home_ = std::make_unique<testkit::UiHome>();
        ASSERT_TRUE(testkit::copyFromTestBin("pixmaps", home_->root()));
        // The answer is read when a box comes up, so a test may change answer_ between two steps.
        // The handler holds a pointer to this fixture, which is why TearDown must take it out
        // again.
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info);
            return answer_;
        });
    }
    void TearDown() override {
        plat::setMessageBoxAnswerer(nullptr);
        // The chooser's handler is set by single tests and may refer to their locals or to the
        // fixture, so it is removed here for all of them, whether they set one or not.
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
        // The four names begin with an, bei, chang and dong. GBK orders these common characters by
        // pinyin, so the list's byte order is also the order in which they are written here.
        brokersWriteChannels({{L"安泽证券", "3.2", "/opt/anze/trade"},
                              {L"北辰证券", "1.0", "/opt/beichen/trade"},
                              {L"长河证券", "", "/opt/changhe/trade"},
                              {L"东岳期货", "5", "/opt/dongyue/trade"}});
        // The channels must be in the file before the dialog is made, because its rows and its
        // working copy come from there.
        dlg_ = std::make_unique<brokers::CTradeOptionDlg>();
        ASSERT_TRUE(dlg_->Create());
    }
    void TearDown() override {
        // The dialog goes first, while the home and the answerers it may use are still in place.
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
        // A click by the user selects the row before it is reported, so the selection is set by
        // hand here. A row of -1 means a report without a row, such as a click on the heading, and
        // leaves the selection alone.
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
        // Posted before open() is called, because open() returns only when the edit dialog has
        // closed; the task runs in that dialog's own loop. The path is captured by value, and
        // versionShown may be null when the test does not ask for the version.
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
    // Both buttons need a selected row, and a newly opened dialog has none.
    EXPECT_FALSE(dlg_->DeleteButton()->IsEnabled());
    EXPECT_FALSE(dlg_->ModifyButton()->IsEnabled());
    ui::CTalvorArgs args;

    notify(plat::NM_CLICK, 1);
    EXPECT_TRUE(buttonsEnabled());
    answer_ = plat::IDNO;
    // Answered No, so the box must have come up but all four rows stay.
    dlg_->OnDelete(nullptr, args);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, L"您确定要删除【北辰证券】吗?");
    EXPECT_EQ(boxes_[0].caption, L"注意");
    EXPECT_EQ(rows().size(), 4u) << "No keeps the channel";

    answer_ = plat::IDYES;
    dlg_->OnDelete(nullptr, args);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"安泽证券", L"长河证券", L"东岳期货"}));
    // Row 1 was deleted and the former row 2 took its place. The selection stays at index 1, so
    // Delete and Modify remain usable without another click.
    EXPECT_EQ(dlg_->List().nextSelected(-1), 1) << "the row that moved up is selected";
    EXPECT_TRUE(buttonsEnabled());

    // Three rows are left, so index 2 is the last one. Once it is deleted no row has that index,
    // the selection ends and both buttons go off.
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
    // The working copy was down to two channels, so four in the file show that the deletions never
    // left the dialog.
    EXPECT_EQ(brokersReadChannels().GetCount(), 4);
}

TEST_F(BrokersOptionsTest, EditsKeepOrDropTheVersionAndOkSaves) {
    std::string shown;
    // The three edits cover the two ways into the edit dialog: the Modify button passes the
    // channel's version along, a double-click opens it with an empty version. What the edit holds
    // on OK is what the channel gets.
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
    // Four channels less the one whose path was cleared; the two edited ones replaced their
    // entries under the same name.
    ASSERT_EQ(saved.GetCount(), 3);
    const std::string anze = plat::text::toGbk(L"安泽证券"), beichen = plat::text::toGbk(L"北辰证券");
    EXPECT_EQ(saved.GetExePath(anze), "/opt/anze/v4/trade");
    EXPECT_EQ(saved.GetVersion(anze), "3.2");
    EXPECT_EQ(saved.GetExePath(beichen), "/opt/beichen/v2/trade");
    EXPECT_EQ(saved.GetVersion(beichen), "") << "a double-click edit loses the version";
    EXPECT_EQ(saved.GetName(plat::text::toGbk(L"长河证券")), "");
}

TEST_F(BrokersOptionsTest, BrowseFillsThePathFromTheChooser) {
    // The chosen path need not exist, since Browse only copies it into the field. The filter is
    // read with at(), so a chooser opened without filters fails the test with an exception.
    plat::setFileChooserAnswerer([](const plat::FileChooserInfo& info) {
        EXPECT_EQ(info.kind, plat::FileChooserInfo::Kind::Open);
        EXPECT_EQ(info.filters.at(0).name, L"券商软件");
        return std::vector<fs::path>{"/opt/chosen/trade"};
    });
    notify(plat::NM_CLICK, 3);
    // editPath is not used here because it always ends with OK, and this test needs Cancel after
    // Browse.
    plat::Application::postTask([&] {
        brokers::CTradeEdit* edit = dlg_->CurrentEdit();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->NameEdit()->text(), L"东岳期货");
        EXPECT_EQ(edit->PathEdit()->text(), L"/opt/dongyue/trade");
        ui::CTalvorArgs args;
        edit->OnBrowse(nullptr, args);
        EXPECT_EQ(edit->PathEdit()->text(), L"/opt/chosen/trade");
        // Repainted before it is grabbed, so the picture shows the path that Browse has just
        // filled in.
        edit->invalidate(true);
        EXPECT_TRUE(edit->grab().save((fs::path(MAINPANELS_SHOT_DIR) / "brokers_options_edit.png").string()));
        edit->OnCancel(nullptr, args);
    });
    ui::CTalvorArgs args;
    dlg_->OnModify(nullptr, args);
    EXPECT_EQ(dlg_->WorkingCopy().GetExePath(plat::text::toGbk(L"东岳期货")), "/opt/dongyue/trade")
        << "Cancel in the edit changes nothing";
}

TEST_F(BrokersOptionsTest, TheHeadingSortsByNameThenReverses) {
    // Selects the third channel first, so that the sorting below has a selection to carry along.
    notify(plat::NM_CLICK, 2);
    notify(plat::LVN_COLUMNCLICK, -1);
    // The rows were in name order already, so the first click on the heading changes nothing that
    // can be seen; only the second one reverses them.
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"安泽证券", L"北辰证券", L"长河证券", L"东岳期货"}));
    notify(plat::LVN_COLUMNCLICK, -1);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"东岳期货", L"长河证券", L"北辰证券", L"安泽证券"}));
    // Reversing moves the selected channel from row 2 to row 1. Its text is compared, not its
    // index, so a selection left at its old row would fail.
    EXPECT_EQ(dlg_->List().itemText(dlg_->List().nextSelected(-1), 0), L"长河证券") << "the selection follows its row";
}

// Leaves a picture of the dialog in the shot folder for someone to look at. The test itself checks
// only that the picture could be saved.
TEST_F(BrokersOptionsTest, LooksFinished) {
    notify(plat::NM_CLICK, 1);
    dlg_->invalidate(true);
    EXPECT_TRUE(dlg_->grab().save((fs::path(MAINPANELS_SHOT_DIR) / "brokers_options.png").string()));
}

// ---- The wizard ------------------------------------------------------------------

class BrokersWizardTest : public BrokersDialogTest {
protected:
    void SetUp() override {
        BrokersDialogTest::SetUp();
        // The file starts with a broker that no wizard test chooses, so a test can tell whether
        // Finish adds to the list or overwrites it.
        brokersWriteChannels({{L"北辰证券", "1.0", "/opt/beichen/trade"}});
        // A trading program of the chosen broker.
        const fs::path folder = home_->root() / "brokers-trade";
        fs::create_directories(folder);
        program_ = folder / "trade";
        std::ofstream(program_) << "#!/bin/sh\nexit 0\n";
        // Both files exist, but only this one gets the execute permission. That difference is what
        // the wizard's check of a manual path has to see.
        fs::permissions(program_, fs::perms::owner_all);
        plain_ = folder / "readme.txt";
        std::ofstream(plain_) << "text";
    }
    void shot(brokers::CTradeWizard& wizard, const char* name) {
        wizard.invalidate(true);
        EXPECT_TRUE(wizard.grab().save((fs::path(MAINPANELS_SHOT_DIR) / name).string()));
    }
    fs::path program_, plain_;
};

// The home of this fixture has no Qv3W program, so there is no chooser window to ask. Next then
// turns the page within the call and the broker's name stays empty.
TEST_F(BrokersWizardTest, WithoutTheBrowserProgramNextMovesOnAtOnce) {
    brokers::CTradeWizard wizard;
    ASSERT_TRUE(wizard.Create());
    EXPECT_EQ(wizard.ActivePage(), 0);
    EXPECT_EQ(wizard.caption(), L"设置委托   请选择您所使用的券商 (按拼音顺序排列)");
    EXPECT_FALSE(wizard.BackButton()->IsEnabled());
    EXPECT_EQ(wizard.SelectStep().BrowserWindow(), 0u);
    shot(wizard, "brokers_wizard_select.png");

    wizard.PressNext();
    EXPECT_EQ(wizard.ActivePage(), 1);
    EXPECT_EQ(wizard.caption(), L"设置委托");
    EXPECT_TRUE(wizard.BackButton()->IsEnabled());
    EXPECT_EQ(wizard.GetBrokerName(), L"");
    wizard.PressBack();
    EXPECT_EQ(wizard.ActivePage(), 0);
    wizard.PressCancel();
    EXPECT_EQ(wizard.Result(), plat::IDCANCEL);
}

TEST_F(BrokersWizardTest, TheManualPathMustNameAProgramAndFinishWritesTheChannel) {
    const std::string before = brokersFileBytes();
    brokers::CTradeWizard wizard;
    ASSERT_TRUE(wizard.Create());
    // Sets the broker directly, as no chooser page runs here. This comes before the set-up page is
    // opened, whose choices depend on the selection: with an empty download description only the
    // manual way can be used.
    wizard.SetSelection(L"长河证券", L"");
    wizard.SetActivePage(1);
    brokers::CTradeSetupStep& setup = wizard.SetupStep();
    EXPECT_FALSE(setup.DownloadChoice()->IsEnabled()) << "the broker has no download description";
    EXPECT_FALSE(setup.DownloadChoice()->GetCheck());
    EXPECT_TRUE(setup.ManualChoice()->GetCheck());
    EXPECT_EQ(setup.ManualChoice()->GetText(), L"手动添加【长河证券】");
    EXPECT_EQ(setup.DownloadChoice()->GetText(), L"下载安装【长河证券】");
    EXPECT_EQ(setup.AddressEdit()->text(), L"http://");
    EXPECT_FALSE(setup.AddressEdit()->IsEnabled());
    EXPECT_TRUE(setup.PathEdit()->IsEnabled());

    struct Row {
        const char* what;
        std::wstring path;
        const wchar_t* message;
    };
    // Each path must keep the wizard on the set-up page with exactly one error box. The bare name
    // shows that a program is not searched for: without its folder it counts as not found.
    const Row rows[] = {
        {"empty", L"", L"路径设置为空！"},
        {"missing", plat::text::fromUtf8((home_->root() / "none" / "trade").string()), L"路径设置错误！找不到该程序。"},
        {"not a program", plat::text::fromUtf8(plain_.string()), L"路径设置错误！找不到该程序。"},
        {"a bare name", L"trade", L"路径设置错误！找不到该程序。"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        boxes_.clear();
        setup.PathEdit()->SetText(r.path);
        wizard.PressNext();
        EXPECT_EQ(wizard.ActivePage(), 1);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, r.message);
        // The type also holds the box's button flags, so only the icon bits are compared.
        EXPECT_EQ(boxes_[0].type & plat::MB_ICONERROR, plat::MB_ICONERROR);
    }

    plat::setFileChooserAnswerer([&](const plat::FileChooserInfo&) { return std::vector<fs::path>{program_}; });
    ui::CTalvorArgs args;
    setup.OnBrowse(nullptr, args);
    EXPECT_EQ(setup.PathEdit()->text(), plat::text::fromUtf8(program_.string()));
    shot(wizard, "brokers_wizard_setup.png");

    // Back and again keeps the manual mode for the same broker.
    wizard.PressBack();
    // The wizard remembers which broker the set-up page was last filled for. On the way forward
    // the name is the same, so the choice and the typed path are kept rather than reset.
    EXPECT_EQ(wizard.GetSetupBroker(), L"长河证券");
    wizard.PressNext();
    ASSERT_EQ(wizard.ActivePage(), 1);
    EXPECT_TRUE(setup.ManualChoice()->GetCheck());
    EXPECT_EQ(setup.PathEdit()->text(), plat::text::fromUtf8(program_.string())) << "the typed path stays";

    boxes_.clear();
    wizard.PressNext();
    ASSERT_EQ(wizard.ActivePage(), 2);
    EXPECT_TRUE(boxes_.empty());
    // From the last page there is no way back, and Next now bears the caption for Finish.
    EXPECT_FALSE(wizard.BackButton()->IsEnabled());
    EXPECT_EQ(wizard.NextButton()->GetText(), L"完成");
    EXPECT_EQ(brokersFileBytes(), before) << "nothing is written before Finish";
    shot(wizard, "brokers_wizard_complete.png");

    wizard.PressNext();
    EXPECT_EQ(wizard.Result(), brokers::kWizardFinished);
    const CBrokerageList saved = brokersReadChannels();
    ASSERT_EQ(saved.GetCount(), 2);
    const std::string changhe = plat::text::toGbk(L"长河证券");
    // The file stores paths in GBK while the file system gives UTF-8, so the expected path is
    // converted before it is compared.
    EXPECT_EQ(saved.GetExePath(changhe), plat::text::utf8ToGbk(program_.string()));
    // A channel added by hand through the wizard gets no version.
    EXPECT_EQ(saved.GetVersion(changhe), "");
    EXPECT_EQ(saved.GetExePath(plat::text::toGbk(L"北辰证券")), "/opt/beichen/trade");
}

TEST_F(BrokersWizardTest, TheCloseButtonEndsTheModalWizardAndSavesNothing) {
    const std::string before = brokersFileBytes();
    brokers::CTradeWizard wizard;
    // DoModal returns only when the wizard has ended, so the steps are posted first and run in its
    // loop. The wizard is not created beforehand, unlike in the other tests.
    plat::Application::postTask([&] {
        EXPECT_EQ(wizard.ActivePage(), 0);
        wizard.SetSelection(L"长河证券", L"");
        // Goes straight to the last page, where only Finish is left. Closing there shows that
        // having reached this page is not enough to write the channel.
        wizard.SetActivePage(2);
        ASSERT_NE(wizard.btnClose, nullptr);
        ui::CTalvorArgs args;
        wizard.OnCloseClicked(nullptr, args);
    });
    EXPECT_EQ(wizard.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(brokersFileBytes(), before);
}

// Download and install: the installer comes over https from a local host
// whose certificate only the installation's CA setting trusts; it is a
// shell script that installs a program and writes its desktop entry into
// the test's own data folder.
// The https host of the installers and the data folders they install
// into, all inside the installation folder `root`.
class BrokersInstallerHost {
public:
    // Points both data folder variables into `root`, so that the installer scripts write there and
    // the snapshots do not meet the machine's own desktop entries. The previous values come back
    // when the host is destroyed.
    explicit BrokersInstallerHost(const fs::path& root) : root_(root) {
        data_ = std::make_unique<testkit::ScopedEnv>("XDG_DATA_HOME", (root / "data").string());
        systemData_ = std::make_unique<testkit::ScopedEnv>("XDG_DATA_DIRS", (root / "system-data").string());
        fs::create_directories(root / "system-data" / "applications");
        // An entry the system had before: it is neither new nor looked at.
        std::ofstream(root / "system-data" / "applications" / "viewer.desktop")
            << "[Desktop Entry]\nType=Application\nExec=/usr/bin/viewer\n";
        const testkit::TlsIdentity identity = testkit::makeSelfSignedIdentity();
        std::ofstream(root / "sys" / "download-ca.pem") << identity.certificatePem;
        // The certificate file is written just before, since the setting written here refers to it
        // by path.
        trustHost(true);
        // Whatever follows /setup/ in the address is the kind of installer, so one route serves
        // all of them: /setup/good answers with the script for "good".
        server_.route("GET", "/setup/*", [](const testkit::HttpRequest& r) {
            testkit::HttpResponse answer;
            answer.body = installerScript(r.path.substr(std::string("/setup/").size()));
            return answer;
        });
        // False when no certificate could be made or the server did not start. A constructor
        // cannot use ASSERT, so the tests check started() instead.
        started_ = !identity.certificatePem.empty() && server_.startTls(identity);
    }
    ~BrokersInstallerHost() { server_.stop(); }
    bool started() const { return started_; }
    // Rewrites the whole settings file, which is why the DebugPort line is repeated here. Not
    // trusting the host means leaving the CA file's name empty; the certificate itself stays on
    // disk.
    void trustHost(bool trusted) {
        const fs::path ca = root_ / "sys" / "download-ca.pem";
        std::ofstream(root_ / "sys" / "talvor.ini") << "[Qv3W]\nDebugPort=0\n[Terminal]\nDownloadCaFile="
                                                     << (trusted ? ca.string() : "") << "\n";
    }
    // What each installer does, by the name in its address.
    static std::string installerScript(const std::string& kind) {
        // This part is common to all kinds: it installs the program itself. The kinds differ only
        // in the desktop entries they write, so a row with "bare" or "two" installs a program that
        // the wizard cannot locate.
        std::string script =
            "#!/bin/sh\n"
            "dir=\"$XDG_DATA_HOME/anze\"\n"
            "mkdir -p \"$dir/bin\" \"$XDG_DATA_HOME/applications/anze\"\n"
            "printf '#!/bin/sh\\nexit 0\\n' > \"$dir/bin/trade\"\n"
            "chmod 700 \"$dir/bin/trade\"\n";
        const std::string entry = "\"$XDG_DATA_HOME/applications/anze/anze-trade.desktop\"";
        // The entry starts <dir>/launch, a file the script never creates: only its folder matters,
        // to which bin/trade is appended. The quotes and the arguments after them test that the
        // program word is cut out correctly. In the shell's printf, %%U becomes %U.
        if (kind == "good")
            script += "printf '[Desktop Entry]\\nType=Application\\nName=安泽交易\\nExec=\"%s/launch\" --trade %%U\\n' "
                      "\"$dir\" > " + entry + "\n";
        // Exec is a bare program name, so the entry is new but gives no folder.
        if (kind == "bare")
            script += "printf '[Desktop Entry]\\nType=Application\\nExec=anze-trade\\n' > " + entry + "\n";
        // Two entries are added by one run, which leaves open which of them belongs to the trading
        // program.
        if (kind == "two")
            script += "printf '[Desktop Entry]\\nExec=%s/launch\\n' \"$dir\" > " + entry + "\n" +
                      "printf '[Desktop Entry]\\nExec=%s/help\\n' \"$dir\" > \"$XDG_DATA_HOME/applications/anze-help.desktop\"\n";
        return script;
    }
    // The form the chooser page uses: the installer's address, a bar, and the program's path below
    // the folder named by the desktop entry.
    std::wstring description(const std::string& kind) const {
        return plat::text::fromUtf8(server_.baseUrl() + "/setup/" + kind) + L"|bin/trade";
    }
    // Where the wizard keeps the downloaded installer, below the data folder set in the
    // constructor.
    fs::path installerFile() const { return root_ / "data" / "Talvor" / "setup"; }
    // The same place as $dir/bin/trade in the script.
    fs::path installed() const { return root_ / "data" / "anze" / "bin" / "trade"; }

    testkit::HttpServer server_;

private:
    fs::path root_;
    std::unique_ptr<testkit::ScopedEnv> data_, systemData_;
    bool started_ = false;
};

class BrokersDownloadTest : public BrokersWizardTest {
protected:
    void SetUp() override {
        BrokersWizardTest::SetUp();
        // Needs the home's folder, so it comes after the base SetUp; for the same reason TearDown
        // releases it before the home.
        host_ = std::make_unique<BrokersInstallerHost>(home_->root());
        ASSERT_TRUE(host_->started());
        installed_ = host_->installed();
    }
    void TearDown() override {
        host_.reset();
        BrokersWizardTest::TearDown();
    }
    void trustHost(bool trusted) { host_->trustHost(trusted); }
    std::wstring description(const std::string& kind) const { return host_->description(kind); }
    fs::path installerFile() const { return host_->installerFile(); }

    std::unique_ptr<BrokersInstallerHost> host_;
    fs::path installed_;
};

TEST_F(BrokersDownloadTest, TheInstallerRunsWhenTheUserSaysSoAndItsDesktopEntryGivesTheProgram) {
    struct Row {
        const char* what;
        std::string kind;        // the installer served
        bool trusted;            // the CA setting names the host's certificate
        int answer;              // to the question before running
        const wchar_t* message;  // the error shown, none when it moved on
        bool ran;                // the installer wrote its program
    };
    // In the fourth row the path climbs out of /setup to /gone, for which the host has no route.
    // The second row has no message although the wizard does not move on: declining is not an
    // error.
    const Row rows[] = {
        {"installs", "good", true, plat::IDYES, nullptr, true},
        {"the user declines", "good", true, plat::IDNO, nullptr, false},
        {"an untrusted host", "good", false, plat::IDYES, L"下载失败！", false},
        {"a missing installer", "none/../../gone", true, plat::IDYES, L"下载失败！", false},
        {"an entry without a folder", "bare", true, plat::IDYES,
         L"自动获取委托程序路径失败！如果您以成功安装该软件请选择手动添加。", true},
        {"two entries", "two", true, plat::IDYES, L"自动获取委托程序路径失败！如果您以成功安装该软件请选择手动添加。",
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Removes what the row before installed. An entry left over would be in the snapshot taken
        // before the installer runs, and so would not count as added.
        fs::remove_all(home_->root() / "data");
        trustHost(r.trusted);
        brokers::CTradeWizard wizard;
        ASSERT_TRUE(wizard.Create());
        wizard.SetSelection(L"安泽证券", description(r.kind));
        wizard.SetActivePage(1);
        brokers::CTradeSetupStep& setup = wizard.SetupStep();
        ASSERT_TRUE(setup.DownloadChoice()->IsEnabled());
        // With an address in the description, downloading is the choice preset for the user.
        ASSERT_TRUE(setup.DownloadChoice()->GetCheck());
        EXPECT_FALSE(setup.PathEdit()->IsEnabled());
        boxes_.clear();
        answer_ = r.answer;
        wizard.PressNext();

        std::vector<std::wstring> errors;
        bool asked = false;
        for (const plat::MessageBoxInfo& box : boxes_) {
            // Sorts the boxes by their buttons: the question before running offers Yes and No, all
            // others count as errors.
            if (box.type & plat::MB_YESNO) {
                asked = true;
                EXPECT_NE(box.text.find(plat::text::fromUtf8(host_->server_.baseUrl())), std::wstring::npos) << "names the source";
            } else {
                errors.push_back(box.text);
            }
        }
        // Without a message the question was answered, with Yes or No; with one, the installer can
        // only have run after a Yes. The two failed downloads have a message and did not run, so
        // nothing was asked.
        EXPECT_EQ(asked, r.message == nullptr || r.ran) << "asked exactly when the download succeeded";
        EXPECT_EQ(fs::exists(installed_), r.ran);
        if (r.message) {
            EXPECT_EQ(errors, std::vector<std::wstring>{r.message});
        } else {
            EXPECT_TRUE(errors.empty());
        }
        // Only the first row gets here. The declined row has no message either, but its installer
        // did not run, so it stays on the set-up page.
        if (r.message == nullptr && r.ran) {
            EXPECT_EQ(wizard.ActivePage(), 2);
            EXPECT_EQ(wizard.GetProgramPath(), installed_);
            EXPECT_FALSE(fs::exists(installerFile())) << "the installer goes once it did its work";
        } else {
            EXPECT_EQ(wizard.ActivePage(), 1);
            EXPECT_TRUE(wizard.GetProgramPath().empty());
            // Kept after a refusal and after the two runs whose program could not be located; the
            // two failed downloads leave no file behind.
            EXPECT_EQ(fs::exists(installerFile()), r.trusted && r.kind != "none/../../gone") << "a downloaded installer stays";
        }
        wizard.PressCancel();
    }
}

TEST_F(BrokersDownloadTest, TheAddressMustBeThereAndACustomOneMoreThanItsPrefix) {
    struct Row {
        const char* what;
        std::wstring description;
        const wchar_t* custom;  // typed with the switch on; null: switch off
        const wchar_t* message;
    };
    // The same installer over plain http: a program that will run is never
    // taken from there, whoever names the address.
    testkit::HttpServer plain;
    plain.route("GET", "/setup/*", [](const testkit::HttpRequest&) {
        testkit::HttpResponse answer;
        answer.body = BrokersInstallerHost::installerScript("good");
        return answer;
    });
    // This host would serve a working installer, so a refusal in the rows below cannot come from a
    // download that failed.
    ASSERT_TRUE(plain.start());
    // The rows keep a bare pointer into this string, so it has to outlive them.
    const std::wstring plainAddress = plat::text::fromUtf8(plain.baseUrl() + "/setup/good");
    const wchar_t* insecure = L"安装程序只能从 https 地址下载，此地址不安全，不会下载。请改用 https 地址或选择手动安装。";
    // The mixed case of the first prefix shows that it is compared without regard to case. Rows
    // with a null custom text use the description's address, the others the typed one, which is
    // refused on the same terms.
    const Row rows[] = {
        {"only the prefix", description("good"), L"HtTp://", L"下载地址无效！请重新设置。"},
        {"no address in the description", L"|bin/trade", nullptr, L"找不到下载地址！请选择手动安装。"},
        {"an empty custom address", description("good"), L"", L"找不到下载地址！请选择手动安装。"},
        {"an http address in the description", plainAddress + L"|bin/trade", nullptr, insecure},
        {"a typed http address", description("good"), plainAddress.c_str(), insecure},
        {"another scheme", L"ftp://127.0.0.1/setup|bin/trade", nullptr, insecure},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        brokers::CTradeWizard wizard;
        ASSERT_TRUE(wizard.Create());
        wizard.SetSelection(L"安泽证券", r.description);
        wizard.SetActivePage(1);
        brokers::CTradeSetupStep& setup = wizard.SetupStep();
        EXPECT_FALSE(setup.AddressEdit()->IsEnabled());
        if (r.custom) {
            // The field takes text from the user only while the switch is on. Even an empty text
            // then replaces the description's address, as the third row shows.
            setup.AddressSwitch()->Toggle();
            EXPECT_TRUE(setup.AddressEdit()->IsEnabled());
            setup.AddressEdit()->SetText(r.custom);
        }
        boxes_.clear();
        wizard.PressNext();
        EXPECT_EQ(wizard.ActivePage(), 1);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, r.message);
        // The refusal must come before any connection is made: neither host has seen a request and
        // no file was written.
        EXPECT_TRUE(host_->server_.requests().empty());
        EXPECT_TRUE(plain.requests().empty());
        EXPECT_FALSE(fs::exists(installerFile()));
        wizard.PressCancel();
    }
    // A custom address replaces the description's.
    brokers::CTradeWizard wizard;
    ASSERT_TRUE(wizard.Create());
    // Port 1 serves nothing here, so reaching the last page proves that the typed address was
    // used. The part after the bar still comes from this description, as the typed address has
    // none.
    wizard.SetSelection(L"安泽证券", L"https://127.0.0.1:1/unused|bin/trade");
    wizard.SetActivePage(1);
    wizard.SetupStep().AddressSwitch()->Toggle();
    wizard.SetupStep().AddressEdit()->SetText(plat::text::fromUtf8(host_->server_.baseUrl() + "/setup/good"));
    shot(wizard, "brokers_wizard_download.png");
    boxes_.clear();
    wizard.PressNext();
    // The question before running was answered by answer_, which is still Yes from the fixture.
    EXPECT_EQ(wizard.ActivePage(), 2);
    EXPECT_EQ(wizard.GetProgramPath(), installed_);
}

// The browser program started by the wizard shows the chooser page; the
// page's answer chooses the broker.
class BrokersChooserTest : public BrokersWizardTest {
protected:
    void SetUp() override {
        BrokersWizardTest::SetUp();
        const fs::path root = home_->root();
        // With this link the home has a browser program, which the plain wizard tests lack; the
        // wizard starts it from there.
        fs::create_symlink(testkit::testBinFolder() / "Qv3W", root / "Qv3W");
        ASSERT_TRUE(testkit::copyFromTestBin("sys/adio.html", root));
        // No debugging port: several programs may run at once.
        std::ofstream(root / "sys" / "talvor.ini") << "[Qv3W]\nDebugPort=0\n";
        // Set in the environment so that the browser, a process of its own, inherits it and uses
        // the same home as the test.
        home_env_ = std::make_unique<testkit::ScopedEnv>("TALVOR_HOME", root.string());
    }
    void TearDown() override {
        home_env_.reset();
        BrokersWizardTest::TearDown();
    }
    std::unique_ptr<testkit::ScopedEnv> home_env_;
};

TEST_F(BrokersChooserTest, TheChooserPagesAnswerChoosesTheBroker) {
    brokers::CTradeWizard wizard;
    ASSERT_TRUE(wizard.Create());
    ASSERT_GT(wizard.SelectStep().BrowserPid(), 0);
    // A window alone is not enough: the page inside must have loaded before it can answer. The
    // long limit allows for the start of a separate browser process.
    ASSERT_TRUE(testkit::pumpUntil(
        [&] { return wizard.SelectStep().BrowserWindow() != 0 && wizard.SelectStep().PageLoads() > 0; },
        std::chrono::seconds(90)))
        << "the browser program did not show the chooser page";

    // A typed answer from any other program is not taken.
    plat::Window other;
    ASSERT_TRUE(other.create(nullptr, plat::Rect::fromSize(0, 0, 10, 10), plat::ws::Frameless));
    // Has the form of a chooser's answer but comes from a window of this test. Neither the page
    // nor the broker's name may change.
    CSendProcessMsg(7, 0, L"伪券商", L"").sendmsg(wizard.handle(), other.handle());
    EXPECT_EQ(wizard.ActivePage(), 0);
    EXPECT_EQ(wizard.GetBrokerName(), L"");

    // Next asks the page; its answer moves on with the first broker, the
    // one the page starts with.
    wizard.PressNext();
    // Next only sends the question; the page turns when the browser's answer arrives as a message,
    // so the test has to keep the loop running.
    ASSERT_TRUE(testkit::pumpUntil([&] { return wizard.ActivePage() == 1; }, std::chrono::seconds(60)));
    EXPECT_EQ(wizard.GetBrokerName(), L"安泽证券");
    // In the page as shipped, the first broker has an empty download address.
    EXPECT_EQ(wizard.GetDownloadInfo(), L"");

    // Back shows the chooser again in the same window; it answers again.
    const plat::Handle browser = wizard.SelectStep().BrowserWindow();
    // Taken before Back, so that the wait below ends only with a new load and not with the one
    // already counted.
    const int loads = wizard.SelectStep().PageLoads();
    wizard.PressBack();
    EXPECT_EQ(wizard.ActivePage(), 0);
    EXPECT_EQ(wizard.SelectStep().BrowserWindow(), browser);
    // Clears the first answer, so the name checked at the end can only come from the second one.
    wizard.SetSelection(L"", L"");
    ASSERT_TRUE(testkit::pumpUntil([&] { return wizard.SelectStep().PageLoads() > loads; }, std::chrono::seconds(60)));
    wizard.PressNext();
    ASSERT_TRUE(testkit::pumpUntil([&] { return wizard.ActivePage() == 1; }, std::chrono::seconds(60)));
    EXPECT_EQ(wizard.GetBrokerName(), L"安泽证券");

    // Closing the wizard ends the browser program.
    const int pid = wizard.SelectStep().BrowserPid();
    wizard.PressCancel();
    // Signal 0 is not delivered; the call only tells whether the process exists. An ended child
    // that was not yet waited for would still count as existing, so this also checks that the
    // wizard reaped it.
    EXPECT_NE(::kill(pid, 0), 0);
}

// The whole way a user goes: the chooser page names the broker with its
// installer, Next on the set-up page downloads and runs it, Finish saves
// the program it installed.
TEST_F(BrokersChooserTest, ABrokerWithAnInstallerIsInstalledFromTheChooserPage) {
    // Writes its own talvor.ini over the one from SetUp, with the same DebugPort line and the CA
    // file added. Declared before the wizard, it is destroyed after it, so the host and its data
    // folders last as long as the wizard may need them.
    BrokersInstallerHost host(home_->root());
    ASSERT_TRUE(host.started());
    // The installation's chooser page offers the first broker's installer.
    const fs::path page = home_->root() / "sys" / "adio.html";
    std::ifstream in(page, std::ios::binary);
    std::string html((std::istreambuf_iterator<char>(in)), {});
    const std::string first = "['A', '安泽证券', '']";
    // The text must match the page letter for letter; if the page's list is changed, the ASSERT
    // stops the test here rather than letting it run without an installer.
    const std::size_t at = html.find(first);
    ASSERT_NE(at, std::string::npos);
    html.replace(at, first.size(), "['A', '安泽证券', '" + plat::text::toUtf8(host.description("good")) + "']");
    // The page is rewritten before the wizard is created, since the browser loads it as soon as it
    // starts.
    std::ofstream(page, std::ios::binary | std::ios::trunc) << html;

    brokers::CTradeWizard wizard;
    ASSERT_TRUE(wizard.Create());
    ASSERT_TRUE(testkit::pumpUntil(
        [&] { return wizard.SelectStep().BrowserWindow() != 0 && wizard.SelectStep().PageLoads() > 0; },
        std::chrono::seconds(90)))
        << "the browser program did not show the chooser page";
    wizard.PressNext();
    ASSERT_TRUE(testkit::pumpUntil([&] { return wizard.ActivePage() == 1; }, std::chrono::seconds(60)));
    // The description has travelled from the page through the browser's answer to the wizard and
    // must arrive unchanged, bar and relative path included.
    EXPECT_EQ(wizard.GetDownloadInfo(), host.description("good"));
    brokers::CTradeSetupStep& setup = wizard.SetupStep();
    EXPECT_TRUE(setup.DownloadChoice()->IsEnabled());
    EXPECT_TRUE(setup.DownloadChoice()->GetCheck());
    EXPECT_TRUE(setup.AddressSwitch()->IsEnabled());
    EXPECT_FALSE(setup.AddressEdit()->IsEnabled()) << "until the switch is on";

    boxes_.clear();
    answer_ = plat::IDYES;
    wizard.PressNext();
    // Checked without pumping: the download, the question and the installer's run all take place
    // inside PressNext.
    ASSERT_EQ(wizard.ActivePage(), 2);
    ASSERT_EQ(boxes_.size(), 1u) << "only the question before running the installer";
    EXPECT_NE(boxes_[0].text.find(L"安泽证券"), std::wstring::npos);
    wizard.PressNext();
    EXPECT_EQ(wizard.Result(), brokers::kWizardFinished);
    // The saved path is the installed bin/trade, not the launch file named in the desktop entry.
    EXPECT_EQ(brokersReadChannels().GetExePath(plat::text::toGbk(L"安泽证券")),
              plat::text::utf8ToGbk(host.installed().string()));
}

}  // namespace
