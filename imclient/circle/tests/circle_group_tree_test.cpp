// The main window's hidden tree of circle groups against the real server:
// the roster a user signs on with holds the fellow members of his circles
// in groups "circle name$owner jid", and the window files those groups
// under "我创建的圈子" or "我加入的圈子", never in the contact tree.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "circle_test_users.h"
#include "core/app_options.h"
#include "purple/buddy_services.h"
#include "purple/talvor_account.h"
#include "skin_images.h"
#include "ui/circle_tree.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/message_ids.h"
#include "ui_app.h"

namespace {

using circletest::RawCircleUser;
using circletest::circleOp;
using imtest::pumpUntil;

// The main terminal's view the window announces itself to.
class CircleGroupTerminal : public plat::Window {
public:
    // The window exists for its handle, which open() passes to the main window as text. It is
    // destroyed here and so has to outlive the main window.
    CircleGroupTerminal() { create(nullptr, plat::Rect::fromSize(0, 0, 40, 30), plat::ws::Frameless); }
    ~CircleGroupTerminal() override { destroy(); }
};

// Each heading with its groups, in name order: the groups come in the
// order the chat library reports them, which its earlier sign-ons in the
// process may have set.
std::vector<std::wstring> circleGroupLines(plat::TreeView& tree) {
    std::vector<std::wstring> out;
    for (plat::TreeItem h = tree.childItem(plat::kTreeRoot); h; h = tree.nextSibling(h)) {
        out.push_back(tree.text(h));
        // Sorting stays within one heading, so the order of the headings themselves is still
        // checked. Groups are indented by two spaces to tell them from headings.
        std::vector<std::wstring> groups;
        for (plat::TreeItem c = tree.childItem(h); c; c = tree.nextSibling(c)) groups.push_back(L"  " + tree.text(c));
        std::sort(groups.begin(), groups.end());
        out.insert(out.end(), groups.begin(), groups.end());
    }
    return out;
}

class CircleGroupTree : public ::testing::Test {
protected:
    // The accounts are added before the server starts, and its port is read only afterwards for
    // the sign-on options. The skin folder is required here: without TALVOR_TEST_BIN the test
    // fails.
    void SetUp() override {
        imtest::uiApp();
        plat::setMessageBoxAnswerer([](const plat::MessageBoxInfo&) { return plat::IDOK; });
        server_ = std::make_unique<testkit::ProsodyServer>();
        server_->addUser("alice", "alice-cookie", true);
        server_->addUser("bob", "bob-cookie");
        server_->addUser("carol", "carol-cookie");
        ASSERT_TRUE(server_->start()) << server_->log();
        CAppOptionTable* options = GetAppOptionTable();
        ClearAppOptions(options);
        options->entries[L"AccountDomain"] = L"localhost";
        options->entries[L"AccountResource"] = L"talvor";
        options->entries[L"Port"] = std::to_wstring(server_->port());
        const char* bin = std::getenv("TALVOR_TEST_BIN");
        ASSERT_NE(bin, nullptr);
        ui::LoadSkinImagesAt(L"images.xml", std::filesystem::path(bin) / "pixmaps");
    }
    // The window goes first, while the account, options and server it uses still exist, and the
    // server goes last. TearDown also runs when SetUp stopped halfway, so window_ may be null.
    void TearDown() override {
        if (window_) window_->destroy();
        window_.reset();
        SetMainWindowServices(nullptr);
        CTalvorAccount::Instance().SetLoginInfo(L"", L"");
        FreeAppOptionTable(GetAppOptionTable());
        ui::ReleaseSkinImageTable();
        plat::setMessageBoxAnswerer(nullptr);
        server_.reset();
    }
    // alice's circles: "club" with bob, "news" with bob and carol.
    void makeCircles() {
        RawCircleUser alice(server_->port(), "alice"), bob(server_->port(), "bob"), carol(server_->port(), "carol");
        ASSERT_TRUE(alice.bound() && bob.bound() && carol.bound());
        for (const char* name : {"club", "news"})
            ASSERT_NE(alice.iq("set", circleOp("create", std::string("name='") + name + "'")).find("type='result'"),
                      std::string::npos);
        const struct {
            RawCircleUser* who;
            const char* user;
            const char* circle;
        } joins[] = {{&bob, "bob", "club"}, {&bob, "bob", "news"}, {&carol, "carol", "news"}};
        for (const auto& j : joins) {
            const std::string circle = std::string("name='") + j.circle + "'";
            j.who->iq("set", circleOp("join", "owner='alice@localhost' " + circle));
            alice.iq("set", circleOp("agree", circle + " requester='" + j.user + "@localhost'"));
            ASSERT_NE(j.who->waitFor("kind='agreed'").find("kind='agreed'"), std::string::npos);
        }
    }
    // The window as the terminal starts it, signed on as `user`.
    void open(const std::wstring& user) {
        // The earlier user's window must be gone before the shared login info changes. The
        // password follows the pattern SetUp registered, such as bob with bob-cookie, and each
        // user gets a core folder of his own, set before Create().
        if (window_) window_->destroy();
        window_.reset();
        CTalvorAccount::Instance().SetLoginInfo(user, user + L"-cookie");
        window_ = std::make_unique<CQirvoIMClientDlg>(
            std::vector<std::string>{std::to_string(terminal_.handle()), "0", "0"}, false);
        window_->coreFolder = folder_.path() / plat::text::toUtf8(user);
        ASSERT_TRUE(window_->Create());
        ASSERT_TRUE(pumpUntil([&] { return window_->State() == CQirvoIMClientDlg::kSignedOn; }));
    }
    // The lines stay in tree order, since the test only searches them for a name.
    std::vector<std::wstring> contactLines() {
        std::vector<std::wstring> out;
        plat::TreeView& tree = window_->ContactTree();
        for (plat::TreeItem g = tree.childItem(plat::kTreeRoot); g; g = tree.nextSibling(g)) {
            out.push_back(tree.text(g));
            for (plat::TreeItem b = tree.childItem(g); b; b = tree.nextSibling(b)) out.push_back(L"  " + tree.text(b));
        }
        return out;
    }

    // Members are destroyed in reverse order, so the folder outlasts the window that was given a
    // path in it, and the terminal window outlasts it too.
    imtest::TempFolder folder_;
    std::unique_ptr<testkit::ProsodyServer> server_;
    CircleGroupTerminal terminal_;
    std::unique_ptr<CQirvoIMClientDlg> window_;
};

TEST_F(CircleGroupTree, TheServersCircleGroupsFillTheHiddenTreeAndStayOutOfTheContacts) {
    makeCircles();
    struct Row {
        const wchar_t* user;
        std::vector<std::wstring> hidden;
    };
    // The number in a heading counts its groups, and a heading with none stays with [0]. Alice
    // owns both circles, bob joined both and carol joined one. The rows show the bare circle name
    // without the owner part.
    const Row rows[] = {
        {L"alice", {L"我创建的圈子 [2]", L"  club", L"  news", L"我加入的圈子 [0]"}},
        {L"bob", {L"我创建的圈子 [0]", L"我加入的圈子 [2]", L"  club", L"  news"}},
        {L"carol", {L"我创建的圈子 [0]", L"我加入的圈子 [1]", L"  news"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(plat::text::toUtf8(r.user));
        open(r.user);
        plat::TreeView& hidden = window_->CircleGroupTree();
        EXPECT_FALSE(hidden.isVisible());
        // Being signed on does not mean that the groups have arrived, hence the wait. Its result
        // is dropped because the comparison below prints the lines that differ.
        pumpUntil([&] { return circleGroupLines(hidden) == r.hidden; });
        EXPECT_EQ(circleGroupLines(hidden), r.hidden);
        // A part of the line is enough for a match, so the full group name with the owner behind
        // it would be caught as well.
        for (const std::wstring& line : contactLines())
            EXPECT_EQ(line.find(L"club"), std::wstring::npos) << plat::text::toUtf8(line);
        std::vector<std::wstring> groups;
        CollectGroupNames(groups);
        EXPECT_EQ(std::count(groups.begin(), groups.end(), L"news"), 0) << "circle groups are no ordinary groups";
    }
}

}  // namespace
