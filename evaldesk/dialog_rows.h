#pragma once
// The rows the dialog descriptions are written in: one table of templates
// (id, size, caption) and one of controls, each control row naming its
// template, its kind (window class and style bits together, from one kind
// table), id, text, box in dialog units and whether it starts shown. A
// template's items are its control rows in table order.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

#include "evaldesk/dialog_descriptions.h"

namespace evaldesk {

enum class Control {
    Push,          // "Button" push button
    DefPush,       // "Button" default push button
    PushLike,      // "Button" push button that stays down, as a check
    Check,         // "Button" auto check box
    Radio,         // "Button" auto radio button
    Group,         // "Button" group box
    Label,         // "Static"
    Edit,          // "Edit" one line
    Password,      // "Edit" one line, characters hidden
    Memo,          // "Edit" several lines
    ReadOnlyMemo,  // "Edit" several lines, read-only
    RichMemo,      // "RichEdit20W" several lines
    ReadOnlyRich,  // "RichEdit20W" several lines, read-only
    DropDown,      // "ComboBox" with an edit field
    DropList,      // "ComboBox" list only
    SortedList,    // "ComboBox" list only, sorted
    ColourList,    // "ComboBox" list only, items drawn by the owner
    Tree,          // "SysTreeView32"
    EditTree,      // "SysTreeView32" with labels edited in place
    CheckTree,     // "SysTreeView32" with labels edited in place and check boxes
    Report,        // "SysListView32" report view
    SingleReport,  // "SysListView32" report view, one selection
    KeptReport,    // "SysListView32" report view, one selection kept shown without focus
    BareReport,    // "SysListView32" report view without a header
    KeptBareReport,     // "SysListView32" as KeptReport, without a header
    VirtualBareReport,  // "SysListView32" report view of owner data, selection kept shown, no header
    Tabs,          // "SysTabControl32"
    Date,          // "SysDateTimePick32"
    Progress,      // "msctls_progress32"
    ListBox,       // "ListBox"
    Chart,         // "LINE_CHART_CTRL", the run windows' line chart
};

enum class Show { Shown, Hidden, Disabled };  // Disabled controls are shown greyed

struct Box {
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct TemplateRow {
    int id;
    int cx, cy;  // dialog units
    const wchar_t* caption;
};

struct ControlRow {
    int dialog;  // the template's id
    Control kind;
    // Sixteen bits, as templates store ids: 0xFFFF is the id of a static
    // text that nothing addresses, -1 in its item.
    std::uint16_t id;
    const wchar_t* text;
    Box box;
    Show show;
};

// Whether the template ids are unique and every control row names one of
// them: a control of a missing template would be left out unseen.
constexpr bool rowsMatch(std::span<const TemplateRow> templates, std::span<const ControlRow> controls) {
    for (std::size_t i = 0; i < templates.size(); ++i)
        for (std::size_t j = i + 1; j < templates.size(); ++j)
            if (templates[i].id == templates[j].id) return false;
    for (const ControlRow& row : controls) {
        bool found = false;
        for (const TemplateRow& t : templates) found = found || t.id == row.dialog;
        if (!found) return false;
    }
    return true;
}

// The description of every template row with its controls in table order;
// controls of a template without a row are left out.
std::map<int, DialogDescription> describeDialogs(std::span<const TemplateRow> templates,
                                                 std::span<const ControlRow> controls);

// The descriptions of the one dialog table: the formula dialogs and the
// selection, success test, download and back-test windows.
std::map<int, DialogDescription> tableDescriptions();

}  // namespace evaldesk
