// im-terminal-standin: the main terminal as the IM client sees it, for tests
// and the demo. It opens a hidden window, starts the client with that
// window's handle on its command line and records every IM message the
// client posts to it (45700-45709).
//
//   im-terminal-standin <record file> <client program> [client arguments...]
//
// The record file gets one line per event, flushed at once:
//   standin <handle>               the stand-in's window, first
//   <id> <wparam> <lparam>         a message the client posted
//   exit <code>                    the client ended (the stand-in ends too)
// Copy-data sent to the stand-in with dwData 1 is passed on unchanged
// (dwData 0) to the window that announced itself with 45700, as if the
// terminal itself had sent it. SIGTERM asks the client to quit (45704),
// then ends it.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "system/system.h"
#include "ui/application.h"
#include "ui/message.h"
#include "ui/window.h"

namespace {

constexpr std::uint32_t kFirstImMessage = 45700;
constexpr std::uint32_t kLastImMessage = 45709;
constexpr std::uint32_t kQuitMessage = 45704;
constexpr std::uintptr_t kWatchTimer = 1;
std::atomic<bool> g_terminate{false};

class TerminalStandIn : public plat::Window {
public:
    TerminalStandIn(std::FILE* record, plat::sys::Process& client) : record_(record), client_(client) {}

    void write(const std::string& line) {
        std::fputs((line + "\n").c_str(), record_);
        std::fflush(record_);
    }

    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id >= kFirstImMessage && m.id <= kLastImMessage) {
            if (m.id == kFirstImMessage) clientWindow_ = static_cast<plat::Handle>(m.wparam);
            write(std::to_string(m.id) + " " + std::to_string(m.wparam) + " " + std::to_string(m.lparam));
            return 0;
        }
        if (m.id == plat::WM_COPYDATA) {
            const auto* data = reinterpret_cast<const plat::CopyDataStruct*>(m.lparam);
            if (data == nullptr || data->dwData != 1 || clientWindow_ == 0) return 0;
            return plat::copyData(clientWindow_, handle(), 0, data->lpData, data->cbData) ? 1 : 0;
        }
        if (m.id == plat::WM_TIMER && m.wparam == kWatchTimer) {
            watch();
            return 0;
        }
        return Window::handleMessage(m);
    }

private:
    void watch() {
        if (g_terminate && !quitAsked_) {
            quitAsked_ = true;
            if (clientWindow_ != 0) plat::post(clientWindow_, kQuitMessage, 0, 0);
            if (!client_.wait(std::chrono::seconds(10))) client_.kill(), client_.wait();
        }
        if (!client_.running()) {
            client_.wait();
            write("exit " + std::to_string(client_.exitCode()));
            plat::Application::quit(client_.exitCode());
        }
    }

    std::FILE* record_;
    plat::sys::Process& client_;
    plat::Handle clientWindow_ = 0;
    bool quitAsked_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: im-terminal-standin <record file> <client program> [arguments...]\n");
        return 2;
    }
    std::signal(SIGTERM, [](int) { g_terminate = true; });
    plat::Application app(argc, argv);
    std::FILE* record = std::fopen(argv[1], "w");
    if (record == nullptr) return 2;
    plat::sys::Process client;
    TerminalStandIn window(record, client);
    if (!window.create(nullptr, plat::Rect::fromSize(0, 0, 40, 30), plat::ws::Frameless)) return 2;
    window.write("standin " + std::to_string(window.handle()));
    std::vector<std::string> clientArgs = {argv[2], std::to_string(window.handle())};
    for (int i = 3; i < argc; ++i) clientArgs.emplace_back(argv[i]);
    if (!client.start(clientArgs)) {
        window.write("exit -1");
        return 1;
    }
    window.setTimer(kWatchTimer, 100);
    const int code = app.exec();
    window.destroy();
    std::fclose(record);
    return code;
}
