#pragma once
// CFncScriptEdit: the formula editor's source box. It colours the source
// as the user types (comments, numbers, strings, function names, reserved
// words, embedded blocks) and reports whether the text was changed. The
// editor binds it to its rich edit (template control 434) and hands it the
// edit's WM_COMMAND notifications.
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "evaldesk/source_colouring.h"
#include "ui/controls/rich_edit.h"
#include "ui/types.h"

class CMyTipWnd;

class CFncScriptEdit {
public:
    CFncScriptEdit();
    ~CFncScriptEdit();

    // Longest range one colouring pass handles; longer ones stay as they are.
    static constexpr int kMaxColouredRange = 40000;
    static constexpr int kTextLimit = 128000;

    void Attach(plat::RichEdit* edit) { m_pEdit = edit; }
    plat::RichEdit* Edit() const { return m_pEdit; }
    // The limit, tab stops and font; builds the vocabulary once.
    void Setup();
    // Sets the text from the program (a change like any other) and colours it all.
    void SetText(const std::wstring& text);
    void Recolour(int start, int end);
    // The edit's WM_COMMAND (wparam, lparam); true when it was the box's.
    bool OnCommand(std::uintptr_t wparam, std::intptr_t lparam);

    // The edit's own messages (mouse, keys, menu); true when handled.
    bool OnEditMessage(plat::Message& m);
    // The edit menu's commands 1084-1088: cut, copy, paste, delete, select all.
    void OnMenuCommand(int id);
    CMyTipWnd* Tip() const { return m_tip.get(); }

    // The colour of a class on the dark editor body.
    static plat::Color ClassColor(evaldesk::SourceClass cls);
    static constexpr plat::Color kPlainText = 0xE6DCC8;  // rgb(200, 220, 230)

    int m_bModified = 0;
    int m_bColouring = 0;
    evaldesk::SourceScanOptions m_options;

private:
    // Backspace or Delete with the pointer outside the box and text selected.
    bool DeleteSelectionAway();

    plat::RichEdit* m_pEdit = nullptr;
    std::unique_ptr<CMyTipWnd> m_tip;
};

namespace evaldesk {

// The rich edit under a source box: its messages go to the box first.
class ScriptRichEdit : public plat::RichEdit {
public:
    explicit ScriptRichEdit(CFncScriptEdit& box) : box_(box) {}
    ~ScriptRichEdit() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override;

private:
    CFncScriptEdit& box_;
};

}  // namespace evaldesk
