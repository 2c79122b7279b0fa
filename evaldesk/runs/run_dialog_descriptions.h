#pragma once
// The template ids of the selection, success-test, download and back-test
// windows; their rows stand in the one dialog table beside the formula
// dialogs'.

#include "evaldesk/dialog_descriptions.h"

namespace evaldesk {

inline constexpr int IDD_TRADE_EVALUATE = 2007;
inline constexpr int IDD_EVAL_JCTJ = 2009;
inline constexpr int IDD_EVAL_JYFS = 2010;
inline constexpr int IDD_EVAL_PCTJ = 2011;
inline constexpr int IDD_EVAL_SCMX = 2012;
inline constexpr int IDD_EXPLORATION = 2024;
inline constexpr int IDD_SELECT_BLOCK = 2026;
inline constexpr int IDD_SEL_ADD_BLOCK = 2027;
inline constexpr int IDD_DOWNLOAD = 2028;
inline constexpr int IDD_SUCCESS_TEST = 2029;
inline constexpr int IDD_TRADE_DETAIL = 2030;
inline constexpr int IDD_EVALUATE_RESULT = 2031;
inline constexpr int IDD_EVAL_SEL_STOCK = 2032;
inline constexpr int IDD_CONDITION_EDIT = 2033;

}  // namespace evaldesk
