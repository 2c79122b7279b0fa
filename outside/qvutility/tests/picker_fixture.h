// The picker over a database of a few known commodities and formulas.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "input_spirit.h"
#include "qvutility.h"
#include "select_goods_dlg.h"
#include "ui_env.h"

namespace qvui::test {

// The arguments of one call of the picker's key input callback, kept so that a test can compare
// them afterwards.
struct Chosen {
    int id;
    std::string code, name;
    int kind, extra;
};

// The ids 1 and 2 have the codes 000001 and 000002, so a mix-up of id and code shows; one name
// holds a full-width letter.
inline std::vector<SpiritCommodity> sampleCommodities() {
    return {{600036, L"600036", L"招商银行", 1}, {600000, L"600000", L"浦发银行", 1}, {1, L"000001", L"平安银行", 2},
            {2, L"000002", L"万科Ａ", 2},        {300750, L"300750", L"宁德时代", 2}};
}

class PickerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Drops what an earlier test built before the sample source is put in.
        CInputSpirit::UninitDB();
        CInputSpirit::SetCommoditySource(sampleCommodities);
    }
    void TearDown() override {
        CInputSpirit::UninitDB();
        CInputSpirit::SetCommoditySource(nullptr);
        UiTest::TearDown();
    }
    // Starts a build and waits for it.
    static bool build(const std::vector<std::string>& keys, const std::vector<std::string>& names, bool all = true) {
        // Read before the build starts, so even one that ends at once counts as a rise.
        const auto before = CInputSpirit::BuildCount();
        // With all set to false only the formulas are handed over again, through UpdateFormula.
        if (all) CInputSpirit::InitDB(keys, names);
        else CInputSpirit::UpdateFormula(keys, names);
        return testkit::pumpUntil([&] { return CInputSpirit::BuildCount() > before; });
    }
    // Formula keys and names go into the database as GBK bytes.
    static std::vector<std::string> gbk(const std::vector<std::wstring>& texts) {
        std::vector<std::string> out;
        for (const auto& t : texts) out.push_back(wstring2string(t));
        return out;
    }
    static std::vector<std::wstring> codes(const std::vector<SpiritEntry>& entries) {
        std::vector<std::wstring> out;
        for (const auto& e : entries) out.push_back(e.code);
        return out;
    }
};

}  // namespace qvui::test
