// The formula editor the K-line chart opens on an indicator: a protected
// formula opens only for its password.

#include "k_formula_dialogs.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "chart/kline/kline_block_hooks.h"
#include "chart/kline/tests/kline_fixture.h"
#include "evaldesk/formula_edit_dlg.h"
#include "evaldesk/input_dialogs.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_protect.h"
#include "quantcore/store/formula_tree.h"
#include "talvor_button.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/controls/edit.h"
#include "ui/dialogs.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace {

// Passed to run_FormulaDialog, this command leads to the password question and, when the answer
// matches, to the editor; the usage note further down is command 45150 through the same function.
constexpr int kFormulaDialogsEditCommand = 45152;
// Control id of the edit inside CInputDlg that receives the typed password; Item looks the control
// up by this number.
constexpr int kFormulaDialogsPasswordField = 393;

class KFormulaDialogsTest : public klinetest::ChartFixture {};

// What the dialogs asked, answered as a user would: the password typed into
// the question, OK; the editor cancelled once it shows. Polled from posted
// tasks, which the dialogs' modal loops run; shared, as a task may still be
// queued when the case ends.
struct KFormulaDialogRun {
    std::wstring typed;
    bool finished = false;
    bool asked = false;
    bool editorShown = false;
    std::vector<std::wstring> messages;
};

// Each call does at most one step on whichever formula dialog is showing, then posts itself again.
// The first call has to be posted before run_FormulaDialog, because that call does not return
// until the dialogs have been answered.
void pollChartFormulaDialogs(const std::shared_ptr<KFormulaDialogRun>& run) {
    // Ends the chain: a task still queued after the case returns here without reposting, so it
    // cannot answer a dialog that belongs to the next case.
    if (run->finished) return;
    CFormulaDialogBase* shown = chart_FormulaDialog();
    // The cast gives null both for no dialog and for a dialog of another class, so one poll serves
    // the question and the editor. The asked flag limits the run to one answer, even if the
    // question is still visible on a later poll.
    if (auto* ask = dynamic_cast<CInputDlg*>(shown); ask && ask->isVisible() && !run->asked) {
        // Set before the click is dispatched, so a poll that runs while the click is being handled
        // does not type and press a second time.
        run->asked = true;
        ask->Item<plat::Edit>(kFormulaDialogsPasswordField)->setText(run->typed);
        // The click lands at the centre of the OK button: a button from x 100 to 180 is pressed at
        // x 140. Press and release go through the dialog's own dispatch, so the test takes the
        // mouse path and not a direct EndDialog.
        const plat::Rect ok = ask->Control<ui::CTalvorButtonEx>(plat::IDOK)->rect;
        const plat::Point at{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2};
        ask->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(at));
        ask->dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam(at));
    } else if (auto* editor = dynamic_cast<CFormulaEditDlg*>(shown); editor && editor->isVisible()) {
        run->editorShown = true;
        editor->EndDialog(plat::IDCANCEL);
    }
    // Every poll queues the next one, so without this pause the modal loop would spin at full
    // speed while waiting for a dialog.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The shared pointer is captured by value, so the queued task keeps the run alive after the
    // case has dropped its own reference.
    plat::Application::postTask([run] { pollChartFormulaDialogs(run); });
}

TEST_F(KFormulaDialogsTest, AProtectedFormulaOpensOnlyForItsPassword) {
    CFormula* ma = CFormulaTree::instance()->GetFoumulaByName(L"MA");
    ASSERT_NE(ma, nullptr);
    // The formula belongs to the tree that every test in the process shares. Restoring the key in
    // a destructor also covers the early return of a failed ASSERT, which would otherwise leave MA
    // protected.
    struct KeyRestore {
        CFormula* formula;
        std::uint32_t key;
        ~KeyRestore() {
            formula->m_dwKey = key;
            plat::setMessageBoxAnswerer(nullptr);
        }
    } restore{ma, ma->m_dwKey};
    // The key field holds the hash of the password, not its text, so the typed word has to hash to
    // the same value to open the formula.
    ma->m_dwKey = quantcore::password_hash("secret");

    struct Case {
        const wchar_t* typed;
        bool opens;
    };
    for (const Case& c : {Case{L"wrong", false}, Case{L"secret", true}}) {
        SCOPED_TRACE(plat::text::toUtf8(c.typed));
        // A fresh run for each case keeps a leftover task of the previous one tied to its own
        // finished flag.
        auto run = std::make_shared<KFormulaDialogRun>();
        run->typed = c.typed;
        plat::setMessageBoxAnswerer([run](const plat::MessageBoxInfo& box) {
            run->messages.push_back(box.text);
            return plat::IDOK;
        });
        plat::Application::postTask([run] { pollChartFormulaDialogs(run); });
        // True is expected for the wrong password as well: the result says that the command was
        // carried out, not that the editor opened. That is read from editorShown.
        ASSERT_TRUE(run_FormulaDialog(kFormulaDialogsEditCommand, L"MA"));
        run->finished = true;
        EXPECT_TRUE(run->asked) << "the password was not asked for";
        EXPECT_EQ(run->editorShown, c.opens);
        // The whole list is compared, so a wrong password must give exactly one message and the
        // right one none.
        EXPECT_EQ(run->messages, c.opens ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"输入密码不正确!"});
        EXPECT_EQ(chart_FormulaDialog(), nullptr);
    }
}

// The usage note (指标用法注释, Alt+R) shows the formula's note read-only in
// the formula library's text dialog; an unknown name shows nothing.
TEST_F(KFormulaDialogsTest, TheUsageNoteShowsTheFormulasNote) {
    const CFormula* ma = CFormulaTree::instance()->GetFoumulaByName(L"MA");
    ASSERT_NE(ma, nullptr);
    struct Seen {
        bool finished = false;
        std::wstring caption, text;
    };
    auto seen = std::make_shared<Seen>();
    // The function refers to itself by reference but holds seen by value. A task that runs late
    // may therefore still read the finished flag, which must be checked before poll is touched.
    std::function<void()> poll = [seen, &poll] {
        if (seen->finished) return;
        if (auto* note = dynamic_cast<CInputTextsDlg*>(chart_FormulaDialog()); note && note->isVisible()) {
            // Caption and text are copied out before EndDialog, while the dialog is still there to
            // be read.
            seen->caption = note->caption();
            seen->text = note->GetTexts();
            note->EndDialog(plat::IDOK);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        plat::Application::postTask(poll);
    };
    plat::Application::postTask(poll);
    ASSERT_TRUE(run_FormulaDialog(45150, L"MA"));
    seen->finished = true;
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // caption begins with the formula's name.
    EXPECT_EQ(seen->caption.rfind(L"MA", 0), 0u) << plat::text::toUtf8(seen->caption);
    EXPECT_NE(seen->caption.find(L"用法"), std::wstring::npos);
    EXPECT_EQ(seen->text, ma->m_strUsage);
    // Polling stopped once the first note was closed, so nothing would answer a dialog here; the
    // call has to return false without opening one.
    EXPECT_FALSE(run_FormulaDialog(45150, L"没有这个指标"));
    EXPECT_EQ(chart_FormulaDialog(), nullptr);
}

}  // namespace
