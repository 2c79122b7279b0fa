#pragma once
// DataProcessor: the one client object of the process. It owns the pipe
// connection to the host program, serialises every pipe exchange, starts the
// host when the pipe is missing, turns incoming messages into its signals,
// and keeps the column-definition cache.
//
// Threads and locks: calls run on their callers' threads; incoming messages
// run on Pipelink's callback thread holding g_criticalsection, so a slot
// must only post (queue the work for its own thread and return): a slot
// that waits for another thread, which may itself be waiting for
// g_criticalsection, deadlocks both. Lock order: g_criticalsection, then the
// title-cache lock, then the pipe lock, then the launcher's own lock.
// Signals never fire under the pipe lock.
//
// Deadlines: every exchange with the host ends by its call's deadline, the
// wait for the pipe lock included. A call whose host does not answer in
// time gets its default result, and the connection is ended (a late reply
// must not be taken for the next call's); the next call connects again.
// Calls of other threads are not held up beyond their own deadlines.
//
// A connection that breaks while the client only listens is noticed by
// Pipelink's thread, which reconnects (starting a host when none serves)
// and tells the new host the registrations and subscriptions at once. One
// that a call ends (its host died or did not answer in time) is not
// announced by Pipelink: the client's own reconnecting thread does the
// same, so a listening client never waits for a next call to hear pushes.
//
// What the host has been told (registrations, subscriptions, the signed-in
// user, and the fetches that opened subscriptions in its data service) is
// kept here, so that a host started anew after the old one ended hears all
// of it again before the first new exchange, and pushes resume by
// themselves.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "datahelpers/qvmutex.h"
#include "feedgate/api/feedgate_records.h"
#include "feedgate/api/signal_types.h"
#include "host_launcher.h"
#include "pipe_buffer.h"
#include "pipe_commands.h"
#include "standing_fetches.h"

class ipcbuffer;

namespace feedport {

using Message = std::vector<std::uint8_t>;

class DataProcessor {
public:
    // Built on first use: its error log then goes to the program folder of
    // that moment.
    static DataProcessor& Instance();

    DataProcessor();
    ~DataProcessor();
    DataProcessor(const DataProcessor&) = delete;
    DataProcessor& operator=(const DataProcessor&) = delete;

    // ---- the pipe ----
    int _Connect();
    // Makes sure the host serves the pipe; does not connect. False when that
    // could not be done within one call's deadline.
    bool _OpenPipe();
    // One-way message; the result of the last send, above 0 when sent.
    // `replayed`: the message's effect is part of what a new connection is
    // told anyway (registrations and subscriptions), so it is not sent again
    // after a reconnect.
    int Send(const Message& request, bool replayed = false);
    // Request and reply: -1 when sending or reading the reply header failed
    // or the call's deadline passed, 0 for a reply header whose length is
    // below 8, else 8 plus the payload bytes read into `reply`.
    int Ask(PipeBuffer* reply, const Message& request);
    // Ask, with the reply as bytes: empty when there is no reply; otherwise
    // exactly the bytes received (a short reply stays short).
    Message Exchange(const Message& request);
    // Exchange of a fetch that opens subscriptions in the host: a new
    // connection asks the latest fetch of `key` again (StandingFetches).
    Message ExchangeStanding(const Message& request, StandingKey key);
    // The SetUserInfo message a new connection hears again (it holds the
    // user's cookie: kept only in memory, wiped when replaced).
    void RememberUserInfo(Message request);
    // Forgets the user and the fetches: a test's client starts clean.
    void ForgetUserAndFetches();
    // FeedportInit: connects when the host serves the pipe; a new
    // connection hears the registrations and subscriptions.
    int Init();
    void Fini();

    static int OnPipeMessage(ipcbuffer* buffer, void* context, int flag);

    // ---- registrations and subscriptions ----
    boost::signals2::connection AttendDataPullRegister(eDataType_T type, const DataArrivalSlot& slot);
    boost::signals2::connection AttendDataPushRegister(eDataType_T type, const DataArrivalSlot& slot);
    boost::signals2::connection EventNoticeRegister(const EventNoticeSlot& slot);
    boost::signals2::connection FetchDataEventNoticeRegister(const FetchDataNoticeSlot& slot);
    boost::signals2::connection UpdateUserIndexNoticeRegister(const UserIndexNoticeSlot& slot);
    void AttendDataAddRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period);
    void AttendDataRelease(std::uint32_t id, eDataType_T type, eTimePeriod_T period);
    bool AttendDataCheckRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period);

    // ---- the title cache ----
    int LoadTitleCache();
    std::shared_ptr<stTitle> FetchTitle(eTitleID_T id);

    HostLauncher& launcher() { return launcher_; }
    // How long one call may take, the wait for the pipe included.
    void setCallDeadline(std::chrono::milliseconds deadline) { callDeadline_ = deadline; }
    std::chrono::milliseconds callDeadline() const { return callDeadline_; }

private:
    using Triple = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

    using Clock = std::chrono::steady_clock;
    int sendLocked(const Message& request, bool replayed, Clock::time_point deadline);
    // Reads the reply of the request just sent, as Ask describes its result.
    int readReplyLocked(PipeBuffer* reply, const Message& request, Clock::time_point deadline);
    int connectWithin(std::chrono::milliseconds wait);
    // Tells a new connection what the host has been told; the fetches it
    // asks again end by `deadline`. `withUser` false: the user is not told
    // (the message about to go is the user itself).
    void replayLocked(Clock::time_point deadline, bool withUser = true);
    // After the connection broke under a client that only listens.
    // `era`: the Fini count when the connection ended; a later Fini stops it.
    void reconnectAfterBreak(unsigned era);
    // Runs reconnectAfterBreak on the client's own thread (joined by Fini).
    void reconnectLater(unsigned era);
    void joinReconnect();
    void dispatch(const std::uint8_t* message, std::size_t size);

    boost::signals2::signal<DataArrivalSignature> push_[kKindSlots];
    boost::signals2::signal<DataArrivalSignature> pull_[kKindSlots];
    boost::signals2::signal<EventNoticeSignature> eventNotice_;
    boost::signals2::signal<FetchDataNoticeSignature> fetchDataNotice_;
    boost::signals2::signal<UserIndexNoticeSignature> userIndexNotice_;

    std::map<eTitleID_T, stTitle> titles_;
    qvmutex titleLock_;
    // Re-entrant: a registration holds it around its Send. Timed: a call
    // waits for it only until its own deadline.
    std::recursive_timed_mutex pipeLock_;
    // TALVOR_CALL_DEADLINE_MS, else 30 s.
    std::atomic<std::chrono::milliseconds> callDeadline_{std::chrono::seconds(30)};
    std::mutex reconnectMutex_;  // guards the four below
    std::thread reconnector_;
    bool reconnectRunning_ = false;
    bool reconnectAgain_ = false;
    unsigned reconnectEra_ = 0;
    std::atomic<unsigned> fini_{0};  // counts Fini calls: a reconnect under way stops at the next

    // Guarded by the pipe lock: what a new connection is told.
    std::set<std::pair<PipeCommand, std::uint32_t>> registered_;  // commands 1 to 5 with their kind
    std::map<Triple, int> attended_;                               // references per (id, kind, period)
    Message userInfo_;                                             // the last SetUserInfo, sync off
    StandingFetches standing_;

    HostLauncher launcher_;
};

}  // namespace feedport
