// Expressions of CFncParser: operators, factors, built-in calls and quoted
// references, each giving the value kind of what it parsed.

#include <algorithm>

#include "quantcore/language/compile_errors.h"
#include "quantcore/language/fnc_parser.h"
#include "quantcore/language/formula_lookup.h"
#include "quantcore/language/function_table.h"
#include "quantcore/language/tokens.h"
#include "quantcore/store/ansi_text.h"
#include "quantcore/store/formula.h"

using namespace quantcore;

namespace {

// Most ParseFactor levels that may be open at once: level 200 still parses, level 201 reports
// ERR_NOT_STORABLE. Parentheses, subscripts, arguments and repeated signs all come back through
// ParseFactor, so this bounds the call stack.
constexpr int kMaxNesting = 200;
constexpr int kMaxRawName = 1000;

bool numberOrSeries(int k) { return k == kKindNumber || k == kKindSeries; }
bool in(int id, int lo, int hi) { return id >= lo && id <= hi; }

// Counts one level for as long as it lives, so each early return of ParseFactor gives its level
// back.
struct NestingGuard {
    int& depth;
    explicit NestingGuard(int& d) : depth(d) { ++depth; }
    ~NestingGuard() { --depth; }
};

// Period words accepted after # and ##, with the period code the
// interpreter runs them in.
int periodCode(int token) {
    switch (token) {
        case TOKEN_DAY: return kPeriodDay;
        case TOKEN_WEEK: return kPeriodWeek;
        case TOKEN_MONTH: return kPeriodMonth;
        case TOKEN_YEAR: return kPeriodYear;
        case TOKEN_MIN1: return kPeriodMin1;
        case TOKEN_MIN5: return kPeriodMin5;
        case TOKEN_MIN15: return kPeriodMin15;
        case TOKEN_MIN30: return kPeriodMin30;
        case TOKEN_MIN60: return kPeriodMin60;
        default: return -1;
    }
}

}  // namespace

// Emits the left operand, the right operand, then the operator, so A OR B becomes A, B, OP_OR. The
// result stays a number only while both sides are numbers; one series operand makes it a series.
int CFncParser::ParseOrExpr() {
    int k = ParseAndExpr();
    while (m_token == OP_OR) {
        if (!numberOrSeries(k)) {
            SetError(ERR_KIND);
            return kKindNone;
        }
        NextToken();
        int right = ParseAndExpr();
        if (!numberOrSeries(right)) SetError(ERR_KIND);
        Emit(OP_OR);
        k = (k == kKindNumber && right == kKindNumber) ? kKindNumber : kKindSeries;
    }
    return k;
}

int CFncParser::ParseAndExpr() {
    int k = ParseRelExpr();
    while (m_token == OP_AND) {
        if (!numberOrSeries(k)) {
            SetError(ERR_KIND);
            return kKindNone;
        }
        NextToken();
        int right = ParseRelExpr();
        if (!numberOrSeries(right)) SetError(ERR_KIND);
        Emit(OP_AND);
        k = (k == kKindNumber && right == kKindNumber) ? kKindNumber : kKindSeries;
    }
    return k;
}

// Takes at most one comparison: in A<B<C the second operator is left for the caller. Two strings
// compare to a single number. The range test relies on the token codes from OP_EQ to OP_LE being
// contiguous.
int CFncParser::ParseRelExpr() {
    int k = ParseAddExpr();
    if (m_token < OP_EQ || m_token > OP_LE) return k;
    int op = m_token;
    if (!numberOrSeries(k) && k != kKindString) SetError(ERR_KIND);
    NextToken();
    int right = ParseAddExpr();
    Emit(op);
    if (numberOrSeries(k) && numberOrSeries(right))
        return (k == kKindNumber && right == kKindNumber) ? kKindNumber : kKindSeries;
    if (k == kKindString && right == kKindString) return kKindNumber;
    SetError(ERR_KIND);
    return kKindNone;
}

// Handles a leading sign for the whole first product, so -A*B becomes 0, A, B, OP_MUL, OP_SUB. A
// leading plus emits nothing but still demands a number or a series.
int CFncParser::ParseAddExpr() {
    int sign = 0;
    if (m_hasPrimary) {
        // The first operand was read already; a sign here is a binary operator.
    } else if (m_token == OP_ADD) {
        sign = OP_ADD;
        NextToken();
    } else if (m_token == OP_SUB) {
        sign = OP_SUB;
        // The zero must be emitted before the operand, because the OP_SUB that follows the operand
        // computes 0 minus it.
        EmitFloat(OP_NUMBER, 0.0f);
        NextToken();
    }
    int k = ParseMulExpr();
    if (sign) {
        if (!numberOrSeries(k)) SetError(ERR_KIND);
        if (sign == OP_SUB) Emit(OP_SUB);
    }
    while (m_token == OP_ADD || m_token == OP_SUB) {
        if (!numberOrSeries(k) && k != kKindString) {
            SetError(ERR_KIND);
            return kKindNone;
        }
        int op = m_token;
        NextToken();
        int right = ParseMulExpr();
        Emit(op);
        if (numberOrSeries(k) && numberOrSeries(right)) {
            k = (k == kKindNumber && right == kKindNumber) ? kKindNumber : kKindSeries;
        } else if (k == kKindString && right == kKindString) {
            // Two strings may be joined by these operators and stay a string; a string mixed with
            // a number or a series is a kind error.
            k = kKindString;
        } else {
            SetError(ERR_KIND);
            k = kKindNone;
        }
    }
    return k;
}

int CFncParser::ParseMulExpr() {
    int k = ParseFactor();
    while (m_token == OP_MUL || m_token == OP_DIV) {
        int op = m_token;
        NextToken();
        int right = ParseFactor();
        Emit(op);
        if (!numberOrSeries(k) || !numberOrSeries(right)) {
            SetError(ERR_KIND);
            k = kKindNone;
        } else {
            k = (k == kKindNumber && right == kKindNumber) ? kKindNumber : kKindSeries;
        }
    }
    return k;
}

int CFncParser::ParseFactor() {
    NestingGuard guard(m_nesting);
    if (m_nesting > kMaxNesting) {
        SetError(ERR_NOT_STORABLE);
        return kKindNone;
    }
    // The first operand's code was emitted before the expression parser was entered, so its stored
    // kind is handed over without reading a token. Clearing the flag keeps the next factor from
    // taking it again.
    if (m_hasPrimary) {
        m_hasPrimary = false;
        return m_primaryKind;
    }
    switch (m_token) {
        // Reached for a sign after another operator, as in A*-3, since ParseAddExpr takes the
        // leading one. A literal is folded into one item holding -3; A*-B becomes A, 0, B, OP_SUB,
        // OP_MUL.
        case OP_SUB: {
            NextToken();
            if (m_token == TOKEN_NUMBER) {
                EmitFloat(OP_NUMBER, -m_number);
                NextToken();
                return kKindNumber;
            }
            EmitFloat(OP_NUMBER, 0.0f);
            int k = ParseFactor();
            Emit(OP_SUB);
            if (!numberOrSeries(k)) {
                SetError(ERR_KIND);
                return kKindNone;
            }
            return k;
        }
        case TOKEN_NUMBER:
            EmitFloat(OP_NUMBER, m_number);
            NextToken();
            return kKindNumber;
        case TOKEN_PERCENT:
            EmitFloat(OP_PERCENT, m_number);
            NextToken();
            return kKindPercent;
        case TOKEN_PARAM:
            EmitSymbol(OP_PARAM, m_symbol);
            NextToken();
            return kKindNumber;
        case TOKEN_VARIABLE: return ParseVariableFactor();
        case TOKEN_STRING:
            if (m_stringNumber > 0xFFFF) SetError(ERR_TOO_MANY_STRINGS);
            else Emit(OP_STRING, static_cast<uint32_t>(m_stringNumber));
            NextToken();
            return kKindString;
        case TOKEN_LPAREN: {
            NextToken();
            int k = ParseOrExpr();
            if (m_token != TOKEN_RPAREN) SetError(ERR_PARENTHESIS);
            else NextToken();
            return k;
        }
        case TOKEN_QUOTE: return ParseReference();
        case TOKEN_FUNCTION: return ParseFunctionCall();
        default:
            if (m_token >= TOKEN_DATA2 && m_token <= TOKEN_DATA10) return ParseDataSet();
            SetError(ERR_SYNTAX);
            return kKindNone;
    }
}

int CFncParser::ParseVariableFactor() {
    int symbol = m_symbol;
    CSymtabNode* node = GetNode(symbol);
    if (!node) {
        SetError(ERR_UNDEFINED);
        return kKindNone;
    }
    if (node->m_nState != 1) {
        SetError(ERR_UNDEFINED);
        EmitSymbol(OP_VAR, symbol);
        NextToken();
        return kKindSeries;
    }
    bool array = node->m_bArray != 0;
    int kind = node->m_nKind;
    NextToken();
    // An array must be subscripted, while a series may be used whole or by element. The
    // subscript's code goes out before OP_VAR, whose extra byte 1 marks element access.
    if (array || (kind == kKindSeries && m_token == TOKEN_LBRACKET)) {
        if (m_token != TOKEN_LBRACKET) {
            SetError(ERR_SYNTAX);
            return kKindNone;
        }
        NextToken();
        int k = ParseOrExpr();
        if (k != kKindNumber || m_token != TOKEN_RBRACKET) {
            SetError(ERR_SYNTAX);
            return kKindNone;
        }
        NextToken();
        EmitSymbol(OP_VAR, symbol, 1);
        // One element of a series or of a numeric array is a single number, so it can be used
        // where a series is refused.
        return (array && kind == kKindString) ? kKindString : kKindNumber;
    }
    EmitSymbol(OP_VAR, symbol);
    return kind;
}

// Parses DATAn.FIELD, where the field is one of the built-ins 2 to 7, OPEN to AMOUNT. Both parts
// are packed from zero: DATA3.CLOSE has n = 3 and id 5, so field is 723 and the bytes are 1 and 3.
int CFncParser::ParseDataSet() {
    int n = m_token - TOKEN_DATA2 + 2;
    m_usage |= 0x80;
    NextToken();
    if (m_token != TOKEN_DOT) SetError(ERR_SYNTAX);
    else NextToken();
    if (m_token != TOKEN_FUNCTION || !in(m_aux, 2, 7)) {
        SetError(ERR_SYNTAX);
        return kKindNone;
    }
    int field = m_aux + 718;
    Emit(OP_DATA_SET, packBytes(static_cast<uint8_t>(n - 2), static_cast<uint8_t>(field - 720), 0, 0));
    NextToken();
    return kKindSeries;
}

// Checks a call against its row in the function table and emits the arguments in order, then the
// id. MA(C,5) becomes C, 5, 23, after 4 and 2 have been tested against the masks 4 and 6.
int CFncParser::ParseFunctionCall() {
    int id = m_aux;
    int row = findFunctionById(id);
    if (in(id, 241, 247)) m_usage |= 0x40;
    if (id == 8 || id == 9) m_usage |= 0x20;
    const FunctionSignature* sig = row >= 0 ? &functionSignature(row) : nullptr;
    int argc = row >= 0 ? functionRow(row).nParamCount : 0;
    // Seven slots match the widest signature, that of OPTION. Unused ones stay 0 because
    // CheckCallArgs reads fixed positions such as k[5] whatever the argument count.
    int kinds[7] = {0, 0, 0, 0, 0, 0, 0};
    // A built-in without parameters or without a signature consumes just its name, with no
    // parentheses.
    if (!sig || !sig->defined || argc == 0) {
        NextToken();
        Emit(id);
        return (sig && sig->defined) ? CheckCallArgs(id, 0, kinds) : kKindSeries;
    }
    NextToken();
    if (m_token != TOKEN_LPAREN) {
        SetError(ERR_ARG_COUNT);
        return kKindNone;
    }
    NextToken();
    if (in(id, 65287, 65289)) {
        // SORTPOS, SETLBOUND and SORT take a variable by its number.
        if (m_token != TOKEN_VARIABLE) {
            SetError(ERR_FIRST_ARG_VARIABLE);
            return kKindNone;
        }
        CSymtabNode* node = GetNode(m_symbol);
        // Must be taken before EmitFloat, while the code count is still the index of the item
        // about to be added. It records that this float is a symbol number and not an ordinary
        // constant.
        m_symbolConstants.push_back(CodeCount());
        EmitFloat(OP_NUMBER, static_cast<float>(m_symbol));
        if (id != 65288 && !(node->m_bArray || node->m_nKind == kKindSeries)) {
            SetError(ERR_KIND);
            return kKindNone;
        }
        kinds[0] = node->m_nKind;
        NextToken();
    } else {
        kinds[0] = ParseOrExpr();
        if (!(kinds[0] & sig->masks[0])) {
            SetError(ERR_KIND);
            return kKindNone;
        }
    }
    // Too few arguments stop at the missing comma with ERR_ARG_COUNT. One too many, as in
    // MA(C,5,3), leaves a comma where the closing parenthesis is due and gives ERR_PARENTHESIS.
    for (int i = 1; i < argc; ++i) {
        if (m_token != TOKEN_COMMA) {
            SetError(ERR_ARG_COUNT);
            break;
        }
        NextToken();
        kinds[i] = ParseOrExpr();
        if (!(kinds[i] & sig->masks[i])) SetError(ERR_KIND);
    }
    if (m_token != TOKEN_RPAREN) SetError(ERR_PARENTHESIS);
    else NextToken();
    Emit(id);
    return CheckCallArgs(id, argc, kinds);
}

// The result kind of a call from its id and argument kinds.
int CFncParser::CheckCallArgs(int id, int /*argc*/, const int* k) {
    const int N = kKindNumber, S = kKindSeries, T = kKindString;
    // Drawing calls yield no value, so operators that need a number or a series refuse them.
    if (in(id, 331, 340) || in(id, 53120, 53137)) return kKindNone;
    if (in(id, 45315, 45320) || id == 45323 || id == 53113 || id == 252 || id == 253 || id == 1024 || id == 1025 ||
        id == 53104 || in(id, 44801, 44803) || in(id, 45334, 45344) || in(id, 65287, 65289) || id == 45572 ||
        id == 53109)
        return N;
    // These follow their first argument: ABS(3) is a number, while ABS(C) falls through to the
    // series result at the end.
    if (k[0] == N && (id == 45056 || in(id, 231, 236) || in(id, 47, 56) || in(id, 314, 317) || id == 45077 ||
                      in(id, 52892, 52895)))
        return N;
    if ((id == 54 || id == 53008 || id == 49409 || in(id, 35, 37) || in(id, 53025, 53029)) && k[0] == N && k[1] == N)
        return N;
    if ((id == 312 || id == 313) && k[0] == N && k[1] == N && k[2] == N) return N;
    // IF is a number when all three arguments are, and a string when both branches are. One string
    // branch beside a non-string is an error; other mixes, such as IF(C>O,1,0), give a series.
    if (id == kIfFunctionId) {
        if (k[0] == N && k[1] == N && k[2] == N) return N;
        if (k[1] == T && k[2] == T) return T;
        if ((k[1] == T) != (k[2] == T)) {
            SetError(ERR_KIND);
            return kKindNone;
        }
        return S;
    }
    // Stricter than the table's masks, which also let numbers through: VALUEWHEN(1,C) passes the
    // mask test and fails here.
    if (id == 30) {
        if (!(k[0] == S && k[1] == S)) SetError(ERR_KIND);
        return S;
    }
    if (in(id, 45326, 45333) || id == 45311 || id == 45324 || id == 45325 || id == 45345 || id == 45360 ||
        id == 65304)
        return T;
    if (in(id, 45106, 45112) && k[1] == N && k[2] == N && k[5] == N) return N;
    return S;
}

// Bytes of a name inside a reference: up to . " # @ $ ' or ; after leading
// blanks. Double-byte characters are taken whole, so a trail byte that
// equals one of those marks does not cut a Chinese name.
std::string CFncParser::ReadRawName() {
    while (m_ch == ' ') GetChar();
    std::string name;
    for (;;) {
        // A zero byte means the end only once the position has reached the source length, so an
        // unterminated name is reported instead of read past.
        if (m_ch == 0 && m_pos >= m_srcLength) {
            SetError(ERR_SYNTAX);
            break;
        }
        if (m_ch == '.' || m_ch == '"' || m_ch == '#' || m_ch == '@' || m_ch == '$' || m_ch == '\'' || m_ch == ';')
            break;
        if (static_cast<int>(name.size()) >= kMaxRawName) {
            SetError(ERR_SYNTAX);
            break;
        }
        name += static_cast<char>(m_ch);
        // In GBK a trail byte can be 0x40, the code of @, so the byte after a lead byte is
        // appended without being tested as a mark.
        if (m_ch >= 0x81 && m_pos < m_srcLength) {
            GetChar();
            name += static_cast<char>(m_ch);
        }
        GetChar();
    }
    return name;
}

// One # leaves kindByte as it came, ## adds 1 and ## followed by # adds 2. Returns 0 after
// reporting a word that is no period, else 1 with the period set.
int CFncParser::ParsePeriod(uint8_t& kindByte, uint8_t& period) {
    if (m_token == TOKEN_HASH2) {
        ++kindByte;
        NextToken();
        if (m_token == TOKEN_HASH) {
            ++kindByte;
            NextToken();
        }
    } else {
        NextToken();
    }
    int code = periodCode(m_token);
    if (code < 0) {
        SetError(ERR_PERIOD);
        return 0;
    }
    period = static_cast<uint8_t>(code);
    NextToken();
    return 1;
}

int CFncParser::ParseReference() {
    // Keeps the lexer in raw mode while the quoted text is read. The destructor turns it off on
    // the many early returns.
    struct RawMode {
        bool& raw;
        explicit RawMode(bool& r) : raw(r) { raw = true; }
        ~RawMode() { raw = false; }
    } rawMode(m_raw);

    uint8_t kindByte = kRefFormula, period = 0;
    std::wstring name, line;
    const CFormula* target = nullptr;
    bool formulaRef = false;

    // The current character is the one after the opening quote.
    int peek = PeekToken();
    std::string first;
    int special = 0;
    if (peek == TOKEN_EXPLORER || peek == TOKEN_SYSTEM) {
        NextToken();
        special = peek;
    } else {
        first = ReadRawName();
        if (m_nError) return kKindNone;
    }
    NextToken();
    // Upper-cases ASCII letters alone, as the lookup expects, and finds the target. With selfTest,
    // a target of the same type and name as the formula being compiled is refused.
    auto findFormula = [&](const std::string& narrow, bool selfTest) -> bool {
        name = string2wstring(narrow);
        for (auto& c : name)
            if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
        target = findReferencedFormula(name);
        if (!target) {
            SetError(ERR_NO_SUCH_FORMULA);
            return false;
        }
        if (selfTest) {
            std::wstring own = m_pFormula->m_strName;
            for (auto& c : own)
                if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
            if (target->m_nType == m_nType && name == own) {
                SetError(ERR_SELF_REFERENCE);
                return false;
            }
        }
        return true;
    };

    if (m_token == TOKEN_DOT || m_token == TOKEN_QUOTE) {
        formulaRef = true;
        std::string formulaName = first;
        if (special) {
            kindByte = special == TOKEN_EXPLORER ? kRefExplorer : kRefSystem;
            formulaName = ReadRawName();
            if (m_nError) return kKindNone;
            NextToken();
        }
        if (!findFormula(formulaName, true)) return kKindNone;
        if (m_token == TOKEN_DOT) {
            NextToken();
            if (m_token != TOKEN_PLAIN_WORD) {
                SetError(ERR_SYNTAX);
                return kKindNone;
            }
            line = string2wstring(m_word);
            NextToken();
        }
        if (m_token == TOKEN_HASH || m_token == TOKEN_HASH2) {
            if (!ParsePeriod(kindByte, period)) return kKindNone;
        }
    } else if (m_token == TOKEN_HASH || m_token == TOKEN_HASH2) {
        formulaRef = true;
        // A name followed directly by a period skips the self test, so a formula may refer to
        // itself in another period this way.
        if (!findFormula(first, false)) return kKindNone;
        if (!ParsePeriod(kindByte, period)) return kKindNone;
    } else if (m_token == TOKEN_DOLLAR) {
        name = string2wstring(first);
        NextToken();
        if (m_token < TOKEN_OPEN || m_token > TOKEN_CAPITAL) {
            SetError(ERR_DATA_NAME);
            return kKindNone;
        }
        // The period byte is reused for the data field here, counted from TOKEN_OPEN as 0;
        // kRefStockData tells the two uses apart.
        period = static_cast<uint8_t>(m_token - TOKEN_OPEN);
        kindByte = kRefStockData;
        NextToken();
    } else if (m_token == TOKEN_AT) {
        name = string2wstring(first);
        line = string2wstring(ReadRawName());
        if (m_nError) return kKindNone;
        kindByte = kRefLibrary;
        NextToken();
    } else {
        SetError(ERR_SYNTAX);
        return kKindNone;
    }

    // Raw mode must end before the token after the closing quote is read, since the arguments are
    // ordinary expressions.
    m_raw = false;
    auto& refs = m_pFormula->m_vecReference;
    // The entry is added before the arguments are parsed, so references nested in them get higher
    // positions. Repeated names get new entries too, and position 255 is the last that fits.
    refs.emplace_back(name, line);
    size_t position = refs.size() - 1;
    if (position > 0xFF) {
        // Item 70 addresses its reference with 8 bits.
        SetError(ERR_NOT_STORABLE);
        return kKindNone;
    }
    if (m_token != TOKEN_QUOTE) {
        SetError(ERR_QUOTE);
        return kKindNone;
    }
    NextToken();
    int args = ParseRefArgs(formulaRef ? target : nullptr, !formulaRef);
    if (args > 0xFF) {
        SetError(ERR_NOT_STORABLE);
        return kKindNone;
    }
    Emit(OP_REFERENCE, packBytes(static_cast<uint8_t>(position), period, static_cast<uint8_t>(args), kindByte));
    return kKindSeries;
}

// Without a parenthesis the count is 0. With one, a formula target needs exactly its own number of
// arguments, capped at kMaxFormulaParams and each of number kind; stock data and library
// references take any count.
int CFncParser::ParseRefArgs(const CFormula* formula, bool anyArgs) {
    if (m_token != TOKEN_LPAREN) return 0;
    NextToken();
    int count = 0;
    if (!anyArgs) {
        int wanted = formula ? std::min<int>(formula->m_wParamCount, kMaxFormulaParams) : 0;
        for (int i = 0; i < wanted; ++i) {
            if (i > 0) {
                if (m_token != TOKEN_COMMA) {
                    SetError(ERR_ARG_COUNT);
                    return count;
                }
                NextToken();
            }
            if (ParseOrExpr() != kKindNumber) SetError(ERR_KIND);
            ++count;
        }
        if (m_token != TOKEN_RPAREN) SetError(ERR_ARG_COUNT);
        else NextToken();
        return count;
    }
    while (m_token != TOKEN_RPAREN && m_token != TOKEN_SEMICOLON && m_token != TOKEN_END) {
        ParseOrExpr();
        ++count;
        // Needed to end the loop: a bad token makes ParseFactor report an error without consuming
        // it, so the same token would come round again.
        if (m_nError) return count;
        if (m_token == TOKEN_COMMA) NextToken();
    }
    if (m_token == TOKEN_RPAREN) NextToken();
    return count;
}
