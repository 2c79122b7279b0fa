// The drawn-line store's reader: the input is the file of goods 9. It is
// registered, read lazily for two blocks, written back and read once more.
#include <fstream>
#include <string>
#include <vector>

#include "chart/drawtools/draw_line_serialize.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = fuzz::processHome() / "draw_line";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "9.xml", std::ios::binary | std::ios::trunc)
        << std::string(reinterpret_cast<const char*>(data), size);
    std::vector<CLineData> lines;
    {
        CDrawLineSerialize store(folder);
        store.load();
        store.get_serialize_data(9, PERIOD_DAY, "k_graph", lines);
        std::vector<CLineData> other;
        store.get_serialize_data(9, PERIOD_TIMESHARE, "time_graph", other);
        store.set_serialize_data(9, PERIOD_DAY, "k_graph", lines);
        store.save();
    }
    CDrawLineSerialize again(folder);
    again.load();
    std::vector<CLineData> reread;
    again.get_serialize_data(9, PERIOD_DAY, "k_graph", reread);
    return 0;
}
