// The download progress dialog against a local web server, and the in-place
// editor of list items.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>

#include "qvutility.h"
#include "terminal/shell/download_progress_dialog.h"
#include "terminal/shell/list_item_editor.h"
#include "testkit/httpd/http_server.h"
#include "testkit/httpd/tls_identity.h"
#include "testkit/support/file_size_limit.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/controls/list_box.h"
#include "ui/message_ids.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a caller that must tell missing from
// empty has to check existence as well. Binary mode keeps the bytes as stored.
std::string readWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Keeps the dialog's handle so that a server handler can press Cancel.
class HandleKeepingDownloadDlg : public shell::CDownloadProgressDlg {
public:
    using CDownloadProgressDlg::CDownloadProgressDlg;
    // Atomic because the dialog's thread writes it and a server handler reads it from another
    // thread. 0 means the dialog has no window yet.
    std::atomic<plat::Handle> shown{0};

protected:
    // The handle is known before the base starts the transfer: the server's
    // route may ask for it as soon as the worker connects.
    bool onInitDialog() override {
        shown = handle();
        return CDownloadProgressDlg::onInitDialog();
    }
};

// Runs the dialog against a TLS server that delivers a known payload, with a second plain server
// started only on demand. A handler can hold back its answer by waiting on opened_ until release()
// sets released_.
class DownloadProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        folder_ = fs::temp_directory_path() / "download";
        fs::create_directories(folder_);
        // 300 * 1024 is the 307200 that the status text must show. The running alphabet makes
        // bytes out of place visible in the comparison.
        payload_.resize(300 * 1024);
        for (size_t i = 0; i < payload_.size(); ++i) payload_[i] = static_cast<char>('a' + i % 26);
        server_.route("GET", "/setup.exe", [this](const testkit::HttpRequest&) {
            testkit::HttpResponse r;
            r.body = payload_;
            return r;
        });
        // The host's certificate is trusted through the installation's CA
        // setting, as a broker's own download host would be.
        const testkit::TlsIdentity identity = testkit::makeSelfSignedIdentity();
        ASSERT_FALSE(identity.certificatePem.empty());
        std::ofstream(folder_ / "download-ca.pem") << identity.certificatePem;
        const fs::path sys = CQvPathMgr::Instance().GetSysDataPath();
        fs::create_directories(sys);
        // The setting has to be on disk before a dialog connects, since it names the certificate
        // file the download is checked against.
        std::ofstream(sys / "talvor.ini") << "[Terminal]\nDownloadCaFile=" << (folder_ / "download-ca.pem").string() << "\n";
        ASSERT_TRUE(server_.startTls(identity));
    }
    void TearDown() override {
        // Released before the server stops, so that a handler still waiting at the gate can finish
        // instead of sitting out its time limit.
        release();
        server_.stop();
        std::error_code ec;
        // The setting lies outside the test's own folder and would otherwise stay for later tests.
        // The error code keeps a missing file from throwing.
        fs::remove(fs::path(CQvPathMgr::Instance().GetSysDataPath()) / "talvor.ini", ec);
    }
    void release() {
        // The flag changes under the lock so that a waiter cannot check it, miss the notification
        // and then sleep. It stays true, so a second call does no harm.
        std::lock_guard lock(gate_);
        released_ = true;
        opened_.notify_all();
    }
    std::wstring url(const std::string& path) const {
        return plat::text::fromUtf8(server_.baseUrl() + path);
    }
    // The same installer on a plain http host.
    std::wstring plainUrl(const std::string& path) {
        // A port of 0 means the server has not been started, so the route and the start happen on
        // the first call only.
        if (!plain_.port()) {
            plain_.route("GET", "/setup.exe", [this](const testkit::HttpRequest&) {
                testkit::HttpResponse r;
                r.body = payload_;
                return r;
            });
            plain_.start();
        }
        return plat::text::fromUtf8(plain_.baseUrl() + path);
    }
    testkit::HttpServer plain_;

    fs::path folder_;
    std::string payload_;
    testkit::HttpServer server_;
    // The gate is declared after server_ and is therefore destroyed before it. Handlers use the
    // gate, so the server must already be stopped in TearDown.
    std::mutex gate_;
    std::condition_variable opened_;
    bool released_ = false;
};

// The modal loop ends by itself once the transfer is complete; nobody presses a button here.
TEST_F(DownloadProgressDialogTest, WholeFileEndsWithOkAndTheBarFull) {
    const fs::path target = folder_ / "setup.exe";
    shell::CDownloadProgressDlg dlg(url("/setup.exe"), target.wstring());
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(readWhole(target), payload_);
    EXPECT_EQ(dlg.progressPos(), 100);
    EXPECT_EQ(dlg.statusText(), L"下载 (100.00%) 307200 / 307200 字节");
    ASSERT_FALSE(server_.requests().empty());
    // The header is looked up by its lower-case name.
    EXPECT_EQ(server_.requests().back().headers["user-agent"], "Talvor-download");
}

TEST_F(DownloadProgressDialogTest, AFileThatCannotBeWrittenEndsWithCancelAndLeavesTheOldOne) {
    // The parent folder does not exist, so the target cannot be created even though the server
    // would deliver the file.
    const fs::path missing = folder_ / "missing" / "setup.exe";
    {
        shell::CDownloadProgressDlg dlg(url("/setup.exe"), missing.wstring());
        EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    }
    EXPECT_FALSE(fs::exists(missing));
    // A full disk: the installer downloaded before stays whole, and no part
    // of the new one is left beside it.
    const fs::path target = folder_ / "setup.exe";
    std::ofstream(target) << "older installer";
    {
        // 4096 bytes are far fewer than the payload's 307200, so writing fails partway. The limit
        // ends with the block, before the old file is read back.
        testkit::FileSizeLimit full(4096);
        shell::CDownloadProgressDlg dlg(url("/setup.exe"), target.wstring());
        EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    }
    EXPECT_EQ(readWhole(target), "older installer");
    // A starts-with test on each name: entries beginning with ".setup.exe." count as leftovers,
    // while setup.exe itself may stay.
    for (const auto& e : fs::directory_iterator(folder_))
        EXPECT_NE(e.path().filename().string().rfind(".setup.exe.", 0), 0u) << e.path();
}

TEST_F(DownloadProgressDialogTest, FailedTransfersEndWithCancel) {
    const int closedPort = testkit::freeLoopbackPort();
    // In order: a path without a route, a port nobody listens on, a local file, and a plain http
    // server that would deliver the right bytes if asked. Building the array already starts that
    // last server.
    const std::wstring cases[] = {
        url("/no-such-installer.exe"),  // an error page is not the file
        L"http://127.0.0.1:" + std::to_wstring(closedPort) + L"/setup.exe",
        L"file://" + (folder_ / "elsewhere.bin").wstring(),  // only web addresses are fetched
        plainUrl("/setup.exe"),  // a program is never taken over plain http
    };
    // The file really exists, so the file address fails because of its scheme and not for want of
    // a source.
    std::ofstream(folder_ / "elsewhere.bin") << "local";
    for (const std::wstring& address : cases) {
        SCOPED_TRACE(plat::text::toUtf8(address));
        const fs::path target = folder_ / "failed.exe";
        shell::CDownloadProgressDlg dlg(address, target.wstring());
        EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
        EXPECT_NE(readWhole(target), "local");
        EXPECT_FALSE(fs::exists(target));
    }
    // The plain address is refused before any request goes out; rejecting the answer afterwards
    // would leave a request here.
    EXPECT_TRUE(plain_.requests().empty());
}

TEST_F(DownloadProgressDialogTest, CancelDuringTheTransferEndsAtOnce) {
    // The dialog comes first because the handler captures it by reference, and the route is set
    // before DoModal because the transfer starts while the dialog initialises.
    HandleKeepingDownloadDlg dlg(url("/slow.exe"), (folder_ / "slow.exe").wstring());
    server_.route("GET", "/slow.exe", [this, &dlg](const testkit::HttpRequest&) {
        // The user presses Cancel while the server has not answered.
        testkit::waitFor([&dlg] { return dlg.shown.load() != 0; }, std::chrono::seconds(20));
        // Posted, not called directly: the handler runs on a server thread, and the dialog must
        // treat the message in its own loop.
        plat::post(dlg.shown.load(), plat::WM_COMMAND, plat::makeCommandWParam(plat::IDCANCEL, 0));
        std::unique_lock lock(gate_);
        // The answer is held until release() or for 20 seconds. The test calls release() only
        // after DoModal has returned, so the cancel does not depend on the server's reply.
        opened_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
        testkit::HttpResponse r;
        r.body = "late";
        return r;
    });
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    release();
}

// The counts are doubles because a download can exceed an int: 2147483648 is one more than the
// largest 32-bit value. A total of 0 gives empty text, as no percentage can be formed, and 1 of 3
// is rounded to 33.33.
TEST(DownloadProgressText, FollowsTheByteCounts) {
    struct Case {
        double received, total;
        std::wstring text;
    } cases[] = {
        {0, 0, L""},  // no length known: the text stays
        {0, 1000, L"下载 (0.00%) 0 / 1000 字节"},
        {512, 1024, L"下载 (50.00%) 512 / 1024 字节"},
        {1, 3, L"下载 (33.33%) 1 / 3 字节"},
        // Beyond what an int holds.
        {2147483648.0, 4294967296.0, L"下载 (50.00%) 2147483648 / 4294967296 字节"},
        {5368709120.0, 5368709120.0, L"下载 (100.00%) 5368709120 / 5368709120 字节"},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::CDownloadProgressDlg::FormatProgress(c.received, c.total), c.text);
}

// ---- In-place list item editor --------------------------------------------------------

class ClickRecordingListBox : public plat::ListBox {
public:
    std::vector<plat::Point> presses;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_LBUTTONDOWN) presses.push_back(plat::pointFromLParam(m.lparam));
        return plat::ListBox::handleMessage(m);
    }
};

// Puts a list of four items, valid indexes 0 to 3, in a visible host window. What the editor
// reports is gathered in results_ as text and accepted flag, in order.
class ListItemEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        ASSERT_TRUE(host_.create(nullptr, plat::Rect::fromSize(100, 100, 300, 240), plat::ws::Popup | plat::ws::Visible));
        ASSERT_TRUE(list_.create(host_, 50, plat::Rect::fromSize(10, 10, 200, 200), plat::LBS_NOTIFY));
        list_.show();
        for (const wchar_t* name : {L"自选股", L"银行", L"券商", L"白酒"}) list_.addString(name);
    }
    shell::CLBEditorWnd* open(int index, const std::wstring& text) {
        // Created with new and never deleted by the tests, because the editor deletes itself. Its
        // callback writes into this fixture, so an editor must be finished before the fixture
        // goes.
        auto* editor = new shell::CLBEditorWnd(&list_, [this](const std::wstring& t, int accepted) {
            results_.push_back({t, accepted});
        });
        return editor->StartEdit(index, text) ? editor : nullptr;
    }

    plat::Window host_;
    ClickRecordingListBox list_;
    std::vector<std::pair<std::wstring, int>> results_;
};

TEST_F(ListItemEditorTest, RefusesIndexesOutsideTheList) {
    // The two values lie just outside the valid range at either end. A refused edit must not
    // report a result either.
    for (int index : {-1, 4}) {
        EXPECT_EQ(open(index, L"x"), nullptr) << index;
        plat::Application::processEvents();
    }
    EXPECT_TRUE(results_.empty());
}

TEST_F(ListItemEditorTest, OpensOverTheItemWithSixCharactersAtMost) {
    shell::CLBEditorWnd* editor = open(1, L"ABCDEFGH");
    ASSERT_NE(editor, nullptr);
    const plat::Rect item = list_.itemRect(1);
    const plat::Rect placed = editor->geometryInParent();
    // The editor covers the item and one pixel more on every side, so its frame lies around the
    // item's text instead of over it.
    EXPECT_EQ(placed.left, item.left - 1);
    EXPECT_EQ(placed.top, item.top - 1);
    EXPECT_EQ(placed.right, item.right + 1);
    EXPECT_EQ(placed.bottom, item.bottom + 1);
    // The limit of six applies to the starting text as well as to typing: the eight letters are
    // cut before the caret is placed at 6.
    EXPECT_EQ(editor->text(), L"ABCDEF");
    EXPECT_EQ(editor->getSel(), std::make_pair(6, 6)) << "caret at the end, nothing selected";
    editor->typeText(L"XY");
    EXPECT_EQ(editor->text(), L"ABCDEF") << "typing beyond six characters is refused";
    editor->dispatch(plat::WM_KEYDOWN, plat::VK_RETURN);
    ASSERT_EQ(results_.size(), 1u);
    EXPECT_EQ(results_[0], std::make_pair(std::wstring(L"ABCDEF"), 1));
}

TEST_F(ListItemEditorTest, EndingKeysGiveTheTextOnce) {
    struct Case {
        int key;
        // 1 when the edit is accepted, 0 when it is cancelled.
        int accepted;
    } cases[] = {{plat::VK_RETURN, 1}, {plat::VK_TAB, 1}, {plat::VK_ESCAPE, 0}};
    for (const Case& c : cases) {
        results_.clear();
        shell::CLBEditorWnd* editor = open(2, L"券商");
        ASSERT_NE(editor, nullptr);
        editor->setText(L"证券");
        // dispatch handles the key before it returns, so the result is there without running the
        // event loop.
        editor->dispatch(plat::WM_KEYDOWN, static_cast<plat::WParam>(c.key));
        // What follows the end (focus leaving the gone editor) changes nothing.
        editor->dispatch(plat::WM_KILLFOCUS);
        editor->dispatch(plat::WM_KEYDOWN, plat::VK_RETURN);
        ASSERT_EQ(results_.size(), 1u) << c.key;
        // Escape also hands over the edited text, not the original; only the flag 0 tells the
        // receiver to discard it.
        EXPECT_EQ(results_[0], std::make_pair(std::wstring(L"证券"), c.accepted)) << c.key;
        // The window is gone but the object still lives until events are processed, which is why
        // the pointer may be used here and not after the next line.
        EXPECT_FALSE(editor->exists());
        plat::Application::processEvents();  // the editor deletes itself
    }
}

// Leaving the editor counts as accepting, just like Return; only Escape gives 0.
TEST_F(ListItemEditorTest, FocusLossAccepts) {
    shell::CLBEditorWnd* editor = open(0, L"自选股");
    ASSERT_NE(editor, nullptr);
    editor->dispatch(plat::WM_KILLFOCUS);
    ASSERT_EQ(results_.size(), 1u);
    EXPECT_EQ(results_[0].second, 1);
    plat::Application::processEvents();
}

TEST_F(ListItemEditorTest, AClickOnAnotherItemAcceptsAndReachesTheList) {
    shell::CLBEditorWnd* editor = open(0, L"自选股");
    ASSERT_NE(editor, nullptr);
    const plat::Rect other = list_.itemRect(3);
    const plat::Point inList{other.left + 5, other.top + 3};
    // The press is delivered to the editor although it lies outside it, so the point goes from
    // list to screen to editor coordinates.
    const plat::Point inEditor = editor->screenToClient(list_.clientToScreen(inList));
    editor->dispatch(plat::WM_LBUTTONDOWN, 0, plat::pointToLParam(inEditor));
    ASSERT_EQ(results_.size(), 1u);
    EXPECT_EQ(results_[0].second, 1);
    // The result is reported at once, but the press reaches the list through the event loop, so
    // events are processed until it arrives. It must come back in the list's coordinates.
    ASSERT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return !list_.presses.empty();
    }));
    EXPECT_EQ(list_.presses.back().x, inList.x);
    EXPECT_EQ(list_.presses.back().y, inList.y);
}

TEST_F(ListItemEditorTest, AClickInsideTheEditorKeepsEditing) {
    shell::CLBEditorWnd* editor = open(1, L"银行");
    ASSERT_NE(editor, nullptr);
    editor->dispatch(plat::WM_LBUTTONDOWN, 0, plat::pointToLParam({3, 3}));
    EXPECT_TRUE(results_.empty());
    EXPECT_TRUE(editor->exists());
    // Ends the edit so that the editor can delete itself before the list and the fixture are
    // destroyed.
    editor->dispatch(plat::WM_KEYDOWN, plat::VK_ESCAPE);
    plat::Application::processEvents();
}

TEST_F(ListItemEditorTest, GoesWithItsList) {
    shell::CLBEditorWnd* editor = open(1, L"银行");
    ASSERT_NE(editor, nullptr);
    list_.destroy();  // the editor's window goes with it; the object deletes itself
    plat::Application::processEvents();
    // Losing the list is neither accepting nor cancelling, so the callback is not called at all.
    EXPECT_TRUE(results_.empty());
}

}  // namespace
