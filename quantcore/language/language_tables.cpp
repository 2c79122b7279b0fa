/*
 * Holds the fixed word and name tables of the formula language and answers lookups in them. Word
 * and id searches walk the reserved table from the top to its null end row, and the index-to-name
 * getters share one bounds-checked helper. The help tip finds the word around a text position with
 * the same character classes that are exported here, then searches the built-in function table for
 * it. The only state meant to change at run time is a small array of atomic floats, written
 * through one function and read through another.
 */
#include "quantcore/language/language_tables.h"

#include <atomic>
#include <cstring>

#include "quantcore/language/function_table.h"

namespace {

// clang-format off
tagRESERVED_WORD kReserved[] = {
    {"INPUT", "", 817}, {"REFLINE", "", 818}, {"VARIABLE", "", 819}, {"IF", "", 784},
    {"BEGIN", "", 786}, {"END", "", 787}, {"THEN", "", 788}, {"ELSE", "", 789},
    {"FOR", "", 790}, {"TO", "", 791}, {"DOWNTO", "", 792}, {"DO", "", 793},
    {"WHILE", "", 794}, {"REPEAT", "", 795}, {"UNTIL", "", 796}, {"BREAK", "", 797},
    {"CONTINUE", "", 798}, {"EXIT", "", 770},
    {"DATA2", "", 864}, {"DATA3", "", 865}, {"DATA4", "", 866}, {"DATA5", "", 867}, {"DATA6", "", 868},
    {"DATA7", "", 869}, {"DATA8", "", 870}, {"DATA9", "", 871}, {"DATA10", "", 872},
    {"ENTERLONG", "", 65535}, {"EXITLONG", "", 65535}, {"ENTERSHORT", "", 65535}, {"EXITSHORT", "", 65535},
    {"OR", "", 46}, {"AND", "", 45}, {"EXPLORER", "", 690}, {"SYSTEM", "", 691},
    {"STICK", "", 674}, {"COLORSTICK", "", 675}, {"VOLSTICK", "", 676}, {"LINESTICK", "", 677},
    {"CROSSDOT", "", 678}, {"CIRCLEDOT", "", 679}, {"POINTDOT", "", 680}, {"LINEDASH", "", 681},
    {"LINEDOT", "", 682}, {"LINEDASHDOT", "", 683}, {"NOAXIS", "", 684}, {"TFILTER", "", 687},
    {"MIN1", "", 707}, {"MIN5", "", 708}, {"MIN15", "", 709}, {"MIN30", "", 710}, {"MIN60", "", 711},
    {"DAY", "", 712}, {"WEEK", "", 713}, {"MONTH", "", 714}, {"YEAR", "", 715},
    {"MULTIDAY", "", 716}, {"MULTIMIN", "", 717}, {"MULTISEC", "", 718},
    {"OPEN", "", 720}, {"HIGH", "", 721}, {"LOW", "", 722}, {"CLOSE", "", 723}, {"VOL", "", 724},
    {"AMOUNT", "", 725}, {"OPENINT", "", 725}, {"CAPITAL", "", 726},
    {nullptr, nullptr, 0},
};

// Entry 0 is the heading for all functions, so a row's category 1..22 indexes this array directly.
const wchar_t* const kCategories[] = {
    L"所有函数", L"行情函数", L"动态行情", L"财务数据", L"扩展数据", L"时间函数", L"引用函数", L"逻辑函数",
    L"数学函数", L"统计函数", L"期权函数", L"指标函数", L"常数函数", L"字符串函数", L"协方差函数",
    L"易理函数", L"绘图函数", L"解盘函数", L"其他函数", L"系统参数", L"线型描述", L"控制语句",
    L"投资管理帐户",
};

// Same order and length as the value slots in g_sysParams; the tip loop also relies on there being
// six.
const wchar_t* const kSysParams[] = {
    L"画面上光标位置(K线序号)", L"主图可见K线最初位置", L"主图可见K线最后位置",
    L"主图可见K线最高价", L"主图可见K线最低价", L"画面上光标数值",
};

const wchar_t* const kGalData[] = {
    L"外资买进量", L"外资卖出量", L"外资买卖超", L"投信买进量", L"投信卖出量",
    L"投信买卖超", L"自营商买进量", L"自营商卖出量", L"自营商买卖超", L"三大法人买卖超总计",
};
const wchar_t* const kFgnData[] = {
    L"发行股数", L"外资机构尚可投资量", L"外资机构持有量", L"全体外资持有量",
    L"外资机构尚可投资比率", L"全体外资持有比率", L"法令投资上限比率",
};
const wchar_t* const kLonData[] = {
    L"今日融资买进", L"今日融资卖出", L"今日现金偿还", L"今日融资余额", L"信用交易限额",
    L"今日融券卖出", L"今日融券买进", L"今日限券偿还", L"今日融券余额", L"资券相抵",
    L"全市场融资买进金额", L"全市场融资卖出金额", L"全市场现金偿还金额", L"全市场融资余额金额",
};
const wchar_t* const kTopData[] = {
    L"主力买进张数", L"主力卖出张数", L"实户买进张数", L"实户卖出张数",
    L"散户买进张数", L"散户卖出张数", L"券商买进家数", L"券商卖出家数",
};
// clang-format on

template <size_t N>
void pick(std::wstring& out, const wchar_t* const (&names)[N], int index) {
    // N comes from the array itself, so adding a name needs no change here. An index outside the
    // array gives an empty string: kTopData has 8 names, so 7 is the last valid index.
    out = (index >= 0 && static_cast<size_t>(index) < N) ? names[index] : L"";
}

// Static storage, so each slot reads 0 until it is set. Relaxed access keeps each float whole but
// gives no order between slots, so a reader may see a new value in one and an old value in
// another.
std::atomic<float> g_sysParams[6];

// The range test must come before the cast, which keeps only the low byte: 0x4E41 would otherwise
// be classed as 0x41, the letter A.
bool isWordClassWide(wchar_t c) {
    return c < 256 && quantcore::charClass(static_cast<unsigned char>(c)) == quantcore::kClassWord;
}

}  // namespace

void gGetReserveWord(tagRESERVED_WORD** table) {
    // Hands out the live table, not a copy; a change made through the pointer also changes what
    // the lookups below find.
    if (table) *table = kReserved;
}
void gGetFunctionType(std::wstring& out, int category) { pick(out, kCategories, category); }
void gGetFncSysParamName(std::wstring& out, int index) { pick(out, kSysParams, index); }
void gGetGALDataName(std::wstring& out, int index) { pick(out, kGalData, index); }
void gGetFGNDataName(std::wstring& out, int index) { pick(out, kFgnData, index); }
void gGetLONDataName(std::wstring& out, int index) { pick(out, kLonData, index); }
void gGetTOPDataName(std::wstring& out, int index) { pick(out, kTopData, index); }

void gSetSysParamValue(unsigned index, float value) {
    // A negative index converted to unsigned becomes huge and is ignored here as well.
    if (index < 6) g_sysParams[index].store(value, std::memory_order_relaxed);
}

std::wstring gGetFncTip(const std::wstring& text, int position) {
    if (position < 0 || static_cast<size_t>(position) >= text.size()) return L"";
    std::wstring word;
    wchar_t at = text[position];
    if (at == L'[' || at == L']') {
        word = L"[]";
    } else if (isWordClassWide(at)) {
        // Back over the word's characters; any other character ends it.
        int start = position;
        while (start > 0 && isWordClassWide(text[start - 1])) --start;
        // Digits are not word characters, so pointing at the "a" of "ma5" looks up "MA". Longer
        // words are cut to 18 characters before the search.
        for (size_t i = start; i < text.size() && word.size() < 18 && isWordClassWide(text[i]); ++i) {
            wchar_t c = text[i];
            word += (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
        }
    } else {
        return L"";
    }
    // Help-only rows take part too, and the first match in table order wins.
    for (int i = 0; i < quantcore::functionCount(); ++i) {
        const tagINNER_FNC& r = quantcore::functionRow(i);
        // The alias may be null and must be tested before the comparison.
        if (word == r.pszName || word == r.pszChinese || (r.pszAlias && word == r.pszAlias)) {
            std::wstring tip = std::wstring(r.pszName) + L" " + r.pszChinese + L"\r\n";
            if (std::wstring_view(r.pszName) == L"SYSPARAM") {
                // Formula numbering starts at 1 while the array starts at 0, so SYSPARAM(1) shows
                // kSysParams[0].
                for (int k = 0; k < 6; ++k)
                    tip += L"SYSPARAM(" + std::to_wstring(k + 1) + L") " + kSysParams[k] + L"\r\n";
            } else {
                tip += r.pszUsage;
            }
            return tip;
        }
    }
    return L"";
}

namespace quantcore {

float sysParamValue(unsigned index) {
    return index < 6 ? g_sysParams[index].load(std::memory_order_relaxed) : 0.f;
}

// The match is exact and case-sensitive: "IF" gives 784, "if" gives 0. Rows with id 65535, such as
// ENTERLONG, are skipped and also give 0.
int findReservedWord(std::string_view word) {
    for (const tagRESERVED_WORD* r = kReserved; r->pszWord; ++r) {
        if (r->nID != 65535 && word == r->pszWord) return r->nID;
    }
    return 0;
}

const char* reservedWordOfId(int id) {
    // Several rows share 65535, so it identifies no single word.
    if (id == 65535) return nullptr;
    for (const tagRESERVED_WORD* r = kReserved; r->pszWord; ++r)
        if (r->nID == id) return r->pszWord;
    return nullptr;
}

CharClass charClass(unsigned char b) {
    if (b == 0) return kClassEnd;
    if (b >= '0' && b <= '9') return kClassDigit;
    if (b == '\'') return kClassQuote;
    // Bytes from 127 up count as word characters, which keeps the bytes of a multibyte character
    // together in one word.
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 127) return kClassWord;
    switch (b) {
        case '_': case '%': case '\\': case '^': case '`': case '{': case '}': case '~': return kClassWord;
        // Everything left over lands here, including spaces and control characters.
        default: return kClassOperator;
    }
}

}  // namespace quantcore
