// Signing on through the chat library against the local XMPP server: the
// client's own signals, the expert flag, errors and what ends a session.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <purple.h>

#include "app/portraits.h"
#include "app/qirvo_im_client_app.h"
#include "core/app_options.h"
#include "core/foundation.h"
#include "purple/account_registration.h"
#include "purple/account_services.h"
#include "purple/core_setup.h"
#include "purple/event_loop.h"
#include "purple/talvor_account.h"
#include "purple_session.h"
#include "raw_xmpp_stream.h"
#include "skin_images.h"
#include "testkit/support/processes.h"
#include "text/text.h"
#include "ui/image.h"

namespace imtest {
namespace {

// Counts of the signals a test watches; connected for one test.
struct SignalLog {
    int talvorSignedOn = 0;
    std::vector<int> masterhand;
    int accountSignedOff = 0;

    // The log's own address is both the handle that owns the connections and the data passed to
    // the callbacks, so a connected log must stay where it is. The callbacks are plain function
    // pointers that cannot capture, which is why the log arrives as their last argument. Call this
    // before signing on, or early signals are missed.
    void connect() {
        purple_signal_connect(CTalvorAccount::Instance().Handle(), "talvor-signed-on", this,
                              PURPLE_CALLBACK(+[](SignalLog* log) { ++log->talvorSignedOn; }), this);
        purple_signal_connect(CTalvorAccount::Instance().Handle(), "talvor-account-got-masterhand", this,
                              PURPLE_CALLBACK(+[](int flag, SignalLog* log) { log->masterhand.push_back(flag); }),
                              this);
        purple_signal_connect(purple_accounts_get_handle(), "account-signed-off", this,
                              PURPLE_CALLBACK(+[](PurpleAccount*, SignalLog* log) { ++log->accountSignedOff; }),
                              this);
    }
    // One call removes all three connections through their shared handle; without it libpurple
    // would go on calling into a log that is gone.
    ~SignalLog() { purple_signals_disconnect_by_handle(this); }
};

using SignOn = PurpleSession;

TEST_F(SignOn, SignedOnAccountLearnsItsExpertFlag) {
    const struct {
        const char* user;
        const char* password;
        int flag;
    } cases[] = {{"alice", "alice-cookie", 1}, {"bob", "bob-cookie", 0}};
    // Both users sign on in the same core, one after the other, so bob's 0 has to replace the 1
    // that alice left behind. The log is made anew in each round and its counts start at zero.
    for (const auto& c : cases) {
        SignalLog log;
        log.connect();
        PurpleAccount* account = signOn(c.user, c.password);
        ASSERT_NE(account, nullptr);
        // The flag is what the test waits for, and by the time it comes the sign-on signal must
        // have been sent exactly once.
        ASSERT_TRUE(pumpUntil([&] { return !log.masterhand.empty(); })) << c.user << "\n" << server_->log();
        EXPECT_EQ(log.talvorSignedOn, 1) << c.user;
        EXPECT_EQ(log.masterhand, std::vector<int>{c.flag}) << c.user;
        EXPECT_EQ(CTalvorAccount::Instance().IsMasterhand(), c.flag == 1);
        EXPECT_EQ(GetCurrentAccount(), account);
        EXPECT_EQ(GetCurrentAccountName(), std::string(c.user) + "@localhost/talvor");
        // The question is put with the bare address, although the account's own name carries the
        // resource "/talvor".
        EXPECT_TRUE(IsMyself(std::string(c.user) + "@localhost"));
        EXPECT_FALSE(IsMyself("carol@localhost"));
        purple_account_disconnect(account);
        // The next user signs on only after this sign-off has been seen, so the two sessions do
        // not overlap.
        ASSERT_TRUE(pumpUntil([&] { return log.accountSignedOff == 1; }));
    }
}

TEST_F(SignOn, ProgressAndStatusChoicesReachTheMainWindow) {
    PurpleAccount* account = signOn("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(account); })) << server_->log();
    EXPECT_TRUE(window_.saw("SetStatusText "));
    // Drops what the sign-on recorded, so that front() and back() below speak of ShowAccountStatus
    // alone: clearing must come first and selecting last.
    window_.calls.clear();
    ShowAccountStatus(account);
    EXPECT_EQ(window_.calls.front(), "ClearStatusChoices");
    // The numbers are libpurple's status primitives, 2 for available and 5 for away. The choices
    // carry the library's English names here; their translation is checked separately below.
    EXPECT_TRUE(window_.saw("AddStatusChoice Available 2"));
    EXPECT_TRUE(window_.saw("AddStatusChoice Away 5"));
    EXPECT_EQ(window_.calls.back(), "SelectStatusChoice 2");
    EXPECT_EQ(TranslateStatusName("Available"), L"在线");
    EXPECT_EQ(TranslateStatusName("Do not disturb"), L"忙碌");
}

TEST_F(SignOn, WrongPasswordIsReportedAndEndsInSignedOff) {
    SignalLog log;
    log.connect();
    signOn("bob", "not-the-cookie");
    ASSERT_TRUE(pumpUntil([&] { return window_.saw("OnConnectionError"); }));
    // The reason is part of the prefix: a failed authentication is 2 in libpurple, so the line
    // must begin with "OnConnectionError 2". A network error would be 0 and would not match.
    EXPECT_TRUE(window_.saw("OnConnectionError " + std::to_string(PURPLE_CONNECTION_ERROR_AUTHENTICATION_FAILED)))
        << window_.calls.back();
    EXPECT_TRUE(pumpUntil([&] { return log.accountSignedOff == 1; }));
    EXPECT_EQ(log.talvorSignedOn, 0);
}

TEST_F(SignOn, AnAttemptThatNeverConnectsEndsInSignedOff) {
    SignalLog log;
    log.connect();
    // Stopped only after SetUp has stored the port, so the sign-on goes to a port where the server
    // no longer listens.
    server_->stop();
    signOn("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return window_.saw("OnConnectionError"); }));
    EXPECT_TRUE(window_.saw("OnConnectionError " + std::to_string(PURPLE_CONNECTION_ERROR_NETWORK_ERROR)));
    EXPECT_TRUE(pumpUntil([&] { return log.accountSignedOff == 1; }));
}

TEST_F(SignOn, LosingTheServerIsReportedAndARestartedCoreSignsOnAgain) {
    SignalLog first;
    first.connect();
    // The sign-on is part of the condition and so runs at each look, not once: the first look
    // makes the account, later ones find it again and pass it to ConnectTalvorAccount once more.
    ASSERT_TRUE(pumpUntil([&] { return connected(signOn("bob", "bob-cookie")); })) << server_->log();
    server_->stop();
    ASSERT_TRUE(pumpUntil([&] { return window_.saw("OnConnectionError"); }));
    EXPECT_TRUE(window_.saw("OnConnectionError " + std::to_string(PURPLE_CONNECTION_ERROR_NETWORK_ERROR)))
        << window_.calls.back();
    EXPECT_TRUE(pumpUntil([&] { return first.accountSignedOff == 1; }));

    // The port option is not written again, so the sign-on below counts on the server coming back
    // on the port it had.
    ASSERT_TRUE(server_->start()) << server_->log();
    ShutdownLibpurple();
    ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
    // Signal connections end with the core that held them. The first log hears nothing from the
    // restarted core, which needs a log of its own.
    SignalLog second;
    second.connect();
    PurpleAccount* account = signOn("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return second.talvorSignedOn == 1; })) << server_->log();
    EXPECT_TRUE(connected(account));
}

TEST_F(SignOn, NetworkLossKeepsThePasswordAndNetworkReturnTellsTheWindow) {
    SignalLog log;
    log.connect();
    PurpleAccount* account = signOn("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(account); })) << server_->log();
    // The flag has to be off for this test to show anything: on a disconnect libpurple drops a
    // password that is not to be remembered, and the reconnect below depends on it still being
    // there.
    ASSERT_FALSE(purple_account_get_remember_password(account));
    // Calls the client's hook directly, in place of libpurple noticing a change of network. The
    // window is told within the call, so that check needs no pumping, while the sign-off is waited
    // for.
    purple_connections_get_ui_ops()->network_disconnected();
    EXPECT_TRUE(window_.saw("OnConnectionError 0 Unable to connect"));
    EXPECT_TRUE(pumpUntil([&] { return log.accountSignedOff == 1; }));
    EXPECT_STREQ(purple_account_get_password(account), "bob-cookie");
    purple_connections_get_ui_ops()->network_connected();
    EXPECT_TRUE(window_.saw("OnNetworkConnected"));
    // Connects directly and not through signOn, which would set the password again and hide its
    // loss.
    purple_account_connect(account);
    EXPECT_TRUE(pumpUntil([&] { return connected(account); }));
}

TEST_F(SignOn, FontSettingsLiveInTheSignedOnAccount) {
    EXPECT_EQ(ReadAccountFontSettings(), AccountFontSettings{});
    WriteAccountFontSettings({true, false, true, L"微软雅黑", 14, 0x0000FF});  // no account: dropped
    EXPECT_EQ(ReadAccountFontSettings(), AccountFontSettings{});
    PurpleAccount* account = signOn("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(account); })) << server_->log();
    // With an account signed on but nothing stored yet, the font name falls back to this one.
    // Reading it after the restart below would mean that the settings were lost.
    EXPECT_EQ(ReadAccountFontSettings().name, L"宋体");
    const AccountFontSettings chosen{true, false, true, L"微软雅黑", 14, 0x0000FF};
    WriteAccountFontSettings(chosen);
    EXPECT_EQ(ReadAccountFontSettings(), chosen);
    // Kept with the account across a restart of the core.
    ShutdownLibpurple();
    ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
    // The old pointer died with the old core and must be replaced. The sign-on finds the account
    // saved in the same folder, which is what brings the settings back.
    account = signOn("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(account); })) << server_->log();
    EXPECT_EQ(ReadAccountFontSettings(), chosen);
}

TEST_F(SignOn, ShuttingTheCoreDownSignsTheAccountOff) {
    int signedOff = 0;
    purple_signal_connect(purple_accounts_get_handle(), "account-signed-off", &signedOff,
                          PURPLE_CALLBACK(+[](PurpleAccount*, int* count) { ++*count; }), &signedOff);
    ASSERT_TRUE(pumpUntil([&] { return connected(signOn("bob", "bob-cookie")); })) << server_->log();
    ShutdownLibpurple();
    // The loop is not run after the shutdown, so the signal must be sent from within
    // ShutdownLibpurple itself, and just once.
    EXPECT_EQ(signedOff, 1);
    EXPECT_FALSE(IsLibpurpleStarted());
    // Starts the core again so that TearDown finds one to end, as after any other test.
    ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
}

// The core leaves timers of its own behind when it ends: its idle check's
// first run when it ended before its loop ran, and a second idle timer that
// first run arms from inside itself, due five minutes later. Nothing of an
// ended core may run later on its freed state, whatever the process runs
// then (the next core, windows, other tests).
TEST_F(SignOn, NothingOfAnEndedCoreRunsLater) {
    PurpleAccount* account = signOn("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(account); })) << server_->log();
    ShutdownLibpurple();
    // Checked without running the loop in between: the shutdown itself must have removed the
    // sources. A timer due in five minutes would not show up in the short drain below, so the
    // count is the check that catches it.
    EXPECT_EQ(LiveLoopSourceCount(), 0u);

    // Ended before its loop ran once.
    ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
    ShutdownLibpurple();
    EXPECT_EQ(LiveLoopSourceCount(), 0u);
    // Emptied after the shutdown, so that a line found later can only come from something the loop
    // still ran.
    debugLines_.clear();
    // FALSE keeps an iteration from blocking: twenty rounds run whatever is ready and return at
    // once if nothing is.
    for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(debugLines_, std::vector<std::string>{});
    ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
}

// A call posted for the core runs only if that same core still runs when
// the loop gets to it: not after its end, nor in the core started next.
TEST_F(SignOn, CallsPostedForACoreRunOnlyWhileItRuns) {
    std::vector<std::string> ran;
    const auto drain = [] {
        for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
    };
    // The list is captured by reference and outlives the calls posted here. This first one shows
    // that a posted call does run while its core lives.
    PostWhileCoreRuns([&] { ran.push_back("running"); });
    ASSERT_TRUE(pumpUntil([&] { return !ran.empty(); }));

    // Posted to a running core that ends before the loop gets to it, so it must be dropped. The
    // next one is posted while no core runs at all.
    PostWhileCoreRuns([&] { ran.push_back("ended"); });
    ShutdownLibpurple();
    PostWhileCoreRuns([&] { ran.push_back("none"); });
    drain();
    ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
    // Belongs to the second core, which ends before the loop runs. A third core is running when
    // the loop is drained, so a check that merely asked whether some core runs would let this call
    // through.
    PostWhileCoreRuns([&] { ran.push_back("restarted"); });
    ShutdownLibpurple();
    ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
    drain();
    EXPECT_EQ(ran, std::vector<std::string>{"running"});
}

// Thread keys a process can still create: each is made, counted and given
// back.
size_t freeThreadKeys() {
    // The limit of 4096 ends the loop on a system that would hand out keys without end; glibc
    // stops at 1024, so there the count is exact. The keys must be given back, or nothing else in
    // the process could create one.
    std::vector<pthread_key_t> keys;
    pthread_key_t key;
    while (keys.size() < 4096 && pthread_key_create(&key, nullptr) == 0) keys.push_back(key);
    for (pthread_key_t k : keys) pthread_key_delete(k);
    return keys.size();
}

// Restarts of the core within one process (each sign-on of a new user
// restarts it) must not use up the process's thread keys: the TLS
// libraries' took one per restart until the process aborted.
TEST_F(SignOn, RestartsOfTheCoreTakeNoThreadKeys) {
    // One restart comes before the first count, so that keys taken once and then kept do not
    // matter. Only growth shows: at one key per restart, the five below would leave five fewer.
    ShutdownLibpurple();
    ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
    const size_t before = freeThreadKeys();
    for (int i = 0; i < 5; ++i) {
        ShutdownLibpurple();
        ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
    }
    EXPECT_EQ(freeThreadKeys(), before);
}

TEST_F(SignOn, NoSecretReachesTheDebugLinesOrOtherUsers) {
    PurpleAccount* account = signOn("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(account); })) << server_->log();
    // Without any debug lines the loop below would pass without having checked anything.
    ASSERT_FALSE(debugLines_.empty());
    for (const auto& line : debugLines_) {
        EXPECT_EQ(line.find("bob-cookie"), std::string::npos) << line;
        EXPECT_EQ(line.find("Ym9iLWNvb2tpZ"), std::string::npos) << line;  // Base64 of the cookie
    }
    // Marks the buddy list as needing a save, so that the shutdown has one to write.
    purple_blist_schedule_save();
    ShutdownLibpurple();  // writes the account and buddy files
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path() / "purple")) {
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        // The mask keeps the bits of group and others: mode 0600 or 0700 gives 0, while 0644 gives
        // 044 and fails. Folders are visited too and are held to the same rule.
        EXPECT_EQ(info.st_mode & 077, 0u) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0);
    ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
}

TEST_F(SignOn, AccountIsMadeOnlyWithNameAndPasswordAndFoundAgain) {
    auto& talvor = CTalvorAccount::Instance();
    // An empty name or an empty password gives null and no account, so callers have to check the
    // result.
    EXPECT_EQ(talvor.CreateAccount(L"", L"pw", false), nullptr);
    EXPECT_EQ(talvor.CreateAccount(L"dave", L"", false), nullptr);
    talvor.SetLoginInfo(L"dave", L"pw");
    // Setting the login alone makes no account. It does decide whom FindAccount looks for, so it
    // has to name dave before the search below can succeed.
    EXPECT_EQ(talvor.FindAccount(), nullptr);
    PurpleAccount* made = talvor.CreateAccount(L"dave", L"pw", false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(talvor.FindAccount(), made);
    EXPECT_STREQ(purple_account_get_username(made), "dave@localhost/talvor");
    // The default passed here is the opposite of what is expected, so a setting that was not
    // stored fails the check. The same holds for "auth_plain_in_clear" below.
    EXPECT_TRUE(purple_account_get_bool(made, "allow_stranger_message", FALSE));
    EXPECT_FALSE(purple_account_get_remember_password(made));
    // The login cookie of embedded use is never remembered.
    EXPECT_FALSE(purple_account_get_remember_password(talvor.CreateAccount(L"gina", L"cookie", true)));
    // The same request to remember the password now has the other result: refused for gina without
    // this option, granted for hank with it.
    GetAppOptionTable()->entries[L"Standalone"] = L"1";
    EXPECT_TRUE(purple_account_get_remember_password(talvor.CreateAccount(L"hank", L"pw", true)));
    // Loopback may sign in without TLS; any other server needs verified TLS.
    EXPECT_STREQ(purple_account_get_string(made, "connection_security", ""), "opportunistic_tls");
    // The domain is read when an account is made, so changing it now affects only the next
    // account.
    GetAppOptionTable()->entries[L"AccountDomain"] = L"im.example.cn";
    PurpleAccount* remote = talvor.CreateAccount(L"dave", L"pw", true);
    EXPECT_STREQ(purple_account_get_string(remote, "connection_security", ""), "require_tls");
    EXPECT_FALSE(purple_account_get_bool(remote, "auth_plain_in_clear", TRUE));
}

TEST_F(SignOn, UserFoldersFollowTheLoginName) {
    auto& talvor = CTalvorAccount::Instance();
    talvor.SetLoginInfo(L"frank", L"pw");
    // The empty last part adds a closing separator. Paths are compared part by part, so "frank"
    // and "frank/" would not be equal.
    EXPECT_EQ(GetUserFolder(), GetUserDataFolder() / "frank" / "");
    EXPECT_EQ(GetTempFolder(), GetUserDataFolder() / "frank" / "temp" / "");
    // The folder must exist by now and not just have a name, so callers can write into it at once.
    EXPECT_TRUE(std::filesystem::is_directory(GetTempFolder()));
    // Joined to the data folder, this name would lead out of it. Both functions answer with an
    // empty path instead, which callers must take as having no folder.
    talvor.SetLoginInfo(L"../evil", L"pw");
    EXPECT_TRUE(GetUserFolder().empty());
    EXPECT_TRUE(GetTempFolder().empty());
}

TEST_F(SignOn, AnAccountWithoutPasswordGetsTheDefaultOneAndThePort) {
    auto& talvor = CTalvorAccount::Instance();
    talvor.SetLoginInfo(L"erin", L"x");
    PurpleAccount* account = talvor.CreateAccount(L"erin", L"x", false);
    // CreateAccount refuses an empty password, so the account is made with one that is then taken
    // away.
    purple_account_set_password(account, nullptr);
    // The server learns this user with the default password, so reaching the connected state shows
    // that the default was really used to sign on.
    server_->addUser("erin", "vorbe");
    ConnectTalvorAccount(account);
    EXPECT_STREQ(purple_account_get_password(account), "vorbe");
    EXPECT_EQ(purple_account_get_int(account, "port", -1), server_->port());
    EXPECT_TRUE(pumpUntil([&] { return connected(account); })) << server_->log();
}

TEST_F(SignOn, AccountIconIsStoredPrivatelyAndAnnounced) {
    std::vector<int> changed;
    purple_signal_connect(CTalvorAccount::Instance().Handle(), "talvor-account-icon-changed", &changed,
                          PURPLE_CALLBACK(+[](int flag, std::vector<int>* log) { log->push_back(flag); }), &changed);
    // The file exists, so only the missing sign-on can be the reason that nothing happens.
    SetAccountIcon(folder_.write("ignored.png", "x"));  // not signed on: nothing
    EXPECT_TRUE(changed.empty());
    ASSERT_TRUE(pumpUntil([&] { return connected(signOn("bob", "bob-cookie")); })) << server_->log();
    EXPECT_TRUE(GetAccountIconFile().empty());
    // An empty path and a missing file are both ignored while signed on: no icon is set and no
    // signal is sent.
    SetAccountIcon({});
    SetAccountIcon(folder_.path() / "missing.png");
    EXPECT_TRUE(changed.empty());
    // Only the signature is that of a PNG; what follows is no picture. The file is therefore
    // expected back byte for byte, without having been decoded.
    const std::string picture = std::string("\x89PNG\r\n\x1a\n") + "-picture-bytes";
    SetAccountIcon(folder_.write("face.png", picture));
    // The signal comes from within SetAccountIcon, as the loop is not run in between. A single
    // entry also shows that the ignored calls above sent none.
    EXPECT_EQ(changed, std::vector<int>{1});
    const auto stored = GetAccountIconFile();
    EXPECT_EQ(stored.parent_path().filename(), "icons");
    ASSERT_FALSE(stored.empty());
    std::ifstream in(stored, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), picture);
    struct stat info {};
    ASSERT_EQ(::stat(stored.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(SignOn, PortraitsComeFromTheIconCacheElseTheDefault) {
    // The widths tell the pictures apart: 4 means the default and 7 the account's own.
    plat::Image fallback(4, 4), own(7, 5);
    fallback.fill(0x00808080);
    own.fill(0x0000FF00);
    ASSERT_TRUE(fallback.save(folder_.path() / "default.png"));
    ASSERT_TRUE(own.save(folder_.path() / "own.png"));
    ui::GetSkinImageTable().clear();
    ui::AddSkinImage(ui::GetSkinImageTable(), L"DefaultPortrait", (folder_.path() / "default.png").wstring());

    ASSERT_TRUE(pumpUntil([&] { return connected(signOn("bob", "bob-cookie")); })) << server_->log();
    auto portrait = LoadAccountPortrait();
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->width(), 4);
    SetAccountIcon(folder_.path() / "own.png");
    portrait = LoadAccountPortrait();
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->width(), 7);
    // A buddy that is not known gets the default as well, even though the account now has an icon
    // of its own.
    EXPECT_EQ(LoadBuddyPortrait("nobody@localhost")->width(), 4);

    int status = 0;
    // The file can be read but not decoded, and the caller learns of that through the status.
    LoadImageFromFile(folder_.write("text.png", "not a picture"), status);
    EXPECT_NE(status, 0);
    ui::ReleaseSkinImageTable();
    // With the skin images released there is no default left to fall back on, so callers have to
    // be ready for null.
    EXPECT_EQ(LoadBuddyPortrait("nobody@localhost"), nullptr);
}

// Of the system's plug-ins the core probes only those the client uses, at
// every start: no script loader (their interpreters break on restarts)
// and no other protocol; XMPP is there.
TEST_F(SignOn, OnlyTheClientsPluginsAreProbedAndALostServerEndsNoProgram) {
    for (int start = 0; start < 3; ++start) {
        if (start > 0) {
            ShutdownLibpurple();
            ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
        }
        std::vector<std::string> probed;
        for (GList* p = purple_plugins_get_all(); p != nullptr; p = p->next) {
            const auto* plugin = static_cast<const PurplePlugin*>(p->data);
            // A plug-in that was not loaded from a file has no path, and building a path from null
            // would be undefined. Only file names are kept, because that is what the client's list
            // is compared with.
            if (plugin->path != nullptr) probed.push_back(std::filesystem::path(plugin->path).filename().string());
        }
        for (const std::string& name : probed)
            EXPECT_NE(std::find(std::begin(kClientPlugins), std::end(kClientPlugins), name), std::end(kClientPlugins))
                << name;
        EXPECT_FALSE(probed.empty());
        EXPECT_NE(purple_find_prpl("prpl-jabber"), nullptr);
    }
    // A write to a server that went away is an error the plug-in reports,
    // not a signal that ends the program.
    struct sigaction pipe {};
    // With no new action given, sigaction only reports the current one and changes nothing.
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &pipe), 0);
    EXPECT_EQ(pipe.sa_handler, SIG_IGN);
}

TEST_F(SignOn, DebugWindowOpensAtStartWhenOptionAndPreferenceSaySo) {
    int opened = 0;
    // Counts the openings: one from the direct call, still one after a restart with only the
    // preference on, two after a restart with the option on as well. The preference outlives the
    // restart, and the option is set before the core starts because it is looked at during the
    // start.
    SetDebugWindowOpener([&] { ++opened; });
    ShowDebugWindow();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(purple_prefs_get_bool("/talvor/debug/enabled"));
    ShutdownLibpurple();
    ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
    EXPECT_EQ(opened, 1);  // the option is off
    GetAppOptionTable()->entries[L"DebugWindow"] = L"1";
    ShutdownLibpurple();
    ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
    EXPECT_EQ(opened, 2);
    // The opener refers to a local variable and has to be taken out before the test returns.
    SetDebugWindowOpener(nullptr);
}

using Requests = PurpleSession;

TEST_F(Requests, QuestionsAreAnsweredLaterWithTheRefusingAction) {
    // The callback is a plain function pointer and cannot capture, so the list is static. It is
    // emptied first because its contents would otherwise last into a repeated run.
    static std::vector<int> chosen;
    chosen.clear();
    const auto record = +[](void*, int index) { chosen.push_back(index); };
    // The default action is index 0, Accept. The expected answer is 1, Reject, so the default is
    // not what gets chosen.
    purple_request_action(nullptr, "Accept certificate?", nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 2,
                          "Accept", record, "Reject", record);
    EXPECT_TRUE(chosen.empty());  // never inside the request call
    ASSERT_TRUE(pumpUntil([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, std::vector<int>{1});

    // A request the library closes first is never answered.
    void* handle = purple_request_action(nullptr, "Again?", nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                         2, "Yes", record, "No", record);
    purple_request_close(PURPLE_REQUEST_ACTION, handle);
    // Asked after the closed request, this one gives the loop something to wait for. It has a
    // single action, so its answer is 0 and the list becomes 1, 0; an answer from the closed
    // request would have put another 1 into it.
    purple_request_action(nullptr, "Later", nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 1, "OK", record);
    ASSERT_TRUE(pumpUntil([&] { return chosen.size() == 2; }));
    EXPECT_EQ(chosen, (std::vector<int>{1, 0}));
}

TEST_F(Requests, AUserFormTakesTheFindContactText) {
    static std::string sent;
    static int cancelled = 0;
    sent.clear();
    cancelled = 0;
    window_.findText = L"张三";
    const auto ok = +[](void*, PurpleRequestFields* fields) { sent = purple_request_fields_get_string(fields, "user"); };
    const auto cancel = +[](void*, PurpleRequestFields*) { ++cancelled; };
    // Both forms use the field id "user" and differ only in the label, as the requests do in their
    // title. The id alone therefore cannot be what decides that one is filled in and the other
    // cancelled.
    const auto makeForm = [](const char* label) {
        PurpleRequestFields* fields = purple_request_fields_new();
        PurpleRequestFieldGroup* group = purple_request_field_group_new(nullptr);
        purple_request_fields_add_group(fields, group);
        purple_request_field_group_add_field(group, purple_request_field_string_new("user", label, nullptr, FALSE));
        return fields;
    };
    purple_request_fields(nullptr, "Search", nullptr, nullptr, makeForm("User"), "OK", G_CALLBACK(ok), "Cancel",
                          G_CALLBACK(cancel), nullptr, nullptr, nullptr, nullptr);
    purple_request_fields(nullptr, "Other", nullptr, nullptr, makeForm("Nick"), "OK", G_CALLBACK(ok), "Cancel",
                          G_CALLBACK(cancel), nullptr, nullptr, nullptr, nullptr);
    // Waits for both outcomes, since either request may be answered first.
    ASSERT_TRUE(pumpUntil([&] { return !sent.empty() && cancelled == 1; }));
    EXPECT_EQ(sent, "张三");
}

// In-band registration through the chat library against the real server.
class Registration : public PurpleSession {
protected:
    // Has to happen in the constructor: gtest calls SetUp after it, and SetUp passes the flag on
    // before it starts the server.
    Registration() { allowRegistration_ = true; }
};

TEST_F(Registration, FreshNameIsRegisteredAndSignsOnTakenNameIsRefused) {
    const struct {
        const char* user;
        const char* password;
        bool accepted;
    } cases[] = {{"dave", "dave-secret", true}, {"bob", "stolen", false}};
    for (const auto& c : cases) {
        SignalLog log;
        log.connect();
        PurpleAccount* account = CTalvorAccount::Instance().CreateAccount(plat::text::fromUtf8(c.user),
                                                                          plat::text::fromUtf8(c.password), false);
        ASSERT_NE(account, nullptr);
        // The registration does not go through ConnectTalvorAccount, which sets the port in a
        // normal sign-on, so the test sets it here.
        purple_account_set_int(account, "port", server_->port());
        std::vector<bool> outcomes;
        // The callback writes into variables of this round, so the round must not end before the
        // registration has; the wait below sees to that.
        RegisterAccountOnServer(account, [&](PurpleAccount* answered, bool registered) {
            EXPECT_EQ(answered, account);
            outcomes.push_back(registered);
        });
        EXPECT_TRUE(IsAccountRegistering(account));
        // Answered, and the registration's connection closed.
        ASSERT_TRUE(pumpUntil([&] { return !IsAccountRegistering(account); })) << c.user << "\n" << server_->log();
        // Compares the whole list, so a second answer would fail the test as much as a wrong one.
        EXPECT_EQ(outcomes, std::vector<bool>{c.accepted}) << c.user << "\n" << server_->log();
        EXPECT_TRUE(purple_account_is_disconnected(account));
        EXPECT_EQ(log.talvorSignedOn, 0) << "a registration signs no one on";
        EXPECT_FALSE(window_.saw("OnConnectionError")) << c.user;
        // The server keeps the password of the first owner of a name.
        testkit::RawXmppStream stream(server_->port());
        // Signs in without libpurple, so the answer is the server's own. For dave it shows that
        // the account exists; for bob the sign-in must fail, because the refused registration may
        // not have replaced his password.
        const std::string answer = stream.signIn(server_->domain(), c.user, c.password);
        EXPECT_EQ(answer.find("<success") != std::string::npos, c.accepted) << c.user << ": " << answer;
    }
    // The new account signs on through the client with the password it
    // was registered with.
    PurpleAccount* dave = signOn("dave", "dave-secret");
    EXPECT_TRUE(pumpUntil([&] { return connected(dave); })) << server_->log();
}

// The session's server takes no registrations; nothing listens on the
// other port. Either way the registration fails without touching the
// main window's connection state.
TEST_F(SignOn, RegistrationFailsWhereTheServerTakesNoneOrIsNotReached) {
    const struct {
        const wchar_t* user;
        int port;
    } cases[] = {{L"dave", server_->port()}, {L"erin", testkit::freeLoopbackPort()}};
    for (const auto& c : cases) {
        PurpleAccount* account = CTalvorAccount::Instance().CreateAccount(c.user, L"secret", false);
        purple_account_set_int(account, "port", c.port);
        std::vector<bool> outcomes;
        RegisterAccountOnServer(account, [&](PurpleAccount*, bool registered) { outcomes.push_back(registered); });
        ASSERT_TRUE(pumpUntil([&] { return !IsAccountRegistering(account); })) << c.port << "\n" << server_->log();
        // One answer only, although both the refusal and the closing connection could be taken for
        // a failure.
        EXPECT_EQ(outcomes, std::vector<bool>{false}) << c.port;
        EXPECT_TRUE(purple_account_is_disconnected(account));
    }
    EXPECT_FALSE(window_.saw("OnConnectionError"));
    // An ordinary sign-on shows its progress here; a registration leaves the status text alone.
    EXPECT_FALSE(window_.saw("SetStatusText"));
}

TEST_F(Registration, AnAccountWithAConnectionIsNotRegisteredAgain) {
    PurpleAccount* bob = signOn("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(bob); })) << server_->log();
    std::vector<bool> outcomes;
    RegisterAccountOnServer(bob, [&](PurpleAccount*, bool registered) { outcomes.push_back(registered); });
    // The refusal is given within the call, before the loop runs again, so the callback can come
    // before RegisterAccountOnServer returns.
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_FALSE(IsAccountRegistering(bob));
    // The refused registration must leave the existing connection as it was.
    EXPECT_TRUE(connected(bob));
}

}  // namespace
}  // namespace imtest
