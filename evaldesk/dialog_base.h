#pragma once
// CFormulaDialogBase: the base of every formula dialog. It builds the
// dialog from its description (dialog_descriptions.h): edits, combo boxes,
// trees, lists, rich edits, spin buttons and check boxes become native
// controls, reached by id with Item<T>(); push buttons, radio buttons,
// push-like buttons, group boxes and labels become skinned windowless
// controls, reached by id with FindControl()/Control<T>(). Derived dialogs
// call OnInitDialog of the base first from their own and then connect their
// handlers to the controls' click signals.
//
// Threads: UI thread only.

#include <map>
#include <memory>

#include "talvor_dialog.h"

namespace plat {
class Control;
}

namespace evaldesk {
// The 16-pixel picture strip of the formula trees, from the skin (loaded
// with the first formula dialog); null without a skin.
const plat::Image* formulaTreeIcons();
// A skinned push button with the skin's four button pictures and the
// dialogs' text colours; the caller adds it to a control tree.
ui::CTalvorButtonEx* newSkinnedButton(const std::wstring& name, const std::wstring& caption);
}  // namespace evaldesk

class CFormulaDialogBase : public ui::CTalvorDialog {
public:
    CFormulaDialogBase(unsigned templateId, plat::Window* parent);
    ~CFormulaDialogBase() override;

    // The windowless control filed under an id (the first one for ids used
    // twice), or null.
    ui::CTalvorControlBase* FindControl(int id) const;
    template <class T>
    T* Control(int id) const {
        return dynamic_cast<T*>(FindControl(id));
    }
    // The native control of an id, or null.
    plat::Control* GetDlgItem(int id) const;
    template <class T>
    T* Item(int id) const {
        return dynamic_cast<T*>(GetDlgItem(id));
    }

    // Makes the window `extraHeight` taller and `leftShift` narrower and
    // centres it on the screen.
    static void GrowAndCenter(plat::Window* window, int extraHeight, int leftShift);
    // The bottom bar's button rectangles in client coordinates.
    void GetBottomButtonRects(plat::Rect& cancel, plat::Rect& ok) const;
    void LayoutBottomButtons();

    // The common Cancel handler: ends the dialog with IDCANCEL.
    void OnBtnClose(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void EndDialog(int code);
    // The code the dialog ended with (IDCANCEL until it ends).
    int Result() const { return m_nResult; }

    bool m_bBottomButtons = false;
    bool m_bChildPage = false;

protected:
    void OnCreateControls() override;
    // A derived dialog's own control for a template item; null: the usual one.
    virtual std::unique_ptr<plat::Control> CreateNativeItem(int id);
    bool onInitDialog() final;
    void onCancel() override { EndDialog(plat::IDCANCEL); }
    // Escape cancels when it is released: the key-down is swallowed, so a
    // held key (or one pressed in a dialog closed by the key-down) does
    // not close the dialog behind.
    plat::LResult handleMessage(plat::Message& m) override;
    // Derived dialogs call the base's first.
    virtual bool OnInitDialog();

    std::map<int, ui::CTalvorControlBase*> m_mapControls;  // owned by the control tree

private:
    void ReplaceItems();
    std::map<int, std::unique_ptr<plat::Control>> m_items;
    int m_nResult = plat::IDCANCEL;
};
