#pragma once
// The small question dialogs: one line of text or a password (CInputDlg),
// a text of several lines (CInputTextsDlg) and a confirmation with the
// answers yes, no and yes to all (CQueryDlg).

#include <string>

#include "evaldesk/dialog_base.h"

class CFormula;

// The file-name rule of names the user gives: not empty, no leading or
// trailing tab, blank or ".", none of " * / : < > ? \ |.
bool IsUsableFileName(const std::wstring& name);

class CInputDlg : public CFormulaDialogBase {
public:
    CInputDlg(int mode, plat::Window* parent = nullptr);  // mode 0 text, else password
    void SetCaption(const std::wstring& caption) { m_strCaption = caption; }
    void SetLabel(const std::wstring& label) { m_strLabel = label; }
    void SetText(const std::wstring& text) { m_strText = text; }
    std::wstring GetText() const { return m_strText; }
    std::wstring GetPassword() const { return m_strPassword; }
    bool m_bCheckName = false;
    static constexpr int kPasswordLimit = 16;

protected:
    bool OnInitDialog() override;

private:
    void OnBtnOK(ui::CEventObject*, ui::CTalvorArgs&);
    std::wstring m_strText, m_strLabel, m_strPassword, m_strCaption = L"请输入";
    int m_nMode;
};

class CInputTextsDlg : public CFormulaDialogBase {
public:
    explicit CInputTextsDlg(plat::Window* parent = nullptr);
    void SetCaption(const std::wstring& caption) { m_strCaption = caption; }
    void SetTexts(const std::wstring& text) { m_strText = text; }
    std::wstring GetTexts() const { return m_strText; }
    void SetReport(const std::wstring& text);
    void SetNoteFormula(const CFormula* formula);
    bool m_bReadOnly = false;

protected:
    bool OnInitDialog() override;

private:
    void OnBtnOK(ui::CEventObject*, ui::CTalvorArgs&);
    std::wstring m_strText, m_strCaption;
};

class CQueryDlg : public CFormulaDialogBase {
public:
    enum Answer { kYes = 1, kNo = 2, kYesToAll = 3 };
    explicit CQueryDlg(plat::Window* parent = nullptr);
    std::wstring m_strQuestion;
    int m_nAnswer = 0;

protected:
    bool OnInitDialog() override;

private:
    void Answer(int answer);
    void OnYes(ui::CEventObject*, ui::CTalvorArgs&) { Answer(kYes); }
    void OnNo(ui::CEventObject*, ui::CTalvorArgs&) { Answer(kNo); }
    void OnYesToAll(ui::CEventObject*, ui::CTalvorArgs&) { Answer(kYesToAll); }
};
