// The other program of the inter-process tests. Modes:
//   exchange <window> <other>: sends copy data and a posted message to
//       <window>, hides <other>, then waits for the answer (copy data, then
//       a posted message) and exits 0 when it came in order.
//   forge <window>: copy data claiming a sender of another process; exits 0
//       when it was refused.
//   otheruser <window>: (root only) becomes uid 65534, reaches the socket
//       anyway and writes raw frames; exits 0 when the server closed the
//       connection without an answer.
//   second <name>: a later instance; asks the first to come forward.
//   impatient <window>: sends to <window> with a short limit and leaves
//       when it passed; exits 0 when the send failed.
//   failures <log folder> <kind> <count>: fails a soft check of <kind>
//       <count> times at once and returns from main (the soft checks' tests).
//   owned <window>: shows a tool window owned by <window> at (40, 40), then
//       asks "继续吗?" in a message box owned by <window>; exits 0 when it
//       was answered OK, 1 when Cancel.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/capability.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/ipc.h"
#include "ui/ipc_wire.h"
#include "ui/soft_check.h"
#include "ui/window.h"

using namespace plat;

namespace {

class Receiver : public Window {
public:
    bool gotData = false;
    int exitCode = 5;
    LResult handleMessage(Message& m) override {
        if (m.id == WM_COPYDATA) {
            auto* cds = reinterpret_cast<const CopyDataStruct*>(m.lparam);
            gotData = cds->dwData == 8 && std::string(static_cast<const char*>(cds->lpData), cds->cbData) == "回信";
            return 1;
        }
        if (m.id == WM_USER + 10) {
            exitCode = gotData ? 0 : 3;
            Application::quit(exitCode);
        }
        if (m.id == WM_TIMER) Application::quit(5);  // the test gave up long ago
        return Window::handleMessage(m);
    }
};

Handle parseHandle(const char* s) { return std::strtoull(s, nullptr, 10); }

int exchange(Handle target, Handle other) {
    Receiver r;
    if (!r.create(nullptr, Rect::fromSize(0, 0, 10, 10), ws::Frameless)) return 10;
    r.setTimer(1, 60000);
    const std::string text = "来自另一个进程";
    if (!copyData(target, r.handle(), 7, text)) return 11;
    if (!post(target, WM_USER + 9, static_cast<WParam>(r.handle()), 42)) return 12;
    if (!ipc::hideWindow(other)) return 13;
    LResult answer = 0;
    if (!sendTimeout(target, WM_USER + 12, 20, 0, std::chrono::seconds(10), &answer) || answer != 40) return 14;
    return Application::instance()->exec();
}

int dismiss(Handle target) { return ipc::dismissWindow(target) ? 0 : 1; }

int forge(Handle target) {
    const bool accepted = copyData(target, makeHandle(1, 77), 9, std::string("forged"));
    return accepted ? 4 : 0;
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

int otherUser(Handle target) {
    const std::string path = ipc::socketPath(handleProcess(target)).string();
    if (!becomeNobodyKeepingDacOverride()) return 20;
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 21;
    namespace wire = ipc::wire;
    const std::string frames = wire::Writer(wire::kPost, 1).u64(target).u32(WM_USER + 11).u64(0).i64(0).frame() +
                               wire::Writer(wire::kSend, 2).u64(target).u32(WM_USER + 11).u64(0).i64(0).frame();
    if (::send(fd, frames.data(), frames.size(), MSG_NOSIGNAL) < 0) return 0;  // already closed
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) return 22;
    char buf[64];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    return n <= 0 ? 0 : 23;  // any answer means the server listened
}

// The caption of the other program's window: `length` times "行".
int caption(Handle target, std::size_t length) {
    return ipc::windowText(target) == std::wstring(length, L'行') ? 0 : 30;
}

int impatient(Handle target) {
    return sendTimeout(target, WM_USER + 13, 0, 0, std::chrono::milliseconds(200)) ? 8 : 0;
}

int owned(Handle owner) {
    Window tool;
    if (!tool.create(nullptr, Rect::fromSize(40, 40, 120, 60), ws::Frameless | ws::Tool, L"随从")) return 10;
    if (!tool.setOwnerWindow(owner)) return 11;
    tool.show(ShowCommand::ShowNoActivate);
    return messageBox(owner, L"继续吗?", L"问题", MB_OKCANCEL) == IDOK ? 0 : 1;
}

int second(const std::string& name) {
    ipc::SingleInstance s(name);
    if (s.isFirst()) return 6;
    return s.activateFirst(std::chrono::seconds(10)) ? 0 : 7;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    Application::Options options;
    options.serveIpc = mode == "exchange";
    Application app(argc, argv, options);
    if (mode == "exchange" && argc >= 4) return exchange(parseHandle(argv[2]), parseHandle(argv[3]));
    if (mode == "forge") return forge(parseHandle(argv[2]));
    if (mode == "dismiss") return dismiss(parseHandle(argv[2]));
    if (mode == "otheruser") return otherUser(parseHandle(argv[2]));
    if (mode == "second") return second(argv[2]);
    if (mode == "impatient") return impatient(parseHandle(argv[2]));
    if (mode == "owned") return owned(parseHandle(argv[2]));
    if (mode == "caption" && argc >= 4) return caption(parseHandle(argv[2]), std::stoul(argv[3]));
    if (mode == "failures" && argc >= 5) {
        setSoftCheckLogFolder(argv[2]);
        for (int i = std::atoi(argv[4]); i > 0; --i) softFailure(argv[3], "failed");
        return 0;
    }
    return 2;
}
