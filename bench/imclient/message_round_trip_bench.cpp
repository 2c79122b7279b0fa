// One chat message from send to the partner's conversation through the
// local XMPP server: the client's path (stored form, the chat library on
// both ends, glib's loop) beside the same message between two raw streams
// on the same server. The target: a median under 20 ms.
//
//   build/bin/imclient_round_trip_bench --benchmark_min_time=2
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <glib.h>
#include <purple.h>

#include "core/app_options.h"
#include "core/char_format.h"
#include "core/stored_message.h"
#include "prosody_server.h"
#include "purple/conversation_services.h"
#include "purple/core_setup.h"
#include "purple/main_window_services.h"
#include "purple/talvor_account.h"
#include "raw_xmpp_stream.h"

namespace {

// Counts what reaches the partner; every other call is dropped.
struct CountingWindow : IMainWindowServices {
    // Stays null until both accounts exist; no conversation's account matches it before then.
    PurpleAccount* partner = nullptr;
    // Only ever grows, so a caller takes its value before sending and waits for a larger one.
    int received = 0;
    // Both accounts live in this process, so the sender's own conversation is reported here too.
    // The account test keeps that one out, and the flags must equal PURPLE_MESSAGE_RECV exactly: a
    // message with a further flag set is not counted.
    void OnConversationWritten(PurpleConversation* c) override {
        if (purple_conversation_get_account(c) == partner && GetConversationUiData(c)->flags == PURPLE_MESSAGE_RECV)
            ++received;
    }
    void OnNetworkConnected() override {}
    void OnConnectionError(const std::string&, int) override {}
    void SetStatusText(const std::wstring&) override {}
    void ClearStatusChoices() override {}
    void AddStatusChoice(const std::wstring&, int) override {}
    void SelectStatusChoice(int) override {}
    void InsertBlistNode(PurpleBlistNode*) override {}
    void UpdateBlistNodeText(PurpleBlistNode*) override {}
    void RemoveBlistNode(PurpleBlistNode*) override {}
    void ShowAddContact(const std::wstring&) override {}
    void ShowValidationRequest(const FriendRequest&) override {}
    std::wstring GetFindContactText() override { return {}; }
    void ShowSearchRows(const std::vector<std::wstring>&) override {}
    void ShowNotice(const std::wstring&) override {}
    void AttachConversationToLiveRoom(PurpleConversation*) override {}
    void PresentConversation(PurpleConversation*) override {}
    void PresentCircleChat(PurpleConversation*) override {}
    void CloseConversationWindow(PurpleConversation*) override {}
    void ShowHistory(const std::wstring&, const std::vector<std::string>&) override {}
};

// Runs glib's default loop on this thread until done() holds, and returns false if the 30 seconds
// have passed when a new turn is due. done() is tested first, so a condition that already holds
// costs no turn.
bool pump(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // TRUE blocks until an event source is ready, so the wait neither spins nor adds a polling
        // interval to the measured time.
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

// Owns the server, the two client accounts and the window they report to. The server is declared
// first and so destroyed last, after the destructor body has shut the library down.
struct Session {
    testkit::ProsodyServer server;
    std::filesystem::path folder;
    CountingWindow window;
    PurpleConversation* conversation = nullptr;

    Session() {
        for (const char* user : {"alice", "bob", "carol", "dave"}) server.addUser(user, "pw");
        if (!server.start()) std::abort();
        folder = std::filesystem::temp_directory_path() / ("imclient-bench-" + std::to_string(::getpid()));
        auto& options = GetAppOptionTable()->entries;
        options[L"AccountDomain"] = L"localhost";
        options[L"AccountResource"] = L"bench";
        options[L"Port"] = std::to_wstring(server.port());
        // Registered before InitLibpurple and withdrawn only after ShutdownLibpurple, so the
        // library has a window to call for its whole life.
        SetMainWindowServices(&window);
        if (!InitLibpurple(folder)) std::abort();
        auto& talvor = CTalvorAccount::Instance();
        // One shared object takes the login of each user in turn, so setting the login, creating
        // the account and connecting it stay together per user.
        talvor.SetLoginInfo(L"alice", L"pw");
        PurpleAccount* alice = talvor.CreateAccount(L"alice", L"pw", false);
        ConnectTalvorAccount(alice);
        talvor.SetLoginInfo(L"bob", L"pw");
        PurpleAccount* bob = talvor.CreateAccount(L"bob", L"pw", false);
        ConnectTalvorAccount(bob);
        window.partner = bob;
        // The connect calls need the loop to make progress, so both sign-ins finish inside this
        // one wait.
        if (!pump([&] { return purple_account_is_connected(alice) && purple_account_is_connected(bob); }))
            std::abort();
        // The resource after the slash must match the AccountResource option above, as the message
        // is addressed to that one session of bob.
        conversation = purple_conversation_new(PURPLE_CONV_TYPE_IM, alice, "bob@localhost/bench");
    }
    ~Session() {
        ShutdownLibpurple();
        SetMainWindowServices(nullptr);
        std::error_code ec;
        // The error_code form reports a failed removal without throwing, which a destructor must
        // not do.
        std::filesystem::remove_all(folder, ec);
    }
};

Session& session() {
    static Session s;
    return s;
}

// Takes the median by partial ordering, which reorders the caller's samples. With an even count it
// is the upper of the middle two: 1, 2, 3, 9 gives index 2, so 3.
void reportMedian(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty()) return;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
}

void ClientMessageRoundTrip(benchmark::State& state) {
    Session& s = session();
    // Built once ahead of the loop, so the time to make the stored form is not measured.
    const std::wstring stored =
        BuildMessageXml(L"今天大盘 <b>上涨</b> /微笑", ui::PackCharFormat(ui::DefaultCharFormat()));
    std::vector<double> samples;
    for (auto _ : state) {
        // Read before the send, so an arrival during SendInstantMessage itself would still count.
        const int before = s.window.received;
        const auto start = std::chrono::steady_clock::now();
        SendInstantMessage(s.conversation, stored);
        if (!pump([&] { return s.window.received > before; })) state.SkipWithError("no message arrived");
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    reportMedian(state, samples);
}
// Much of a round trip is spent waiting on the server, which CPU time would miss; hence wall-clock
// time.
BENCHMARK(ClientMessageRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void RawStreamMessageRoundTrip(benchmark::State& state) {
    Session& s = session();
    // Separate users keep this traffic away from the accounts of alice and bob, which stay signed
    // in on the same server.
    testkit::RawXmppStream carol(s.server.port()), dave(s.server.port());
    // The resource raw bound here is the one the message below is addressed to.
    if (!carol.signInAndBind("localhost", "carol", "pw", "raw") || !dave.signInAndBind("localhost", "dave", "pw", "raw"))
        return state.SkipWithError("raw streams could not sign in");
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        carol.send("<message to='dave@localhost/raw' type='chat'><body>今天大盘上涨</body></message>");
        // readUntil can return without the closing tag, so the text is searched again to tell an
        // arrival from a failure.
        if (dave.readUntil({"</message>"}).find("</message>") == std::string::npos)
            state.SkipWithError("no message arrived");
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    reportMedian(state, samples);
}
BENCHMARK(RawStreamMessageRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
