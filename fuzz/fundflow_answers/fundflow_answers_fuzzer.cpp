// The fund-flow readers. The first byte picks the reader, the rest is the
// file or answer:
//  0: a day-history cache file (1208-byte records);
//  1, 2, 3: a fund-flow answer read as day history, minutes, summary;
//  4: an order-service (breakeven) answer.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "breakeven_data.h"
#include "breakeven_view.h"
#include "chart_data_api.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // No data service: the readers need none, and none is started.
    static const bool kNoDataService = [] {
        setChartDataApi(ChartDataApi{});
        return true;
    }();
    (void)kNoDataService;
    const int kind = data[0] % 5;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (kind == 0) {
        const auto folder = fuzz::processHome() / "fundflow_answers";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "cache.bin", std::ios::binary | std::ios::trunc) << bytes;
        CBreakeven_Data reader(nullptr);
        reader.load_BinFile((folder / "cache.bin").string());
    } else if (kind <= 3) {
        std::vector<stFundFlowItem> records{stFundFlowItem{20240102}};
        parse_FundFlowText(bytes, kind, records);
    } else {
        std::map<int, std::vector<ViewRow>> groups;
        parse_BreakevenText(bytes, groups);
    }
    return 0;
}
