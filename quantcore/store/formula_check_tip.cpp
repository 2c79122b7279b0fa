// CFormula::GetCheckTip lives with the interpreter it binds the record to.

#include "quantcore/language/runtime/fnc_runner.h"
#include "quantcore/store/formula.h"

// Builds a two-line tip for a formula. The first line reports what the interpreter's ScanCode(0)
// finds; the second scans the compiled code for a script operation or library reference, adding a
// future-data warning on a hit. Null code counts as none.
std::wstring CFormula::GetCheckTip() {
    CFncRunner runner;
    runner.SetFormula(this);
    std::wstring tip = std::wstring(runner.ScanCode(0) ? L"含有" : L"不含") + L"引起未来数据的函数或引用";
    bool external = false;
    for (int i = 0; m_pCode && i < m_nCodeCount && !external; ++i) {
        const tagCODE& item = m_pCode[i];
        external = item.nOpr == quantcore::OP_SCRIPT ||
                   (item.nOpr == quantcore::OP_REFERENCE && item.Byte(3) == quantcore::kRefLibrary);
    }
    tip += L"\r\n";
    tip += std::wstring(external ? L"含有" : L"不含") + L"VBS或JS代码或DLL调用";
    if (external) tip += L"(可能引用未来数据)";
    return tip;
}
