#pragma once
// CFormulaEditDlg: writing or changing one formula: name, short code,
// description, password, up to sixteen parameters on four pages, display
// options, the coloured source and, for trading systems, the four trade
// positions. It compiles with the formula engine and selects the faulty
// part of the source; Apply and OK copy the edited copy into the store's
// record and tell the rest of the terminal (CCallBackMgr); Cancel puts the
// state on entry back. The caller saves the formula files, through
// m_saveStore when it gives one: a save that fails keeps the dialog open.
//
// Threads: UI thread only.

#include <functional>
#include <string>

#include "evaldesk/condition_tree.h"
#include "evaldesk/dialog_base.h"
#include "evaldesk/formula_edit_rules.h"
#include "evaldesk/source_box.h"

class CFormula;

class CFormulaEditDlg : public CFormulaDialogBase {
public:
    explicit CFormulaEditDlg(plat::Window* parent = nullptr);
    ~CFormulaEditDlg() override;

    // Keeps `formula` as the record to edit and makes the working and
    // backup copies (owned by the dialog).
    void set_Formula(CFormula* formula);
    CFormula* WorkingFormula() const { return m_pFormula; }

    static std::wstring GetValueStr(float value);

    // Stores and compiles the working copy; 0 on success, else the code
    // whose text the result line shows.
    int compile_Formula();
    std::wstring ResultText() const;
    CFncScriptEdit& SourceBox() { return m_source; }

    // The handlers of the buttons, as their clicks run them.
    void OnBtnOK();
    void OnBtnCancel();
    void OnBtnApply();
    void OnInsertFnc();
    void OnInsertIndex();
    void OnBtnStopSet();
    void OnBtnParamWizard();
    void OnBtnUseNote();
    void OnBtnCompile() { compile_Formula(); }

    plat::LResult handleMessage(plat::Message& m) override;

    // The modal questions (a host or a test may answer them instead):
    // the inserted function text (false: cancelled), the chosen
    // indicator's name (empty: cancelled), the confirmed password, a text
    // edited in the text dialog, and the stop settings of a trading system.
    std::function<bool(bool chinese, std::wstring& text)> m_pickFunction;
    std::function<std::wstring()> m_pickIndicator;
    std::function<bool(std::wstring& password)> m_confirmPassword;
    std::function<bool(const std::wstring& caption, std::wstring& text)> m_editText;
    std::function<void(CFormula* working)> m_editStopSet;
    // Run by OK once the edit is in the store's record: writes the formula
    // files. False (the failure was told to the user) keeps the dialog open
    // with the edit in memory, marked unsaved, for another OK or Cancel.
    std::function<bool()> m_saveStore;

protected:
    bool OnInitDialog() override;
    void onCancel() override { OnBtnCancel(); }
    std::unique_ptr<plat::Control> CreateNativeItem(int id) override;

private:
    void LayoutByType();
    void LoadFields();
    void ReadEdits();
    void ShowParamPage(int page);
    void ReadParamPage();
    void ShowTradePosition(int index);
    void OnProtect();
    void OnCheckMChartFormula();
    void OnCheckMainChart();
    void OnChinese();
    void OnChangeEditPY();
    void OnSize();
    void SetResult(const std::wstring& text);
    void Gather(int kind);
    bool Checked(int id) const;
    void SetChecked(int id, bool on);
    void Show(int id, bool visible);
    void ConnectButtons();
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);

    // An edit neither confirmed nor cancelled when a stop signal ends the
    // program is told in the log, with what it changed.
    void TellUnconfirmedEdit();

    evaldesk::EditorFields m_fields;
    evaldesk::EditorFields m_loaded;  // the fields as last loaded
    bool m_answered = false;          // OK or Cancel ended the dialog
    CFncScriptEdit m_source;
    CColorPickerCB m_colours;
    CFormula* m_pFormula = nullptr;      // working copy (owned)
    CFormula* m_pRealFormula = nullptr;  // the store's record
    CFormula* m_pBackFormula = nullptr;  // the state on entry (owned)
    unsigned m_nLoadedKey = 0;
    int m_nParamPage = 0;
    int m_nTradePos = 0;
    bool m_bLoading = false;
};
