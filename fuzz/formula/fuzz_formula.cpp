// Feeds arbitrary bytes to the formula compiler as the source of a record of
// each kind, then regenerates and translates the source. The first byte
// picks the kind; the rest is the source in GBK.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "quantcore/language/compile.h"
#include "quantcore/language/fnc_parser.h"
#include "quantcore/language/formula_lookup.h"
#include "quantcore/store/ansi_text.h"
#include "quantcore/store/formula.h"

namespace {

const CFormula* lookup(const std::wstring& name) {
    static std::unique_ptr<CFormula> macd = [] {
        std::unique_ptr<CFormula> f(new_formula_of_kind(0));
        f->set_name(L"MACD");
        f->m_wParamCount = 2;
        f->m_strParamName[0] = L"SHORT";
        f->m_strParamName[1] = L"LONG";
        return f;
    }();
    return name == L"MACD" || name == L"KDJ" ? macd.get() : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    quantcore::setFormulaLookup(&lookup);
    int kind = data[0] % 4;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::wstring source = quantcore::string2wstring(bytes);

    std::unique_ptr<CFormula> f(new_formula_of_kind(kind));
    f->set_name(L"FUZZ");
    f->m_strSource = source;
    int start = 0, stop = 0, line = 0;
    int error = complieFormula(f.get(), start, stop, line);
    if (error < 0 || error > 52 || start < 0 || stop < start) __builtin_trap();
    if (error == 0) {
        f->generate_source();
        static std::unique_ptr<tagCODE[]> restored(new tagCODE[quantcore::kCodeCapacity]);
        if (f->DecodeCode(restored.get()) != f->m_nCodeCount) __builtin_trap();
    }
    translateFormula(source, (data[0] & 4) != 0);
    return 0;
}
