// The function insert dialog: the catalogue read from the engine's table,
// then the dialog offscreen, driven through its lists.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "evaldesk/finance_items.h"
#include "evaldesk/fnc_insert_dlg.h"
#include "evaldesk/function_catalog.h"
#include "quantcore/language/function_table.h"
#include "test_app.h"
#include "testkit/support/test_environment.h"
#include "ui/application.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_view.h"

namespace fs = std::filesystem;

namespace {

// Returns null when no row has the name. The pointer leads into the caller's vector, so that
// vector must outlive it and stay unchanged.
const evaldesk::FunctionRow* rowNamed(const std::vector<evaldesk::FunctionRow>& rows, const std::wstring& name) {
    for (const auto& r : rows)
        if (r.name == name) return &r;
    return nullptr;
}

TEST(FunctionCatalog, RowsByCategoryAndDataItems) {
    // Category 0 gives the functions of all categories together.
    const auto all = evaldesk::functionRows(0);
    for (const auto& r : all) {
        ASSERT_NE(r.fnc, nullptr);
        EXPECT_FALSE((r.fnc->nID >= 1295 && r.fnc->nID <= 1299) || r.fnc->nID == 1305) << r.fnc->nID;
    }
    // Data functions come once per item.
    const auto count = [&](const std::wstring& prefix) {
        // The opening bracket in the prefix keeps other functions whose names merely start alike
        // out of the count.
        return std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.name.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count(L"LONDATA("), 14);
    EXPECT_EQ(count(L"DYNAINFO("), 37);
    EXPECT_EQ(count(L"FINANCE("), 57);
    // Item numbers are padded to two places, so 3 appears as " 3" while 56 needs no blank.
    ASSERT_NE(rowNamed(all, L"DYNAINFO( 3)"), nullptr);
    ASSERT_NE(rowNamed(all, L"FINANCE(56)"), nullptr);
    // A function that is listed by item has no row under its bare name.
    EXPECT_EQ(rowNamed(all, L"DYNAINFO"), nullptr);
    // Category 21 shows the functions of 22.
    const auto last = evaldesk::functionRows(21);
    // The loop below would pass on an empty list, so the list is checked first.
    ASSERT_FALSE(last.empty());
    for (const auto& r : last) EXPECT_EQ(r.fnc->nType, 22);
    EXPECT_EQ(evaldesk::categoryLine(7, 12), L"[逻辑函数]含 12 个函数");

    // The financial item tables, with headings of number 0.
    EXPECT_EQ(evaldesk::numericFinanceItems().size(), 170u);
    EXPECT_EQ(evaldesk::textFinanceItems().size(), 71u);
    // An ordinary item shows its number in brackets, while the heading at index 0 shows its text
    // alone.
    EXPECT_EQ(evaldesk::financeItemText(evaldesk::numericFinanceItems()[1]), L"(1001)总股本");
    EXPECT_EQ(evaldesk::financeItemText(evaldesk::numericFinanceItems()[0]), L"股本结构---------------------");
}

TEST(FunctionCatalog, HelpAndInsertedText) {
    const auto all = evaldesk::functionRows(0);
    const evaldesk::FunctionRow* iff = rowNamed(all, L"IF");
    const evaldesk::FunctionRow* low = rowNamed(all, L"LOW");
    const evaldesk::FunctionRow* dyna = rowNamed(all, L"DYNAINFO( 7)");
    ASSERT_TRUE(iff && low && dyna);
    // IF takes three parameters and so gets two commas; LOW takes none and gets no brackets. A row
    // for a data item already carries its brackets and stays the same in Chinese.
    struct Case {
        const evaldesk::FunctionRow* row;
        bool chinese;
        const wchar_t* text;
    } cases[] = {
        {iff, false, L"IF(,,)"}, {iff, true, L"条件函数(,,)"}, {low, false, L"LOW"}, {dyna, true, L"DYNAINFO( 7)"},
    };
    for (const Case& c : cases) EXPECT_EQ(evaldesk::insertedText(*c.row, c.chinese, 0), c.text);
    // Only the beginning of the help is compared, so the explanation after it may grow.
    EXPECT_EQ(evaldesk::functionHelp(*iff).rfind(L"别名: IF, 条件函数\r\n所属类别: 逻辑函数  参数数量: 3\r\n\r\n条件函数", 0), 0u)
        << evaldesk::functionHelp(*iff);
    EXPECT_EQ(evaldesk::functionHelp(*dyna), L" 7\r\n" + dyna->meaning + L"，仅适用于L2行情。");

    // An item number goes into a call that takes one; a heading (0) adds nothing.
    const tagINNER_FNC fin{53248, L"FINVALUE", nullptr, L"财务数值", L"", 1, 3, 0};
    // The row keeps a pointer to fin, which must live as long as the row is used.
    const evaldesk::FunctionRow row{L"FINVALUE", L"财务数值", &fin, false};
    EXPECT_EQ(evaldesk::financeComboOf(row), 1);
    EXPECT_EQ(evaldesk::insertedText(row, false, 0), L"FINVALUE()");
    // The number joins the name in front of the brackets: 3001 gives FINVALUE3001(), not
    // FINVALUE(3001).
    EXPECT_EQ(evaldesk::insertedText(row, false, 3001), L"FINVALUE3001()");
    EXPECT_EQ(evaldesk::financeComboOf(*iff), 0);
}

// A row picked in a list as the user picks it: selected, and the list tells its parent.
void pick(plat::Window& dlg, plat::ListView* list, int row) {
    // As in the Win32 list view, row -1 means all rows, so the previous selection is cleared
    // before the new row is set.
    list->setItemState(-1, 0, plat::LVIS_SELECTED);
    list->setItemState(row, plat::LVIS_SELECTED | plat::LVIS_FOCUSED, plat::LVIS_SELECTED | plat::LVIS_FOCUSED);
    plat::NotifyListView n;
    n.hdr.from = list->handle();
    n.hdr.idFrom = static_cast<std::uintptr_t>(list->id());
    n.hdr.code = plat::LVN_ITEMCHANGED;
    n.iItem = row;
    n.uChanged = 8;
    n.uNewState = plat::LVIS_SELECTED;
    // The message carries the address of a local structure, so it has to be handled before this
    // function returns.
    dlg.dispatch(plat::WM_NOTIFY, static_cast<plat::WParam>(list->id()), reinterpret_cast<plat::LParam>(&n));
}

TEST(FncInsertDialog, CategoriesFunctionsHelpAndResult) {
    evaldesk::test::app();
    testkit::copyFromTestBin("pixmaps");
    CFncInsertDlg dlg;
    // This flag decides the name that is inserted, hence the Chinese text expected at the end.
    dlg.m_bChinese = 1;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.Categories()->itemCount(), 22);
    EXPECT_EQ(dlg.Functions()->itemCount(), static_cast<int>(evaldesk::functionRows(0).size()));
    EXPECT_EQ(dlg.CategoryLine(), evaldesk::categoryLine(0, dlg.Functions()->itemCount()));
    EXPECT_FALSE(dlg.FindControl(1030)->visible);

    pick(dlg, dlg.Categories(), 7);  // logic functions
    EXPECT_EQ(dlg.Rows().size(), evaldesk::functionRows(7).size());
    // The place of IF in the list depends on the function table, so it is searched for. The start
    // value -1 lets the check below stop the test before a pick of row -1, which would touch all
    // rows.
    int iff = -1;
    for (int i = 0; i < static_cast<int>(dlg.Rows().size()); ++i)
        if (dlg.Rows()[i].name == L"IF") iff = i;
    ASSERT_GE(iff, 0);
    pick(dlg, dlg.Functions(), iff);
    EXPECT_NE(dlg.HelpText().find(L"参数数量: 3"), std::wstring::npos);
    // IF takes no financial item number, so the list of items stays hidden.
    EXPECT_FALSE(dlg.Item<plat::ComboBox>(384)->isVisible());
    // Pending events are handled first so that the picture shows the state after the picks.
    plat::Application::processEvents();
    ASSERT_TRUE(dlg.grab().save(fs::path(EVALDESK_SHOT_DIR) / "evaldesk_function_insert.png"));

    // OK is pressed through mouse messages at its centre, which takes the dialog's own hit testing
    // along.
    const plat::LParam at = plat::pointToLParam(dlg.FindControl(plat::IDOK)->rect.center());
    dlg.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
    dlg.dispatch(plat::WM_LBUTTONUP, 0, at);
    EXPECT_EQ(dlg.Result(), plat::IDOK);
    EXPECT_EQ(dlg.m_strResult, L"条件函数(,,)");
}

}  // namespace
