#pragma once
// CIndexManageDlg: the formula manager. The whole formula store in a
// formula tree, a help line and a column of buttons that run the tree's
// commands (new, edit, delete, favourite, export, import, close); the
// buttons follow the kind of the selected node. Modal (DoModal).
//
// Threads: UI thread only.

#include <memory>

#include "evaldesk/formula_tree_wnd.h"
#include "talvor_dialog.h"

namespace plat {
class TreeView;
}
namespace ui {
class CTalvorText;
}

class CIndexManageDlg : public ui::CTalvorDialog {
public:
    explicit CIndexManageDlg(plat::Window* parent = nullptr);
    ~CIndexManageDlg() override;

    CFmlTreeWnd& TreeWnd() { return m_tree; }
    plat::TreeView* Tree() const { return m_pTreeView.get(); }
    // The buttons by their table order: create, modify, delete, favourite,
    // export, import, close.
    enum Button { kCreate, kModify, kDelete, kHot, kExport, kImport, kClose, kButtonCount };
    ui::CTalvorButtonEx* GetButton(Button b) const { return m_buttons[b]; }
    int Result() const { return m_nResult; }

    void OnChangedFormulaTree();
    plat::LResult handleMessage(plat::Message& m) override;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onCancel() override { End(plat::IDCANCEL); }

private:
    void InitControl();
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);
    void End(int code);

    CFmlTreeWnd m_tree;
    std::unique_ptr<plat::TreeView> m_pTreeView;
    ui::CTalvorText* m_pDesc = nullptr;
    ui::CTalvorButtonEx* m_buttons[kButtonCount] = {};
    int m_nResult = plat::IDCANCEL;
};
