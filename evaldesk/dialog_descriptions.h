#pragma once
// The descriptions of the formula dialogs' templates: size in dialog
// units, caption, and the child items (window class, id, style, rectangle
// in dialog units, text) the dialog starts with. registerDialogDescriptions
// makes each known to the skinned dialog by id.

#include <cstdint>
#include <string>
#include <vector>

namespace evaldesk {

// Style bits of the items, at their Windows values.
inline constexpr std::uint32_t kVisible = 0x10000000;  // WS_VISIBLE
inline constexpr std::uint32_t kDisabled = 0x08000000;  // WS_DISABLED
inline constexpr std::uint32_t kBsPushButton = 0x0;
inline constexpr std::uint32_t kBsDefPushButton = 0x1;
inline constexpr std::uint32_t kBsAutoCheckBox = 0x3;
inline constexpr std::uint32_t kBsRadioButton = 0x4;
inline constexpr std::uint32_t kBsGroupBox = 0x7;
inline constexpr std::uint32_t kBsAutoRadioButton = 0x9;
inline constexpr std::uint32_t kBsPushLike = 0x1000;
inline constexpr std::uint32_t kSsRightJust = 0x0400;
inline constexpr std::uint32_t kEsMultiline = 0x0004;
inline constexpr std::uint32_t kEsReadOnly = 0x0800;
inline constexpr std::uint32_t kCbsDropDown = 0x0002;
inline constexpr std::uint32_t kCbsDropDownList = 0x0003;
inline constexpr std::uint32_t kCbsOwnerDrawFixed = 0x0010;
inline constexpr std::uint32_t kCbsSort = 0x0100;
inline constexpr std::uint32_t kTvsEditLabels = 0x0008;
inline constexpr std::uint32_t kTvsCheckBoxes = 0x0100;

struct DialogItem {
    std::wstring cls;  // "Button", "Static", "Edit", "ComboBox", "SysTreeView32", ...
    int id = -1;
    std::uint32_t style = kVisible;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::wstring text;
};

struct DialogDescription {
    int id = 0;
    int cx = 0, cy = 0;  // dialog units
    std::wstring caption;
    std::vector<DialogItem> items;
};

// Registers every description with the skinned dialog (once per process).
void registerDialogDescriptions();
// Null for an id without a description.
const DialogDescription* findDialogDescription(int id);
// Adds the description of a dialog that another library builds on the
// formula dialog base (the formula picker's template), and makes it known
// to the skinned dialog; a later one under the same id replaces it. UI
// thread, before the dialog is made.
void addDialogDescription(DialogDescription description);

// Template ids.
inline constexpr int IDD_SELECT_SHARE = 352;
inline constexpr int IDD_INDEX_ENTER = 2020;
inline constexpr int IDD_FML_MODIFY = 2997;
inline constexpr int IDD_FML_SEARCH = 2999;
inline constexpr int IDD_FNC_PORT = 3000;
inline constexpr int IDD_COMMON_FORMULA = 2035;
inline constexpr int IDD_INPUT = 2021;
inline constexpr int IDD_INPUT_TEXTS = 2016;
inline constexpr int IDD_QUERY = 2998;
inline constexpr int IDD_FORMULA_EDIT = 2015;
inline constexpr int IDD_INDEX_MANAGE = 2014;
inline constexpr int IDD_FNC_INSERT = 2017;
inline constexpr int IDD_MODIFY_PARAMS = 2022;
inline constexpr int IDD_SELE_FML = 2018;
inline constexpr int IDD_SELE_FML_PAGE = 2008;            // the chooser as a page
inline constexpr int IDD_SELE_FML_CONDITION_PAGE = 2025;  // the condition selection's page
inline constexpr int IDD_STOP_SET = 2019;

}  // namespace evaldesk
