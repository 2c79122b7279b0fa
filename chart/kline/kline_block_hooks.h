#pragma once
// The neighbours of the K-line block that live in other modules and come
// later: the minute dialog of one day and the formula dialogs. Each module
// registers its part once at start; a missing function leaves its command
// doing nothing.
//
// Threads: UI thread only.

#include <cstdint>
#include <functional>
#include <string>

class CK_Block;

struct KlineBlockHooks {
    // The minute dialog of one day: shown (created on first use) for the bar
    // at `position` among the shown bars, whose time is `time`; hidden; asked
    // whether it is visible.
    std::function<void(CK_Block& block, std::int64_t time, int period, int position)> show_MinuteDialog;
    std::function<void(CK_Block& block)> hide_MinuteDialog;
    std::function<bool(const CK_Block& block)> is_MinuteDialogVisible;
    // The formula dialogs of an indicator; the note answers false when the
    // formula is not found.
    std::function<bool(const std::wstring& name)> show_FormulaNote;
    std::function<void(const std::wstring& name)> edit_Params;
    std::function<void(const std::wstring& name)> edit_Formula;
    // The common-formula dialog, shown when adding a favourite fails.
    std::function<void(const std::wstring& name)> show_CommonFormula;
};

void set_KlineBlockHooks(KlineBlockHooks hooks);
// Installs only the minute dialog's three functions, keeping the others.
void set_MinuteDialogHooks(std::function<void(CK_Block&, std::int64_t, int, int)> show,
                           std::function<void(CK_Block&)> hide, std::function<bool(const CK_Block&)> visible);
const KlineBlockHooks& kline_BlockHooks();

// The usage note (45150), parameter dialog (45151) or formula editor (45152)
// of an indicator; false when the dialog is not registered or, for the
// note, the formula is not found.
bool run_FormulaDialog(int command, const std::wstring& name);
// Adds the indicator to the favourite formulas or takes it out; when adding
// fails the common-formula dialog is shown.
void toggle_FavoriteFormula(const std::wstring& name);
