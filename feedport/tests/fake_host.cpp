/*
 * Builds and splits whole messages and runs the server end of the pipe for the tests. Each message
 * enters onMessage, which records it and looks up a responder under one mutex, then answers
 * requests with the mutex released. Test threads read that same record through received and block
 * on it through waitFor. A responder must be installed before its request arrives, since a request
 * is answered once, on arrival.
 */
#include "fake_host.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "qvutility.h"
#include "wait_for.h"

namespace feedport::test {

Bytes message(std::uint32_t id, const feedgate::ByteWriter& payload) { return message(id, payload.data()); }

Bytes message(std::uint32_t id, const Bytes& payload) {
    feedgate::ByteWriter m;
    m.u32(id);
    // The length counts the header too, so an empty payload gives kHeaderSize, not 0.
    m.u32(static_cast<std::uint32_t>(payload.size() + kHeaderSize));
    m.bytes(payload.data(), payload.size());
    return m.take();
}

Bytes payloadOf(const Bytes& m) { return m.size() < kHeaderSize ? Bytes{} : Bytes(m.begin() + kHeaderSize, m.end()); }

std::uint32_t idOf(const Bytes& m) {
    feedgate::ByteReader in(m);
    return in.u32();
}

TempFolder::TempFolder(const char* tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string("feedport-") + tag + "-XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so pattern holds the real name only on success;
    // on failure path_ stays empty and the destructor removes nothing.
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void usePrivateRuntimeFolder() {
    static TempFolder folder("run");  // removed when the tests end
    static const bool set = [] {
        ::chmod(folder.path().c_str(), 0700);
        return ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1) == 0;
    }();
    (void)set;
}

FakeHost::FakeHost() = default;
// server_ is declared first and so destroyed last; without this stop its callbacks could still
// reach a destroyed mutex_ or received_.
FakeHost::~FakeHost() { stop(); }

bool FakeHost::start() {
    pipelink::ServerHandlers handlers;
    handlers.onMessage = [this](pipelink::ClientId c, const std::uint8_t* d, std::size_t n) { onMessage(c, d, n); };
    return server_.start(string2wstring(kPipeName), handlers);
}

void FakeHost::stop() { server_.stop(); }

void FakeHost::respond(std::uint32_t command, Responder responder) {
    std::lock_guard lock(mutex_);
    responders_[command] = std::move(responder);
}

void FakeHost::respond(std::uint32_t command, const Bytes& reply) {
    respond(command, [reply](pipelink::ClientId, const Bytes&) { return std::optional<Bytes>(reply); });
}

void FakeHost::onMessage(pipelink::ClientId client, const std::uint8_t* data, std::size_t size) {
    Bytes request(data, data + size);
    const std::uint32_t id = idOf(request);
    Responder responder;
    {
        std::lock_guard lock(mutex_);
        received_.push_back(request);
        const auto it = responders_.find(id);
        // Copied out so that it runs without the lock and may itself call received or respond
        // without deadlock.
        if (it != responders_.end()) responder = it->second;
        changed_.notify_all();
    }
    const auto info = findCommand(id);
    if (!info || info->kind != CommandKind::Request) return;
    std::optional<Bytes> reply = responder ? responder(client, request) : std::nullopt;
    // With no responder, or one returning nullopt, the client still gets a bare header with the
    // request's id instead of waiting for nothing.
    const Bytes out = reply ? *reply : message(id);
    server_.reply(client, out.data(), out.size());
}

std::vector<Bytes> FakeHost::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<Bytes> FakeHost::received(std::uint32_t command) const {
    std::vector<Bytes> out;
    for (auto& m : received())
        if (idOf(m) == command) out.push_back(m);
    return out;
}

void FakeHost::clearReceived() {
    std::lock_guard lock(mutex_);
    received_.clear();
}

bool FakeHost::waitFor(std::uint32_t command, std::size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
        // Counts the whole record, so messages that came before the call count too, back to the
        // last clearReceived.
        std::size_t n = 0;
        for (auto& m : received_) n += idOf(m) == command;
        return n >= count;
    });
}

void FakeHost::pushToAll(const Bytes& m) {
    for (auto c : server_.clients()) server_.push(c, m.data(), m.size());
}

bool eventually(const std::function<bool()>& condition, int seconds) {
    return testkit::waitFor(condition, std::chrono::seconds(seconds), std::chrono::milliseconds(10));
}

}  // namespace feedport::test
