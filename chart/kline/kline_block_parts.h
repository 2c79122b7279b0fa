#pragma once
// What the K-line block's source files share and no other file needs.
#include <string>

#include "chart/chart_ids.h"

class CFormula;

namespace kblock {

// The indicator menu's and the tool bar's formula commands.
inline constexpr int kCmdFormulaNote = chart::kCmdIndicatorNote;
inline constexpr int kCmdFormulaParams = chart::kCmdIndicatorParams;
inline constexpr int kCmdFormulaEdit = chart::kCmdIndicatorEdit;
inline constexpr int kCmdDeleteIndicator = chart::kCmdMainIndicator;

// A formula by name: from the cloud store when a group is named, else from the tree.
CFormula* kline_LookupFormula(const std::wstring& name, const std::wstring& group);
// The kind of the formula of that name; -1 when there is none.
int formula_Kind(const std::wstring& name, const std::wstring& group = L"");

}  // namespace kblock
