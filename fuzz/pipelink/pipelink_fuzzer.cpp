// The bytes a client sends down the pipe, as the pipe's real server reads
// them: each input is written as it stands to a new connection of a server
// that echoes every message as its reply and pushes one message back. The
// server must hand on whole messages only, and close the connection once
// the client stopped sending (or sent a frame no client sends).
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "frame_format.h"
#include "fuzz_support.h"
#include "pipelink_server.h"

namespace {

std::atomic<bool> g_bad_message{false};

pipelink::Server& server() {
    static auto* s = [] {
        auto* s = new pipelink::Server;
        pipelink::ServerHandlers handlers;
        handlers.onMessage = [s](pipelink::ClientId client, const std::uint8_t* data, std::size_t size) {
            if (size > pipelink::frame::kMaxPayload || (size > 0 && !data)) g_bad_message = true;
            s->reply(client, data, size);
            s->push(client, "push", 4);
        };
        if (!s->start(L"\\\\.\\PIPE\\fuzz_pipelink", handlers)) std::abort();
        return s;
    }();
    return *s;
}

// The server's socket: the one socket in this process's runtime folder.
std::string socketFile() {
    static const std::string path = [] {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(fuzz::processHome() / "run"))
            if (entry.is_socket()) return entry.path().string();
        std::abort();
    }();
    return path;
}

int connectToServer() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketFile().c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
    return fd;
}

// Reads what the server sends until it closes the connection.
void drain(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buffer[65536];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
    __builtin_trap();  // the server kept a connection whose client had stopped
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::processHome();
    server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    server();
    const int fd = connectToServer();
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server dropped the connection
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    drain(fd);
    ::close(fd);
    if (g_bad_message) __builtin_trap();
    return 0;
}

// Seeds: message frames as the client writes them, one after the other,
// and a frame cut short.
void talvorFuzzSeeds(const fuzz::SeedSink& sink) {
    auto frame = [](pipelink::frame::Kind kind, const std::string& payload) {
        std::uint8_t header[pipelink::frame::kHeaderSize];
        pipelink::frame::encodeHeader(header, kind, static_cast<std::uint32_t>(payload.size()));
        return std::string(reinterpret_cast<const char*>(header), sizeof header) + payload;
    };
    const std::string request("\x26\0\0\0\x10\0\0\0\x40\x6a\x18\0\0\0\0\0", 16);
    sink("one", frame(pipelink::frame::kMessage, request));
    sink("three", frame(pipelink::frame::kMessage, request) + frame(pipelink::frame::kMessage, "") +
                      frame(pipelink::frame::kMessage, std::string(300, 'x')));
    sink("cut", frame(pipelink::frame::kMessage, request).substr(0, 12));
    sink("reply-kind", frame(pipelink::frame::kReply, request));
}
