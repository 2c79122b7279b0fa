#pragma once
// CLBEditorWnd: a one-line edit box opened over an item of a list box so
// that the user renames the item in place. Enter, Tab, focus loss or a
// click elsewhere accept the text, Escape drops it; either way the
// callback gets the text once and the editor goes. Made with new; it
// deletes itself when its window is gone.
//
// UI thread only.

#include <functional>
#include <string>

#include "ui/controls/edit.h"

namespace plat {
class ListBox;
}

namespace shell {

class CLBEditorWnd : public plat::Edit {
public:
    // (final text, 1 accepted / 0 dropped)
    using Callback = std::function<void(const std::wstring&, int)>;
    static constexpr int kMaxChars = 6;

    CLBEditorWnd(plat::ListBox* listBox, Callback callback);

    // False, with the editor deleted, when `index` is not an item of the
    // list box; otherwise the editor is open over the item.
    bool StartEdit(int index, const std::wstring& text);

    int itemIndex() const { return index_; }
    plat::LResult handleMessage(plat::Message& m) override;

private:
    ~CLBEditorWnd() override;
    void EndEdit(int accepted);
    void DeleteLater();

    plat::ListBox* list_ = nullptr;
    int index_ = -1;
    bool done_ = false;
    bool deleting_ = false;
    Callback callback_;
};

}  // namespace shell
