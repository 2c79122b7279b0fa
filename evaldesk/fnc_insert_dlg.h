#pragma once
// CFncInsertDlg: picking a built-in function by category, reading its help
// and getting the call text to insert into a formula source. Set
// m_bChinese before DoModal; read m_strResult after IDOK.
//
// Threads: UI thread only.

#include <string>
#include <vector>

#include "evaldesk/dialog_base.h"
#include "evaldesk/function_catalog.h"

namespace plat {
class ListView;
}

class CFncInsertDlg : public CFormulaDialogBase {
public:
    explicit CFncInsertDlg(plat::Window* parent = nullptr);

    int m_bChinese = 0;
    std::wstring m_strResult;

    // Fills the function list for a category (as a click in the category list does).
    void FillFunctions(int category);
    // Shows the help of a function row (as a click in the function list does).
    void SelectFunction(int row);
    std::wstring HelpText() const;
    std::wstring CategoryLine() const;
    plat::ListView* Categories() const;
    plat::ListView* Functions() const;
    const std::vector<evaldesk::FunctionRow>& Rows() const { return m_rows; }

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool OnInitDialog() override;

private:
    void OnOK(ui::CEventObject*, ui::CTalvorArgs&);
    std::vector<evaldesk::FunctionRow> m_rows;
    int m_nSelected = -1;
};
