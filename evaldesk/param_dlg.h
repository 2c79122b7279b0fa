#pragma once
// CParamDlg: the parameter panel, a child window that shows a formula's
// parameters as number fields with spin buttons, laid out inside the
// formula's parameter guide text when it has one, and writes the entered
// values into the formula's current values as the user types. Its host
// (the parameter dialog, the formula chooser) creates it on a rectangle.
//
// Threads: UI thread only.

#include <array>
#include <memory>
#include <string>

#include "evaldesk/param_layout.h"
#include "ui/window.h"

class CFormula;
class CXeScrollBar;
namespace plat {
class Button;
class Edit;
class SpinButton;
}  // namespace plat

class CParamDlg : public plat::Window {
public:
    static constexpr int kMaxParams = 16;

    explicit CParamDlg(CFormula* formula = nullptr);
    ~CParamDlg() override;

    // Creates the panel as a child of `parent` on `rect` (client coordinates).
    bool Create(plat::Window& parent, const plat::Rect& rect, int panelMode);

    void SetFormula(CFormula* formula);
    CFormula* Formula() const { return m_pFormula; }
    // Checks every entry (numbers; with `ranges` also the bounds); on a
    // failure with `messages` says why and puts the focus on the entry.
    bool CheckEntries(bool ranges, bool messages);
    // Reads the entries into the panel's values.
    void ReadValues();
    // Writes valid entries into the formula's current values.
    void ApplyValues();
    void RestoreDefaults();
    void DisableEntries();
    void BringEntriesToFront();
    void ShowRangeError(int index, float bound);
    void SetAsDefault();
    void ShowButtons(bool setDefault, bool restore);

    plat::Edit* Entry(int index) const;
    plat::SpinButton* Spin(int index) const;
    float Value(int index) const { return m_fValues[index]; }
    int FirstVisibleLine() const { return m_nFirstLine; }
    int TotalLines() const { return m_nTotalLines; }
    // The texts drawn, for tests.
    const evaldesk::ParamLayout& Layout() const { return m_layout; }
    // Scrolls as the scroll bar's codes do.
    void Scroll(int code, int thumb = 0);

    plat::LResult handleMessage(plat::Message& m) override;

    int m_nPanelMode = 0;

private:
    void LoadFormula(CFormula* formula);
    void Relayout(bool move);
    void WriteEntries();
    void Paint();
    void OnEntryChanged();
    evaldesk::ParamLayoutMetrics Metrics() const;

    CFormula* m_pFormula = nullptr;
    int m_nCount = 0;
    std::array<float, kMaxParams> m_fValues{};
    std::array<std::unique_ptr<plat::Edit>, kMaxParams> m_edits;
    std::array<std::unique_ptr<plat::SpinButton>, kMaxParams> m_spins;
    std::unique_ptr<plat::Button> m_btnSetDefault, m_btnRestore;
    std::unique_ptr<CXeScrollBar> m_scroll;
    evaldesk::ParamLayout m_layout;
    int m_nFirstLine = 0;
    int m_nTotalLines = 0;
    int m_nLinesPerPage = 1;
    bool m_bLoaded = false;
    bool m_bWriting = false;
    bool m_bShowSetDefault = true, m_bShowRestore = true;
};
