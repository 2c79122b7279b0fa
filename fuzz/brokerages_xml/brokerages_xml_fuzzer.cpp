// The broker channel list over arbitrary file bytes: every getter is read,
// and a list that loaded is saved and read back: after one round the saved
// file no longer changes (what the list keeps survives its own file).
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "terminal/mainpanels/brokers/brokerage_list.h"

namespace {

std::string brokersFuzzRead(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::writeScratch("brokerages.xml", data, size);
    CBrokerageList list;
    if (!list.Load(file.string())) return 0;
    for (int i = 0; i <= list.GetCount(); ++i) {
        const std::string name = list.GetNameAt(i);
        if (i < list.GetCount() && (name.empty() || list.GetExePath(name).empty())) __builtin_trap();
        list.GetVersion(name);
    }
    list.GetSel();

    const auto first = (fuzz::processHome() / "brokerages-1.xml").string();
    const auto second = (fuzz::processHome() / "brokerages-2.xml").string();
    if (!list.Save(first)) __builtin_trap();
    CBrokerageList again;
    if (!again.Load(first)) __builtin_trap();
    if (!again.Save(second)) __builtin_trap();
    CBrokerageList third;
    if (!third.Load(second) || !third.Save(first)) __builtin_trap();
    if (brokersFuzzRead(first) != brokersFuzzRead(second)) __builtin_trap();
    return 0;
}
