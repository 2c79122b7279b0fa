#pragma once
// A dialog's description read from its XML form: size and caption in
// dialog units, and each control's id, kind, place and text. Used by the
// panels' dialogs that keep their layout in a form file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/types.h"

namespace spirit {

struct DialogFormControl {
    int id = 0;
    std::wstring kind;  // "combobox", "listbox", "button", "picture"
    plat::Rect place;   // dialog units
    std::wstring text;
    bool sorted = false;
    bool notify = false;
    bool isDefault = false;
};

struct DialogForm {
    int id = 0;
    plat::Size size;  // dialog units
    std::wstring caption;
    std::vector<DialogFormControl> controls;

    const DialogFormControl* find(int controlId) const;
};

// The form of a GBK XML text; nothing when it is no dialog form.
std::optional<DialogForm> parseDialogForm(std::string_view xml);

}  // namespace spirit
