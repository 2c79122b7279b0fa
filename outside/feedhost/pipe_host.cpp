/*
 * Joins a Pipelink server to a Host in both directions. What the server reports about its clients
 * goes to the Host through the handlers set in start(), and the Host's replies and pushes come
 * back to the server through ServerTransport. The handlers hold a plain pointer to the Host, so
 * the server has to be stopped before the Impl that owns both is destroyed.
 */
#include "pipe_host.h"

#include "feedgate/api/fault_report.h"
#include "pipelink_server.h"
#include "qvutility.h"

namespace feedhost {

const wchar_t* const kPipeName = L"\\\\.\\PIPE\\TalvorFeedhost-";

namespace {

class ServerTransport : public Transport {
public:
    explicit ServerTransport(pipelink::Server& server) : server_(server) {}
    bool reply(ClientId client, const Message& m) override {
        return server_.reply(client, m.data(), m.size());
    }
    bool push(ClientId client, const Message& m) override { return server_.push(client, m.data(), m.size()); }
    bool busy(ClientId client) override { return server_.busy(client); }

private:
    pipelink::Server& server_;
};

}  // namespace

// The order of the members matters: transport keeps a reference to server, and host is built on
// transport. They are destroyed in reverse, host first, while server still exists.
struct PipeHost::Impl {
    Impl(DataService& service, HostOptions options) : transport(server), host(service, transport, options) {
        limits.maxClients = options.maxClients;
        limits.threads = options.threads;
        limits.maxMessageBytes = options.maxRequestBytes;
    }
    pipelink::ServerLimits limits;
    pipelink::Server server;
    ServerTransport transport;
    Host host;
};

PipeHost::PipeHost(DataService& service, HostOptions options)
    : impl_(std::make_unique<Impl>(service, options)) {}

// Stops before impl_ is released, so that no handler runs on a destroyed Host. After an explicit
// stop(), as in main, both steps run a second time here.
PipeHost::~PipeHost() {
    stop();
}

bool PipeHost::start(const std::wstring& pipeName) {
    Host* host = &impl_->host;
    pipelink::ServerHandlers handlers;
    handlers.onConnect = [host](pipelink::ClientId id) { host->onConnect(id); };
    handlers.onMessage = [host](pipelink::ClientId id, const std::uint8_t* data, std::size_t size) {
        host->onMessage(id, data, size);
    };
    handlers.onDisconnect = [host](pipelink::ClientId id) { host->onDisconnect(id); };
    handlers.onWritable = [host](pipelink::ClientId id) { host->onWritable(id); };
    // Through the rate-limited reporter: a peer that sends garbage in a loop
    // cannot flood the log.
    handlers.onFault = [](pipelink::ClientId id, const std::string& why) {
        fgapi::reportFault("pipe client " + std::to_string(id), why);
    };
    handlers.onRefusing = [](const std::string& why) { g_write_log(true, ".di.err", "Feedhost::PipeHost, " + why); };
    return impl_->server.start(pipeName, std::move(handlers), impl_->limits);
}

void PipeHost::stop() {
    // The server goes first: its last onDisconnect calls still need a working Host, which is shut
    // down only after them.
    impl_->server.stop();  // joins the client threads, each ending with onDisconnect
    impl_->host.shutdown();
}

}  // namespace feedhost
