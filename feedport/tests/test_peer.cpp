// The other process of the Feedport tests.
//
// Started under the name "Feedhost" (a link to this program), it stands in
// for the host program: it serves the data pipe, answers every request
// with an empty reply, notes its process id in $TALVOR_HOME/host-starts and
// runs until it is killed. It ends at once when the pipe is served already.
//
// Otherwise it is a client of the real library:
//   feedport_test_peer client <commodity id> <report file>
// registers for pushed quotes, subscribes the commodity, writes "ready <id>"
// to the report file, then one line "push <n>" for every pushed quote list
// it receives, until it is killed.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "feedport.h"
#include "pipe_commands.h"
#include "pipelink_server.h"

namespace {

int serveAsHost() {
    pipelink::Server server;
    pipelink::ServerHandlers handlers;
    handlers.onMessage = [&](pipelink::ClientId client, const std::uint8_t* data, std::size_t size) {
        if (size < 8) return;
        std::uint32_t id;
        std::memcpy(&id, data, 4);
        const auto info = feedport::findCommand(id);
        if (!info || info->kind != feedport::CommandKind::Request) return;
        std::uint8_t reply[8] = {};
        std::memcpy(reply, &id, 4);
        reply[4] = 8;
        server.reply(client, reply, sizeof reply);
    };
    std::wstring name;
    for (const char* p = feedport::kPipeName; *p; ++p) name += static_cast<wchar_t>(*p);
    // Noted before serving, so whoever sees the pipe served can end this host.
    if (const char* home = std::getenv("TALVOR_HOME")) {
        std::ofstream(std::filesystem::path(home) / "host-starts", std::ios::app) << ::getpid() << "\n";
        // A host slow to start, as on a loaded machine: it serves only once
        // the test removes the hold.
        std::error_code ec;
        while (std::filesystem::exists(std::filesystem::path(home) / "host-hold", ec))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!server.start(name, handlers)) return 3;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

int runClient(std::uint32_t id, const char* reportFile) {
    std::FILE* report = std::fopen(reportFile, "w");
    if (!report) return 4;
    int pushes = 0;
    auto connection = AttendDataPushRegister(eDataType_T(2), [&](const std::vector<uint32_t>&, eDataType_T,
                                                                  eTimePeriod_T, int, uint64_t, uint64_t, int,
                                                                  unsigned int) {
        ++pushes;
        std::fprintf(report, "push %d\n", pushes);
        std::fflush(report);
    });
    AttendDataAddRef(id, eDataType_T(2), eTimePeriod_T(0));
    const auto commodity = FetchCommodityData(id);
    std::fprintf(report, "ready %u\n", commodity->id);
    std::fflush(report);
    // A quote board's list fetch asks for the quote; while the commodity is
    // attended its pushes then flow.
    FetchTitleListData({stTitleDesc{TITLE_LAST, 0}}, {id}, false);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

int main(int argc, char** argv) {
    if (std::filesystem::path(argv[0]).filename() == "Feedhost") return serveAsHost();
    if (argc >= 4 && std::strcmp(argv[1], "client") == 0)
        return runClient(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)), argv[3]);
    std::fprintf(stderr, "usage: feedport_test_peer client <commodity id> <report file>\n");
    return 2;
}
