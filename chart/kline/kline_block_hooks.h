#pragma once
// The neighbours of the K-line block that live in other modules and come
// later: the minute dialog of one day, the formula dialogs, the content's
// pop-up menu and the institution-rating graph. Each module
// registers its part once at start; a missing function leaves its command
// doing nothing.
//
// Threads: UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "system/hook_table.h"
#include "ui/types.h"

class CK_Block;
namespace plat {
class Canvas;
}

// The institution-rating graph of a day K-line chart, made by the module
// of the fundamentals: the block lays it out over its main graph, paints it
// after its marks, gives it mouse moves and the arrivals of its data
// (45432), and deletes it on the command that toggles it (45452) or when
// the chart leaves the day period.
class CKlineRatingGraph {
public:
    virtual ~CKlineRatingGraph() = default;
    virtual void set_Rect(const plat::Rect& rect) = 0;
    virtual void Paint(plat::Canvas& dc, const plat::Rect& update) = 0;
    // True when the move was used.
    virtual bool on_MouseMove(int x, int y) = 0;
    // The arrival message's wParam.
    virtual void take_Data(std::intptr_t wparam) = 0;
};

// One slot of the process, not a parameter: four modules (the minute
// dialog, the formula dialogs, the pop-up menu, the fundamentals) each fill
// a part, and K-line blocks are made by class name from a page's layout, so
// no caller could hand these to a block.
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
    // The K-line content's owner-drawn pop-up menu: tracks the items
    // (command id, text) at a screen point for the owner window and answers
    // the chosen id, 0 when dismissed. Unregistered, a plain menu is used.
    std::function<int(const std::vector<std::pair<int, std::wstring>>& items, plat::Point screen, plat::Handle owner)>
        track_PopupMenu;
    // Makes the institution-rating graph of the block's goods; unregistered,
    // the command does nothing.
    std::function<std::unique_ptr<CKlineRatingGraph>(CK_Block& block)> create_RatingGraph;

    // The chart library fills each of them (QvChartRegisterHooks) when the
    // program loads it; the program's list of empty hooks reads this table.
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("show_MinuteDialog", &KlineBlockHooks::show_MinuteDialog, root);
        visit("hide_MinuteDialog", &KlineBlockHooks::hide_MinuteDialog, root);
        visit("is_MinuteDialogVisible", &KlineBlockHooks::is_MinuteDialogVisible, root);
        visit("show_FormulaNote", &KlineBlockHooks::show_FormulaNote, root);
        visit("edit_Params", &KlineBlockHooks::edit_Params, root);
        visit("edit_Formula", &KlineBlockHooks::edit_Formula, root);
        visit("show_CommonFormula", &KlineBlockHooks::show_CommonFormula, root);
        visit("track_PopupMenu", &KlineBlockHooks::track_PopupMenu, root);
        visit("create_RatingGraph", &KlineBlockHooks::create_RatingGraph, root);
    }
};
static_assert(plat::hooks::namesEveryMember<KlineBlockHooks>());

void set_KlineBlockHooks(KlineBlockHooks hooks);
// Installs only the minute dialog's three functions, keeping the others.
void set_MinuteDialogHooks(std::function<void(CK_Block&, std::int64_t, int, int)> show,
                           std::function<void(CK_Block&)> hide, std::function<bool(const CK_Block&)> visible);
// Installs only the chart pop-up menu, keeping the others.
void set_PopupMenuHook(decltype(KlineBlockHooks::track_PopupMenu) track);
const KlineBlockHooks& kline_BlockHooks();

// The usage note (45150), parameter dialog (45151) or formula editor (45152)
// of an indicator; false when the dialog is not registered or, for the
// note, the formula is not found.
bool run_FormulaDialog(int command, const std::wstring& name);
// Tracks a pop-up menu through the registered menu, else a plain one.
int track_KlinePopupMenu(const std::vector<std::pair<int, std::wstring>>& items, plat::Point screen,
                         plat::Handle owner);
// Adds the indicator to the favourite formulas or takes it out; when adding
// fails the common-formula dialog is shown.
void toggle_FavoriteFormula(const std::wstring& name);
