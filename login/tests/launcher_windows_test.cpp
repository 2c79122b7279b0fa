// The launcher's windows against the test web host: the login dialog (own
// account, rejection, auto-login, guest, outside account through the
// browser stand-in), the update dialog in software mode (mid-download and
// a full program-then-configuration run) and in data mode up to the main
// program closing it, and the start-up's free-space check. Screenshots of
// the login dialog and the update dialog go to the build folder.
#include <atomic>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "about_dialog.h"
#include "atomic_write.h"
#include "hand_over.h"
#include "launcher_app.h"
#include "login_dialog.h"
#include "login_exchange.h"
#include "temp_folder.h"
#include "testkit/httpd/hostile_peer.h"
#include "testkit/httpd/login_routes.h"
#include "testkit/support/processes.h"
#include "text/text.h"
#include "third_login_dialog.h"
#include "token_files.h"
#include "ui/dialogs.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui_support.h"
#include "update_dialog.h"

namespace fs = std::filesystem;

namespace {

using login::ui::CTalvorLoginApp;
using login::ui::CTalvorLoginDlg;
using login::ui::CUpdateDlg;

const std::string kZhangSan = "\xD5\xC5\xC8\xFD";  // 张三 in GBK
// The same name in UTF-8. Tests write this form into login.xml and expect it in token.dat, while
// the login list looks names up, and gives them back, in GBK.
const std::string kZhangSanUtf8 = "\xE5\xBC\xA0\xE4\xB8\x89";

// A test adds what it needs to routes_, then calls startServer, writeLoginList and makeApp in that
// order: the server's address goes into talvor.xml, and makeApp opens both files. The dialogs run
// their own message loop, so a Driver acts as the user from inside it.
class LauncherWindowsTest : public login::test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        login::test::App();
        install_ = dir_ / "install";
        fs::create_directories(install_ / "login");
        fs::create_directories(install_ / "QvTemp");  // made by the start-up
        login::test::CopyLauncherPictures(install_);
        testkit::copyFromTestBin("libCrumbkeep.so", install_);
        // The password has a space and symbols inside, so a sign-in succeeds only if they reach
        // the passport unchanged.
        routes_.addAccount(kZhangSan, {"pa ss~*", kZhangSanUtf8, "LS1", "SN1", "VIP", 1});
        routes_.setGuest("abcdefghijkl", "guest42", "gpw42");
        // The guest service just names this account; the sign-in that follows goes to the
        // passport, which must know it as well.
        routes_.addAccount("guest42", {"gpw42", "guest42", "LSG", "SNG", "", 1});
        // The token T1 is the one the page below carries in its context field, which ties the
        // page's result to this account.
        routes_.addOutsideToken("T1", "qq", {"", "qqfan", "LSQ", "SNQ", "", 1});
        routes_.addFile("authorize-qq",
                        {"type=login;my=1;context=T1;qq;qqfan;QP;reverse=0;", 1700000000});
        // Message boxes are answered with OK at once and their texts kept, so no test waits for a
        // user and each can check what was said.
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info.text);
            return plat::IDOK;
        });
    }
    void TearDown() override {
        // The answerer captures this fixture, so it is taken out before the fixture goes away.
        plat::setMessageBoxAnswerer(nullptr);
        HttpGlobalCleanup();
        server_.stop();
        TempFolderTest::TearDown();
    }

    // `passport`: the passport's base address when not the test host's.
    void startServer(std::uint16_t port = 0, const std::string& passport = {}) {
        // Routes must be complete by now, since the server takes its copy when it starts. What a
        // test adds to routes_ later is not served.
        routes_.addRoutes(server_);
        ASSERT_TRUE(server_.start(port));
        // The port may be known only once the server runs, so the descriptor that names its
        // addresses is written after the start. It describes program 5 with configuration 2, the
        // versions the update tests start from.
        const std::string base = server_.baseUrl();
        put("install/talvor.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><TalvorUpdate><Title>\xE6\x96\xB0Zerl</Title>"
            "<Version>" + base + "/update/version.xml</Version><CurrentVersion>5</CurrentVersion>"
            "<CurrentConfigVersion>2</CurrentConfigVersion><Reboot>0</Reboot>"
            "<DataVersion>" + base + "/update/dataversion</DataVersion>"
            "<Data>" + base + "/files/data.zip</Data><IncData>" + base + "/files/incdata.zip</IncData>"
            "<Login>login/login.xml</Login><Passport>" + (passport.empty() ? base : passport) + "/passport?</Passport>"
            "<ThirdPassport>" + base + "/thirdpassport?</ThirdPassport>"
            "<qqAuthorize>" + base + "/files/authorize-qq</qqAuthorize>"
            "<bkgnd_login>bg-login.png</bkgnd_login><bkgnd_update>bg-update.png</bkgnd_update></TalvorUpdate>");
    }

    // `users` goes into the XML as it stands, in UTF-8 and without escaping. `dataVersion` is
    // stored as currentconfigver, the number the data update compares with the server's and
    // replaces.
    void writeLoginList(const std::string& users, const std::string& current, int autoLogin, int dataVersion = 0) {
        put("install/login/login.xml", "<logininfolist><logininfo>" + users + "</logininfo><currentuser>" +
                                           current + "</currentuser><currentconfigver>" +
                                           std::to_string(dataVersion) + "</currentconfigver><autologin>" +
                                           std::to_string(autoLogin) + "</autologin></logininfolist>");
    }

    // Does by hand the part of the start-up the dialogs depend on. It needs a running server and a
    // written login list, because it opens talvor.xml and login.xml here; later changes to those
    // files do not reach this app.
    std::unique_ptr<CTalvorLoginApp> makeApp() {
        auto app = std::make_unique<CTalvorLoginApp>();
        app->m_installFolder = install_;
        app->m_descriptor.Open(install_ / "talvor.xml");
        app->loadPictures();
        app->m_loginList.Open(install_ / "login/login.xml");
        app->m_settings.guest = {server_.baseUrl(), "abcdefghijkl"};
        app->m_settings.userTypeService = server_.baseUrl();
        app->m_settings.allowPlainHttpLogin = true;  // the test host is plain http
        app->m_dnsServers.clear();
        // The data host is started once a sign-in is accepted, never before.
        app->dataService.startHost = [this] { ++hostStarts_; };
        return app;
    }

    // Runs the dialog, signing in with the remembered "zhang" by itself,
    // until its first message box, then ends it with the cancel button.
    int runAutoLoginUntilABox(const std::string& name = "zhang") {
        // Automatic login is on, so the dialog sends the request without any driver step. The
        // password is fixed to "pw", which an account must have if the passport is to accept it.
        writeLoginList("<users><username>" + name + "</username><password>pw</password></users>", name, 1);
        auto app = makeApp();
        CTalvorLoginDlg dialog(*app);
        login::test::Driver driver({
            [&] { return !boxes_.empty(); },
            [&] {
                dialog.dispatch(plat::WM_COMMAND, plat::makeCommandWParam(login::ui::IDC_CANCEL_BUTTON, plat::BN_CLICKED), 0);
                return true;
            },
        });
        // The result tells whether the dialog survived the box: IDCANCEL means it was still there
        // to take the cancel button.
        return dialog.run(nullptr);
    }

    // Reads the list anew from disk, so a test sees what was saved rather than what the app holds
    // in memory.
    CLoginList savedList() {
        CLoginList list;
        list.Open(install_ / "login/login.xml");
        return list;
    }

    fs::path install_;
    testkit::LoginRoutes routes_;
    testkit::HttpServer server_;
    // The texts of the message boxes shown so far, in order. Tests that loop over rows clear it
    // for each row.
    std::vector<std::wstring> boxes_;
    // Raised by the startHost hook that makeApp sets, in place of starting a real data host.
    int hostStarts_ = 0;
};

// Follows one typed sign-in into every file it leaves behind: the login list, token.dat and
// from.txt.
TEST_F(LauncherWindowsTest, OwnAccountSignsInWithTrimmedGbkTextAndIsRemembered) {
    startServer();
    writeLoginList("", "", 0);
    auto app = makeApp();
    CTalvorLoginDlg dialog(*app);
    // A step that returns false is tried again on a later tick; one that returns true gives way to
    // the next. Waiting is therefore written as a condition, and the dialog's loop keeps running
    // in between.
    login::test::Driver driver({
        [&] {
            if (!dialog.isVisible()) return false;
            // The outer spaces are trimmed and the inner one stays: " pa ss~* " must be saved as
            // "pa ss~*".
            dialog.accountEdit().setText(L"  张三 ");
            dialog.passwordEdit().setText(L" pa ss~* ");
            return true;
        },
        [&] {
            // The descriptor's title, in the system code page, is the window's text.
            EXPECT_EQ(dialog.caption(), L"新Zerl");
            EXPECT_TRUE(dialog.grab().save(login::test::ShotPath("login_dialog.png")));
            return true;
        },
        [&] {
            // Enter in the password field signs in.
            dialog.passwordEdit().dispatch(plat::WM_KEYDOWN, plat::VK_RETURN, 0);
            return true;
        },
    });
    EXPECT_EQ(dialog.run(nullptr), plat::IDOK);
    EXPECT_TRUE(boxes_.empty());
    CLoginList list = savedList();
    // Typed as wide text, the name comes back as the four GBK bytes D5 C5 C8 FD.
    EXPECT_EQ(list.GetCurrentUser(), kZhangSan);
    stLoginUser user;
    // The empty last argument asks for an own account; one that came through an outside service is
    // found under that service's name, such as "qq".
    ASSERT_TRUE(list.FindUser(kZhangSan, user, ""));
    EXPECT_EQ(user.password, "pa ss~*");
    EXPECT_TRUE(list.GetAutoLogin());  // no record before: the box starts checked
    EXPECT_EQ(hostStarts_, 1);
    EXPECT_EQ(CTokenReader(install_ / "token.dat").GetUserName(), kZhangSanUtf8);
    std::ifstream from(install_ / "from.txt");
    std::string type;
    std::getline(from, type);
    // The first line of from.txt is the user type the account was given in SetUp.
    EXPECT_EQ(type, "VIP");
}

TEST_F(LauncherWindowsTest, RejectedPasswordKeepsTheDialogAndTheList) {
    startServer();
    writeLoginList("<users><username>" + kZhangSanUtf8 + "</username><password>wrong</password></users>",
                   kZhangSanUtf8, 1);
    auto app = makeApp();
    CTalvorLoginDlg dialog(*app);
    // The remembered account signs in by itself and is refused.
    std::wstring shown;
    // The cancel waits for the refusal's box. Sent earlier, it would stop the request instead and
    // no refusal would be seen.
    login::test::Driver driver({
        [&] { return !boxes_.empty(); },
        [&] {
            // Taken while the dialog is up, since the checks run after its window has ended.
            shown = dialog.accountEdit().text();
            dialog.dispatch(plat::WM_COMMAND, plat::makeCommandWParam(login::ui::IDC_CANCEL_BUTTON, plat::BN_CLICKED), 0);
            return true;
        },
    });
    EXPECT_EQ(dialog.run(nullptr), plat::IDCANCEL);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], L"用户名或密码错误");
    EXPECT_EQ(shown, L"张三");
    stLoginUser user;
    // The refused record stays in the list with its old password, so the user can correct it
    // instead of typing the account again.
    ASSERT_TRUE(savedList().FindUser(kZhangSan, user, ""));
    EXPECT_EQ(user.password, "wrong");
    // A refusal leaves no trace of a session: no token file is written and no data host is
    // started.
    EXPECT_FALSE(fs::exists(install_ / "token.dat"));
    EXPECT_EQ(hostStarts_, 0);
}

TEST_F(LauncherWindowsTest, LeavingAChangedAccountFieldFillsTheRememberedPassword) {
    startServer();
    writeLoginList("<users><username>zhang</username><password>secret</password></users>", "", 0);
    auto app = makeApp();
    CTalvorLoginDlg dialog(*app);
    std::vector<std::wstring> passwords;
    // Sends the notice an edit gives when it loses the focus. dispatch handles it before it
    // returns, so the password field can be read straight after.
    auto leaveAccount = [&] {
        dialog.dispatch(plat::WM_COMMAND, plat::makeCommandWParam(login::ui::IDC_ACCOUNT, plat::EN_KILLFOCUS),
                        static_cast<plat::LParam>(dialog.accountEdit().handle()));
        passwords.push_back(dialog.passwordEdit().text());
    };
    login::test::Driver driver({
        [&] { return dialog.isVisible(); },
        [&] {
            // The lookup trims the name: " zhang " finds the record "zhang" and fills in "secret".
            dialog.accountEdit().setText(L" zhang ");
            leaveAccount();  // changed: looked up
            // A second lookup would put "secret" over what the user typed. The dialog has to
            // remember the name it last looked up to avoid that.
            dialog.passwordEdit().setText(L"typed");
            leaveAccount();  // unchanged since: not looked up again
            dialog.dispatch(plat::WM_COMMAND, plat::makeCommandWParam(login::ui::IDC_CANCEL_BUTTON, plat::BN_CLICKED), 0);
            return true;
        },
    });
    EXPECT_EQ(dialog.run(nullptr), plat::IDCANCEL);
    EXPECT_EQ(passwords, (std::vector<std::wstring>{L"secret", L"typed"}));
}

// The login window opens where the update window before it was, on its
// centre: that window, of another size, was centred on the screen.
TEST_F(LauncherWindowsTest, TheLoginWindowOpensCentredWhereTheUpdateWindowWas) {
    startServer();
    writeLoginList("", "", 0);
    auto app = makeApp();
    // The rectangle's centre is 300 + 240 = 540 across and 250 + 100 = 350 down, the point the
    // login window must share.
    const plat::Rect update = plat::Rect::fromSize(300, 250, 480, 200);
    app->SetDialogRect(update.left, update.top, update.right, update.bottom);
    CTalvorLoginDlg dialog(*app);
    plat::Rect placed;
    login::test::Driver driver({
        [&] { return dialog.isVisible(); },
        [&] {
            // Its start, posted as it began, has placed it by now.
            placed = dialog.windowRect();
            dialog.dispatch(plat::WM_COMMAND, plat::makeCommandWParam(login::ui::IDC_CANCEL_BUTTON, plat::BN_CLICKED), 0);
            return true;
        },
    });
    EXPECT_EQ(dialog.run(nullptr), plat::IDCANCEL);
    // The two widths must differ for the centre checks to mean anything: with equal sizes, copying
    // the corner would pass as well.
    EXPECT_NE(placed.width(), update.width());
    EXPECT_EQ(placed.left + placed.width() / 2, update.left + update.width() / 2);
    EXPECT_EQ(placed.top + placed.height() / 2, update.top + update.height() / 2);
}

TEST_F(LauncherWindowsTest, WindowMenuOpensTheAboutBoxWhileCloseStaysDisabled) {
    startServer();
    writeLoginList("", "", 0);
    auto app = makeApp();
    CTalvorLoginDlg dialog(*app);
    std::vector<std::wstring> entries;
    bool closeGrayed = false;
    // Takes the place of the popup: it notes the entries and the state of Close, then answers as
    // if the user had chosen About.
    plat::setMenuAnswerer([&](const plat::Menu& menu, plat::Point) {
        for (const auto& item : menu.items())
            if (!(item.flags & plat::MF_SEPARATOR)) entries.push_back(item.text);
        const auto* close = menu.find(login::ui::SC_CLOSE);
        closeGrayed = close && (close->flags & plat::MF_GRAYED);
        return login::ui::IDM_ABOUTBOX;
    });
    std::wstring aboutLine;
    // -1 cannot come from counting, so it shows that the last step never ran.
    int tabRepaints = -1;
    login::test::Driver driver({
        [&] { return dialog.isVisible(); },
        [&] {
            // Had this closed the dialog, the steps after it would find no window and the entries
            // checked at the end would be missing.
            dialog.dispatch(plat::WM_SYSCOMMAND, login::ui::SC_CLOSE, 0);  // swallowed
            // The right button on the title band opens the window menu.
            plat::post(dialog.handle(), plat::WM_RBUTTONUP, 0, plat::pointToLParam({200, 20}));
            // The click was posted, not dispatched, so this step is over before the menu and the
            // About box it leads to come up. The next step waits for that box.
            return true;
        },
        [&] {
            // The pointer is null until the box exists, and the box may exist before it is shown,
            // so both are checked on every try.
            login::ui::CAboutDlg* about = dialog.aboutBox();
            if (!about || !about->isVisible()) return false;
            aboutLine = about->line();
            EXPECT_TRUE(about->grab().save(login::test::ShotPath("about_box.png")));
            about->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(plat::IDOK, plat::BN_CLICKED), 0);
            return true;
        },
        [&] {
            // The pointer goes back to null once the box has ended; only then do the keys below go
            // to a dialog that is free again.
            if (dialog.aboutBox()) return false;
            // Only the first Tab asks for a repaint.
            for (auto* edit : {&dialog.accountEdit(), &dialog.passwordEdit()}) {
                // Four key messages go out, a press and a release for each of the two fields, and
                // one repaint is expected in total.
                edit->dispatch(plat::WM_KEYDOWN, plat::VK_TAB, 0);
                edit->dispatch(plat::WM_KEYUP, plat::VK_TAB, 0);
            }
            tabRepaints = dialog.tabRepaints();
            dialog.dispatch(plat::WM_COMMAND, plat::makeCommandWParam(login::ui::IDC_CANCEL_BUTTON, plat::BN_CLICKED), 0);
            return true;
        },
    });
    EXPECT_EQ(dialog.run(nullptr), plat::IDCANCEL);
    // The answerer refers to locals of this test, so it must not outlive them.
    plat::setMenuAnswerer(nullptr);
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"关闭(&C)", L"关于 TalvorLogin(&A)..."}));
    EXPECT_TRUE(closeGrayed);
    // The 5 is the CurrentVersion that startServer wrote into talvor.xml.
    EXPECT_EQ(aboutLine, L"TalvorLogin 5");
    EXPECT_EQ(tabRepaints, 1);
    EXPECT_EQ(dialog.link(login::ui::IDC_COMPANY).text(), L"官方网站");
}

// There is no driver here: run comes back by itself because the remembered account is accepted. If
// the dialog waited for a click, the test would not end.
TEST_F(LauncherWindowsTest, AutoLoginSignsInWithoutTheUser) {
    startServer();
    writeLoginList("<users><username>" + kZhangSanUtf8 + "</username><password>pa ss~*</password></users>",
                   kZhangSanUtf8, 1);
    auto app = makeApp();
    CTalvorLoginDlg dialog(*app);
    EXPECT_EQ(dialog.run(nullptr), plat::IDOK);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(savedList().GetAutoLogin());
}

// The launcher's three windows in their order: the data host and the main
// program are started as the software check begins, so that they start up
// beside the check and the sign-in (again as the sign-in is accepted, which
// finds them running), and are ended again when the sign-in does not
// succeed; after an accepted one the data window hands the main program
// waiting its window and the marker.
TEST_F(LauncherWindowsTest, TheDataHostStartsWithTheSoftwareCheckAndEndsWithAFailedSignIn) {
    startServer();
    // A link, so the stand-in finds its libraries beside its real file.
    fs::create_symlink(testkit::testBinFolder() / "talvor-standin", install_ / "Talvor");
    const struct {
        const char* password;
        // The refused row has the one start made with the software check, and one end. The
        // accepted row has that start plus the one at acceptance, and no end.
        int startsAtTheEnd, ends;
    } rows[] = {{"wrong", 1, 1}, {"pa ss~*", 2, 0}};
    for (const auto& row : rows) {
        boxes_.clear();
        hostStarts_ = 0;
        // Both rows use the same install folder, so a note left by the first would be taken for
        // the second's.
        for (const char* note : {"talvor-started.txt", "talvor-ended-unused.txt"}) fs::remove(install_ / note);
        writeLoginList("<users><username>" + kZhangSanUtf8 + "</username><password>" + row.password +
                           "</password></users>",
                       kZhangSanUtf8, 1);
        auto app = makeApp();
        // -1 stands for "no box was shown", which differs from a refusal that came before any
        // start.
        int ends = 0, startsAtTheRefusal = -1;
        app->dataService.endUnusedHost = [&] { ++ends; };
        // The refusal's box, over the login window: the user then cancels.
        plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info.text);
            // The count at this moment tells the two starts apart: 1 here means the host was
            // started before the passport had answered.
            startsAtTheRefusal = hostStarts_;
            // The box's call has not returned yet. A posted message reaches the login window
            // afterwards, when it can act on the cancel.
            plat::post(info.owner, plat::WM_COMMAND,
                       plat::makeCommandWParam(login::ui::IDC_CANCEL_BUTTON, plat::BN_CLICKED), 0);
            return plat::IDOK;
        });
        app->runDefaultWindows();
        EXPECT_EQ(hostStarts_, row.startsAtTheEnd) << row.password;
        EXPECT_EQ(ends, row.ends) << row.password;
        // No process may be left in this member in either row: the main program has been ended or
        // has taken the run over.
        EXPECT_EQ(app->m_mainProgramAhead.pid(), -1) << "a main program was left waiting";
        if (row.ends) {
            EXPECT_EQ(startsAtTheRefusal, 1);
            // Ended, not killed, before the windows' run returned; never started.
            EXPECT_EQ(read(install_ / "talvor-ended-unused.txt"), "ended\n");
            EXPECT_FALSE(fs::exists(install_ / "talvor-started.txt"));
            // What follows reads the note of a main program that received its arguments, which
            // exists in the accepted row alone.
            continue;
        }
        // The stand-in notes its arguments before it closes the data window.
        std::istringstream started(read(install_ / "talvor-started.txt"));
        std::string handle, marker, how;
        started >> handle >> marker >> how;
        // The upper 32 bits of a handle are its process id: 18219251269639 >> 32 is 4242. An empty
        // text is read as 0, so a missing note fails this check instead of making stoll throw.
        EXPECT_EQ(std::stoll(handle.empty() ? "0" : handle) >> 32, ::getpid()) << "not a window of the launcher";
        EXPECT_EQ(marker, login::kLaunchMarker);
        EXPECT_EQ(how, "ahead") << "started anew rather than handed its arguments";
        EXPECT_FALSE(fs::exists(install_ / "talvor-ended-unused.txt"));
    }
}

// The missing password is noticed before anything is sent: the user is asked for it, the dialog
// stays open, and no data host is started.
TEST_F(LauncherWindowsTest, AutoLoginWithoutPasswordAsksForIt) {
    startServer();
    writeLoginList("<users><username>" + kZhangSanUtf8 + "</username><password></password></users>",
                   kZhangSanUtf8, 1);
    auto app = makeApp();
    CTalvorLoginDlg dialog(*app);
    login::test::Driver driver({
        [&] { return !boxes_.empty(); },
        [&] {
            dialog.dispatch(plat::WM_COMMAND, plat::makeCommandWParam(login::ui::IDC_CANCEL_BUTTON, plat::BN_CLICKED), 0);
            return true;
        },
    });
    EXPECT_EQ(dialog.run(nullptr), plat::IDCANCEL);
    EXPECT_EQ(boxes_, std::vector<std::wstring>{L"密码不能为空！"});
    EXPECT_EQ(hostStarts_, 0);
}

TEST_F(LauncherWindowsTest, GuestAccountIsShownThenSignedIn) {
    startServer();
    writeLoginList("", "", 0);
    auto app = makeApp();
    CTalvorLoginDlg dialog(*app);
    login::test::Driver driver({
        [&] { return dialog.isVisible(); },
        [&] {
            // One click runs two exchanges: the guest service gives a name and password, and the
            // passport then signs that account in.
            dialog.dispatch(plat::WM_COMMAND, plat::makeCommandWParam(login::ui::IDC_GUEST, plat::BN_CLICKED), 0);
            return true;
        },
    });
    EXPECT_EQ(dialog.run(nullptr), plat::IDOK);
    ASSERT_EQ(boxes_.size(), 1u);
    // The box is the user's chance to note the credentials, which the service made up and the user
    // never typed.
    EXPECT_EQ(boxes_[0], L"用户名：guest42  密码：gpw42");
    EXPECT_EQ(savedList().GetCurrentUser(), "guest42");
    // The list was written with automatic login off, so the guest sign-in turned it on.
    EXPECT_TRUE(savedList().GetAutoLogin());
    EXPECT_EQ(hostStarts_, 1);
}

TEST_F(LauncherWindowsTest, OutsideAccountThroughTheBrowserPageThenItsStoredToken) {
    startServer();
    writeLoginList("", "", 0);
    // A link, so the stand-in finds its libraries beside its real file.
    fs::create_symlink(testkit::testFolders().testBin / "qv3w-standin", install_ / "Qv3W");
    auto app = makeApp();
    int pages = 0;
    // Counts the pages and passes the call on to the app's own page window, so the real path runs
    // and its use can still be measured.
    auto page = [&](const std::string&, const std::string& url, const std::wstring& caption) {
        ++pages;
        return app->ShowOutsidePage(url, caption);
    };
    {
        // The first dialog lives in its own block and is gone before a second one is made for the
        // next start.
        CTalvorLoginDlg dialog(*app);
        dialog.showOutsidePage = page;
        login::test::Driver driver({
            [&] { return dialog.isVisible(); },
            [&] {
                // Called directly with the address from the descriptor, which leads to the
                // authorize-qq file served by the test host.
                dialog.OutsideLogin("qq", app->m_descriptor.GetQqAuthorize(), L"授权使用腾讯微博账号");
                return true;
            },
        });
        EXPECT_EQ(dialog.run(nullptr), plat::IDOK);
    }
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(boxes_.empty()) << plat::text::toUtf8(boxes_.empty() ? L"" : boxes_[0]);
    CLoginList list = savedList();
    stLoginUser user;
    ASSERT_TRUE(list.FindUser("qqfan", user, "qq"));
    // Both values come out of the page's text: T1 from its context field and QP from the password
    // field. The token is what the next start relies on.
    EXPECT_EQ(user.token, "T1");
    EXPECT_EQ(user.password, "QP");
    EXPECT_EQ(list.GetCurrentUser(), "qqfan");
    EXPECT_TRUE(list.GetAutoLogin());
    EXPECT_EQ(CTokenReader(install_ / "token.dat").GetUserName(), "qqfan");
    EXPECT_EQ(hostStarts_, 1);

    // The next start signs the outside account in by its stored token,
    // without the page.
    fs::remove(install_ / "token.dat");
    // A new app reads the login list from disk, so the stored token is really taken from the file.
    auto again = makeApp();
    CTalvorLoginDlg second(*again);
    second.showOutsidePage = page;
    EXPECT_EQ(second.run(nullptr), plat::IDOK);
    // Still 1 from the first run: the second sign-in opened no page.
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(CTokenReader(install_ / "token.dat").GetUserName(), "qqfan");
    EXPECT_EQ(hostStarts_, 2);
}

TEST_F(LauncherWindowsTest, ClosingThePageWindowEndsTheBrowserAndKeepsTheList) {
    routes_.addFile("help", {"<html><body>help</body></html>", 1700000000});
    startServer();
    writeLoginList("", "", 0);
    fs::create_symlink(testkit::testFolders().testBin / "qv3w-standin", install_ / "Qv3W");
    // The raw text is kept, so even a rewrite with the same records in another form would be
    // noticed.
    const std::string listBefore = read(install_ / "login/login.xml");
    auto app = makeApp();
    login::ui::CThirdLoginDlg page(install_, app->m_loginList);
    page.m_caption = L"新浪、QQ登录说明";
    page.m_url = server_.baseUrl() + "/files/help";
    int browser = 0;
    login::test::Driver driver({
        [&] { return page.browserReady(); },
        [&] {
            // The process id is noted while the browser runs, to look for it after the window has
            // closed.
            browser = page.browserProcess();
            EXPECT_TRUE(page.grab().save(login::test::ShotPath("login_outside_dialog.png")));
            const plat::Rect close = page.closeRect();
            // The middle of the close button, which the window draws itself: it takes a press and
            // a release at this point rather than a button's command.
            const plat::LParam at = plat::makeLParam(static_cast<std::uint16_t>((close.left + close.right) / 2),
                                                     static_cast<std::uint16_t>((close.top + close.bottom) / 2));
            page.dispatch(plat::WM_LBUTTONDOWN, 0, at);
            page.dispatch(plat::WM_LBUTTONUP, 0, at);
            return true;
        },
    });
    EXPECT_EQ(page.run(), plat::IDCANCEL);
    // Guards the next check: /proc has no entry 0, so a browser that never started would otherwise
    // pass as one that ended.
    EXPECT_GT(browser, 0);
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(browser)));  // ended and reaped
    EXPECT_EQ(read(install_ / "login/login.xml"), listBefore);
    EXPECT_TRUE(page.userName().empty());
}

// A peer that announces a large file, sends part of it and then holds the
// connection, so a download stays in progress until the peer closes.
class StallingPeer {
public:
    // The socket listens before the thread starts, so port_ is set, and a client can connect, as
    // soon as the object exists.
    StallingPeer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // The port was left at 0, which lets the system choose a free one; getsockname then tells
        // which it was.
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(listener_, 1);
        // Serves one connection and then ends; a second client would connect but get no answer.
        thread_ = std::thread([this] {
            const int peer = ::accept(listener_, nullptr, nullptr);
            if (peer < 0) return;
            char request[4096];
            ::recv(peer, request, sizeof request, 0);
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n";
            ::send(peer, head.data(), head.size(), MSG_NOSIGNAL);
            // 420000 of the announced 1000000 bytes make 42 percent, just past the 40 the test
            // waits for.
            const std::string part(420000, 'x');
            ::send(peer, part.data(), part.size(), MSG_NOSIGNAL);
            while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::close(peer);
        });
    }
    ~StallingPeer() {
        // Set before the join, because the thread may be waiting for it while it holds a
        // connection.
        release_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        // If no client ever came, the thread is still in accept; the shutdown above wakes it, so
        // the join returns. The descriptor is closed after the thread has stopped using it.
        thread_.join();
        ::close(listener_);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Lets the peer close with 580000 bytes unsent, so the client sees a download cut short.
    void release() { release_ = true; }

private:
    int listener_ = -1;
    int port_ = 0;
    // Written by the test's thread and polled by the peer's, hence atomic.
    std::atomic<bool> release_{false};
    std::thread thread_;
};

TEST_F(LauncherWindowsTest, UpdateDialogShowsTheDownloadInProgress) {
    StallingPeer peer;
    // Program 6 against the installed 5 calls for a download, while the configuration is 2 on both
    // sides, so one package is fetched. Its address needs the peer's port, so the peer is made
    // first.
    routes_.setVersionXml("<TalvorUpgrade><AppPack>" + peer.url("/NewPack.7z") +
                          "</AppPack><CurrentAppVersion>6</CurrentAppVersion><CurrentConfigVersion>2"
                          "</CurrentConfigVersion></TalvorUpgrade>");
    startServer();
    writeLoginList("", "", 0);
    auto app = makeApp();
    CUpdateDlg dialog(*app, login::ui::UPDATE_MODE_SOFTWARE);
    login::test::Driver driver({
        [&] { return dialog.percent() >= 40 && dialog.percent() < 100; },
        [&] {
            EXPECT_EQ(dialog.statusText(), L"软件下载中...");
            EXPECT_EQ(dialog.ratioText(), std::to_wstring(dialog.percent()) + L"%");
            EXPECT_TRUE(dialog.grab().save(login::test::ShotPath("login_update_dialog.png")));
            // Released after the checks and the picture, so the download is sure to be in progress
            // while they are made.
            peer.release();
            return true;
        },
    });
    EXPECT_EQ(dialog.run(nullptr), plat::IDOK);  // the cut download finishes the dialog
    // Shows that the 40 to 99 percent state was really seen; a dialog that ended early would leave
    // the steps undone.
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(app->m_connectionMode, 0);
    // The dialog has left its place with the app, where the login window takes it from.
    EXPECT_FALSE(app->GetDialogRect().right == 0 && app->GetDialogRect().left == 0);
}

TEST_F(LauncherWindowsTest, SoftwareModeInstallsTheProgramThenTheConfiguration) {
    put("pkg/inc/Talvor", "program 6");
    put("pkg/cfg/sys/talvor.ini", "config 4");
    ASSERT_TRUE(testkit::makeSevenZipPackage((dir_ / "pkg/inc").string(), {"Talvor"}, (dir_ / "inc.7z").string()));
    ASSERT_TRUE(testkit::makeSevenZipPackage((dir_ / "pkg/cfg").string(), {"sys"}, (dir_ / "cfg.7z").string()));
    routes_.addFile("inc.7z", {read(dir_ / "inc.7z"), 1700000000});
    routes_.addFile("cfg.7z", {read(dir_ / "cfg.7z"), 1700000000});
    // The version XML names the addresses of its packages and has to be set before the server
    // starts, so the port is chosen ahead.
    const int port = testkit::freeLoopbackPort();
    const std::string files = "http://127.0.0.1:" + std::to_string(port) + "/files/";
    // The installed 5 matches LastVersion in the package list, so inc.7z is taken instead of
    // full.7z, which is not served here. The versions go from program 5 with configuration 2 to 6
    // with 3, and then cfg.7z brings configuration 4.
    routes_.setVersionXml("<TalvorUpgrade><AppPack>" + files + "full.7z</AppPack><CurrentAppVersion>6"
                          "</CurrentAppVersion><ConfigPack>" + files + "cfg.7z</ConfigPack>"
                          "<CurrentConfigVersion>4</CurrentConfigVersion><PackageList><p><LastVersion>5"
                          "</LastVersion><CurrentConfigVersion>3</CurrentConfigVersion><Pack>" + files +
                          "inc.7z</Pack></p></PackageList></TalvorUpgrade>");
    startServer(static_cast<std::uint16_t>(port));
    put("install/Talvor", "program 5");
    writeLoginList("", "", 0, 7);
    auto app = makeApp();
    // The data host started beside the check ends before each package's
    // download, while the files it runs from are still the old ones.
    std::vector<std::string> programAtTheHostsEnd;
    // Reads the installed program at the moment the host is told to end, which shows on which side
    // of the installation that call falls.
    app->dataService.endUnusedHost = [&] { programAtTheHostsEnd.push_back(read(install_ / "Talvor")); };
    CUpdateDlg dialog(*app, login::ui::UPDATE_MODE_SOFTWARE);
    EXPECT_EQ(dialog.run(nullptr), plat::IDOK);
    // Two ends for two packages: the first sees program 5, before the program package; the second
    // sees program 6, before the configuration package.
    EXPECT_EQ(programAtTheHostsEnd, (std::vector<std::string>{"program 5", "program 6"}));
    // One dialog does both installations, changing its own mode from software to configuration in
    // between.
    EXPECT_EQ(dialog.mode(), login::ui::UPDATE_MODE_CONFIG);
    EXPECT_EQ(read(install_ / "Talvor"), "program 6");
    EXPECT_EQ(read(install_ / "sys/talvor.ini"), "config 4");
    CProductDescriptor descriptor;
    descriptor.Open(install_ / "talvor.xml");
    EXPECT_EQ(descriptor.GetCurrentVersion(), "6");
    EXPECT_EQ(descriptor.GetCurrentConfigVersion(), "4");
    // The list began with data version 7; the new configuration sets it to 0.
    EXPECT_EQ(savedList().GetCurrentConfigVer(), 0);
}

TEST_F(LauncherWindowsTest, DataModeStartsTheMainProgramAndEndsWhenItClosesTheWindow) {
    // The list says 1 and the server 3, so there is data to fetch. The archive's content is a
    // plain word because the apply hook below does not unpack it.
    routes_.setDataVersion(3);
    routes_.addFile("data.zip", {"FULL", 1700000000});
    startServer();
    writeLoginList("", "", 0, 1);
    put("install/token.dat", "<wapuser><error>1</error><username>u</username><snapcookie>S</snapcookie>"
                             "<autologincookie>L</autologincookie></wapuser>");
    auto app = makeApp();
    CUpdateDlg dialog(*app, login::ui::UPDATE_MODE_DATA);
    std::string applied;
    std::atomic<int> handed{0}, closed{0};
    // The hooks replace the data service from here on, so the test sees the order's results
    // without a real database.
    dialog.dataService.checkDb = [] { return true; };
    dialog.dataService.apply = [&](const std::string& archive) {
        // The archive is read inside the hook, at the one moment when its file is sure to be
        // there.
        applied = read(archive);
        return true;
    };
    dialog.dataService.setUserInfo = [&](const stUserInfo&) { ++handed; };
    dialog.dataService.closeDb = [&] { return ++closed; };
    std::int64_t handle = 0;
    // Receives the handle a real main program would get as its argument, and uses it in the same
    // way, to close the window.
    dialog.startMain = [&](std::int64_t h, plat::sys::Process&) {
        handle = h;
        // The main program, once up, closes the launcher's window.
        plat::post(static_cast<plat::Handle>(h), plat::WM_CLOSE);
        // The close was posted, so the dialog learns first that the start succeeded and handles
        // the close afterwards.
        return true;
    };
    EXPECT_EQ(dialog.run(nullptr), plat::IDOK);
    EXPECT_EQ(applied, "FULL");
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(dialog.percent(), 100);
    // The new data version is saved, so the next start does not fetch the same data again.
    EXPECT_EQ(savedList().GetCurrentConfigVer(), 3);
}

TEST_F(LauncherWindowsTest, DataModeEndsWhenTheMainProgramCannotStart) {
    // The same version as in the list, so there is nothing to fetch and the dialog goes on to
    // start the main program.
    routes_.setDataVersion(1);
    startServer();
    writeLoginList("", "", 0, 1);
    auto app = makeApp();
    CUpdateDlg dialog(*app, login::ui::UPDATE_MODE_DATA);  // the real start: no program in the folder
    // With no main program to close the window, the dialog has to end by itself; otherwise run
    // would not return.
    EXPECT_EQ(dialog.run(nullptr), plat::IDOK);
}

TEST_F(LauncherWindowsTest, ProxyComesFromTheProxyReaderWhenItIsInstalled) {
    startServer();
    writeLoginList("", "", 0);
    // Points the configuration folder into the test's own, so the proxy settings of the user
    // running the tests play no part.
    testkit::ScopedEnv config("XDG_CONFIG_HOME", (dir_ / "config").string());
    fs::create_directories(dir_ / "config/talvor");
    std::ofstream(dir_ / "config/talvor/proxy.ini") << "ProxyServer=http=proxy.example:8080";
    auto app = makeApp();
    // proxy.ini is already in place, so the empty result comes from the missing library, not from
    // missing settings.
    app->RecheckProxy();  // no reader in the install folder
    EXPECT_EQ(app->m_proxyKind, 0);
    EXPECT_EQ(app->m_proxyAddress, "");
    ASSERT_TRUE(testkit::copyFromTestBin("libProxywatch.so", install_));
    app->RecheckProxy();
    EXPECT_EQ(app->m_proxyKind, 2);
    // The setting was written as "http=proxy.example:8080"; the scheme prefix is not part of the
    // address.
    EXPECT_EQ(app->m_proxyAddress, "proxy.example:8080");
    // The second attempt goes through the proxy and the third does without it, so a proxy that
    // fails does not end the connection.
    EXPECT_EQ(app->connectionAttempts()[1].proxyAddress, "proxy.example:8080");
    EXPECT_EQ(app->connectionAttempts()[2].proxyKind, 0);
}

TEST_F(LauncherWindowsTest, StartUpEndsWithANoticeBelowOneHundredMegabytes) {
    const struct {
        // The limit itself is enough: 104857600 bytes let the windows run, and one byte less does
        // not.
        std::uint64_t bytes;
        bool windows;
    } rows[] = {{100ull * 1024 * 1024, true}, {100ull * 1024 * 1024 - 1, false}};
    // Written into dir_ itself, not dir_/install, because TALVOR_HOME is set to dir_ below.
    put("talvor.xml", "<TalvorUpdate><Login>login/login.xml</Login></TalvorUpdate>");
    for (const auto& row : rows) {
        boxes_.clear();
        CTalvorLoginApp app;
        bool ran = false;
        app.freeSpace = [&](const fs::path&) { return row.bytes; };
        app.runWindows = [&] { ran = true; };
        app.installCrashHandler = nullptr;  // the test binary keeps its own
        testkit::ScopedEnv home("TALVOR_HOME", dir_.string());
        // False in both rows, whether the windows ran or not, so `ran` and the boxes are what tell
        // the two cases apart.
        EXPECT_FALSE(app.InitInstance());
        app.ExitInstance();
        EXPECT_EQ(ran, row.windows) << row.bytes;
        EXPECT_EQ(boxes_.empty(), row.windows) << row.bytes;
        if (!row.windows) { EXPECT_EQ(boxes_[0], L"磁盘空闲空间太小，至少100M以上.\n请清理磁盘空间"); }
    }
}

// A passport answer that says "accepted" but lacks the user or a cookie, or
// whose cookie would break a header line, is refused with a message; the
// previous user's token.dat stays as it was and the dialog stays.
TEST_F(LauncherWindowsTest, AnIncompleteOrUnsafeAcceptedAnswerIsRefused) {
    const struct {
        const char* why;
        // The password comes first, then the user and the two cookies. The literal with \x01 is
        // split in two because the hex escape would otherwise take in the "a" that follows.
        testkit::LoginAccount account;
    } rows[] = {
        {"no user", {"pw", "", "LS1", "SN1", "", 1}},
        {"no login cookie", {"pw", "zhang", "", "SN1", "", 1}},
        {"no snap cookie", {"pw", "zhang", "LS1", "", "", 1}},
        {"line break in a cookie", {"pw", "zhang", "LS1\r\nSet-Cookie: x=1", "SN1", "", 1}},
        {"control character in the user", {"pw", "zh\x01" "ang", "LS1", "SN1", "", 1}},
    };
    // The routes are copied into the server as it starts: every account first.
    for (std::size_t i = 0; i < std::size(rows); ++i) routes_.addAccount("zhang" + std::to_string(i), rows[i].account);
    startServer();
    // Belongs to another user, so any write by a refused answer would show. It is put back for
    // each row.
    const std::string previous = "<wapuser><error>1</error><username>lisi</username></wapuser>";
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        const std::string name = "zhang" + std::to_string(i);
        put("install/token.dat", previous);
        boxes_.clear();
        // IDCANCEL is the driver's cancel button: the refusal alone did not close the dialog.
        EXPECT_EQ(runAutoLoginUntilABox(name), plat::IDCANCEL) << row.why;
        EXPECT_EQ(boxes_, std::vector<std::wstring>{login::kIncompleteReplyText}) << row.why;
        std::string kept;
        ASSERT_TRUE(login::readWholeFile(install_ / "token.dat", kept));
        EXPECT_EQ(kept, previous) << row.why;
    }
}

// Answers the launcher cannot read show a sentence, never a bare code.
TEST_F(LauncherWindowsTest, AnUnreadableAnswerShowsASentence) {
    // A second server plays the passport alone, so the rest of the launcher's addresses still lead
    // to the normal test host.
    testkit::HttpServer passport;
    passport.route("POST", testkit::LoginRoutes::kPassport, [](const testkit::HttpRequest&) {
        // The status is 200, so the answer passes as delivered and it is the reading of its text
        // that must fail.
        return testkit::HttpResponse{200, {{"Content-Type", "text/html"}}, "<html>维护中</html"};
    });
    // Started before the main server, whose descriptor needs this one's address.
    ASSERT_TRUE(passport.start());
    startServer(0, passport.baseUrl());
    EXPECT_EQ(runAutoLoginUntilABox(), plat::IDCANCEL);
    EXPECT_EQ(boxes_, std::vector<std::wstring>{login::kUnreadableReplyText});
}

// The longest wait between two of the driver's ticks while the dialog's
// request runs: what the user feels of the request.
struct TickGaps {
    // The clock's zero value means that no tick has been seen yet.
    std::chrono::steady_clock::time_point last{};
    std::chrono::milliseconds longest{0};
    void tick() {
        const auto now = std::chrono::steady_clock::now();
        // The first tick has nothing to be measured from; taking the zero value as a time would
        // give a huge gap.
        if (last != std::chrono::steady_clock::time_point{})
            longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
        last = now;
    }
};

// A passport that never answers: the dialog keeps handling messages, and its
// cancel button stops the request without a message, leaving the dialog up.
TEST_F(LauncherWindowsTest, ASilentPassportKeepsTheDialogResponsiveAndCancellable) {
    testkit::HostilePeer silent(testkit::HostilePeer::Mode::Silent);
    ASSERT_TRUE(silent.start());
    startServer(0, "http://127.0.0.1:" + std::to_string(silent.port()));
    writeLoginList("<users><username>zhang</username><password>pw</password></users>", "zhang", 1);
    auto app = makeApp();
    CTalvorLoginDlg dialog(*app);
    TickGaps gaps;
    int ticks = 0;
    std::chrono::steady_clock::time_point cancelled;
    std::chrono::milliseconds stopping{0};
    // The first step also waits for the peer to see a connection, so the cancel later meets a
    // request that is really under way. The steps keep being called only as long as the dialog's
    // loop turns, which is what the gaps measure.
    login::test::Driver driver({
        [&] { return dialog.requesting() && silent.connections() > 0; },
        [&] {
            // About two seconds of ticks while the passport stays silent.
            gaps.tick();
            return ++ticks >= 100;
        },
        [&] {
            // Still requesting after all those ticks: the request did not give up by itself before
            // the cancel.
            EXPECT_TRUE(dialog.requesting());
            cancelled = std::chrono::steady_clock::now();
            // While a request runs, the cancel button stops that request; the same button, pressed
            // again in the next step, closes the dialog.
            dialog.dispatch(plat::WM_COMMAND, plat::makeCommandWParam(login::ui::IDC_CANCEL_BUTTON, plat::BN_CLICKED), 0);
            return true;
        },
        [&] {
            if (dialog.requesting()) return false;
            // Measured at the first tick that finds the request gone, so it includes up to one
            // tick of waiting.
            stopping = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - cancelled);
            EXPECT_TRUE(dialog.isVisible()) << "cancelling the request keeps the dialog";
            dialog.dispatch(plat::WM_COMMAND, plat::makeCommandWParam(login::ui::IDC_CANCEL_BUTTON, plat::BN_CLICKED), 0);
            return true;
        },
    });
    EXPECT_EQ(dialog.run(nullptr), plat::IDCANCEL);
    // Generous bounds for a loaded machine: the request blocked the dialog
    // for minutes before.
    EXPECT_LT(gaps.longest, std::chrono::milliseconds(1500));
    EXPECT_LT(stopping, std::chrono::milliseconds(10000));
    EXPECT_TRUE(boxes_.empty()) << "the user's own cancel needs no message";
    EXPECT_EQ(silent.connections(), 1) << "no further attempt after the cancel";
}

// A passport whose answer never ends: the launcher takes a few kilobytes,
// tells the user, and keeps none of it on disk.
TEST_F(LauncherWindowsTest, AnEndlessPassportAnswerIsCutAndShowsASentence) {
    // This peer goes on sending, so the launcher has to stop reading by its own limit; waiting for
    // the end would hang the test.
    testkit::HostilePeer endless(testkit::HostilePeer::Mode::EndlessBody);
    ASSERT_TRUE(endless.start());
    startServer(0, "http://127.0.0.1:" + std::to_string(endless.port()));
    EXPECT_EQ(runAutoLoginUntilABox(), plat::IDCANCEL);
    EXPECT_EQ(boxes_, std::vector<std::wstring>{login::kUnreadableReplyText});
    EXPECT_EQ(endless.connections(), 1) << "another way to the same server answers the same";
    // Neither a temporary holding the partial answer nor a token file may remain.
    EXPECT_FALSE(fs::exists(install_ / "qirvo_temp.$$$"));
    EXPECT_FALSE(fs::exists(install_ / "token.dat"));
}

// The guest account's answer holds a password: a plain http service is not
// asked unless the deployment allows it, and each failure is told.
TEST_F(LauncherWindowsTest, TheGuestAccountIsAskedOverPlainHttpOnlyWhenAllowed) {
    startServer();
    writeLoginList("", "", 0);
    // In the first row the constant is right and the setting forbids asking; in the second asking
    // is allowed and the wrong constant makes the service refuse. Each failure has its own text.
    const struct {
        bool allowPlainHttp;
        std::string constant;
        std::wstring box;
    } rows[] = {
        {false, "abcdefghijkl", login::kGuestPlainHttpText},
        {true, "wrongconstnt", login::kGuestFailedText},
    };
    for (const auto& row : rows) {
        boxes_.clear();
        // One server serves both rows, so its requests are compared with the count at the start of
        // the row.
        const std::size_t before = server_.requests().size();
        auto app = makeApp();
        // Both settings replace what makeApp filled in, which by itself would let the guest
        // sign-in succeed.
        app->m_settings.allowPlainHttpLogin = row.allowPlainHttp;
        app->m_settings.guest.signingConstant = row.constant;
        CTalvorLoginDlg dialog(*app);
        login::test::Driver driver({
            [&] { return dialog.isVisible(); },
            [&] {
                dialog.dispatch(plat::WM_COMMAND, plat::makeCommandWParam(login::ui::IDC_GUEST, plat::BN_CLICKED), 0);
                return true;
            },
            [&] { return !boxes_.empty(); },
            [&] {
                dialog.dispatch(plat::WM_COMMAND, plat::makeCommandWParam(login::ui::IDC_CANCEL_BUTTON, plat::BN_CLICKED), 0);
                return true;
            },
        });
        EXPECT_EQ(dialog.run(nullptr), plat::IDCANCEL);
        EXPECT_EQ(boxes_, std::vector<std::wstring>{row.box});
        // The request count must stay as it was when plain http is not allowed: the refusal comes
        // before anything is sent.
        EXPECT_EQ(server_.requests().size() > before, row.allowPlainHttp);
    }
}

}  // namespace
