// The other process of the Pipelink tests. Exits 0 when its part went as
// expected. Modes:
//   client <pipe>: connects, asks "ask:<n>" three times and checks each
//       reply "answer:<n>"; asks "push:3" and waits for three pushed
//       messages through the callback (the reply must not be among them);
//       sends "bye" one-way.
//   server <pipe>: serves until asked "quit". "ask:<x>" is answered
//       "answer:<x>"; "push:<n>" pushes "pushed:<i>" n times and then
//       answers "done"; "quit" answers "bye" and stops.
//   second <pipe>: tries to serve a name the test serves; exits 0 when refused.
//   otherserver <socket>: (root only) becomes uid 65534 and listens on
//       <socket> in the test's runtime folder (the name appears only once
//       it listens); exits 0 once the one client
//       it accepts has gone.
//   otheruser <socket>: (root only) becomes uid 65534, reaches the socket
//       anyway and sends a frame; exits 0 when the server closed the
//       connection without an answer.
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <linux/capability.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "frame_format.h"
#include "pipelink.h"
#include "pipelink_server.h"

namespace {

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string ask(const std::string& request) {
    if (pipelink_send(request.data(), static_cast<int>(request.size())) <= 0) return "<send failed>";
    char buf[64];
    // Every reply of these tests is shorter than 64 bytes and ends in '.'.
    std::string out;
    while (out.empty() || out.back() != '.') {
        if (pipelink_reply(buf, 1) != 1) return "<reply failed>";
        out += buf[0];
    }
    return out;
}

struct Pushes {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> seen;
};

int onPush(ipcbuffer* buffer, void* context, int) {
    if (!buffer) return 0;
    auto* pushes = static_cast<Pushes*>(context);
    char buf[256];
    const int n = buffer->read(buf, sizeof buf);
    std::lock_guard lock(pushes->mutex);
    pushes->seen.emplace_back(buf, static_cast<std::size_t>(n));
    pushes->cv.notify_all();
    return 0;
}

int client(const std::wstring& pipe) {
    Pushes pushes;
    if (pipelink_connect(pipe.c_str(), 3000, &onPush, &pushes) != 1) return 10;
    for (int i = 0; i < 3; ++i) {
        if (ask("ask:" + std::to_string(i)) != "answer:" + std::to_string(i) + ".") return 11;
    }
    if (ask("push:3") != "done.") return 12;
    {
        std::unique_lock lock(pushes.mutex);
        pushes.cv.wait(lock, [&] {
            std::string all;
            for (auto& s : pushes.seen) all += s;
            return all.size() >= 3 * std::strlen("pushed:0.");
        });
        std::string all;
        for (auto& s : pushes.seen) all += s;
        if (all != "pushed:0.pushed:1.pushed:2.") return 13;
    }
    const std::string bye = "bye";
    if (pipelink_send(bye.data(), static_cast<int>(bye.size())) != 3) return 14;
    pipelink_disconnect();
    return 0;
}

int server(const std::wstring& pipe) {
    pipelink::Server server;
    std::mutex mutex;
    std::condition_variable cv;
    bool quit = false;
    pipelink::ServerHandlers h;
    h.onMessage = [&](pipelink::ClientId id, const std::uint8_t* data, std::size_t size) {
        const std::string m(reinterpret_cast<const char*>(data), size);
        std::string answer;
        if (m.rfind("ask:", 0) == 0) {
            answer = "answer:" + m.substr(4) + ".";
        } else if (m == "quit") {
            answer = "bye.";
        } else if (m.rfind("push:", 0) == 0) {
            const int n = std::stoi(m.substr(5));
            for (int i = 0; i < n; ++i) {
                const std::string p = "pushed:" + std::to_string(i) + ".";
                server.push(id, p.data(), p.size());
            }
            answer = "done.";
        }
        server.reply(id, answer.data(), answer.size());
        if (m == "quit") {
            std::lock_guard lock(mutex);
            quit = true;
            cv.notify_all();
        }
    };
    if (!server.start(pipe, h)) return 20;
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return quit; });
    lock.unlock();
    server.stop();
    return 0;
}

int second(const std::wstring& pipe) {
    pipelink::Server server;
    return server.start(pipe, {}) ? 30 : 0;
}

// Keeps CAP_DAC_OVERRIDE across the change of uid, so that the private
// runtime folder can still be entered and the server's own check is what
// refuses the connection.
bool becomeNobodyKeepingDacOverride() {
    if (::prctl(PR_SET_KEEPCAPS, 1) != 0) return false;
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) return false;
    __user_cap_header_struct hdr{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    data[0].permitted = data[0].effective = 1u << CAP_DAC_OVERRIDE;
    return ::syscall(SYS_capset, &hdr, data) == 0;
}

int otherUser(const std::string& path) {
    if (!becomeNobodyKeepingDacOverride()) return 40;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 41;
    std::uint8_t frame[pipelink::frame::kHeaderSize + 6];
    pipelink::frame::encodeHeader(frame, pipelink::frame::kMessage, 6);
    std::memcpy(frame + pipelink::frame::kHeaderSize, "ask:1.", 6);
    if (::send(fd, frame, sizeof frame, MSG_NOSIGNAL) < 0) return 0;  // already closed
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) return 42;
    char buf[64];
    return ::recv(fd, buf, sizeof buf, 0) <= 0 ? 0 : 43;  // any answer means the server listened
}

int otherServer(const std::string& path) {
    if (!becomeNobodyKeepingDacOverride()) return 50;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string temporary = path + ".tmp";
    std::strncpy(addr.sun_path, temporary.c_str(), sizeof(addr.sun_path) - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) return 51;
    if (::rename(temporary.c_str(), path.c_str()) != 0) return 53;
    const int client = ::accept(fd, nullptr, nullptr);
    if (client < 0) return 52;
    char c;
    while (::recv(client, &c, 1, 0) > 0) {
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    if (mode == "client") return client(wide(argv[2]));
    if (mode == "server") return server(wide(argv[2]));
    if (mode == "second") return second(wide(argv[2]));
    if (mode == "otheruser") return otherUser(argv[2]);
    if (mode == "otherserver") return otherServer(argv[2]);
    return 2;
}
