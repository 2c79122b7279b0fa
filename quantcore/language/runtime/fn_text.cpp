// Text, commodity and block functions. Lengths and positions of the string
// functions count bytes of the system code page (GBK: a Chinese character
// takes two), so the work is done on the narrow form.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwctype>
#include <list>

#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/data/stock_block_mgr.h"
#include "quantcore/language/formula_lookup.h"
#include "quantcore/language/runtime/family.h"
#include "quantcore/store/ansi_text.h"
#include "quantcore/store/formula.h"

namespace quantcore::runtime {
namespace {

// Answers the text, stock, block and note functions through one switch on the function id. A case
// reads its arguments from the runner's stack, asks the stock, block, commodity or formula lookup
// where needed, and leaves a string or number as the result. Unknown stocks and blocks lead to an
// empty string or 0 rather than to no result. Positions given by a formula start at 1 and are
// moved to 0-based offsets here. STRFIND and its relatives work on narrow text, while the F10
// cases and the case and trim functions work on wide characters.
enum class X { None, StkLabel, StkName, MarketLabel, MarketName, StkNameEx, StkLabelN, BlkName, InBlock, StkInBlock,
               StkFromBlk, StkCount, StrCmp, StrNCmp, StrLen, LowerStr, UpperStr, LTrim, RTrim, StrLeft, StrRight,
               StrMid, StrFind, NumToStr, StrToNum, F10Find, F10Text, IndiNote };

const Members<X>& members() {
    static const Members<X> m{
        {L"STKLABEL", X::StkLabel}, {L"STKNAME", X::StkName}, {L"MARKETLABEL", X::MarketLabel},
        {L"MARKETNAME", X::MarketName}, {L"STKNAMEEX", X::StkNameEx}, {L"STKLABELN", X::StkLabelN},
        {L"BLKNAME", X::BlkName}, {L"INBLOCK", X::InBlock}, {L"STKINBLOCK", X::StkInBlock},
        {L"STKFROMBLK", X::StkFromBlk}, {L"STKCOUNT", X::StkCount}, {L"STRCMP", X::StrCmp},
        {L"STRNCMP", X::StrNCmp}, {L"STRLEN", X::StrLen}, {L"LOWERSTR", X::LowerStr}, {L"UPPERSTR", X::UpperStr},
        {L"LTRIM", X::LTrim}, {L"RTRIM", X::RTrim}, {L"STRLEFT", X::StrLeft}, {L"STRRIGHT", X::StrRight},
        {L"STRMID", X::StrMid}, {L"STRFIND", X::StrFind}, {L"NUMTOSTR", X::NumToStr}, {L"STRTONUM", X::StrToNum},
        {L"F10FIND", X::F10Find}, {L"F10TEXT", X::F10Text}, {L"INDINOTE", X::IndiNote}};
    return m;
}

std::string ansi(const std::wstring& s) { return wstring2string(s); }
std::wstring wide(const std::string& s) { return string2wstring(s); }
// Cuts towards zero, so 2.9 becomes 2 and -0.8 becomes 0.
int whole(float v) { return static_cast<int>(v); }

}  // namespace

void text(CFncRunner& r, int id, int argc) {
    X x = members()(id);
    auto str = [&](int i) -> const std::wstring& { return r.Arg(argc, i).strValue; };
    auto num = [&](int i) { return r.Arg(argc, i).fValue; };
    CStk* stock = r.Stock();
    switch (x) {
        case X::StkLabel: resultString(r, argc, stock ? wide(stock->GetLabel()) : L""); return;
        case X::StkName: resultString(r, argc, stock ? stock->GetName() : L""); return;
        case X::MarketLabel: resultString(r, argc, stock ? wide(stock->GetMarketLabel()) : L""); return;
        case X::MarketName: resultString(r, argc, stock ? wide(stock->get_exchange().name) : L""); return;
        case X::StkNameEx: {
            CStk* s = r.FindStockByCode(str(0));
            resultString(r, argc, s ? s->GetName() : L"");
            return;
        }
        case X::StkLabelN: {
            CStk* s = CStkData::instance().get_stock_by_name(str(0));
            resultString(r, argc, s ? wide(s->GetLabel()) : L"");
            return;
        }
        case X::BlkName: {
            std::wstring names;
            // Without a current stock the names stay empty, and that is the result.
            if (stock) stock_block_mgr::instance().get_block_names_by_stockid(stock->getStockId(), names);
            resultString(r, argc, names);
            return;
        }
        case X::InBlock: {
            bool in = stock && stock_block_mgr::instance().is_exist_stock(stock->getStockId(), str(0));
            resultNumber(r, argc, in ? 1.0f : 0.0f);
            return;
        }
        case X::StkInBlock: {
            CStk* s = r.FindStockByCode(str(0));
            bool in = s && stock_block_mgr::instance().is_exist_stock(s->getStockId(), str(1));
            resultNumber(r, argc, in ? 1.0f : 0.0f);
            return;
        }
        case X::StkFromBlk: {
            const auto& blocks = stock_block_mgr::instance();
            std::list<unsigned> members;
            // Id 0 stands for an unknown block and leaves the list empty, so the range check below
            // fails and the code is empty.
            if (unsigned block = blocks.get_id_by_name(str(0))) blocks.get_block_commodity(block, members);
            // Turns the 1-based number into an index with room for float error: 1 gives 0.2 and
            // index 0, 2 gives 1.2 and index 1. A 0 gives -0.8, which also cuts to index 0.
            const int i = whole(num(1) - 0.8f);
            std::wstring code;
            if (i >= 0 && i < static_cast<int>(members.size())) {
                stCommodity record = CCommodityMgr::instance().get_commodity(*std::next(members.begin(), i));
                // The code is a fixed field that ends at a zero or after 32 characters, so it is
                // copied with a bound instead of relying on a terminator.
                for (size_t k = 0; k < 32 && record.code[k]; ++k) code.push_back(static_cast<wchar_t>(record.code[k]));
            }
            resultString(r, argc, code);
            return;
        }
        case X::StkCount: {
            const auto& blocks = stock_block_mgr::instance();
            // Zeroed first, so that an unknown block name reports a count of 0.
            stBlock block{};
            if (unsigned id = blocks.get_id_by_name(str(0))) blocks.get_block_by_id(id, block);
            resultNumber(r, argc, static_cast<float>(block.count));
            return;
        }
        case X::StrCmp: {
            std::string a = ansi(str(0)), b = ansi(str(1));
            // memcmp compares unsigned bytes, so the two-byte characters sort after plain ASCII
            // letters. It covers the shorter length only; if that part is equal, the shorter
            // string comes first, so "AB" against "ABC" gives -1.
            int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
            if (c == 0) c = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
            resultNumber(r, argc, c < 0 ? -1.0f : c > 0 ? 1.0f : 0.0f);
            return;
        }
        case X::StrNCmp: {
            // strncmp takes an unsigned length, so a negative n would turn into a huge one. With 0
            // nothing is compared and the result is 0.
            int n = std::max(whole(num(2)), 0);
            // Unlike STRCMP, the value is passed on as strncmp returns it, so formulas can rely on
            // its sign but not on its size.
            resultNumber(r, argc, static_cast<float>(std::strncmp(ansi(str(0)).c_str(), ansi(str(1)).c_str(), n)));
            return;
        }
        case X::StrLen: resultNumber(r, argc, static_cast<float>(ansi(str(0)).size())); return;
        case X::LowerStr: case X::UpperStr: {
            // Changes the string on top of the stack in place. The argument's slot becomes the
            // result, which is why no result function is called.
            std::wstring& s = r.Top().strValue;
            for (wchar_t& c : s) c = static_cast<wchar_t>(x == X::LowerStr ? std::towlower(c) : std::towupper(c));
            return;
        }
        case X::LTrim: case X::RTrim: {
            std::wstring& s = r.Top().strValue;
            // For a string of blanks the search returns npos; min cuts that to the length and the
            // whole string is erased.
            if (x == X::LTrim) s.erase(0, std::min(s.size(), s.find_first_not_of(L" \t\r\n")));
            else s.erase(s.find_last_not_of(L" \t\r\n") + 1);
            return;
        }
        case X::StrLeft: case X::StrRight: {
            std::string s = ansi(str(0));
            // Clamping to 0..size keeps s.size() - n from going below zero for STRRIGHT and makes
            // too large a count return the whole string.
            size_t n = static_cast<size_t>(std::clamp(whole(num(1)), 0, static_cast<int>(s.size())));
            resultString(r, argc, wide(x == X::StrLeft ? s.substr(0, n) : s.substr(s.size() - n)));
            return;
        }
        case X::StrMid: {
            std::string s = ansi(str(0));
            size_t from = static_cast<size_t>(std::max(whole(num(1)) - 1, 0));
            int m = whole(num(2));
            // substr throws when its start lies past the end, so that case is answered with an
            // empty string first. For "ABCDEF", start 3 and length 2 give "CD", and length 0 or
            // less gives the rest, "CDEF".
            std::string part = from >= s.size() ? std::string() : m <= 0 ? s.substr(from) : s.substr(from, m);
            resultString(r, argc, wide(part));
            return;
        }
        case X::StrFind: {
            std::string s = ansi(str(0)), t = ansi(str(1));
            size_t from = static_cast<size_t>(std::max(whole(num(2)) - 1, 0));
            size_t at = from > s.size() ? std::string::npos : s.find(t, from);
            // Returns a 1-based position and keeps 0 for not found. Searching "ABCDCD" for "CD"
            // from position 4 starts at offset 3, finds offset 4 and returns 5.
            resultNumber(r, argc, at == std::string::npos ? 0.0f : static_cast<float>(at + 1));
            return;
        }
        case X::NumToStr: {
            const tagSTACKITEM& e = r.Arg(argc, 0);
            bool none = isSeries(e) ? !hasValues(e.pData) : false;
            float v = lastValue(e);
            // A value equal to kFloatMin is treated as no value, the same as a series without any,
            // and gives an empty string.
            if (none || v == kFloatMin) { resultString(r, argc, L""); return; }
            int d = std::max(whole(num(1)), 0);
            wchar_t buffer[512];
            // At most 100 decimals are printed. A float has up to 39 digits before the point, so
            // sign, point and digits fit well within the 512 characters.
            std::swprintf(buffer, 512, L"%.*f", std::min(d, 100), static_cast<double>(v));
            resultString(r, argc, buffer);
            return;
        }
        case X::StrToNum: {
            std::wstring s;
            // Commas are dropped so that "1,234.5" reads as 1234.5; wcstod would otherwise stop at
            // the comma and return 1.
            for (wchar_t c : str(0))
                if (c != L',') s.push_back(c);
            // Text after the number is ignored, and a string that does not start with a number
            // gives 0.
            resultNumber(r, argc, static_cast<float>(std::wcstod(s.c_str(), nullptr)));
            return;
        }
        case X::F10Find: {
            const std::wstring& f10 = r.m_strF10;
            if (f10.empty()) { resultNumber(r, argc, -1); return; }
            // Adding 0.1 before the cut keeps a position that arrives slightly low, such as 2.95,
            // from dropping to 2.
            size_t from = static_cast<size_t>(std::max(static_cast<int>(num(1) + 0.1f) - 1, 0));
            size_t at = from > f10.size() ? std::wstring::npos : f10.find(str(0), from);
            // Not found is -1 here, as for an empty text, whereas STRFIND returns 0.
            resultNumber(r, argc, at == std::wstring::npos ? -1.0f : static_cast<float>(at + 1));
            return;
        }
        case X::F10Text: {
            const std::wstring& f10 = r.m_strF10;
            if (f10.empty()) { resultString(r, argc, L""); return; }
            size_t from = static_cast<size_t>(std::max(static_cast<int>(num(0) + 0.1f) - 1, 0));
            int m = static_cast<int>(num(1) + 0.1f);
            if (from >= f10.size()) { resultString(r, argc, L""); return; }
            // A length of 0 or less means up to the end of the line. If no line break follows,
            // npos - from is still larger than what remains, and substr stops at the end of the
            // text.
            size_t len = m > 0 ? static_cast<size_t>(m) : f10.find_first_of(L"\r\n", from) - from;
            resultString(r, argc, f10.substr(from, len));
            return;
        }
        case X::IndiNote: {
            std::wstring name = str(0);
            // The lookup gets the name in upper case, so formulas may write it in either case. The
            // change is made on a copy and leaves the argument as it was.
            for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
            const CFormula* f = findReferencedFormula(name);
            resultString(r, argc, f ? f->GetNote() : L"无此指标。");
            return;
        }
        default: resultNone(r, argc); return;
    }
}

}  // namespace quantcore::runtime
