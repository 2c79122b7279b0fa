// Source regeneration: turns the code of the compilation just made back into
// source text, one statement per line, with the fewest parentheses that keep
// the order of operations.

#include <cstdio>
#include <cstdlib>

#include "quantcore/language/fnc_parser.h"
#include "quantcore/language/function_table.h"
#include "quantcore/language/language_tables.h"
#include "quantcore/store/ansi_text.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_text.h"

using namespace quantcore;

namespace {

// Lower numbers bind tighter, and every comparison falls to the default of 3, between arithmetic
// and AND. Texts pushed without a level count as 0, tighter than any operator, so GenerateSource
// never brackets them. In a*(b+c) the sum has level 2 against 1 for the product and keeps its
// brackets.
int operatorLevel(int op) {
    switch (op) {
        case OP_MUL: case OP_DIV: return 1;
        case OP_ADD: case OP_SUB: return 2;
        case OP_AND: return 4;
        case OP_OR: return 5;
        default: return 3;
    }
}

// AND and OR carry their own spaces because they are words and would otherwise run into their
// operands. OR is also the fallback, so call this only with the twelve binary operators that
// GenerateSource groups in one case.
const wchar_t* operatorText(int op) {
    switch (op) {
        case OP_ADD: return L"+";
        case OP_SUB: return L"-";
        case OP_MUL: return L"*";
        case OP_DIV: return L"/";
        case OP_EQ: return L"=";
        case OP_NE: return L"<>";
        case OP_GT: return L">";
        case OP_GE: return L">=";
        case OP_LT: return L"<";
        case OP_LE: return L"<=";
        case OP_AND: return L" AND ";
        default: return L" OR ";
    }
}

// Widening copies character by character, which is right for plain ASCII words only. An id with no
// word gives an empty string, so the caller's line simply lacks that word.
std::wstring reservedWide(int id) {
    const char* word = reservedWordOfId(id);
    return word ? std::wstring(word, word + std::char_traits<char>::length(word)) : std::wstring();
}

std::wstring periodWord(int code) {
    switch (code) {
        case kPeriodDay: return L"DAY";
        case kPeriodWeek: return L"WEEK";
        case kPeriodMonth: return L"MONTH";
        case kPeriodYear: return L"YEAR";
        case kPeriodMin1: return L"MIN1";
        case kPeriodMin5: return L"MIN5";
        case kPeriodMin15: return L"MIN15";
        case kPeriodMin30: return L"MIN30";
        case kPeriodMin60: return L"MIN60";
        default: return L"";
    }
}

// Values are laid out as 0x00BBGGRR, so 0x0000FF is red and 0xFF0000 blue. Black is listed as
// 0x010000, which passes the test for a colour above zero in GenerateSource. A value outside the
// list is spelt in hex in the same byte order: 0x102030 becomes COLOR102030.
std::wstring colourWord(int colour) {
    static constexpr struct {
        int value;
        const wchar_t* word;
    } kWords[] = {{0x0000FF, L"COLORRED"},    {0x00FF00, L"COLORGREEN"}, {0xFF0000, L"COLORBLUE"},
                  {0x010000, L"COLORBLACK"},  {0xFFFFFF, L"COLORWHITE"}, {0x808080, L"COLORGRAY"},
                  {0x00FFFF, L"COLORYELLOW"}, {0xFFFF00, L"COLORCYAN"},  {0xFF00FF, L"COLORMAGENTA"},
                  {0x000080, L"COLORBROWN"}};
    for (const auto& w : kWords)
        if (w.value == colour) return w.word;
    wchar_t buf[32];
    std::swprintf(buf, 32, L"COLOR%06X", static_cast<unsigned>(colour));
    return buf;
}

}  // namespace

// Walks the postfix code once. Operands and operators push pieces of text on m_textStack, and
// statement codes pop the finished pieces and append a line to text. The result is always cleared
// first, so without a formula it comes back empty. The walk also writes to the symbols: an array
// declaration sets m_bArray, which later reads of that symbol depend on.
void CFncParser::GenerateSource(std::wstring& text) {
    text.clear();
    if (!m_pFormula) return;
    CFormula& f = *m_pFormula;
    auto* indicator = dynamic_cast<CIndicator*>(&f);
    // Both the object's class and the compiled type must say indicator. Values 0 and 100 give
    // "REFLINE:0,100;".
    if (indicator && m_nType == FORMULA_INDICATOR && !indicator->m_arrAxisLine.empty()) {
        text += L"REFLINE:";
        for (size_t i = 0; i < indicator->m_arrAxisLine.size(); ++i) {
            text += number_text(indicator->m_arrAxisLine[i]);
            text += i + 1 < indicator->m_arrAxisLine.size() ? L"," : L";";
        }
        text += L"\r\n";
    }
    int params = ParamCount();
    if (params > 0) {
        text += L"INPUT:\r\n";
        // Each parameter is printed as default, minimum, maximum and step, in that order. A comma
        // follows each one but the last, whose semicolon closes the section.
        for (int i = 0; i < params; ++i) {
            const tagPARAM& p = f.m_param[i];
            text += L"  " + f.m_strParamName[i] + L"(" + number_text(p.fDefault) + L", " + number_text(p.fMin) +
                    L", " + number_text(p.fMax) + L", " + number_text(p.fStep) + L")";
            text += i + 1 < params ? L"," : L";";
            text += L"\r\n";
        }
    }

    m_textStack.clear();
    auto push = [&](std::wstring t, int level = 0) { m_textStack.push_back({std::move(t), level}); };
    auto pop = [&]() {
        // Popping an empty vector is undefined behaviour, so an exhausted stack yields a default
        // entry instead.
        if (m_textStack.empty()) return StackEntry{};
        StackEntry e = std::move(m_textStack.back());
        m_textStack.pop_back();
        return e;
    };
    // An empty result has a meaning for the assignment case below: it sends a variable to the
    // fallback names and makes an output print as a bare expression.
    auto nameOf = [&](int symbol) -> std::wstring {
        return symbol < SymbolCount() ? m_symbols[symbol]->m_strName : std::wstring();
    };

    // While section is true, assignments are printed as declarations. The two counters hand out
    // names in code order, nameCounter to variables whose symbol has no name and nextOutput to
    // entries of m_vecOutput, so they must advance once per use and not be reset during the walk.
    bool section = false;
    int nameCounter = 0;
    size_t nextOutput = 0;
    const tagCODE* code = Code();
    for (int i = 0; code && i < CodeCount(); ++i) {
        const tagCODE& item = code[i];
        int op = item.nOpr;
        int symbol = item.Index();
        switch (op) {
            case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_EQ: case OP_NE: case OP_GT: case OP_GE:
            case OP_LT: case OP_LE: case OP_AND: case OP_OR: {
                int level = operatorLevel(op);
                // The right operand was pushed last, so it comes off first; swapping these two
                // pops would reverse subtraction and division.
                StackEntry right = pop();
                StackEntry left = pop();
                // Operators group from the left, so an equal level needs brackets on the right but
                // not on the left. a-(b-c) has level 2 on both sides and keeps them, while (a-b)-c
                // is printed as a-b-c.
                std::wstring r = right.level >= level ? L"(" + right.text + L")" : right.text;
                // A subtraction from a literal 0 is printed as a leading minus. It keeps the level
                // of subtraction, so multiplying it by b gives (-a)*b.
                if (op == OP_SUB && left.text == L"0") {
                    push(L"-" + r, level);
                } else {
                    std::wstring l = left.level > level ? L"(" + left.text + L")" : left.text;
                    push(l + operatorText(op) + r, level);
                }
                break;
            }
            case OP_NUMBER:
            case OP_PERCENT: {
                float v = item.GetFloat();
                std::wstring t = number_text(v);
                if (op == OP_PERCENT) t += L"%";
                // Brackets round a negative constant keep its sign apart from an operator before
                // it: a-(-3), not a--3. The percent sign goes inside them.
                push(v < 0 ? L"(" + t + L")" : t);
                break;
            }
            case OP_PARAM: push(nameOf(symbol)); break;
            case OP_VAR: {
                if (symbol >= SymbolCount()) return;  // cannot happen after a compilation
                // An array read has its index text on top of the stack. Either the symbol's array
                // flag or byte 2 of this entry tells that an index is there; popping when neither
                // is set would take an operand of another expression.
                if (m_symbols[symbol]->m_bArray || item.Byte(2)) {
                    StackEntry index = pop();
                    push(nameOf(symbol) + L"[" + index.text + L"]");
                } else {
                    push(nameOf(symbol));
                }
                break;
            }
            case OP_STRING: push(L"'" + f.GetDrawString(symbol) + L"'"); break;
            // Byte 0 picks the name pair, byte 1 is a period code or a stock data field, byte 2
            // the argument count and byte 3 the kind. A pair number beyond the list leaves both
            // names blank. Kind 0 with names MACD and DIF and the week period prints
            // "MACD.DIF#WEEK", quotes included.
            case OP_REFERENCE: {
                uint8_t b0 = item.Byte(0), b1 = item.Byte(1), b2 = item.Byte(2), kind = item.Byte(3);
                std::wstring first, second;
                if (b0 < f.m_vecReference.size()) {
                    first = f.m_vecReference[b0].first;
                    second = f.m_vecReference[b0].second;
                }
                std::wstring t = L"\"";
                if (kind <= 1) {
                    t += first;
                    if (!second.empty()) t += L"." + second;
                } else if (kind <= 3) {
                    t += L"EXPLORER." + first;
                } else if (kind <= 5) {
                    t += L"SYSTEM." + first;
                    if (!second.empty()) t += L"." + second;
                } else if (kind == kRefStockData) {
                    t += first + L"$" + reservedWide(720 + b1);
                } else if (kind == kRefLibrary) {
                    t += first;
                    if (!second.empty()) t += L"@" + second;
                }
                // Odd kinds take two hash signs and even ones a single sign. Stock data is left
                // out because its byte 1 was already used as a field number, added to 720 to find
                // the word.
                if (kind != kRefStockData && b1 != 0) t += ((kind & 1) ? L"##" : L"#") + periodWord(b1);
                t += L"\"";
                if (b2) {
                    std::vector<std::wstring> args(b2);
                    // The last argument is on top, so the list is filled from the back to restore
                    // source order.
                    for (int a = b2 - 1; a >= 0; --a) args[a] = pop().text;
                    t += L"(";
                    for (int a = 0; a < b2; ++a) t += (a ? L"," : L"") + args[a];
                    t += L")";
                }
                push(t);
                break;
            }
            case OP_DATA_SET:
                // Byte 0 counts from DATA2, so 0 prints DATA2 and 1 prints DATA3.
                push(L"DATA" + std::to_wstring(item.Byte(0) + 2) + L"." + reservedWide(720 + item.Byte(1)));
                break;
            // Jumps leave no text, since the IF, ELSE and WHILE lines come from codes of their
            // own.
            case OP_JUMP_FALSE: case OP_JUMP: break;
            case OP_EXIT: case OP_END: case OP_BREAK: text += reservedWide(op) + L";\r\n"; break;
            case OP_FOR_INC: case OP_FOR_DEC: {
                std::wstring name = nameOf(symbol);
                text += name + L":=" + name + (op == OP_FOR_INC ? L"+" : L"-") + L"1;\r\n";
                break;
            }
            case OP_IF_MARK: text += L"IF " + pop().text + L" THEN\r\n"; break;
            case OP_BEGIN: case OP_ELSE: text += reservedWide(op) + L"\r\n"; break;
            case OP_LOOP_TEST: text += L"WHILE " + pop().text + L" DO\r\n"; break;
            case OP_VARIABLE_BEGIN:
                text += L"VARIABLE:\r\n";
                section = true;
                break;
            case OP_VARIABLE_END:
                // Each declaration ends in a comma, a carriage return and a line feed, so the
                // third character from the end is the last comma, turned here into the closing
                // semicolon.
                if (text.size() >= 3) text[text.size() - 3] = L';';
                section = false;
                break;
            case OP_ARRAY_DECL: {
                // The flag must be set before any later read of this symbol, which then knows to
                // pop an index. The bracketed size pushed below waits under the initial value
                // until OP_ARRAY_INIT joins them, as in "A[10]=0,".
                if (symbol < SymbolCount()) m_symbols[symbol]->m_bArray = 1;
                StackEntry size = pop();
                push(L"[" + size.text + L"]");
                break;
            }
            case OP_ASSIGN:
            case OP_ARRAY_INIT: {
                // The value lies above any index or array size, so it must be popped before them.
                // Byte 2 separates variables from output lines, and byte 3 marks a store to one
                // element.
                StackEntry value = pop();
                bool variable = item.Byte(2) != 0;
                bool element = item.Byte(3) != 0;
                if (variable) {
                    std::wstring name = nameOf(symbol);
                    if (name.empty()) {
                        if (f.m_strVarNames.empty()) {
                            name = L"Var" + std::to_wstring(nameCounter + 1);
                        } else if (f.m_pdwVarIndex && symbol >= params && symbol - params < f.m_nVarIndexCount) {
                            // Parameters take the first symbol numbers, so the index map starts
                            // after them: with 2 parameters, symbol 5 reads entry 3. Only the low
                            // 16 bits of an entry select the name.
                            name = f.GetVarName(static_cast<int>(f.m_pdwVarIndex[symbol - params] & 0xFFFF));
                        } else {
                            name = f.GetVarName(nameCounter);
                        }
                        ++nameCounter;
                    }
                    if (section) {
                        if (op == OP_ARRAY_INIT) text += L"  " + name + pop().text + L"=" + value.text + L",\r\n";
                        else text += L"  " + name + L"=" + value.text + L",\r\n";
                    } else if (element && f.m_pdwVarIndex) {
                        text += name + L"[" + pop().text + L"]:=" + value.text + L";\r\n";
                    } else {
                        text += name + L":=" + value.text + L";\r\n";
                    }
                    break;
                }
                std::wstring name;
                const CFormulaResultItem* attributes = nullptr;
                // Without an index map, or with a symbol outside the table, the line takes the
                // next record of m_vecOutput, so records must be in the order of the output codes.
                // Otherwise the symbol supplies the name and no attributes are printed.
                if (!f.m_pdwVarIndex || symbol >= SymbolCount()) {
                    if (nextOutput < f.m_vecOutput.size()) {
                        attributes = f.m_vecOutput[nextOutput++].get();
                        name = attributes->m_strName;
                    }
                } else {
                    name = nameOf(symbol);
                }
                std::wstring line;
                if (name.empty()) line = value.text;
                else if (element) line = name + L"[" + pop().text + L"]:" + value.text;
                else line = name + L":" + value.text;
                if (attributes) {
                    const CFormulaResultItem& a = *attributes;
                    if (m_nType == FORMULA_INDICATOR) {
                        // Style 2 looks up word 674, and -3 prints ALIGN3. Styles 0 and 1 add
                        // nothing.
                        if (a.m_nStyle > 1) line += L", " + reservedWide(a.m_nStyle + 672);
                        if (a.m_nStyle < 0) line += L", ALIGN" + std::to_wstring(-a.m_nStyle);
                        if (a.m_nOffset < 0) line += L", LINETHICK0";
                        else if (a.m_nOffset / 2 > 0) line += L", LINETHICK" + std::to_wstring(a.m_nOffset / 2);
                        if (a.m_nShift) line += L", SHIFT" + std::to_wstring(a.m_nShift);
                        // Precision is stored one higher so that 0 can mean not given; 3 prints
                        // PRECISION2.
                        if (a.m_nPrecision > 0) line += L", PRECISION" + std::to_wstring(a.m_nPrecision - 1);
                        if (a.m_bNoAxis) line += L", NOAXIS";
                    } else if (m_nType == FORMULA_TRADE_SYSTEM && a.m_nPrecision) {
                        line += L", TFILTER";
                    }
                    if (a.m_nColor > 0 && m_nType != FORMULA_TRADE_SYSTEM) line += L", " + colourWord(a.m_nColor);
                }
                text += line + L";\r\n";
                break;
            }
            case OP_SCRIPT: text += L"<%\r\n" + f.GetScriptString(symbol) + L"\r\n%>\r\n"; break;
            default: {
                int row = findFunctionById(op);
                if (row < 0) break;
                const tagINNER_FNC& r = functionRow(row);
                // A function whose signature is not defined is printed as a bare name and pops
                // nothing.
                int argc = functionSignature(row).defined ? r.nParamCount : 0;
                std::wstring t = r.pszName;
                if (argc > 0) {
                    std::vector<std::wstring> args(argc);
                    for (int a = argc - 1; a >= 0; --a) args[a] = pop().text;
                    // For these three ids the first argument is the number of a symbol, written as
                    // text. It is turned back into the symbol's name, so "4" becomes the name of
                    // symbol 4; a number outside the table stays as it is.
                    if (op >= 65287 && op <= 65289) {
                        int number = std::atoi(wstring2string(args[0]).c_str());
                        if (number >= 0 && number < SymbolCount()) args[0] = nameOf(number);
                    }
                    t += L"(";
                    for (int a = 0; a < argc; ++a) t += (a ? L"," : L"") + args[a];
                    t += L")";
                }
                push(t);
                break;
            }
        }
    }
}
