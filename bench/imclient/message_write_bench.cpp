// Writing one received message of 10 emotions and 3 pictures into a chat
// output that already holds 400 objects, beside writing the same number of
// characters as plain text. The target: under 10 ms a message. And a
// partner's flood: messages of 1,000 characters written one after another
// into an output emptied past its bound, as the chat window does; the target
// is the same for the last message of 2,000 as for the first.
//
//   QT_QPA_PLATFORM=offscreen build/bin/imclient_message_write_bench

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "core/emotion_catalog.h"
#include "core/message_object.h"
#include "system/system.h"
#include "ui/application.h"
#include "ui/chat_compose.h"
#include "ui/chat_rich_edit.h"
#include "ui/image.h"
#include "ui/window.h"

namespace {

struct Fixture {
    plat::Application* app;
    CEmotionCatalog catalog;
    plat::Window host;
    ui::CQvChatRichEdit output;
    std::filesystem::path pictures;
    std::wstring message;

    Fixture() {
        static int argc = 1;
        static char name[] = "imclient_message_write_bench";
        static char* argv[] = {name, nullptr};
        app = new plat::Application(argc, argv, plat::Application::Options{false});
        const std::filesystem::path program = plat::sys::programFolder();
        catalog.Load(program);
        std::string folder = (std::filesystem::temp_directory_path() / "imclient-bench-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) std::abort();
        pictures = folder;
        for (int i = 0; i < 3; ++i) {
            plat::Image picture(120, 80);
            picture.fill(plat::rgb(40 * i, 120, 200));
            picture.save(pictures / ("pic" + std::to_string(i) + ".png"));
        }
        host.create(nullptr, plat::Rect::fromSize(0, 0, 600, 400), 0);
        output.create(host, 1, plat::Rect::fromSize(0, 0, 600, 400));
        output.SetSources(&catalog, program / "pixmaps", pictures);
        const auto& faces = catalog.GetSystemEmotions();
        if (faces.size() < 10) std::abort();
        for (int i = 0; i < 10; ++i) message += L"行情 " + faces[static_cast<std::size_t>(i)]->GetPattern();
        for (int i = 0; i < 3; ++i) message += CDirectSendImage(L"pic" + std::to_wstring(i) + L".png").ToMarkup();
        Refill();
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(pictures, ec);
    }
    // An output of 400 objects, as after a long chat.
    void Refill() {
        output.ClearAll();
        std::wstring filler;
        const auto& faces = catalog.GetSystemEmotions();
        for (int i = 0; i < 400; ++i) filler += faces[static_cast<std::size_t>(i) % faces.size()]->GetPattern();
        ui::AppendMarkup(output, filler);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_WriteMessageWithObjects(benchmark::State& state) {
    Fixture& f = fixture();
    int written = 0;
    for (auto _ : state) {
        ui::AppendMessageHeader(L"bob@localhost (2026-12-14 10:00:00)", f.output);
        ui::AppendText(f.output, L"\n");
        benchmark::DoNotOptimize(ui::AppendMarkup(f.output, f.message));
        if (++written == 20) {
            state.PauseTiming();
            f.Refill();
            written = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_WriteMessageWithObjects)->Unit(benchmark::kMillisecond);

// The reference: the same number of characters as plain text.
void BM_WritePlainText(benchmark::State& state) {
    Fixture& f = fixture();
    const std::wstring plain(f.message.size(), L'字');
    int written = 0;
    for (auto _ : state) {
        ui::AppendMessageHeader(L"bob@localhost (2026-12-14 10:00:00)", f.output);
        ui::AppendText(f.output, L"\n");
        benchmark::DoNotOptimize(ui::AppendMarkup(f.output, plain));
        if (++written == 20) {
            state.PauseTiming();
            f.Refill();
            written = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_WritePlainText)->Unit(benchmark::kMillisecond);

// A flood of long plain messages into an output kept within its bound.
void BM_WriteFloodIntoABoundedOutput(benchmark::State& state) {
    Fixture& f = fixture();
    std::wstring body = L"行情 https://example.invalid/flood ";
    while (body.size() < 1000) body += L"abcdefghij";
    f.output.ClearAll();
    int written = 0;
    for (auto _ : state) {
        ui::AppendMessageHeader(L"bob@localhost (2026-12-14 10:00:00)", f.output);
        ui::AppendText(f.output, L"\n");
        benchmark::DoNotOptimize(ui::AppendMarkup(f.output, std::to_wstring(written++) + L"#" + body));
        imui::TrimChatOutput(f.output);
    }
}
BENCHMARK(BM_WriteFloodIntoABoundedOutput)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
