// The formula files a user keeps or imports. The first byte picks:
//  0: a formula file loaded as the tree's own file, then saved again;
//  1: the same file imported into a tree that has records of its own;
//  2: a combined condition (".sscc"); what reads must write back to bytes
//     that read and write to the same bytes again.
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/select_condition.h"

namespace {

std::wstring scratch(const std::string& name, const void* data, std::size_t size) {
    const std::string path = fuzz::writeScratch(name, data, size).string();
    return std::wstring(path.begin(), path.end());
}

std::wstring outPath(const std::string& name) {
    const std::string path = (fuzz::processHome() / name).string();
    return std::wstring(path.begin(), path.end());
}

std::unique_ptr<CFormula> record(int kind, const std::wstring& name) {
    std::unique_ptr<CFormula> f(new_formula_of_kind(kind));
    f->set_name(name);
    f->m_strSource = L"DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\nDEA:EMA(DIF,9);";
    f->m_wParamCount = 2;
    f->m_strParamName[0] = L"SHORT";
    f->m_strParamName[1] = L"LONG";
    return f;
}

void condition(const std::string& bytes) {
    select_stock_combine_condition first;
    try {
        read_combine_condition(bytes, first);
    } catch (const quantcore::archive_exception&) {
        return;
    }
    const std::string written = write_combine_condition(first);
    select_stock_combine_condition second;
    try {
        read_combine_condition(written, second);
    } catch (const quantcore::archive_exception&) {
        __builtin_trap();  // what this system wrote must read back
    }
    if (write_combine_condition(second) != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::processHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int mode = data[0] % 3;
    if (mode == 2) {
        condition(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
        return 0;
    }
    const std::wstring file = scratch("input.fal", data + 1, size - 1);
    CFormulaTree tree;
    if (mode == 0) {
        if (tree.Load(file) >= 0) tree.Save(outPath("again.fal"), 2);
    } else {
        tree.AddFormula(record(0, L"MACD").release());
        tree.AddGroupName(L"常用", 0);
        tree.Import(file);
    }
    return 0;
}

// Seeds: formula files of records of every kind in the current layout, an
// older-layout file, and combined conditions.
void talvorFuzzSeeds(const fuzz::SeedSink& sink) {
    auto fileOf = [&](CFormulaTree& tree, int which) {
        const std::wstring path = outPath("seed.fal");
        tree.Save(path, which);
        std::vector<std::uint8_t> bytes;
        quantcore::readWholeFile(formula_file_path(path), bytes);
        return std::string(bytes.begin(), bytes.end());
    };
    CFormulaTree tree;
    for (int kind = 0; kind < 4; ++kind) {
        auto sys = record(kind, L"SYS" + std::to_wstring(kind));
        auto user = record(kind, L"USER" + std::to_wstring(kind));
        sys->m_bSystem = 1;
        user->m_bSystem = 0;
        tree.AddFormula(sys.release());
        tree.AddFormula(user.release());
        tree.AddGroupName(L"组" + std::to_wstring(kind), kind);
    }
    const std::string all = fileOf(tree, 1);
    sink("fal-system", std::string(1, '\0') + all);
    sink("fal-import", std::string(1, '\1') + fileOf(tree, 0));

    // Older layout: ignored word, layout version 259, a string, ignored
    // word, four kinds with one group each, then the end.
    std::string old;
    auto i32 = [&](std::int32_t v) { old.append(reinterpret_cast<const char*>(&v), 4); };
    auto str = [&](const std::string& s) {
        old.push_back(static_cast<char>(s.size()));
        old += s;
    };
    i32(0);
    i32(259);
    str("ignored");
    i32(0);
    for (int kind = 0; kind < 4; ++kind) {
        i32(kind);
        i32(1);
        str("G" + std::to_string(kind));
    }
    old.push_back(4);
    old.push_back(0);
    sink("fal-older", std::string(1, '\0') + old);

    select_stock_condition_group g1, g2;
    st_conditon_param p;
    p.formula_id = 3;
    p.formula_name = L"MACD";
    p.period = 1;
    p.param_count = 3;
    p.params[0] = 12;
    p.params[1] = 26;
    p.params[2] = 0.1f;
    p.compare_type = 4;
    select_stock_condition c;
    c.set_param(p);
    g1.add(c);
    g1.set_and(true);
    p.formula_name = L"";
    p.compare_type = -1;
    p.param_count = 0;
    c.set_param(p);
    g2.add(c);
    g2.set_and(false);
    g2.set_pre_period_range(1, 3);
    select_stock_combine_condition combined;
    combined.set_name(L"金叉选股");
    combined.set_and(true);
    combined.add(g1);
    combined.add(g2);
    sink("sscc", std::string(1, '\2') + write_combine_condition(combined));
}
