// A page calls qvclient.uiapp.company() (a synchronous round trip through
// the host) and the host runs a one-line script in the page (the engine's
// own asynchronous round trip), side by side. The target: a native call
// under 2 ms median; the engine's round trip shows what the machine gives
// (a native call costs about two of them: the dialog hook crosses the
// engine's processes both ways).
//
//   QT_QPA_PLATFORM=offscreen build/bin/browserhost_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true  (one command line)

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "app/client_handler.h"
#include "app/page_browser.h"
#include "datahelpers/qvlog.h"
#include "ui/application.h"
#include "ui/window.h"

namespace {

struct Fixture {
    int argc = 1;
    char name[16] = "bench";
    char* argv[2] = {name, nullptr};
    plat::Application app{argc, argv, plat::Application::Options{false}};
    browserhost::HostContext context;
    plat::Window host;
    std::unique_ptr<browserhost::ClientHandler> handler;
    std::unique_ptr<browserhost::PageBrowser> browser;

    Fixture() {
        context.programFolder = std::filesystem::temp_directory_path() / "browserhost-bench";
        std::filesystem::create_directories(context.programFolder);
        // Every call writes a log line: into the temporary folder, one file.
        InitLog(1, "bench", "log", (context.programFolder.string() + "/").c_str(), 0x300000, 1);
        host.create(nullptr, plat::Rect::fromSize(0, 0, 400, 300), plat::ws::Frameless | plat::ws::Visible);
        handler = std::make_unique<browserhost::ClientHandler>(context, host.handle());
        browser = std::make_unique<browserhost::PageBrowser>(*handler, false);
        browser->createIn(host, host.clientRect(), L"about:blank");
        browser->setHtml(L"<html><body>bench</body></html>", L"http://127.0.0.1/");
        // Until the page object is there.
        std::string ready;
        while (ready != "\"qirvo\"") {
            ready.clear();
            browser->runScript(L"window.qvclient ? qvclient.uiapp.company() : ''", [&](const std::string& r) { ready = r; });
            while (ready.empty()) plat::Application::processEvents();
        }
    }

    // Runs `script` and waits for its result.
    std::string run(const std::wstring& script) {
        std::string result;
        browser->runScript(script, [&](const std::string& r) { result = r; });
        while (result.empty()) plat::Application::processEvents();
        return result;
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture;  // the engine must outlive static teardown
    return *f;
}

// 100 calls per script; the time of one call as the page measured it.
void NativeCallRoundTrip(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const std::string ms = f.run(
            L"(function () { var t = performance.now(); for (var i = 0; i < 100; i++) qvclient.uiapp.company();"
            L" return (performance.now() - t) / 100; })()");
        state.SetIterationTime(std::atof(ms.c_str()) / 1000.0);
    }
}
BENCHMARK(NativeCallRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The reference: the host runs a script in the page and gets its result.
void EngineScriptRoundTrip(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f.run(L"1"));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(EngineScriptRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
