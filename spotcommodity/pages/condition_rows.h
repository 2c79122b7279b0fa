#pragma once
// The conditional-order lists' columns and cells without their windows: the
// pending list ("条件"), the triggered list ("已触发的条件") and the warning
// prompt shown after a login, plus the pause/resume button's wording.

#include <string>
#include <vector>

#include "conditions/condition_rec.h"

namespace spot {

inline constexpr int kConditionColumns = 8;
inline constexpr int kPromptColumns = 6;

struct ColumnSpec {
    const wchar_t* title;
    int format;  // 0 left, 1 right, 2 centred (the list view's LVCFMT_*)
    int width;
};

// Columns of the pending (triggered = false) or triggered list for a list
// `width` pixels wide.
std::vector<ColumnSpec> conditionColumns(bool triggered, int width);
// Columns of the warning prompt for a list `width` pixels wide.
std::vector<ColumnSpec> promptColumns(int width);

// A cell of the pending or triggered list; `text` is the condition's text
// without its order part. `name_ordertype` 1 words the order type
// "订立"/"转让", anything else (or no facade, -1) "开仓"/"平仓".
std::wstring conditionCell(bool triggered, const ConditionRec& rec, int column, const std::wstring& text,
                           int name_ordertype);
// A cell of the warning prompt; `text` is the condition's text with its
// order part.
std::wstring promptCell(const ConditionRec& rec, int column, const std::wstring& text);

// The pending list's pause/resume button: the state its click gives the
// selected rows ("启用" runs them, any other caption pauses them) and the
// caption that names the next click for a row in `state`.
int stateForPauseButton(const std::wstring& caption);
const wchar_t* pauseButtonCaption(int state);

}  // namespace spot
