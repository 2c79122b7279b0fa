#include "host.h"

#include <cstdio>
#include <malloc.h>
#include <string>

#include "command_handlers.h"
#include "feedgate/api/byte_io.h"
#include "feedgate/api/fault_report.h"
#include "pipe_commands.h"
#include "qvutility.h"

namespace feedhost {

namespace {

void logLine(const char* suffix, const char* format, unsigned long long client, std::uint32_t a = 0,
             std::uint32_t b = 0) {
    char text[200];
    std::snprintf(text, sizeof text, format, client, a, b);
    g_write_log(true, suffix, text);
}

}  // namespace

Host::Host(DataService& service, Transport& transport, HostOptions options)
    : service_(service), transport_(transport), options_(options) {}

Host::~Host() {
    shutdown();
}

std::shared_ptr<ClientSession> Host::sessionOrNew(ClientId client) {
    std::lock_guard lock(mutex_);
    auto& session = sessions_[client];
    if (!session) {
        logLine(".di.log", "Feedhost::Host, client %llu connected", client);
        Transport* transport = &transport_;
        auto outbox = std::make_shared<Outbox>(
            [transport, client](const Message& m) { return transport->push(client, m); },
            [transport, client] { return transport->busy(client); }, options_.outboxCapacity,
            "client " + std::to_string(client));
        session =
            std::make_shared<ClientSession>(client, std::move(outbox), options_.maxSubscriptionsPerClient);
    }
    return session;
}

// Sessions start with the first message: pipelink_find's probes connect and
// leave without sending anything.
void Host::onConnect(ClientId) {}

void Host::onMessage(ClientId client, const std::uint8_t* data, std::size_t size) {
    const std::string from = "pipe message of client " + std::to_string(client);
    if (size < feedport::kHeaderSize) {
        fgapi::reportFault(from, "shorter than its header, dropped");
        return;
    }
    feedgate::ByteReader header(data, size);
    const std::uint32_t id = header.u32();
    const std::uint32_t length = header.u32();
    // The client's table says what a command is and whether it is answered.
    const auto info = feedport::findCommand(id);
    const CommandHandler* handler = info ? findHandler(id) : nullptr;
    if (!handler) {
        fgapi::reportFault(from, "unknown command " + std::to_string(id) + ", dropped");
        return;
    }
    const bool request = info->kind == feedport::CommandKind::Request;
    // A frame whose length field disagrees with its size is not trusted:
    // the data service is not called, and a request still gets its one
    // (default) reply so the client does not wait for ever.
    if (length != size) {
        fgapi::reportFault(from, "command " + std::to_string(id) + " with a wrong length " + std::to_string(length));
        if (request) transport_.reply(client, handler->defaultReply());
        return;
    }
    auto session = sessionOrNew(client);
    CommandContext context{service_, *session};
    ArgReader args(data + feedport::kHeaderSize, size - feedport::kHeaderSize);
    std::optional<Message> reply = handler->handle(context, args);
    if (request) {
        if (!reply) reply = handler->defaultReply();
        transport_.reply(client, *reply);
    }
}

void Host::onDisconnect(ClientId client) {
    std::shared_ptr<ClientSession> session;
    {
        std::lock_guard lock(mutex_);
        auto it = sessions_.find(client);
        if (it == sessions_.end()) return;
        session = std::move(it->second);
        sessions_.erase(it);
    }
    const int released = session->close(service_);
    logLine(".di.log", "Feedhost::Host, client %llu gone, %u attend references given back", client,
            static_cast<std::uint32_t>(released));
    // The client's subscriptions were made on its connection's thread, in
    // that thread's arena of the allocator, which keeps what is freed for
    // its own reuse: handed back to the system, the host does not hold the
    // peak of every client that came and went.
    session.reset();
    ::malloc_trim(0);
}

void Host::onWritable(ClientId client) {
    if (auto s = session(client)) s->outbox()->writable();
}

void Host::shutdown() {
    std::map<ClientId, std::shared_ptr<ClientSession>> sessions;
    {
        std::lock_guard lock(mutex_);
        sessions.swap(sessions_);
    }
    for (auto& [id, session] : sessions) session->close(service_);
}

std::shared_ptr<ClientSession> Host::session(ClientId client) const {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(client);
    return it == sessions_.end() ? nullptr : it->second;
}

std::size_t Host::sessionCount() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

}  // namespace feedhost
