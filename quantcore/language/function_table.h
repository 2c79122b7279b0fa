#pragma once
// The built-in function table of the formula language: one row per function
// (and help-only rows for other language elements), the single place that
// names each built-in. The compiler resolves words and checks calls against
// it, the interpreter binds its implementation of each id here, and the
// formula dialogs read the exported rows for lists and help.

#include <array>
#include <cstdint>
#include <string_view>

// One row as exported to the other deliverables; the table ends with a row
// whose name is null.
struct tagINNER_FNC {
    int32_t nID;               // function id = operation code of its call item; 65535: help only
    const wchar_t* pszName;    // upper-case name
    const wchar_t* pszAlias;   // second name or null
    const wchar_t* pszChinese; // Chinese name, also accepted in sources
    const wchar_t* pszUsage;   // help text
    int32_t nParamCount;       // 0..7
    int32_t nType;             // category 1..22
    int32_t nFlags;            // 0
};

// Receives the address of the first row.
void gGetFncInfo(tagINNER_FNC** table);

namespace quantcore {

inline constexpr int kHelpOnlyId = 65535;

// Argument kinds accepted by a built-in, one value-kind mask per argument.
// Rows without a signature (FGALDATA, the line-style words) take no argument
// list in the compiler.
struct FunctionSignature {
    bool defined;
    std::array<uint8_t, 7> masks;
};

int functionCount();                       // rows before the end row
const tagINNER_FNC& functionRow(int index);
const FunctionSignature& functionSignature(int index);
// Row index of a callable function id (help rows excluded), or -1.
int findFunctionById(int id);
// Row index of the first callable row whose name, Chinese name or alias
// equals the upper-cased word exactly, in table order; -1 when none.
int findFunctionByWord(std::wstring_view word);

// Drawing, explanation and sound functions: ids 331..336, 340, 53120..53137.
bool isDrawingFunction(int id);

// Implementations are bound by the interpreter, once, before any run;
// the compiler never needs them. The handler's first argument is the runner.
using BuiltinHandler = int (*)(void* runner, const tagINNER_FNC& row);
void bindBuiltin(int id, BuiltinHandler handler);
BuiltinHandler builtinHandler(int id);

}  // namespace quantcore
