// ToRoomHtml of a received room message of 1,024 characters with 3
// pictures (already in the temporary folder), beside parsing the same
// markup and writing it back unchanged, the least any conversion does. The
// target: under 100 us a message, a small multiple of the round trip.
//
//   build/bin/imclient_room_html_bench --benchmark_min_time=0.2
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "core/markup.h"
#include "core/xml_escape.h"
#include "live/room_html.h"

namespace {

struct RoomHtmlFixture {
    std::filesystem::path folder;
    std::wstring markup;

    RoomHtmlFixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "imclient-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        CTalvorHtmlStringPreprocesserImpl::Instance().SetFolders(folder, folder / "loading.gif");
        std::wstring body;
        for (int i = 0; body.size() < 1024; ++i)
            body += (i % 2 ? L"今天大盘放量 <上涨> & 600036 走强 " : L"see http://x.cn/a?b=1 then ");
        body.resize(1024);
        const std::size_t third = body.size() / 3;
        markup = L"<font FACE=\"宋体\" SIZE=\"12\" COLOR=\"#000000\">";
        for (int i = 0; i < 3; ++i) {
            const std::wstring name = L"pic" + std::to_wstring(i) + L".png";
            std::ofstream(folder / name) << "png";
            markup += ui::EscapeXml(body.substr(third * static_cast<std::size_t>(i), third)) +
                      L"<img type=\"1\" id=\"" + name + L"\" src=\"\"/>";
        }
        markup += L"</font>";
    }
    ~RoomHtmlFixture() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

const RoomHtmlFixture& roomHtmlFixture() {
    static RoomHtmlFixture f;
    return f;
}

void ToRoomHtmlWithThreePictures(benchmark::State& state) {
    const RoomHtmlFixture& f = roomHtmlFixture();
    auto& converter = CTalvorHtmlStringPreprocesserImpl::Instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.ToRoomHtml(static_cast<const RoomPictureCalls*>(nullptr), f.markup));
}
BENCHMARK(ToRoomHtmlWithThreePictures)->Unit(benchmark::kMicrosecond);

void MarkupRoundTripReference(benchmark::State& state) {
    const RoomHtmlFixture& f = roomHtmlFixture();
    for (auto _ : state) benchmark::DoNotOptimize(ui::ParseMarkup(f.markup)->ToMarkup());
}
BENCHMARK(MarkupRoundTripReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
