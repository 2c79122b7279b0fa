#pragma once
// The built-in functions as the function insert dialog lists them: by
// category, data functions once per item, with the help text shown for a
// row and the call text inserted into a source. Read from the engine's
// function table; no window.

#include <string>
#include <vector>

struct tagINNER_FNC;

namespace evaldesk {

inline constexpr int kFunctionCategories = 23;  // 0 all, 1..22; 21 is not listed

struct FunctionRow {
    std::wstring name;     // the row's name column
    std::wstring meaning;  // the meaning (Chinese alias) column
    const tagINNER_FNC* fnc = nullptr;
    bool dataRow = false;  // one item of a data function
};

std::wstring functionCategoryName(int category);
// The rows of a category (0: every function).
std::vector<FunctionRow> functionRows(int category);
// "[%s]含 %d 个函数".
std::wstring categoryLine(int category, int rows);
std::wstring functionHelp(const FunctionRow& row);
// Which item combo a function needs: 1 numeric, 2 text, 0 none.
int financeComboOf(const FunctionRow& row);
// The text inserted for a row; `item` is the chosen item number of the
// function's combo (0: none or a heading).
std::wstring insertedText(const FunctionRow& row, bool chinese, int item);

}  // namespace evaldesk
