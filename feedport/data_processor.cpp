#include "data_processor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <variant>

#include "datahelpers/qvlog.h"
#include "feedgate/api/fault_report.h"
#include "feedgate/api/feedgate_api.h"
#include "frame_format.h"
#include "incoming_messages.h"
#include "pipelink.h"
#include "qvutility.h"
#include "request_encoders.h"
#include "system/system.h"

namespace feedport {
namespace {

// How long a connect waits for the host to take the client when no call's
// deadline bounds it (the connection of a listening client).
constexpr std::chrono::milliseconds kConnectWait{3000};
// Between the attempts of a listening client to reach a new host.
constexpr std::chrono::milliseconds kReconnectPause{100};
constexpr std::chrono::milliseconds kReconnectPauseMax{1000};
// How long one call may take unless TALVOR_CALL_DEADLINE_MS says otherwise.
constexpr std::chrono::milliseconds kDefaultCallDeadline{30000};

std::chrono::milliseconds configuredCallDeadline() {
    if (const char* text = std::getenv("TALVOR_CALL_DEADLINE_MS")) {
        char* end = nullptr;
        const long ms = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && ms > 0) return std::chrono::milliseconds(ms);
    }
    return kDefaultCallDeadline;
}

std::chrono::milliseconds remaining(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}
// Replies are read in steps, so a header that promises more than arrives
// never makes the client allocate for it.
constexpr std::uint32_t kReplyStep = 1u << 20;

std::uint32_t headerWord(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint32_t commandOf(const Message& m) { return m.size() >= 4 ? headerWord(m.data()) : 0; }

std::wstring pipeName() { return string2wstring(kPipeName); }

// The host program lives next to this library.
std::filesystem::path defaultHostProgram() {
    return plat::sys::moduleFolder(reinterpret_cast<const void*>(&defaultHostProgram)) / "Feedhost";
}

// Clears a message that held the user's sign-in. An empty one's data() may
// be null, which explicit_bzero must never be given.
void wipe(Message& message) {
    if (!message.empty()) explicit_bzero(message.data(), message.size());
}

}  // namespace

DataProcessor& DataProcessor::Instance() {
    static DataProcessor processor;
    return processor;
}

DataProcessor::DataProcessor() : launcher_(pipeName()) {
    callDeadline_ = configuredCallDeadline();
    launcher_.setProgram(defaultHostProgram());
    char name[32];
    std::snprintf(name, sizeof name, "Feedport%08x", static_cast<unsigned>(::getpid()));
    InitLog(1, name, "log", nullptr, 10485760, 3);
    // What the client drops on purpose goes to its own log.
    fgapi::setFaultSink([](const std::string& line) { WriteLog("[E] %s", line.c_str()); });
}

DataProcessor::~DataProcessor() {
    Fini();
    wipe(userInfo_);
    GuardedLock<qvmutex> lock(titleLock_);
    titles_.clear();
}

int DataProcessor::_Connect() { return connectWithin(kConnectWait); }

int DataProcessor::connectWithin(std::chrono::milliseconds wait) {
    const int connected = pipelink_connect(pipeName().c_str(), static_cast<int>(std::max<std::int64_t>(wait.count(), 1)),
                                           &DataProcessor::OnPipeMessage, this);
    if (connected > 0) launcher_.markUsed();
    if (connected < 0) {
        char why[256];
        pipelink_refusal(why, sizeof why);
        WriteLog("[E] %s(%d): the host refused this client: %s", "DataProcessor::_Connect", __LINE__, why);
    }
    return connected;
}

bool DataProcessor::_OpenPipe() { return launcher_.ensureServed(Clock::now() + callDeadline_.load()); }

void DataProcessor::replayLocked(Clock::time_point deadline, bool withUser) {
    for (const auto& [command, kind] : registered_) {
        Message m;
        if (command == kAttendDataPullRegister)
            m = request::AttendDataPullRegister(static_cast<eDataType_T>(kind));
        else if (command == kAttendDataPushRegister)
            m = request::AttendDataPushRegister(static_cast<eDataType_T>(kind));
        else
            m = request::Empty(command);
        pipelink_send(m.data(), static_cast<int>(m.size()));
    }
    for (const auto& [key, count] : attended_) {
        const auto [id, kind, period] = key;
        const Message m = request::AttendDataAddRef(id, static_cast<eDataType_T>(kind), static_cast<eTimePeriod_T>(period));
        for (int i = 0; i < count; ++i) pipelink_send(m.data(), static_cast<int>(m.size()));
    }
    if (withUser && !userInfo_.empty()) pipelink_send(userInfo_.data(), static_cast<int>(userInfo_.size()));
    // The subscriptions of the data service open only from its fetches. The
    // replies are of no use here: the holders fetch again when the data
    // arrives.
    for (const Message& fetch : standing_.requests()) {
        PipeBuffer reply;
        if (pipelink_send(fetch.data(), static_cast<int>(fetch.size())) <= 0 ||
            readReplyLocked(&reply, fetch, deadline) < 0)
            break;
    }
}

int DataProcessor::sendLocked(const Message& request, bool replayed, Clock::time_point deadline) {
    const int size = static_cast<int>(request.size());
    const int sent = pipelink_send(request.data(), size);
    if (sent > 0) return sent;
    if (remaining(deadline).count() == 0) return -1;
    // A host that is starting is waited for until it serves and takes this
    // client (its first frame): by its readiness, within the call's deadline.
    launcher_.ensureServed(deadline);
    if (connectWithin(remaining(deadline)) > 0) {
        // A SetUserInfo that starts the host is the user itself: telling the
        // remembered one first would make the new host take the user twice
        // (the heavier half of its first work, which the caller's next call
        // waits behind).
        replayLocked(deadline, commandOf(request) != kSetUserInfo);
        if (replayed) return size;
    }
    return pipelink_send(request.data(), size);
}

int DataProcessor::Send(const Message& request, bool replayed) {
    if (request.size() < kHeaderSize) return -1;
    const auto deadline = Clock::now() + callDeadline_.load();
    int sent = -1;
    {
        std::unique_lock lock(pipeLock_, deadline);
        if (lock.owns_lock()) sent = sendLocked(request, replayed, deadline);
    }
    if (sent <= 0) WriteLog("[E] %d %s(%d): %d", errno, "DataProcessor::Send", __LINE__, commandOf(request));
    return sent;
}

int DataProcessor::Ask(PipeBuffer* reply, const Message& request) {
    if (!reply || request.size() < kHeaderSize) return -1;
    const auto deadline = Clock::now() + callDeadline_.load();
    std::unique_lock lock(pipeLock_, deadline);
    if (!lock.owns_lock()) {
        WriteLog("[E] %s(%d): %d: the pipe stayed busy past the call's deadline", "DataProcessor::Ask", __LINE__,
                 commandOf(request));
        return -1;
    }
    if (sendLocked(request, false, deadline) <= 0) return -1;
    return readReplyLocked(reply, request, deadline);
}

int DataProcessor::readReplyLocked(PipeBuffer* reply, const Message& request, Clock::time_point deadline) {
    // A reply that does not come in time may still come: the connection is
    // ended so that it cannot be read as the next call's.
    const auto fail = [&](int line) {
        pipelink_disconnect();
        // Pipelink does not announce a connection its owner ended: a
        // listening client reconnects here as after a break.
        reconnectLater(fini_.load());
        WriteLog("[E] %d %s(%d): %d: no reply by the deadline or the connection ended", errno, "DataProcessor::Ask",
                 line, commandOf(request));
        return -1;
    };
    const auto left = [&] { return static_cast<int>(remaining(deadline).count()); };
    if (!GrowBuffer(reply, 0) || pipelink_reply_wait(reply->data, kHeaderSize, left()) != static_cast<int>(kHeaderSize))
        return fail(__LINE__);
    reply->position = kHeaderSize;
    const auto length = static_cast<std::int32_t>(headerWord(reply->data + 4));
    // The length counts the header: anything shorter is no reply.
    if (length < static_cast<std::int32_t>(kHeaderSize)) return 0;
    std::uint32_t missing = static_cast<std::uint32_t>(length) - kHeaderSize;
    while (missing > 0) {
        const std::uint32_t step = std::min(missing, kReplyStep);
        if (!GrowBuffer(reply, step)) break;
        const int got = pipelink_reply_wait(reply->data + reply->position, static_cast<int>(step), left());
        if (got > 0) {
            reply->position += static_cast<std::uint32_t>(got);
            missing -= static_cast<std::uint32_t>(got);
        }
        if (got < static_cast<int>(step)) {
            if (Clock::now() >= deadline) return fail(__LINE__);
            break;  // the connection ended: the reply stays short
        }
    }
    return static_cast<int>(reply->position);
}

Message DataProcessor::Exchange(const Message& request) {
    PipeBuffer reply;
    const int size = Ask(&reply, request);
    if (size < static_cast<int>(kHeaderSize)) return {};
    return Message(reply.data, reply.data + size);
}

Message DataProcessor::ExchangeStanding(const Message& request, StandingKey key) {
    // Remembered after the exchange: a call that reconnects asks its own
    // fetch once, not also among those it asks again.
    Message reply = Exchange(request);
    std::unique_lock lock(pipeLock_, Clock::now() + callDeadline_.load());
    if (lock.owns_lock()) standing_.remember(std::move(key), request);
    return reply;
}

void DataProcessor::ForgetUserAndFetches() {
    std::lock_guard lock(pipeLock_);
    wipe(userInfo_);
    userInfo_.clear();
    standing_.clear();
}

void DataProcessor::RememberUserInfo(Message request) {
    std::unique_lock lock(pipeLock_, Clock::now() + callDeadline_.load());
    if (!lock.owns_lock()) return;
    wipe(userInfo_);
    userInfo_ = std::move(request);
}

int DataProcessor::Init() {
    std::lock_guard lock(pipeLock_);
    const int connected = _Connect();
    if (connected > 0) replayLocked(Clock::now() + callDeadline_.load());
    return connected;
}

void DataProcessor::Fini() {
    ++fini_;
    joinReconnect();
    pipelink_disconnect();
    // An ended client has no session to bring back: a later start begins
    // without the user and the subscriptions of this one.
    ForgetUserAndFetches();
}

// Runs on Pipelink's thread of the broken connection, which nothing else
// waits for: it may try for a while. It gives up once the client is ended
// (Fini) or a call of another thread has connected.
void DataProcessor::reconnectAfterBreak(unsigned era) {
    const auto giveUpAt = Clock::now() + std::max(callDeadline_.load(), kConnectWait);
    auto pause = kReconnectPause;
    for (;;) {
        {
            std::unique_lock lock(pipeLock_, Clock::now() + callDeadline_.load());
            if (!lock.owns_lock() || fini_.load() != era || pipelink_connected()) return;
            if (registered_.empty() && attended_.empty()) return;  // nothing to listen for: the next call connects
        }
        _OpenPipe();
        {
            std::unique_lock lock(pipeLock_, Clock::now() + callDeadline_.load());
            if (!lock.owns_lock() || fini_.load() != era || pipelink_connected()) return;
            if (connectWithin(kConnectWait) > 0) {
                replayLocked(Clock::now() + callDeadline_.load());
                return;
            }
        }
        if (Clock::now() >= giveUpAt) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, kReconnectPauseMax);
    }
    WriteLog("[E] %s(%d): no host after the connection broke; the next call tries again",
             "DataProcessor::reconnectAfterBreak", __LINE__);
}

void DataProcessor::reconnectLater(unsigned era) {
    std::lock_guard lock(reconnectMutex_);
    reconnectAgain_ = true;
    reconnectEra_ = era;
    if (reconnectRunning_) return;  // it looks again before it ends
    if (reconnector_.joinable()) reconnector_.join();  // ended
    reconnectRunning_ = true;
    reconnector_ = std::thread([this] {
        for (;;) {
            unsigned of;
            {
                std::lock_guard again(reconnectMutex_);
                if (!reconnectAgain_) {
                    reconnectRunning_ = false;
                    return;
                }
                reconnectAgain_ = false;
                of = reconnectEra_;
            }
            reconnectAfterBreak(of);
        }
    });
}

void DataProcessor::joinReconnect() {
    std::thread ending;
    {
        std::lock_guard lock(reconnectMutex_);
        reconnectAgain_ = false;
        ending = std::move(reconnector_);
    }
    if (ending.joinable() && ending.get_id() != std::this_thread::get_id()) ending.join();
    else if (ending.joinable()) ending.detach();
}

int DataProcessor::OnPipeMessage(ipcbuffer* buffer, void* context, int flag) {
    auto* self = static_cast<DataProcessor*>(context);
    if (!buffer) {
        // Outside g_criticalsection: starting a host takes a while.
        if (flag != 0 && self) self->reconnectAfterBreak(self->fini_.load());
        return 0;
    }
    CTheCriticalSection::Owner hold(g_criticalsection);
    PipeBuffer in;
    if (!self || !GrowBuffer(&in, 0)) return 0;
    // Messages arrive whole and back to back: a length that does not fit
    // leaves no way to find the next one, so the rest of the batch goes,
    // and is reported.
    const auto drain = [&](const char* why) {
        std::size_t dropped = 0;
        for (int n; (n = buffer->read(in.data, static_cast<int>(kHeaderSize))) > 0;) dropped += static_cast<std::size_t>(n);
        fgapi::reportFault("pipe incoming messages", std::string(why) + ", " + std::to_string(dropped) +
                                                         " bytes of the batch dropped");
    };
    while (buffer->copy(in.data, static_cast<int>(kHeaderSize), 0) > 0) {
        const std::uint32_t length = headerWord(in.data + 4);
        if (length < kHeaderSize || length > pipelink::frame::kMaxPayload) {
            drain("a message length out of range");
            break;
        }
        in.position = 0;
        if (!GrowBuffer(&in, length) || buffer->copy(in.data, static_cast<int>(length), 0) <= 0) {
            drain("a message longer than the bytes received");
            break;
        }
        const int got = buffer->read(in.data, static_cast<int>(length));
        if (got <= 0) break;
        self->dispatch(in.data, static_cast<std::size_t>(got));
    }
    if (const int rest = buffer->read(in.data, static_cast<int>(kHeaderSize)); rest > 0)
        drain("a message shorter than its header");
    return 0;
}

void DataProcessor::dispatch(const std::uint8_t* message, std::size_t size) {
    auto decoded = decodeIncoming(message, size);
    if (!decoded) {
        fgapi::reportFault("pipe incoming message " + std::to_string(headerWord(message)),
                           "shorter than its layout, or an id that fires nothing; dropped");
        return;
    }
    std::visit(
        [this](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, DataArrival>) {
                auto& signal = m.push ? push_[m.slot] : pull_[m.slot];
                signal(m.ids, m.kind, m.period, m.rows, m.first, m.last, m.count, m.tag);
            } else if constexpr (std::is_same_v<T, EventNotice>) {
                eventNotice_(m.kind, m.value, m.wide ? m.wide->c_str() : nullptr, m.narrow, m.extra);
            } else if constexpr (std::is_same_v<T, FetchDataNotice>) {
                fetchDataNotice_(m.ids, m.kind, m.period, m.tag, m.notice);
            } else {
                userIndexNotice_(m.first, m.second);
            }
        },
        *decoded);
}

}  // namespace feedport
