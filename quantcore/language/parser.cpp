// Statements of CFncParser: the statement loop, sections, control
// statements, assignments and output lines, and the finishing step.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "quantcore/language/compile_errors.h"
#include "quantcore/language/fnc_parser.h"
#include "quantcore/language/function_table.h"
#include "quantcore/language/language_tables.h"
#include "quantcore/language/tokens.h"
#include "quantcore/store/ansi_text.h"
#include "quantcore/store/formula.h"

using namespace quantcore;

namespace {
// Deeper nesting of statements or expressions is refused: the parser recurses
// once per level and must not exhaust the stack on hostile input.
constexpr int kMaxNesting = 200;

// The only names a trade system formula may output. The lexer has already upper-cased names, so an
// exact comparison is enough.
bool isTradeSignal(const std::wstring& name) {
    return name == L"ENTERLONG" || name == L"EXITLONG" || name == L"ENTERSHORT" || name == L"EXITSHORT";
}

// A line attribute's number truncated toward zero. The number in hand may be
// any literal of the text (the one before a comma, say 123456789012), so
// values beyond the int range saturate and NaN gives 0 instead of a
// conversion the language leaves undefined.
int truncatedAttribute(float value) {
    if (std::isnan(value)) return 0;
    // The largest int, 2147483647, has no exact float, so the test uses 2^31, which has one. Below
    // it the cast is defined: 2.9 gives 2 and -2.9 gives -2.
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Counts one level for as long as the guard lives, so each early return of ParseStatement takes
// its level back.
struct NestingGuard {
    int& depth;
    explicit NestingGuard(int& d) : depth(d) { ++depth; }
    ~NestingGuard() { --depth; }
};
}  // namespace

CFncParser::CFncParser() { m_textStack.reserve(64); }

CFncParser::~CFncParser() = default;

// Must run before each Compile, which resets neither the read position nor the labels. With a null
// formula the source is empty and Compile returns ERR_SYNTAX.
void CFncParser::SetSource(CFormula* formula) {
    m_pFormula = formula;
    m_nType = formula ? formula->m_nType : 0;
    if (formula) formula->m_nCompileState = 0;
    ClearSymbols();
    // Parameters are loaded right after the table is emptied, so they take the lowest symbol
    // numbers and variables follow.
    if (formula) LoadParams();
    m_labels.clear();
    m_exitLabels.clear();
    m_strStrings.clear();
    m_arrStrings.clear();
    m_stringIndex.clear();
    m_strScripts.clear();
    m_strVarNames.clear();
    m_pos = m_line = m_lineStart = 0;
    // The space primes the lexer: the first NextToken skips it and so reads the first real byte.
    m_ch = ' ';
    m_src = formula ? wstring2string(formula->m_strSource) : std::string();
    // Measured before the padding is added, so the ten zero bytes lie beyond the end that the
    // lexer tests against.
    m_srcLength = static_cast<int>(m_src.size());
    m_src.append(10, '\0');
}

// Only the first error is kept, with the place the lexer had reached. Parsing does not stop here;
// callers test m_nError, and errors that follow from the first one are dropped.
void CFncParser::SetError(int code) {
    if (m_nError) return;
    m_nError = code;
    m_errLine = m_line;
    m_errLineStart = m_lineStart;
    m_errPos = m_pos;
}

int CFncParser::CodeCount() const { return m_pFormula ? m_pFormula->m_nCodeCount : 0; }
tagCODE* CFncParser::Code() const { return m_pFormula ? m_pFormula->m_pCode.get() : nullptr; }

// Appends one item to the formula's code, creating the buffer when there is none. At
// kMaxStoredCodeItems the item is dropped and an error recorded, so callers need not check for
// space.
void CFncParser::Emit(int32_t opr, uint32_t operand) {
    if (!m_pFormula) return;
    if (!m_pFormula->m_pCode) m_pFormula->new_code();
    if (m_pFormula->m_nCodeCount >= kMaxStoredCodeItems) {
        SetError(ERR_NOT_STORABLE);
        return;
    }
    tagCODE& item = m_pFormula->m_pCode[m_pFormula->m_nCodeCount++];
    item.nOpr = opr;
    item.dwValue = operand;
}

// Goes through a tagCODE so that the float is stored in the operand in the same form GetFloat
// reads back.
void CFncParser::EmitFloat(int32_t opr, float value) {
    tagCODE item{};
    item.SetFloat(value);
    Emit(opr, item.dwValue);
}

// The symbol number must fit 16 bits because b2 and b3 share the operand with it; their meaning
// depends on the opcode.
void CFncParser::EmitSymbol(int32_t opr, int symbol, uint8_t b2, uint8_t b3) {
    if (symbol < 0 || symbol > 0xFFFF) {
        SetError(ERR_NOT_STORABLE);
        return;
    }
    Emit(opr, packIndex(static_cast<uint32_t>(symbol), b2, b3));
}

// Jumps are emitted with a label number, since the target of a forward jump is not known yet.
// SetLabel records the place later and FinishCompile swaps the number for it.
int CFncParser::NewLabel() {
    m_labels.push_back(0);
    return static_cast<int>(m_labels.size()) - 1;
}

void CFncParser::SetLabel(int label) {
    // The label stands for the next item to be emitted, so this must be called right before the
    // code it should lead to.
    if (label >= 0 && label < static_cast<int>(m_labels.size())) m_labels[label] = CodeCount();
}

void CFncParser::AppendVarName(const std::wstring& name, bool unique) {
    std::wstring entry = name + kListSeparator;
    if (unique) {
        // With a separator in front as well, a name can be searched for between two separators, so
        // looking for X does not hit the end of MAX.
        if (m_strVarNames.empty() || m_strVarNames[0] != kListSeparator) m_strVarNames.insert(0, 1, kListSeparator);
        if (m_strVarNames.find(kListSeparator + entry) != std::wstring::npos) return;
    }
    m_strVarNames += entry;
}

bool CFncParser::IsStatementStart(int t) const {
    switch (t) {
        case TOKEN_VARIABLE: case TOKEN_SEMICOLON: case TOKEN_LPAREN: case TOKEN_FUNCTION: case TOKEN_QUOTE:
        case TOKEN_PARAM: case TOKEN_NUMBER: case OP_SUB: case TOKEN_INPUT: case TOKEN_REFLINE:
        case TOKEN_VARIABLE_WORD: case TOKEN_BEGIN: case TOKEN_END_WORD: case TOKEN_IF: case TOKEN_ELSE:
        case TOKEN_FOR: case TOKEN_WHILE: case TOKEN_REPEAT: case TOKEN_BREAK: case TOKEN_EXIT:
            return true;
        default:
            return t >= TOKEN_DATA2 && t <= TOKEN_DATA10;
    }
}

// Does nothing when the token can start a statement or the text is over. Otherwise it records a
// syntax error first and then moves on to such a token.
void CFncParser::SkipToStatement() {
    if (m_token == TOKEN_END || IsStatementStart(m_token)) return;
    SetError(ERR_SYNTAX);
    while (m_token != TOKEN_END && !IsStatementStart(m_token)) NextToken();
}

// Runs the statement loop, then FinishCompile, then the encoding, and returns 0 or the first error
// code. The loop stops at the first statement that records an error, leaving the code unencoded.
int CFncParser::Compile() {
    m_nError = 0;
    m_errLine = m_errLineStart = m_errPos = 0;
    m_stringNumber = 0;
    m_strStrings.clear();
    m_arrStrings.clear();
    m_stringIndex.clear();
    m_scriptCount = 0;
    m_strScripts.clear();
    m_strVarNames.clear();
    m_usage = 0;
    m_input = m_variableMode = m_raw = false;
    m_exitLabels.clear();
    m_symbolConstants.clear();
    m_hasPrimary = false;
    m_nesting = 0;
    m_newParams = 0;
    if (!m_pFormula) return ERR_SYNTAX;
    m_pFormula->ClearArrays();
    if (!m_pFormula->m_pCode) m_pFormula->new_code();
    m_pFormula->m_nCodeCount = 0;

    NextToken();
    while (m_token != TOKEN_END) {
        ParseStatement();
        if (m_nError) return m_nError;
        while (m_token == TOKEN_SEMICOLON) NextToken();
        if (m_token == TOKEN_SCRIPT) {
            // Scripts are numbered from 0 in the order their OP_SCRIPT items are emitted, across
            // the main loop and blocks alike.
            Emit(OP_SCRIPT, static_cast<uint32_t>(m_scriptCount++));
            NextToken();
        } else {
            SkipToStatement();
        }
        if (m_nError) return m_nError;
    }
    FinishCompile();
    // These two errors concern only the number of outputs and arise once the jumps are resolved,
    // so the code is still encoded while the error is returned. Encoding has to follow
    // FinishCompile, or it would store label numbers instead of positions.
    if (m_nError && m_nError != ERR_NO_OUTPUT && m_nError != ERR_EXPLORATION_OUTPUTS) return m_nError;
    m_pFormula->EncodeCode(Code(), CodeCount());
    return m_nError;
}

// Expects the first token of the statement in m_token. One token of lookahead tells an assignment
// from an expression; the closing semicolon is mostly left for the caller's loop to skip.
void CFncParser::ParseStatement() {
    NestingGuard guard(m_nesting);
    if (m_nesting > kMaxNesting) {
        SetError(ERR_NOT_STORABLE);
        return;
    }
    // No peek after a double quote: it would scan what follows by the ordinary rules and could add
    // a word there as a variable.
    int peek = m_token != TOKEN_QUOTE ? PeekToken() : 0;
    switch (m_token) {
        case TOKEN_INPUT:
        case TOKEN_REFLINE:
        case TOKEN_VARIABLE_WORD:
            if (peek != TOKEN_COLON) {
                SetError(ERR_SYNTAX);
                return;
            }
            if (m_token == TOKEN_INPUT) ParseInput();
            else if (m_token == TOKEN_REFLINE) ParseRefLine();
            else ParseVariable();
            return;
        case TOKEN_BEGIN: ParseBlock(); return;
        case TOKEN_FOR: ParseFor(); return;
        case TOKEN_WHILE: ParseWhile(); return;
        case TOKEN_EXIT:
            Emit(OP_EXIT);
            NextToken();
            return;
        case TOKEN_BREAK:
            if (m_exitLabels.empty()) {
                SetError(ERR_SYNTAX);
                return;
            }
            Emit(OP_BREAK);
            // Leads to the exit label of the innermost loop, the last one pushed. That label has
            // no position yet, as the loop sets it after its body.
            Emit(OP_JUMP, static_cast<uint32_t>(m_exitLabels.back()));
            NextToken();
            return;
        default: break;
    }

    if (m_token == TOKEN_FUNCTION && m_aux == kIfFunctionId) {
        // IF is a statement when a THEN follows before any other IF that
        // stands alone between operators.
        std::string rest;
        // m_ch already holds the byte after IF, so rest starts one byte further on. It reaches to
        // the end of the source, not just to the end of this statement.
        if (m_pos < m_srcLength) rest = m_src.substr(m_pos, m_srcLength - m_pos);
        for (auto& c : rest)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        size_t p = rest.find("THEN");
        bool statement = false;
        if (p != std::string::npos) {
            size_t q = rest.find("IF");
            if (q == std::string::npos || q > p) {
                statement = true;
            } else if (q > 0) {
                // In "IF DIF>0 THEN", the inner IF follows the letter D, so it is part of a name
                // and this is a statement. In "IF(A,1,0)+IF(B,1,0)" with a THEN somewhere later,
                // the second IF stands between + and (, so the first is taken as a function call.
                auto isOperator = [](unsigned char b) { return b < 128 && charClass(b) == kClassOperator; };
                unsigned char before = static_cast<unsigned char>(rest[q - 1]);
                unsigned char after = q + 2 < rest.size() ? static_cast<unsigned char>(rest[q + 2]) : 0;
                statement = !(isOperator(before) && isOperator(after));
            }
        }
        if (statement) {
            m_token = TOKEN_IF;
            ParseIf();
            return;
        }
        if (peek != TOKEN_LPAREN) {
            SetError(ERR_SYNTAX);
            return;
        }
    }

    bool subscripted = false;
    int symbol = -1;
    if (m_token == TOKEN_VARIABLE) {
        // Kept in a local because parsing a subscript overwrites m_symbol.
        symbol = m_symbol;
        if (peek == TOKEN_LBRACKET) {
            // The first call moves to the '[' and the second to the first token of the index. The
            // index code is thus emitted before it is known whether the element is assigned or
            // read.
            NextToken();
            NextToken();
            int k = ParseOrExpr();
            if (k != kKindNumber || m_token != TOKEN_RBRACKET) {
                SetError(ERR_SYNTAX);
                return;
            }
            subscripted = true;
            // The current token is now ']', so what follows it has to be peeked again.
            peek = PeekToken();
        }
    }
    bool assigning = peek == TOKEN_ASSIGN || peek == TOKEN_COLON;
    // Only a variable can be assigned; a parameter, function or number before := or : ends here.
    if (symbol < 0 && assigning) {
        SetError(ERR_RESERVED_TARGET);
        return;
    }
    if (assigning) {
        ParseAssignment(symbol, subscripted, peek == TOKEN_COLON);
    } else {
        ParseExpressionStatement(subscripted ? symbol : -1);
    }
}

// Handles both "X := expression" and, with output set, "X : expression". The name or ']' is still
// the current token on entry.
void CFncParser::ParseAssignment(int symbol, bool subscripted, bool output) {
    CSymtabNode* node = GetNode(symbol);
    // Assigning a variable with := and making it an output later is allowed; making it an output
    // twice is not.
    if (output && node->m_nState == 1 && node->m_bOutput) SetError(ERR_DUPLICATE_OUTPUT);
    node->m_nState = 1;
    if (output) {
        if (m_nType == FORMULA_TRADE_SYSTEM && !isTradeSignal(node->m_strName)) SetError(ERR_TRADE_OUTPUT);
        node->m_bOutput = 1;
    } else if (symbol == SymbolCount() - 1) {
        AppendVarName(node->m_strName, true);
    }
    NextToken();  // past the name or the ']'
    NextToken();  // past the operator
    int k = ParseOrExpr();
    node = GetNode(symbol);
    if (subscripted) {
        // Storing a number into one element turns the variable into a series, while a whole
        // assignment takes over the kind of its expression.
        if (k == kKindNumber) node->m_nKind = kKindSeries;
        else if (k == kKindString) node->m_nKind = kKindString;
        else SetError(ERR_ELEMENT_VALUE);
    } else {
        node->m_nKind = k;
    }
    FinishOutputStatement(symbol, subscripted);
}

// A bare expression becomes an output without a name. A subscriptSymbol of 0 or more means the
// index code of X[i] is already emitted and the token is ']'; -1 means nothing has been parsed
// yet.
void CFncParser::ParseExpressionStatement(int subscriptSymbol) {
    int k;
    if (subscriptSymbol >= 0) {
        // X[i] as the start of an expression statement: the element is its first operand.
        CSymtabNode* node = GetNode(subscriptSymbol);
        if (!(node->m_bArray || node->m_nKind == kKindSeries)) {
            SetError(ERR_SUBSCRIPT);
            return;
        }
        NextToken();  // past ']'
        bool alone = m_token == TOKEN_SEMICOLON;
        // The last operand byte is 1 only when the element is the entire statement, as in "X[3];".
        EmitSymbol(OP_VAR, subscriptSymbol, 1, alone ? 1 : 0);
        if (alone) {
            k = kKindNumber;
        } else {
            // The first operand is already in the code, so its kind is handed on in these fields
            // before the rest of the expression is parsed. The flag must be cleared afterwards, or
            // the next expression would start with an operand it does not have.
            m_hasPrimary = true;
            m_primaryKind = (node->m_bArray && node->m_nKind == kKindString) ? kKindString : kKindNumber;
            k = ParseOrExpr();
            m_hasPrimary = false;
        }
    } else {
        k = ParseOrExpr();
    }
    int symbol = AddSymbol(L"", 1);
    CSymtabNode* node = GetNode(symbol);
    node->m_bOutput = 1;
    node->m_nKind = k;
    if (m_nType == FORMULA_TRADE_SYSTEM) SetError(ERR_TRADE_OUTPUT);
    FinishOutputStatement(symbol, false);
}

// Emits the assignment and then reads the attributes after it, as in "A:C,COLORRED,LINETHICK2;".
// Attributes only change the symbol's node and add no code.
void CFncParser::FinishOutputStatement(int symbol, bool subscripted) {
    CSymtabNode* node = GetNode(symbol);
    if (node->m_bOutput) {
        if (node->m_nKind == kKindString) SetError(ERR_OUTPUT_KIND);
        // 255 is the value the lexer gives COLORRED. It is set before the attributes are read, so
        // a written colour replaces it.
        if (m_nType == FORMULA_CANDLES_FORM) node->m_nColor = 255;
    }
    EmitSymbol(OP_ASSIGN, symbol, node->m_bOutput ? 0 : 1, subscripted ? 1 : 0);

    for (;;) {
        int t = m_token;
        // Some style words reach the parser as functions, because the lexer searches the function
        // table first; their id is then in m_aux instead of m_token.
        bool styleWord = t == TOKEN_FUNCTION && m_aux >= TOKEN_STYLE_FIRST && m_aux <= TOKEN_STYLE_LAST;
        // A comma is simply passed over like an attribute, so attributes work with or without
        // commas between them.
        if (!(t == TOKEN_COMMA || styleWord || (t >= TOKEN_COLOR && t <= TOKEN_TFILTER))) break;
        int n = truncatedAttribute(m_number);
        node = GetNode(symbol);
        if (styleWord) {
            node->m_nStyle = static_cast<int8_t>(m_aux - 672);
        } else if (t >= TOKEN_STYLE_FIRST && t <= TOKEN_STYLE_LAST) {
            node->m_nStyle = static_cast<int8_t>(t - 672);
        } else {
            switch (t) {
                case TOKEN_COLOR: node->m_nColor = n; break;
                // LINETHICK3 stores 6 and a missing number stores -2. PXUP and PXDN write the same
                // field as n and -n, so the last of the three wins.
                case TOKEN_LINETHICK: node->m_nThick = static_cast<int8_t>(n == -1 ? -2 : 2 * n); break;
                // Stored one higher than written: PRECISION2 gives 3. TFILTER writes 1 to the same
                // field, the value PRECISION0 gives.
                case TOKEN_PRECISION: node->m_nPrecision = static_cast<uint8_t>(n + 1); break;
                // Negated because style words share this field: ALIGN5 is stored as -5.
                case TOKEN_ALIGN: node->m_nStyle = static_cast<int8_t>(-n); break;
                case TOKEN_SHIFT: node->m_nShift = static_cast<uint8_t>(std::abs(n)); break;
                case TOKEN_PXUP: node->m_nThick = static_cast<int8_t>(n); break;
                case TOKEN_PXDN: node->m_nThick = static_cast<int8_t>(-n); break;
                case TOKEN_NOAXIS: node->m_bNoAxis = 1; break;
                case TOKEN_TFILTER: node->m_nPrecision = 1; break;
                default: break;
            }
        }
        NextToken();
    }
    if (m_token == TOKEN_ELSE) return;
    SkipToStatement();
    // The first error wins, so this one is reported only when the next token could start a
    // statement, as in "A:1 B:2". Other stray tokens have already been recorded as syntax errors
    // by SkipToStatement.
    if (m_token != TOKEN_SEMICOLON && m_token != TOKEN_END) SetError(ERR_MISSING_SEMICOLON);
}

// Reads "INPUT: N(5,1,100,1), M(10);", where the values are default, minimum, maximum and step,
// and all but the default may be left out.
void CFncParser::ParseInput() {
    // Must be on before the first name is scanned, since it makes the lexer create unknown words
    // as parameters.
    m_input = true;
    NextToken();  // the ':'
    while (m_token != TOKEN_SEMICOLON && !m_nError) {
        NextToken();
        if (m_token != TOKEN_PARAM) {
            SetError(ERR_SYNTAX);
            break;
        }
        int p = m_symbol;
        bool created = p >= 0 && p < 32 && (m_newParams & (1u << p)) != 0;
        NextToken();
        if (m_token != TOKEN_LPAREN) {
            SetError(ERR_SYNTAX);
            break;
        }
        tagPARAM& param = m_pFormula->m_param[p];
        for (int i = 0;; ++i) {
            NextToken();
            bool negative = false;
            if (m_token == OP_SUB) {
                negative = true;
                NextToken();
            }
            if (m_token != TOKEN_NUMBER) {
                SetError(ERR_SYNTAX);
                break;
            }
            float v = negative ? -m_number : m_number;
            if (i > 3) {
                SetError(ERR_PARAM_VALUES);
                break;
            }
            switch (i) {
                case 0:
                    // The default alone fixes a range that contains it: 5 gives 0 to 100, 150
                    // gives 0 to 150 and -3 gives -3 to 100. Written limits replace these
                    // afterwards.
                    param.fDefault = v;
                    param.fMin = v <= 0 ? v : 0;
                    param.fMax = v >= 100 ? v : 100;
                    param.fStep = 1;
                    GetNode(p)->m_fValue = v;
                    // A parameter the formula had before this compile keeps its current value;
                    // only one created now starts at the default.
                    if (created) m_pFormula->m_fParamValue[p] = v;
                    break;
                case 1:
                    param.fMin = v;
                    if (param.fMin > param.fDefault) SetError(ERR_DEFAULT_RANGE);
                    break;
                case 2:
                    param.fMax = v;
                    if (param.fMax < param.fDefault) SetError(ERR_DEFAULT_RANGE);
                    break;
                default:
                    param.fStep = v;
                    if (v < 0.0001f) {
                        param.fStep = 0.0001f;
                        SetError(ERR_STEP);
                    }
                    break;
            }
            NextToken();
            if (m_token == TOKEN_COMMA) continue;
            if (m_token != TOKEN_RPAREN) SetError(ERR_SYNTAX);
            break;
        }
        if (m_nError) break;
        NextToken();
        if (m_token == TOKEN_COMMA) continue;
        if (m_token != TOKEN_SEMICOLON) SetError(ERR_SYNTAX);
        break;
    }
    m_input = false;
}

void CFncParser::ParseRefLine() {
    // Only an indicator keeps the lines. For other formula types the statement is still parsed but
    // the numbers are dropped.
    auto* indicator = m_nType == FORMULA_INDICATOR ? dynamic_cast<CIndicator*>(m_pFormula) : nullptr;
    // Each REFLINE statement starts a new list, so a later one replaces the lines of an earlier
    // one.
    if (indicator) indicator->m_arrAxisLine.clear();
    NextToken();  // the ':'
    for (bool first = true;; first = false) {
        NextToken();
        if (first && m_token == TOKEN_SEMICOLON) break;
        if (m_token == OP_SUB) {
            NextToken();
            if (m_token != TOKEN_NUMBER) {
                SetError(ERR_SYNTAX);
                break;
            }
            if (indicator) indicator->m_arrAxisLine.push_back(-m_number);
        } else if (m_token == TOKEN_NUMBER) {
            if (indicator) indicator->m_arrAxisLine.push_back(m_number);
        } else if (m_token == TOKEN_END) {
            SetError(ERR_SYNTAX);
            break;
        }
        NextToken();
        if (m_token == TOKEN_COMMA) continue;
        if (m_token != TOKEN_SEMICOLON) SetError(ERR_SYNTAX);
        break;
    }
}

// Reads "VARIABLE: X=0, A[10]=0;" and encloses the code in a begin and end item. The end item and
// the mode reset also run after an error, because the loop is left with break.
void CFncParser::ParseVariable() {
    m_variableMode = true;
    Emit(OP_VARIABLE_BEGIN);
    NextToken();  // the ':'
    NextToken();
    if (m_token == TOKEN_SEMICOLON) SetError(ERR_SYNTAX);
    while (!m_nError) {
        if (m_token != TOKEN_VARIABLE) {
            SetError(ERR_SYNTAX);
            break;
        }
        int symbol = m_symbol;
        GetNode(symbol)->m_nState = 1;
        NextToken();
        int declItem = -1;
        if (m_token == TOKEN_LBRACKET) {
            NextToken();
            int k = ParseOrExpr();
            if (k != kKindNumber || m_token != TOKEN_RBRACKET) {
                SetError(ERR_SYNTAX);
                break;
            }
            const tagCODE* last = CodeCount() ? &Code()[CodeCount() - 1] : nullptr;
            // A literal size is a single OP_NUMBER and can be checked now; a computed size ends in
            // another opcode and is not. Written as a negated range so that NaN is refused too.
            if (last && last->nOpr == OP_NUMBER && !(last->GetFloat() >= 1 && last->GetFloat() <= 65535)) {
                SetError(ERR_SYNTAX);
                break;
            }
            NextToken();
            // The declaration's place is remembered because the kind of the elements is known only
            // once the initial value has been parsed; a string array is then flagged in byte 3 of
            // that item.
            declItem = CodeCount();
            EmitSymbol(OP_ARRAY_DECL, symbol);
            GetNode(symbol)->m_bArray = 1;
            GetNode(symbol)->m_nElements = 1;
        }
        if (m_token != OP_EQ && m_token != TOKEN_ASSIGN) {
            SetError(ERR_SYNTAX);
            break;
        }
        NextToken();
        int k = ParseOrExpr();
        bool array = declItem >= 0;
        if (array && k != kKindNumber && k != kKindString) {
            SetError(ERR_SYNTAX);
            break;
        }
        CSymtabNode* node = GetNode(symbol);
        node->m_nKind = k;
        AppendVarName(node->m_strName, false);
        EmitSymbol(array ? OP_ARRAY_INIT : OP_ASSIGN, symbol, 1);
        if (array && k == kKindString && declItem < CodeCount()) Code()[declItem].SetByte(3, 1);
        if (m_token == TOKEN_COMMA) {
            NextToken();
            continue;
        }
        if (m_token != TOKEN_SEMICOLON) SetError(ERR_SYNTAX);
        break;
    }
    Emit(OP_VARIABLE_END);
    m_variableMode = false;
}

// TOKEN_END is the end of the text, while TOKEN_END_WORD is the word END that closes the block;
// meeting the former first is an error.
void CFncParser::ParseBlock() {
    Emit(OP_BEGIN);
    NextToken();
    while (m_token != TOKEN_END_WORD) {
        if (m_token == TOKEN_END) {
            SetError(ERR_SYNTAX);
            return;
        }
        ParseStatement();
        if (m_nError) return;
        while (m_token == TOKEN_SEMICOLON) NextToken();
        if (m_token == TOKEN_SCRIPT) {
            Emit(OP_SCRIPT, static_cast<uint32_t>(m_scriptCount++));
            NextToken();
        } else {
            SkipToStatement();
        }
        if (m_nError) return;
    }
    Emit(OP_END);
    NextToken();
}

void CFncParser::ParseFor() {
    NextToken();
    if (m_token != TOKEN_VARIABLE) {
        SetError(ERR_SYNTAX);
        return;
    }
    int symbol = m_symbol;
    CSymtabNode* node = GetNode(symbol);
    // State 0 means the name has not been assigned or declared yet, so a counter used again is not
    // listed twice.
    if (node->m_nState == 0) AppendVarName(node->m_strName, false);
    node->m_nState = 1;
    NextToken();
    if (m_token != OP_EQ && m_token != TOKEN_ASSIGN) {
        SetError(ERR_SYNTAX);
        return;
    }
    NextToken();
    if (ParseOrExpr() != kKindNumber) {
        SetError(ERR_SYNTAX);
        return;
    }
    GetNode(symbol)->m_nKind = kKindNumber;
    EmitSymbol(OP_ASSIGN, symbol, 1);
    int test = NewLabel();
    SetLabel(test);
    int exit = NewLabel();
    int next = NewLabel();
    if (m_token != TOKEN_TO && m_token != TOKEN_DOWNTO) {
        SetError(ERR_SYNTAX);
        return;
    }
    // Noted now because parsing the limit replaces the token; it later picks both the comparison
    // and the step.
    bool down = m_token == TOKEN_DOWNTO;
    NextToken();
    EmitSymbol(OP_VAR, symbol);
    if (ParseOrExpr() != kKindNumber) {
        SetError(ERR_SYNTAX);
        return;
    }
    Emit(down ? OP_GE : OP_LE);
    if (m_token != TOKEN_DO) {
        SetError(ERR_SYNTAX);
        return;
    }
    Emit(OP_LOOP_TEST);
    Emit(OP_JUMP_FALSE, static_cast<uint32_t>(exit));
    Emit(OP_BEGIN);
    NextToken();
    // Pushed only around the body, so BREAK is accepted there and nested loops each find their own
    // exit.
    m_exitLabels.push_back(exit);
    ParseStatement();
    m_exitLabels.pop_back();
    SetLabel(next);
    EmitSymbol(down ? OP_FOR_DEC : OP_FOR_INC, symbol);
    Emit(OP_END);
    Emit(OP_JUMP, static_cast<uint32_t>(test));
    SetLabel(exit);
}

// The test label comes before the condition, so each pass evaluates it again; the jump after the
// body leads back there and a false condition leads past it.
void CFncParser::ParseWhile() {
    int test = NewLabel();
    SetLabel(test);
    int exit = NewLabel();
    NextToken();
    if (ParseOrExpr() != kKindNumber) {
        SetError(ERR_SYNTAX);
        return;
    }
    Emit(OP_LOOP_TEST);
    Emit(OP_JUMP_FALSE, static_cast<uint32_t>(exit));
    if (m_token != TOKEN_DO) {
        SetError(ERR_SYNTAX);
        return;
    }
    NextToken();
    m_exitLabels.push_back(exit);
    ParseStatement();
    m_exitLabels.pop_back();
    Emit(OP_JUMP, static_cast<uint32_t>(test));
    SetLabel(exit);
}

void CFncParser::ParseIf() {
    NextToken();
    if (ParseOrExpr() != kKindNumber) SetError(ERR_SYNTAX);
    Emit(OP_IF_MARK);
    int onFalse = NewLabel();
    // Skips the THEN part. Its label is set either after that part or, when there is an ELSE, at
    // the start of the ELSE part.
    Emit(OP_JUMP_FALSE, static_cast<uint32_t>(onFalse));
    if (m_token != TOKEN_THEN) {
        SetError(ERR_SYNTAX);
        return;
    }
    NextToken();
    ParseStatement();
    if (m_nError) return;
    bool semicolon = false;
    // The semicolon is consumed to see whether ELSE comes next, so "IF A THEN B:=1; ELSE B:=2;"
    // works with or without the first one. Without an ELSE it is required.
    if (m_token == TOKEN_SEMICOLON) {
        NextToken();
        semicolon = true;
    }
    if (m_token == TOKEN_ELSE) {
        Emit(OP_ELSE);
        int end = NewLabel();
        // Ends the THEN part by jumping over the ELSE part. It must be emitted before onFalse is
        // set, or a false condition would land on this jump and skip the ELSE part as well.
        Emit(OP_JUMP, static_cast<uint32_t>(end));
        SetLabel(onFalse);
        NextToken();
        ParseStatement();
        SetLabel(end);
    } else if (semicolon) {
        SetLabel(onFalse);
    } else {
        SetError(ERR_SYNTAX);
    }
}

void CFncParser::FinishCompile() {
    CFormula& f = *m_pFormula;
    tagCODE* code = Code();
    for (int i = 0; i < CodeCount(); ++i) {
        if (code[i].nOpr == OP_JUMP_FALSE || code[i].nOpr == OP_JUMP) {
            uint32_t label = code[i].dwValue;
            // Replaces the label number by a code position in place, so this pass must run exactly
            // once for each compile. A label that does not exist becomes 0.
            code[i].dwValue = label < m_labels.size() ? static_cast<uint32_t>(m_labels[label]) : 0;
        }
    }
    f.m_nLabelCount = 0;
    f.m_piLabelPlace.reset();

    int params = ParamCount();
    int count = SymbolCount() - params;
    f.m_nVarIndexCount = std::max(count, 0);
    f.m_pdwVarIndex.reset(count > 0 ? new uint32_t[count] : nullptr);
    uint32_t outputs = 0, variables = 0;
    for (int i = 0; i < count; ++i) {
        const CSymtabNode& node = *m_symbols[params + i];
        // Outputs and other variables are numbered separately, and 0x10000 marks the latter. For
        // an output, a plain variable and another output the entries are 0, 0x10000 and 1.
        f.m_pdwVarIndex[i] = node.m_bOutput ? outputs++ : (variables++ | 0x10000u);
    }

    // Walks the symbols in the same order as the numbering above, so an output's number is also
    // its place in m_vecOutput.
    f.m_vecOutput.clear();
    for (int i = params; i < SymbolCount(); ++i) {
        const CSymtabNode& node = *m_symbols[i];
        if (!node.m_bOutput) continue;
        auto item = std::make_unique<CFormulaResultItem>();
        item->m_strName = node.m_strName;
        item->m_nStyle = node.m_nStyle;
        item->m_nShift = node.m_nShift;
        item->m_nOffset = node.m_nThick;
        item->m_nPrecision = node.m_nPrecision;
        item->m_nColor = node.m_nColor;
        item->m_bNoAxis = node.m_bNoAxis;
        f.m_vecOutput.push_back(std::move(item));
        if (!node.m_strName.empty()) {
            std::wstring entry = kListSeparator + node.m_strName + kListSeparator;
            size_t at = m_strVarNames.find(entry);
            // Drops names that became outputs after a first := assignment. Erasing from at + 1
            // keeps the separator in front, which the next name in the list needs for its own
            // match.
            if (at != std::wstring::npos) m_strVarNames.erase(at + 1, node.m_strName.size() + 1);
        }
    }
    if (f.m_vecOutput.empty()) {
        // Returning here leaves the usage flags, strings, names and scripts of the formula unset
        // by this compile; they are stored only when the outputs are acceptable.
        SetError(ERR_NO_OUTPUT);
        return;
    }
    if (m_nType == FORMULA_EXPLORATION && f.m_vecOutput.size() > 1) {
        SetError(ERR_EXPLORATION_OUTPUTS);
        return;
    }
    f.m_wUseFlags = m_usage;
    f.m_strDrawString = m_strStrings;
    f.m_strVarNames = m_strVarNames;
    f.m_strScripts = m_strScripts;
    // Emptied along with the new lists, so that no entry from an earlier compile stays beside
    // them.
    f.m_arrDrawString.clear();
    f.m_arrVarName.clear();
    f.m_arrScript.clear();
}
