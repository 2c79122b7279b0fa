// What another program of the same user may send to this program's local
// socket: each input is one connection's bytes, written to the program's
// real socket and served by its UI thread until the program closes the
// connection. Input: pieces of
//   u8 flags, u16 body length, body
// each sent as a frame (u32 length, body). Flag bit 0 writes the handle of
// a window of this program over the body's target, bit 1 over a copy-data
// sender, so mutations reach the handlers; bit 2 sends the length as it is
// in the next 4 bytes instead (a frame that lies about its size).
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "fuzz_support.h"
#include "ui/application.h"
#include "ui/ipc.h"
#include "ui/ipc_wire.h"
#include "ui/window.h"

namespace wire = plat::ipc::wire;

namespace {

plat::Application& app() {
    static int argc = 1;
    static char name[] = "fuzz_ipc";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the window system must outlive every static object.
    static auto* application = new plat::Application(argc, argv);
    return *application;
}

int connectToSelf() {
    const std::string path = plat::ipc::socketPath(static_cast<std::uint32_t>(::getpid())).string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
    return fd;
}

void put64(std::string& body, std::size_t at, std::uint64_t v) {
    if (body.size() < at + 8) return;
    for (int i = 0; i < 8; ++i) body[at + i] = static_cast<char>(v >> (8 * i));
}

std::string frames(fuzz::Input& in, std::uint64_t window) {
    std::string out;
    while (in.left() > 0) {
        const std::uint8_t flags = in.byte();
        const std::uint16_t n = in.u16();
        std::uint32_t length = 0;
        if (flags & 4) length = in.u32();
        std::string body(in.take(n));
        if (flags & 1) put64(body, 9, window);   // kind u8, seq u64, then the target
        if (flags & 2) put64(body, 17, window);  // copy data: then the sender
        if (!(flags & 4)) length = static_cast<std::uint32_t>(body.size());
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(length >> (8 * i)));
        out += body;
    }
    return out;
}

// Serves the connection until the program closes it (after a malformed
// frame, or once it saw this end stop sending). A program that never lets
// go of a connection that ended hangs here: the fuzzer's own time limit
// for one input (-timeout) reports it, and so does the replay's test time;
// a bound of its own here would only guess at the machine's load.
void serve(int fd) {
    char buffer[4096];
    for (;;) {
        plat::Application::processEvents();
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1) > 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN)) return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    fuzz::processHome();
    app();
    plat::ipc::setActivationHandler([] {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::Window window;
    window.create(nullptr, plat::Rect::fromSize(0, 0, 200, 100), plat::ws::Frameless);
    fuzz::Input in(data, size);
    const std::string bytes = frames(in, static_cast<std::uint64_t>(window.handle()));
    const int fd = connectToSelf();
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            plat::Application::processEvents();
        } else {
            break;  // the program dropped the connection
        }
    }
    ::shutdown(fd, SHUT_WR);
    serve(fd);
    ::close(fd);
    window.destroy();
    plat::Application::processEvents();
    return 0;
}

// Seeds: every kind of frame as this program's client writes it.
void talvorFuzzSeeds(const fuzz::SeedSink& sink) {
    auto piece = [](std::uint8_t flags, const std::string& frame) {
        const std::string body = frame.substr(4);
        std::string out{static_cast<char>(flags), static_cast<char>(body.size() & 0xFF),
                        static_cast<char>(body.size() >> 8)};
        return out + body;
    };
    sink("post", piece(1, wire::Writer(wire::kPost, 1).u64(0).u32(0x0400).u64(7).i64(-1).frame()));
    sink("send", piece(1, wire::Writer(wire::kSend, 2).u64(0).u32(0x0010).u64(0).i64(0).frame()));
    sink("copydata", piece(3, wire::Writer(wire::kCopyData, 3).u64(0).u64(0).u64(42).u32(5).raw("hello", 5).frame()));
    std::string commands;
    for (std::uint8_t op : {wire::kRaise, wire::kHide, wire::kExists, wire::kActivateInstance, wire::kClose})
        commands += piece(1, wire::Writer(wire::kCommand, op).u64(0).u8(op).frame());
    sink("commands", commands);
    sink("other-program", piece(0, wire::Writer(wire::kPost, 4).u64(0x0000000100000001ULL).u32(1).u64(0).i64(0).frame()));
    sink("short-body", piece(0, std::string("\0\0\0\0\x01\x02", 6)));
}
