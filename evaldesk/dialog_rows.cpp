/*
 * Turns the compact rows of the dialog table into descriptions. Each control row names a kind, and
 * kKinds supplies the window class and style bits for it; dialogItem joins these with the row's
 * own id, box, text and visibility. describeDialogs first files the templates by id and then hands
 * each control to its template.
 */
#include "evaldesk/dialog_rows.h"

#include <cstddef>
#include <iterator>
#include <utility>

namespace evaldesk {
namespace {

struct KindRow {
    Control kind;
    const wchar_t* cls;
    std::uint32_t style;
};

// The one table of the control kinds, in the order of Control.
// clang-format off
constexpr KindRow kKinds[] = {
    {Control::Push,              L"Button",            kBsPushButton},
    {Control::DefPush,           L"Button",            kBsDefPushButton},
    {Control::PushLike,          L"Button",            kBsPushButton | kBsPushLike},
    {Control::Check,             L"Button",            kBsAutoCheckBox},
    {Control::Radio,             L"Button",            kBsAutoRadioButton},
    {Control::Group,             L"Button",            kBsGroupBox},
    {Control::Label,             L"Static",            0},
    {Control::Edit,              L"Edit",              0},
    {Control::Password,          L"Edit",              0x20},
    {Control::Memo,              L"Edit",              kEsMultiline},
    {Control::ReadOnlyMemo,      L"Edit",              kEsMultiline | kEsReadOnly},
    {Control::RichMemo,          L"RichEdit20W",       kEsMultiline},
    {Control::ReadOnlyRich,      L"RichEdit20W",       kEsMultiline | kEsReadOnly},
    {Control::DropDown,          L"ComboBox",          kCbsDropDown},
    {Control::DropList,          L"ComboBox",          kCbsDropDownList},
    {Control::SortedList,        L"ComboBox",          kCbsDropDownList | kCbsSort},
    {Control::ColourList,        L"ComboBox",          kCbsDropDownList | kCbsOwnerDrawFixed},
    {Control::Tree,              L"SysTreeView32",     0},
    {Control::EditTree,          L"SysTreeView32",     kTvsEditLabels},
    {Control::CheckTree,         L"SysTreeView32",     kTvsCheckBoxes | kTvsEditLabels},
    {Control::Report,            L"SysListView32",     0x1},
    {Control::SingleReport,      L"SysListView32",     0x1 | 0x4},
    {Control::KeptReport,        L"SysListView32",     0x1 | 0x4 | 0x8},
    {Control::BareReport,        L"SysListView32",     0x1 | 0x4000},
    {Control::KeptBareReport,    L"SysListView32",     0x1 | 0x4 | 0x8 | 0x4000},
    {Control::VirtualBareReport, L"SysListView32",     0x1 | 0x8 | 0x1000 | 0x4000},
    {Control::Tabs,              L"SysTabControl32",   0},
    {Control::Date,              L"SysDateTimePick32", 0},
    {Control::Progress,          L"msctls_progress32", 0},
    {Control::ListBox,           L"ListBox",           0},
    {Control::Chart,             L"LINE_CHART_CTRL",   0},
};
// clang-format on

constexpr bool inEnumOrder() {
    // Checked at compile time, because dialogItem uses the enum value as an index into kKinds; a
    // row out of place would give a control another kind's class.
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
        if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
    return true;
}
// The row count is taken from Chart, 30 + 1 = 31, so Chart must stay the last kind in the enum.
static_assert(inEnumOrder() && std::size(kKinds) == static_cast<std::size_t>(Control::Chart) + 1,
              "one kind row per control kind, in its order");

std::uint32_t showBits(Show show) {
    switch (show) {
        case Show::Shown: return kVisible;
        case Show::Disabled: return kVisible | kDisabled;
        case Show::Hidden: break;
    }
    return 0;
}

// A disabled Check becomes 0x3 | 0x18000000 = 0x18000003; a hidden one keeps just 0x3. The row's
// text must not be null, since a wstring is built from it.
DialogItem dialogItem(const ControlRow& row) {
    const KindRow& kind = kKinds[static_cast<std::size_t>(row.kind)];
    // The id is unsigned, so without this case 0xFFFF would widen to 65535 instead of -1.
    const int id = row.id == 0xFFFF ? -1 : row.id;
    return {kind.cls, id, kind.style | showBits(row.show), row.box.x, row.box.y, row.box.cx, row.box.cy, row.text};
}

}  // namespace

std::map<int, DialogDescription> describeDialogs(std::span<const TemplateRow> templates,
                                                 std::span<const ControlRow> controls) {
    std::map<int, DialogDescription> all;
    for (const TemplateRow& t : templates) all[t.id] = {t.id, t.cx, t.cy, t.caption, {}};
    // Needs the templates in place already. Appending keeps table order, which decides the control
    // that CFormulaDialogBase files when an id occurs twice.
    for (const ControlRow& row : controls)
        if (const auto it = all.find(row.dialog); it != all.end()) it->second.items.push_back(dialogItem(row));
    return all;
}

}  // namespace evaldesk
