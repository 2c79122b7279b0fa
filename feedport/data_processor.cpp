#include "data_processor.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <variant>

#include "datahelpers/qvlog.h"
#include "feedgate/api/feedgate_api.h"
#include "frame_format.h"
#include "incoming_messages.h"
#include "pipelink.h"
#include "qvutility.h"
#include "request_encoders.h"
#include "system/system.h"

namespace feedport {
namespace {

// How long one call waits for a host it started to serve the pipe.
constexpr std::chrono::milliseconds kHostStartBound{15000};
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

}  // namespace

DataProcessor& DataProcessor::Instance() {
    static DataProcessor processor;
    return processor;
}

DataProcessor::DataProcessor() : launcher_(pipeName(), kHostStartBound) {
    launcher_.setProgram(defaultHostProgram());
    char name[32];
    std::snprintf(name, sizeof name, "Feedport%08x", static_cast<unsigned>(::getpid()));
    InitLog(1, name, "log", nullptr, 10485760, 3);
}

DataProcessor::~DataProcessor() {
    pipelink_disconnect();
    GuardedLock<qvmutex> lock(titleLock_);
    titles_.clear();
}

int DataProcessor::_Connect() {
    return pipelink_connect(pipeName().c_str(), 3000, &DataProcessor::OnPipeMessage, this);
}

bool DataProcessor::_OpenPipe() { return launcher_.ensureServed(); }

void DataProcessor::replayLocked() {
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
}

int DataProcessor::sendLocked(const Message& request, bool replayed) {
    const int size = static_cast<int>(request.size());
    const int sent = pipelink_send(request.data(), size);
    if (sent > 0) return sent;
    _OpenPipe();
    if (_Connect() > 0) {
        replayLocked();
        if (replayed) return size;
    }
    return pipelink_send(request.data(), size);
}

int DataProcessor::Send(const Message& request, bool replayed) {
    if (request.size() < kHeaderSize) return -1;
    int sent;
    {
        GuardedLock<qvmutex> lock(pipeLock_);
        sent = sendLocked(request, replayed);
    }
    if (sent <= 0) WriteLog("[E] %d %s(%d): %d", errno, "DataProcessor::Send", __LINE__, commandOf(request));
    return sent;
}

int DataProcessor::Ask(PipeBuffer* reply, const Message& request) {
    if (!reply || request.size() < kHeaderSize) return -1;
    GuardedLock<qvmutex> lock(pipeLock_);
    if (sendLocked(request, false) <= 0) return -1;
    if (!GrowBuffer(reply, 0) || pipelink_reply(reply->data, kHeaderSize) != static_cast<int>(kHeaderSize)) {
        WriteLog("[E] %d %s(%d): %d", errno, "DataProcessor::Ask", __LINE__, commandOf(request));
        return -1;
    }
    reply->position = kHeaderSize;
    const auto length = static_cast<std::int32_t>(headerWord(reply->data + 4));
    // The length counts the header: anything shorter is no reply.
    if (length < static_cast<std::int32_t>(kHeaderSize)) return 0;
    std::uint32_t left = static_cast<std::uint32_t>(length) - kHeaderSize;
    while (left > 0) {
        const std::uint32_t step = std::min(left, kReplyStep);
        if (!GrowBuffer(reply, step)) break;
        const int got = pipelink_reply(reply->data + reply->position, static_cast<int>(step));
        if (got <= 0) break;
        reply->position += static_cast<std::uint32_t>(got);
        left -= static_cast<std::uint32_t>(got);
        if (static_cast<std::uint32_t>(got) < step) break;  // the connection ended
    }
    return static_cast<int>(reply->position);
}

Message DataProcessor::Exchange(const Message& request) {
    PipeBuffer reply;
    const int size = Ask(&reply, request);
    if (size < static_cast<int>(kHeaderSize)) return {};
    return Message(reply.data, reply.data + size);
}

int DataProcessor::Init() {
    GuardedLock<qvmutex> lock(pipeLock_);
    const int connected = _Connect();
    if (connected > 0) replayLocked();
    return connected;
}

void DataProcessor::Fini() { pipelink_disconnect(); }

int DataProcessor::OnPipeMessage(ipcbuffer* buffer, void* context, int flag) {
    auto* self = static_cast<DataProcessor*>(context);
    CTheCriticalSection::Owner hold(g_criticalsection);
    if (!buffer) {
        if (flag != 0 && self) self->_OpenPipe();
        return 0;
    }
    PipeBuffer in;
    if (!self || !GrowBuffer(&in, 0)) return 0;
    // Drops the rest of a batch whose bytes no longer make a message.
    const auto drain = [&] {
        while (buffer->read(in.data, static_cast<int>(kHeaderSize)) > 0) {
        }
    };
    while (buffer->copy(in.data, static_cast<int>(kHeaderSize), 0) > 0) {
        const std::uint32_t length = headerWord(in.data + 4);
        if (length < kHeaderSize || length > pipelink::frame::kMaxPayload) {
            drain();
            break;
        }
        in.position = 0;
        if (!GrowBuffer(&in, length) || buffer->copy(in.data, static_cast<int>(length), 0) <= 0) {
            drain();
            break;
        }
        const int got = buffer->read(in.data, static_cast<int>(length));
        if (got <= 0) break;
        self->dispatch(in.data, static_cast<std::size_t>(got));
    }
    return 0;
}

void DataProcessor::dispatch(const std::uint8_t* message, std::size_t size) {
    auto decoded = decodeIncoming(message, size);
    if (!decoded) return;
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
