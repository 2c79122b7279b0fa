#include "testkit/demo/demo_cloud.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "quantcore/store/formula_library.h"
#include "quantcore/store/formula_tree.h"
#include "text/text.h"

namespace testkit::demo {

namespace fs = std::filesystem;

namespace {

// The defaults 12, 26 and 9 reappear as fixed weights in demoCloudPoolScript; changing them here
// alone would make the pools disagree with the drawn indicator.
constexpr const char* kMacdText =
    "formula: MACD\nkind: 0\ngroup: 云指标\ndescription: 平滑异同平均线\n"
    "param: SHORT 12 2 200 1\nparam: LONG 26 2 200 1\nparam: MID 9 2 200 1\n"
    "source:\nDIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\nDEA:EMA(DIF,MID);\nMACD:(DIF-DEA)*2,COLORSTICK;\nend\n";
constexpr const char* kKdjText =
    "formula: KDJ\nkind: 0\ngroup: 云指标\ndescription: 随机指标\n"
    "param: N 9 1 100 1\nparam: M1 3 2 40 1\nparam: M2 3 2 40 1\n"
    "source:\nRSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;\nK:SMA(RSV,M1,1);\nD:SMA(K,M2,1);\nJ:3*K-2*D;\nend\n";

// A signal drawn on the price graph: its first line is 1 where DIF crosses
// over DEA, and the chart marks a shared signal's bars on it.
constexpr const char* kSignalText =
    "formula: MACD金叉\nkind: 0\ngroup: 云指标\ndescription: MACD金叉信号\n"
    "param: SHORT 12 2 200 1\nparam: LONG 26 2 200 1\nparam: MID 9 2 200 1\noverlay: 1\n"
    "source:\nDIF:=EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\nDEA:=EMA(DIF,MID);\nJC:CROSS(DIF,DEA);\nend\n";

// One indicator's formula file as the services publish it: the formula
// compiled by the engine and exported as the formula dialogs export it.
std::string formulaFile(const char* text, const std::string& name, std::string& error) {
    // Both parsing and building report into this list, and the build must yield exactly one
    // formula, so a text with none or several is refused too.
    std::vector<std::string> errors;
    auto parsed = quantcore::parse_formula_library(text, name, errors);
    CFormulaTree tree;
    if (!errors.empty() || quantcore::build_formula_library(std::move(parsed), tree, name, errors) != 1) {
        error = "the cloud indicator " + name + " does not compile";
        return {};
    }
    // The process id keeps concurrent runs apart, and the name keeps one run's indicators apart.
    const fs::path file = fs::temp_directory_path() / ("talvor-demo-cloud-" + std::to_string(::getpid()) + "-" + name + ".fal");
    const bool exported = tree.Export(plat::text::fromUtf8(file.string())) == 1;
    // Read back before the file is removed. After a failed export the removal still runs, and its
    // own failure is ignored through `ec`.
    std::ifstream in(file, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::error_code ec;
    fs::remove(file, ec);
    // An empty result is how callers see failure, so an export that succeeds but reads back empty
    // also sets the error.
    if (!exported || bytes.empty()) error = "the cloud indicator " + name + " could not be written";
    return exported ? bytes : std::string();
}

}  // namespace

bool publishDemoCloudIndicators(const std::string& baseUrl, const std::vector<std::string>& users,
                                indexsvc::IndexService& index, cloudindex::CloudIndexService& cloud, std::string& error) {
    // Each formula is compiled only if the one before succeeded, which keeps the first failure's
    // message in `error`. Nothing reaches either service until all three are ready.
    const std::string macd = formulaFile(kMacdText, "MACD", error);
    const std::string kdj = macd.empty() ? std::string() : formulaFile(kKdjText, "KDJ", error);
    const std::string signal = kdj.empty() ? std::string() : formulaFile(kSignalText, "MACD-JC", error);
    if (macd.empty() || kdj.empty() || signal.empty()) return false;

    cloud.setFile("demo-macd.fal", macd);
    cloud.setFile("demo-kdj.fal", kdj);
    cloud.setCatalogue({kDemoCloudBatchDate});
    cloud.setBatch(kDemoCloudBatchDate,
                   {{std::to_string(kDemoCloudMacdId), "MACD", "1", cloudindex::CloudIndexService::fileUrl(baseUrl, "demo-macd.fal")},
                    {"5002", "KDJ", "1", cloudindex::CloudIndexService::fileUrl(baseUrl, "demo-kdj.fal")}});

    // KDJ is left out of the users' lists, which carry just the two indicators that have pools.
    index.setFile("demo-macd.fal", macd);
    index.setFile("demo-macd-jc.fal", signal);
    const std::string time = std::string(kDemoCloudBatchDate) + " 09:00:00";
    const indexsvc::IndexEntry entry{std::to_string(kDemoCloudMacdId), "MACD", baseUrl + indexsvc::IndexService::filePath("demo-macd.fal"), "1",
                                     time};
    // The service writes its lists in the system code page (GBK).
    const indexsvc::IndexEntry signalEntry{std::to_string(kDemoCloudSignalId), plat::text::toGbk(L"MACD金叉"),
                                           baseUrl + indexsvc::IndexService::filePath("demo-macd-jc.fal"), "1", time};
    const std::string document = indexsvc::indexListDocument({{"1", {entry, signalEntry}}});
    for (const std::string& user : users) index.setIndexDocument(user, document);
    return true;
}

std::string demoCloudPoolScript(const world::World& world, int closedDay) {
    // The pools' names as the terminal takes them from the users' lists.
    const std::string macd = plat::text::toGbk(L"MACD(云)"), signal = plat::text::toGbk(L"MACD金叉(云)");
    // Clearing both pools inside the transaction lets the script run again without doubling rows,
    // and leaves other pools alone.
    std::string script = "begin;delete from stockid_tab where ss_stockname in ('" + macd + "','" + signal + "');";
    const std::vector<int>& days = world.tradingDays();
    // The first trading day after `closedDay`, so the one before it is the latest day to count,
    // even when `closedDay` is no trading day. This needs the days in ascending order. With no day
    // to count, the script only empties the pools.
    const auto last = std::upper_bound(days.begin(), days.end(), closedDay);
    if (last == days.begin()) return script + "commit;";
    // Enough days for the averages to settle.
    constexpr std::ptrdiff_t kDays = 120;
    // With 200 days up to `closedDay` this picks index 80, giving 120 days with the last at index
    // 199; with 50 days it stops at index 0.
    const int from = *(last - std::min<std::ptrdiff_t>(kDays, last - days.begin()));
    const int to = *(last - 1);
    for (const auto& c : world.commodities()) {
        if (c.kind != world::Kind::AShare) continue;
        const std::vector<world::Bar> bars = world.dailyBars(c.id, from, to);
        // A crossing compares two days, so a share with a single bar cannot be judged.
        if (bars.size() < 2) continue;
        // The engine's EMA: the first value is the first close.
        double shortEma = bars.front().close, longEma = shortEma, dea = 0;
        double dif = 0, previousDif = 0, previousDea = 0;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const double close = bars[i].close;
            // An N-day average weighs the new close 2/(N+1), hence 2/13 and 2/27, and 2/10 for
            // DEA. Closes of 10 then 11.3 give averages of 10.2 and about 10.096, so DIF is about
            // 0.104 and DEA about 0.021.
            shortEma = (2 * close + 11 * shortEma) / 13;
            longEma = (2 * close + 25 * longEma) / 27;
            // Saved before being overwritten, so after the loop these hold the values of the last
            // bar but one.
            previousDif = dif;
            previousDea = dea;
            dif = shortEma - longEma;
            dea = i == 0 ? dif : (2 * dif + 8 * dea) / 10;
        }
        const std::string id = std::to_string(c.id);
        if (dif > dea) script += "insert into stockid_tab values(" + id + ",'" + macd + "');";
        // Equality on the previous bar counts as not yet above, so a share whose DIF and DEA were
        // level and then part upwards is a crossing. Every share in this pool is also in the MACD
        // one.
        if (dif > dea && previousDif <= previousDea) script += "insert into stockid_tab values(" + id + ",'" + signal + "');";
    }
    return script + "commit;";
}

void publishDemoCloudPools(const world::World& world, int closedDay, const std::vector<std::string>& users,
                           indexsvc::IndexService& index) {
    const std::string script = demoCloudPoolScript(world, closedDay);
    for (const std::string& user : users) index.setSqlScript(user, script);
}

}  // namespace testkit::demo
