// The chart library's readers of installed files and web answers. The first
// byte picks the reader, the rest is the file or answer:
//  0: Inspect.xml (and the choice of rows for a few goods types);
//  1: title_url.xml; 2: custom_para.xml; 3: a pro-sticks JSON answer.
#include <fstream>
#include <string>
#include <vector>

#include "custom_formula_parameter.h"
#include "fuzz_support.h"
#include "graph_setting.h"
#include "inspect_config.h"
#include "pro_sticks_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int kind = data[0] % 4;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto folder = fuzz::processHome() / "chart_files";
    std::filesystem::create_directories(folder);
    const char* names[] = {"Inspect.xml", "title_url.xml", "custom_para.xml"};
    if (kind < 3) std::ofstream(folder / names[kind], std::ios::binary | std::ios::trunc) << bytes;
    switch (kind) {
    case 0: {
        InspectConfig config;
        load_InspectConfig(folder / "Inspect.xml", config);
        std::vector<stInspectItem> items;
        for (const wchar_t* key : {L"K_Content", L"Time_Content", L""})
            for (const wchar_t* set : {L"1", L"14", L"default", L""}) get_InspectItems(config, key, set, items);
        break;
    }
    case 1: {
        CGraphSetting setting(folder / "talvor.ini", folder);
        std::vector<stTitleUrl> out;
        setting.get_TitleUrls(out);
        break;
    }
    case 2: {
        CCustomFormulaParameterMgr store;
        store.load(folder / "custom_para.xml");
        break;
    }
    default: {
        CProSticks_Data series(nullptr);
        series.parse_Answer(bytes);
        for (int i = -1; i <= series.records()->count; ++i) series.get_Value(i, L"ShiJian");
        break;
    }
    }
    return 0;
}
