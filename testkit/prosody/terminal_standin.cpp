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
//   copydata <type> <context>     a command the client sent (types 12, 13
//                                  and 17; UTF-8 "type=..;context=..;")
// Copy-data sent to the stand-in with dwData 1 is passed on unchanged
// (dwData 0) to the window that announced itself with 45700, as if the
// terminal itself had sent it. A room page request (type 17) goes on to the
// browser program Qv3W beside the stand-in, started on the first request
// from an argument vector, as the terminal hands it on. SIGTERM asks the
// client to quit (45704), then ends it (and the browser program). The
// client program "-" starts no client: the stand-in then runs until SIGTERM.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "process_msg.h"
#include "system/system.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/message.h"
#include "ui/program_messages.h"
#include "ui/window.h"

namespace {

constexpr std::uintptr_t kWatchTimer = 1;
constexpr int kRoomPageType = 17;
constexpr int kForumShareType = 12;
constexpr int kBlogShareType = 13;
constexpr std::size_t kMaxCommandBytes = 64 * 1024;

struct StandInCommand {
    int type = -1;
    std::string context;
};

// "type=<n>;context=<text>;": the context runs to the last ";".
StandInCommand parseStandInCommand(const std::string& text) {
    StandInCommand command;
    if (text.rfind("type=", 0) != 0) return command;
    const std::size_t typeEnd = text.find(';');
    const std::size_t contextAt = text.find("context=", typeEnd == std::string::npos ? 0 : typeEnd);
    const std::size_t last = text.rfind(';');
    if (typeEnd == std::string::npos || contextAt == std::string::npos || last < contextAt) return command;
    try {
        command.type = std::stoi(text.substr(5, typeEnd - 5));
    } catch (...) {
        return StandInCommand{};
    }
    command.context = text.substr(contextAt + 8, last - contextAt - 8);
    return command;
}
std::atomic<bool> g_terminate{false};

class TerminalStandIn : public plat::Window {
public:
    TerminalStandIn(std::FILE* record, plat::sys::Process& client) : record_(record), client_(client) {}

    void write(const std::string& line) {
        std::fputs((line + "\n").c_str(), record_);
        std::fflush(record_);
    }

    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id >= kImMessageFirst && m.id <= kImMessageLast) {
            if (m.id == UM_IMREADY) clientWindow_ = static_cast<plat::Handle>(m.wparam);
            write(std::to_string(m.id) + " " + std::to_string(m.wparam) + " " + std::to_string(m.lparam));
            return 0;
        }
        if (m.id == QV_3WINITFANISH && m.wparam != 0 && browserWindow_ == 0) {
            browserWindow_ = static_cast<plat::Handle>(m.wparam);
            while (!roomRequests_.empty()) {
                forwardRoomRequest(roomRequests_.front());
                roomRequests_.pop_front();
            }
            return 0;
        }
        if (m.id == plat::WM_COPYDATA) {
            const auto* data = reinterpret_cast<const plat::CopyDataStruct*>(m.lparam);
            if (data == nullptr) return 0;
            if (data->dwData == 0 && data->cbData <= kMaxCommandBytes) {
                clientCommand(std::string(static_cast<const char*>(data->lpData), data->cbData));
                return 1;
            }
            if (data->dwData != 1 || clientWindow_ == 0) return 0;
            return plat::copyData(clientWindow_, handle(), 0, data->lpData, data->cbData) ? 1 : 0;
        }
        if (m.id == plat::WM_TIMER && m.wparam == kWatchTimer) {
            watch();
            return 0;
        }
        return Window::handleMessage(m);
    }

    void stopBrowser() {
        if (!browser_.running()) return;
        if (browserWindow_ != 0) plat::post(browserWindow_, plat::WM_CLOSE);
        if (!browser_.wait(std::chrono::seconds(10))) browser_.kill(), browser_.wait();
    }

private:
    void clientCommand(const std::string& text) {
        const StandInCommand command = parseStandInCommand(text);
        if (command.type != kRoomPageType && command.type != kForumShareType && command.type != kBlogShareType) return;
        write("copydata " + std::to_string(command.type) + " " + command.context);
        if (command.type != kRoomPageType) return;
        if (browserWindow_ != 0) {
            forwardRoomRequest(command.context);
            return;
        }
        roomRequests_.push_back(command.context);
        if (browser_.running()) return;
        const std::filesystem::path program =
            plat::sys::moduleFolder(reinterpret_cast<const void*>(&parseStandInCommand)) / "Qv3W";
        const std::string launch = "--kmr=" + std::to_string(handle()) + ";about:blank;0;3";
        if (!browser_.start({program.string(), launch})) write("browser failed");
    }

    void forwardRoomRequest(const std::string& context) {
        CSendProcessMsg request(kRoomPageType, 0, plat::text::fromUtf8(context), L"");
        request.sendmsg(browserWindow_, handle());
    }

    void watch() {
        if (g_terminate && !quitAsked_) {
            quitAsked_ = true;
            stopBrowser();
            if (noClient_) {
                write("exit 0");
                plat::Application::quit(0);
                return;
            }
            if (clientWindow_ != 0) plat::post(clientWindow_, UM_IMQUIT, 0, 0);
            if (!client_.wait(std::chrono::seconds(10))) client_.kill(), client_.wait();
        }
        if (!noClient_ && !client_.running()) {
            stopBrowser();
            client_.wait();
            write("exit " + std::to_string(client_.exitCode()));
            plat::Application::quit(client_.exitCode());
        }
    }

public:
    bool noClient_ = false;

private:
    std::FILE* record_;
    plat::sys::Process& client_;
    plat::sys::Process browser_;
    plat::Handle clientWindow_ = 0;
    plat::Handle browserWindow_ = 0;
    std::deque<std::string> roomRequests_;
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
    window.noClient_ = std::string(argv[2]) == "-";
    std::vector<std::string> clientArgs = {argv[2], std::to_string(window.handle())};
    for (int i = 3; i < argc; ++i) clientArgs.emplace_back(argv[i]);
    if (!window.noClient_ && !client.start(clientArgs)) {
        window.write("exit -1");
        return 1;
    }
    window.setTimer(kWatchTimer, 100);
    const int code = app.exec();
    window.stopBrowser();
    window.destroy();
    std::fclose(record);
    return code;
}
