/*
 * Turns the engine's function table into rows for a list, and a chosen row into help text or text
 * to insert. functionRows builds the rows, each holding a pointer to its table entry, and
 * functionHelp, financeComboOf and insertedText work from such a row. A function that reads
 * numbered data gets one row per item, marked dataRow, and those three treat it differently from a
 * plain row. The only state kept here is constant tables.
 */
#include "evaldesk/function_catalog.h"

#include <cstdio>

#include "quantcore/language/function_table.h"
#include "quantcore/language/language_tables.h"

namespace evaldesk {

namespace {

// The quote details DYNAINFO reads, items 3 to 39.
const wchar_t* const kDynaInfoItems[] = {
    L"昨收", L"今开", L"最高", L"最低", L"现价", L"总量", L"现量", L"总金额", L"均价", L"涨跌",
    L"振幅", L"涨幅", L"开盘金额", L"前五日每分钟均量", L"量比", L"委买价", L"委卖价", L"委买量", L"委卖量", L"委比",
    L"委差", L"内盘", L"外盘", L"换手率", L"市盈率", L"买一价", L"买一量", L"卖一价", L"卖一量", L"买二价",
    L"买二量", L"卖二价", L"卖二量", L"涨速", L"五分钟涨幅", L"总笔数", L"平均每笔成交量"};
// The item number is the index plus 3, so index 0 is item 3 and index 36 is item 39. functionRows
// repeats the 37 as its loop count, so both must change together.
static_assert(std::size(kDynaInfoItems) == 37);

// The financial data FINANCE reads, items 0 to 56.
const wchar_t* const kFinanceItems[] = {
    L"总股本(万股)", L"国家股", L"发起人法人股", L"法人股", L"B股", L"H股", L"流通A股", L"职工股", L"A2转配股",
    L"总资产(千元)", L"流动资产", L"固定资产", L"无形资产", L"长期投资", L"流动负债", L"长期负债", L"资本公积金",
    L"每股公积金", L"股东权益", L"主营收入", L"主营利润", L"其他利润", L"营业利润", L"投资收益", L"补贴收入",
    L"营业外收支", L"上年损益调整", L"利润总额", L"税后利润", L"净利润", L"未分配利润", L"每股未分配利润",
    L"每股收益", L"每股净资产", L"调整后每股净资产", L"股东权益比", L"净资产收益率", L"经营现金流入",
    L"经营现金流出", L"经营现金流量净额", L"投资现金流入", L"投资现金流出", L"投资现金流量净额", L"筹资现金流入",
    L"筹资现金流出", L"筹资现金流量净额", L"现金及现金等价物净增加额", L"应收账款", L"存货", L"短期借款",
    L"应付账款", L"主营业务成本", L"营业费用", L"管理费用", L"财务费用", L"所得税", L"上市日期"};
// Here the index is the item number itself, and functionRows repeats the 57.
static_assert(std::size(kFinanceItems) == 57);

constexpr int kDynaInfoId = 252, kFinanceId = 253;

// Data functions listed once per item: the engine names the items.
struct DataFamily {
    int id;
    int count;
    // Takes a zero-based index, while the row shows the number one higher.
    void (*name)(std::wstring&, int);
};
const DataFamily kFamilies[] = {
    {52738, 14, gGetLONDataName}, {52739, 10, gGetGALDataName}, {52740, 7, gGetFGNDataName},
    {52742, 8, gGetTOPDataName},  {53104, 6, gGetFncSysParamName},
};

// Functions that take an item number from a combo, with the positions the
// number goes to in the Chinese and the English call text.
struct ItemSlot {
    int id;
    int combo;  // 1 numeric, 2 text
    // Offsets into the finished call text, name and opening bracket included, so they depend on
    // the length of the function's name.
    int chinesePos, englishPos;
};
const ItemSlot kItemSlots[] = {
    {53248, 1, 13, 8}, {53249, 1, 23, 12}, {53250, 1, 23, 10}, {53252, 2, 19, 8}, {53253, 2, 29, 10},
};

const ItemSlot* slotOf(const tagINNER_FNC* f) {
    if (!f) return nullptr;
    for (const ItemSlot& s : kItemSlots)
        if (s.id == f->nID) return &s;
    return nullptr;
}

// Ids 1295 to 1299 and 1305 get no row in any category, not even in category 0.
bool listed(const tagINNER_FNC& f) { return !(f.nID >= 1295 && f.nID <= 1299) && f.nID != 1305; }

std::wstring meaningOf(const tagINNER_FNC& f) { return f.pszChinese ? f.pszChinese : L""; }

}  // namespace

std::wstring functionCategoryName(int category) {
    std::wstring name;
    gGetFunctionType(name, category);
    return name;
}

std::vector<FunctionRow> functionRows(int category) {
    // Category 21 shows the functions of 22; categoryLine makes the same swap so that its caption
    // agrees with the rows. Category 0 lets every type through.
    if (category == 21) category = 22;
    std::vector<FunctionRow> rows;
    for (int i = 0; i < quantcore::functionCount(); ++i) {
        const tagINNER_FNC& f = quantcore::functionRow(i);
        if (!f.pszName || !listed(f) || (category != 0 && f.nType != category)) continue;
        const std::wstring meaning = meaningOf(f);
        // The row stores the address of f, so the table entry must outlive the rows.
        const auto dataRow = [&](const std::wstring& name, const std::wstring& item) {
            rows.push_back({name, meaning + L":" + item, &f, true});
        };
        bool family = false;
        for (const DataFamily& d : kFamilies) {
            if (d.id != f.nID) continue;
            family = true;
            for (int n = 1; n <= d.count; ++n) {
                std::wstring item;
                d.name(item, n - 1);
                dataRow(std::wstring(f.pszName) + L"(" + std::to_wstring(n) + L")", item);
            }
        }
        if (f.nID == kDynaInfoId || f.nID == kFinanceId) {
            family = true;
            const bool dyna = f.nID == kDynaInfoId;
            const int first = dyna ? 3 : 0, count = dyna ? 37 : 57;
            for (int k = 0; k < count; ++k) {
                wchar_t name[32];
                // The width of 2 pads single digits with a blank, giving "DYNAINFO( 3)";
                // functionHelp relies on this prefix when it cuts the number out.
                std::swprintf(name, 32, dyna ? L"DYNAINFO(%2d)" : L"FINANCE(%2d)", first + k);
                dataRow(name, dyna ? kDynaInfoItems[k] : kFinanceItems[k]);
            }
        }
        // A function spread into items has no plain row of its own.
        if (!family) rows.push_back({f.pszName, meaning, &f, false});
    }
    return rows;
}

std::wstring categoryLine(int category, int rows) {
    return L"[" + functionCategoryName(category == 21 ? 22 : category) + L"]含 " + std::to_wstring(rows) + L" 个函数";
}

std::wstring functionHelp(const FunctionRow& row) {
    if (!row.fnc) return {};
    const tagINNER_FNC& f = *row.fnc;
    if (row.dataRow) {
        std::wstring name = row.name;
        // "DYNAINFO(" is 9 characters, so for the 12 characters of "DYNAINFO( 3)" the cut takes 2
        // from position 9 and leaves " 3".
        if (f.nID == kDynaInfoId) {
            // Quote details are shown by their number alone.
            name = name.substr(9, name.size() - 10);
            return name + L"\r\n" + row.meaning + L"，仅适用于L2行情。";
        }
        return name + L"\r\n" + row.meaning;
    }
    std::wstring text = std::wstring(L"别名: ") + f.pszName;
    if (f.pszChinese && *f.pszChinese) text += std::wstring(L", ") + f.pszChinese;
    text += L"\r\n所属类别: " + functionCategoryName(f.nType);
    if (f.nParamCount > 0) text += L"  参数数量: " + std::to_wstring(f.nParamCount);
    text += L"\r\n\r\n";
    if (f.pszUsage) text += f.pszUsage;
    return text;
}

int financeComboOf(const FunctionRow& row) {
    // A data row already carries its item number, so it never asks for a combo.
    const ItemSlot* s = row.dataRow ? nullptr : slotOf(row.fnc);
    return s ? s->combo : 0;
}

std::wstring insertedText(const FunctionRow& row, bool chinese, int item) {
    if (!row.fnc) return {};
    if (row.dataRow) return row.name;
    const tagINNER_FNC& f = *row.fnc;
    std::wstring text = chinese && f.pszChinese && *f.pszChinese ? f.pszChinese : f.pszName;
    // One comma fewer than there are parameters: 3 give "(,,)" and 1 gives "()". The test for more
    // than 0 also keeps the comma count from going negative.
    if (f.nParamCount > 0) text += L"(" + std::wstring(f.nParamCount - 1, L',') + L")";
    if (const ItemSlot* s = slotOf(&f); s && item > 0) {
        // Runs after the brackets are added, since the offset counts them: at position 8, item 5
        // turns "ABCDEFG()" into "ABCDEFG(5)". The limit to the text's length matters because
        // insert throws past the end.
        const size_t at = std::min<size_t>(chinese ? s->chinesePos : s->englishPos, text.size());
        text.insert(at, std::to_wstring(item));
    }
    return text;
}

}  // namespace evaldesk
