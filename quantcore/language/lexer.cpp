// The lexer of CFncParser: bytes of the GBK source to tokens.

#include <cstdlib>

#include "quantcore/language/compile_errors.h"
#include "quantcore/language/fnc_parser.h"
#include "quantcore/language/function_table.h"
#include "quantcore/language/language_tables.h"
#include "quantcore/language/tokens.h"
#include "quantcore/store/ansi_text.h"
#include "quantcore/store/formula.h"

using namespace quantcore;

namespace {

// The limit counts characters, not bytes: a double-byte character counts once, so a word of 16 of
// them takes 32 bytes and still passes.
constexpr int kMaxWordChars = 16;
// With 38 digits a value is at most about 1e38, under the float maximum of about 3.4e38, so
// narrowing the strtod result stays finite.
constexpr int kMaxNumberDigits = 38;
constexpr int kMaxLiteralBytes = 1000;

bool isWordOrDigit(unsigned char b) {
    CharClass c = charClass(b);
    return c == kClassWord || c == kClassDigit;
}

int hexDigit(unsigned char b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    // Other letters count as zero instead of failing, so ScanNumber reads 0x1G as 1 * 16 + 0 = 16.
    return 0;
}

// Upper-cases ASCII and full-width letters of a GBK text; trail bytes of
// double-byte characters are left alone.
std::string upperGbk(const std::string& s) {
    std::string out = s;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(out[i]);
        if (b >= 0x81 && i + 1 < out.size()) {
            unsigned char t = static_cast<unsigned char>(out[i + 1]);
            // In row 0xA3 the full-width letters a to z have trail bytes 0xE1..0xFA, 0x20 above
            // their capitals, just as in ASCII.
            if (b == 0xA3 && t >= 0xE1 && t <= 0xFA) out[i + 1] = static_cast<char>(t - 0x20);
            ++i;
        } else if (b >= 'a' && b <= 'z') {
            out[i] = static_cast<char>(b - 'a' + 'A');
        }
    }
    return out;
}

long long leadingNumber(const std::string& rest) {
    long long n = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') break;
        // Once n reaches 1000000 the remaining digits are passed over, so n stays at or below
        // 9999999 and cannot overflow. Text that does not begin with a digit gives 0.
        if (n < 1000000) n = n * 10 + (c - '0');
    }
    return n;
}

long long clampValue(long long n, long long lo, long long hi) { return n < lo ? lo : (n > hi ? hi : n); }

struct NamedColour {
    const char* name;
    int value;
};
// Red sits in the low byte and blue in the high one. MatchKeyword starts from -1 as "no name
// matched", so every value here must stay non-negative.
constexpr NamedColour kColours[] = {
    {"RED", 0x0000FF},    {"GREEN", 0x00FF00}, {"BLUE", 0xFF0000},   {"BLACK", 0x010000},  {"WHITE", 0xFFFFFF},
    {"GRAY", 0x808080},   {"YELLOW", 0x00FFFF}, {"CYAN", 0xFFFF00},  {"MAGENTA", 0xFF00FF}, {"BROWN", 0x000080},
};

}  // namespace

// Reading outside the source gives 0, which lets the scanners look one byte ahead or behind
// without checking bounds themselves.
unsigned char CFncParser::ByteAt(int pos) const {
    return pos >= 0 && pos < m_srcLength ? static_cast<unsigned char>(m_src[pos]) : 0;
}

std::wstring CFncParser::Wide(const std::string& narrow) const { return string2wstring(narrow); }

// Moves one byte on: m_ch becomes the current byte and m_pos the index of the one after it. At the
// end m_ch is 0 and m_pos stays put, so further calls change nothing. Outside raw mode blanks and
// comments all arrive as a single kind of byte, the space.
void CFncParser::GetChar() {
    if (m_pos >= m_srcLength) {
        m_ch = 0;
        return;
    }
    m_ch = static_cast<unsigned char>(m_src[m_pos++]);
    switch (m_ch) {
        case '\t':
        case '\n':
        case '\r':
            // Only the line feed counts a line, so a CR LF pair counts once. m_lineStart is the
            // first byte after it.
            if (m_ch == '\n') {
                ++m_line;
                m_lineStart = m_pos;
            }
            if (!m_raw) m_ch = ' ';
            return;
        case '/':
            // The line feed is consumed with the comment and one space is left in its place, so
            // the words on either side of the comment do not run together.
            if (!m_raw && ByteAt(m_pos) == '/') {
                while (m_pos < m_srcLength) {
                    unsigned char b = static_cast<unsigned char>(m_src[m_pos++]);
                    if (b == '\n') {
                        ++m_line;
                        m_lineStart = m_pos;
                        break;
                    }
                }
                m_ch = ' ';
            }
            return;
        case '{':
            // m_pos is already past the brace, so the byte before it is at m_pos - 2. If that byte
            // is 128 or more, the brace may be the second half of a double-byte character and must
            // not open a comment.
            if (!m_raw && (m_pos == 1 || ByteAt(m_pos - 2) < 128)) SkipBraceComment();
            return;
        default:
            return;
    }
}

// Skips a brace comment whose '{' was just read; inner comments nest. Kept
// iterative so that deep nesting in hostile input cannot exhaust the stack.
void CFncParser::SkipBraceComment() {
    int depth = 1;
    while (depth > 0 && m_pos < m_srcLength) {
        unsigned char b = static_cast<unsigned char>(m_src[m_pos++]);
        if (b == '\n') {
            ++m_line;
            m_lineStart = m_pos;
        } else if (b == '{' && ByteAt(m_pos - 2) < 128) {
            ++depth;
        } else if (b == '}') {
            --depth;
        }
    }
    // A comment that is never closed runs to the end of the text; the next GetChar then gives 0
    // and NextToken reports TOKEN_END.
    m_ch = ' ';
}

// Expects m_ch to hold the first byte not yet used and leaves it so after a scanned token. m_token
// is always set, but m_aux, m_number, m_symbol and m_stringNumber change only for tokens that
// carry them; otherwise they keep older values. At the end nothing advances, so repeated calls
// keep giving TOKEN_END.
void CFncParser::NextToken() {
    while (m_ch == ' ') GetChar();
    switch (charClass(m_ch)) {
        case kClassDigit:
            if (m_raw) ScanWord();
            else ScanNumber();
            break;
        case kClassWord: ScanWord(); break;
        case kClassQuote: ScanString(); break;
        case kClassEnd:
            // A NUL byte inside the text ends it as well.
            m_token = TOKEN_END;
            break;
        default: ScanOperator(); break;
    }
}

// Restores the line start along with the line, so that an error recorded
// after a peek across a line feed still selects a forward range.
int CFncParser::PeekToken() {
    // Only the scanner's position and token fields are put back. A symbol or string added by the
    // peek stays in its table, and so does an error; when a literal is scanned again it finds its
    // entry in m_stringIndex and gets the same number.
    int pos = m_pos, line = m_line, lineStart = m_lineStart, token = m_token, aux = m_aux, symbol = m_symbol, string = m_stringNumber;
    unsigned char ch = m_ch;
    float number = m_number;
    std::string word = m_word;
    NextToken();
    int peeked = m_token;
    m_pos = pos;
    m_ch = ch;
    m_line = line;
    m_lineStart = lineStart;
    m_token = token;
    m_aux = aux;
    m_number = number;
    m_word = word;
    m_symbol = symbol;
    m_stringNumber = string;
    return peeked;
}

void CFncParser::ScanWord() {
    std::string text;
    int chars = 0;
    while (isWordOrDigit(m_ch)) {
        // Tested before the character is added, so 16 characters pass and the seventeenth is the
        // error.
        if (chars == kMaxWordChars) {
            SetError(ERR_WORD_TOO_LONG);
            m_token = TOKEN_NONE;
            return;
        }
        text += static_cast<char>(m_ch);
        if (m_ch >= 128) {
            GetChar();
            // A lead byte that ends the text has no second half, so the word stops with the lead
            // byte alone.
            if (m_ch == 0 && m_pos >= m_srcLength) break;
            text += static_cast<char>(m_ch);
        }
        ++chars;
        GetChar();
    }
    m_word = upperGbk(text);

    // In raw mode a word is looked up only as a keyword and never creates a parameter or variable.
    if (m_raw) {
        int keyword = MatchKeyword(m_word);
        m_token = keyword ? keyword : TOKEN_PLAIN_WORD;
        return;
    }
    // The order of the lookups decides what a word means: function first, then keyword, parameter
    // and variable. A name found in an earlier table therefore hides the same name in a later one.
    std::wstring wide = Wide(m_word);
    int row = findFunctionByWord(wide);
    if (row >= 0) {
        m_token = TOKEN_FUNCTION;
        m_aux = functionRow(row).nID;
        if (isDrawingFunction(m_aux) && m_nType != FORMULA_INDICATOR) SetError(ERR_DRAWING_KIND);
        return;
    }
    int keyword = MatchKeyword(m_word);
    // Ids from TOKEN_MIN1 to TOKEN_MULTISEC are keywords only in raw mode; here such a word goes
    // on and can name a parameter or variable.
    if (keyword && !(keyword >= TOKEN_MIN1 && keyword <= TOKEN_MULTISEC)) {
        m_token = keyword;
        return;
    }
    if (LookupParam(wide)) return;
    // Within an INPUT statement an unknown word declares a parameter; anywhere else it becomes a
    // variable on first sight.
    if (m_input) {
        AddParameter(wide);
        return;
    }
    m_symbol = LookupVariable(wide);
    m_token = TOKEN_VARIABLE;
}

// Tries the exact table first, then prefixes whose remainder becomes a number in m_number. A
// prefix matches whatever follows it: a word such as ALIGNED, if no table has it, is TOKEN_ALIGN
// with number 0 and cannot be a variable name.
int CFncParser::MatchKeyword(const std::string& word) {
    if (int id = findReservedWord(word)) return id;
    auto startsWith = [&](const char* prefix, std::string& rest) {
        size_t n = std::char_traits<char>::length(prefix);
        if (word.compare(0, n, prefix) != 0) return false;
        rest = word.substr(n);
        return true;
    };
    std::string rest;
    if (startsWith("COLOR", rest)) {
        long long value = -1;
        for (const auto& c : kColours)
            if (rest == c.name) value = c.value;
        if (value < 0) {
            value = 0;
            bool valid = !rest.empty();
            for (char ch : rest) {
                unsigned char b = static_cast<unsigned char>(ch);
                bool hex = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
                if (!hex) valid = false;
                else value = (value * 16 + hexDigit(b)) & 0xFFFFFFFFLL;
            }
            // A missing or malformed number, zero, and anything with the top bit set (negative as
            // int32_t) all become 1.
            if (!valid || static_cast<int32_t>(value) < 1) value = 1;
        }
        // A float holds whole numbers up to 2^24 exactly, so any colour up to 0xFFFFFF survives
        // the trip through m_number.
        m_number = static_cast<float>(static_cast<int32_t>(value));
        return TOKEN_COLOR;
    }
    if (startsWith("LINETHICK", rest)) {
        long long n = leadingNumber(rest);
        // -1 marks a missing or zero thickness, which FinishOutputStatement treats apart from 1 to
        // 8. LINETHICK12 gives 8.
        m_number = static_cast<float>(n < 1 ? -1 : (n > 8 ? 8 : n));
        return TOKEN_LINETHICK;
    }
    if (startsWith("PRECISION", rest)) {
        m_number = static_cast<float>(clampValue(leadingNumber(rest), 0, 7));
        return TOKEN_PRECISION;
    }
    if (startsWith("SHIFT", rest)) {
        // The upper bounds follow the fields that take the numbers: 255 fits the uint8_t shift,
        // and 127 fits an int8_t even when negated.
        m_number = static_cast<float>(clampValue(leadingNumber(rest), 0, 255));
        return TOKEN_SHIFT;
    }
    if (startsWith("ALIGN", rest)) {
        m_number = static_cast<float>(clampValue(leadingNumber(rest), 0, 127));
        return TOKEN_ALIGN;
    }
    if (startsWith("PXUP", rest)) {
        m_number = static_cast<float>(clampValue(leadingNumber(rest), 0, 127));
        return TOKEN_PXUP;
    }
    if (startsWith("PXDN", rest)) {
        m_number = static_cast<float>(clampValue(leadingNumber(rest), 0, 127));
        return TOKEN_PXDN;
    }
    return 0;
}

bool CFncParser::LookupParam(const std::wstring& word) {
    int n = FindSymbol(word, kSearchParams);
    if (n < 0) return false;
    m_symbol = n;
    m_token = TOKEN_PARAM;
    return true;
}

int CFncParser::LookupVariable(const std::wstring& word) {
    int n = FindSymbol(word, kSearchVariables);
    return n >= 0 ? n : AddSymbol(word, 0);
}

// A new parameter goes after the existing ones and before every variable, so
// the numbers of variables named so far move up by one, in the symbol table
// and in the code already emitted.
void CFncParser::AddParameter(const std::wstring& word) {
    int params = ParamCount();
    if (params >= kMaxFormulaParams) {
        SetError(ERR_TOO_MANY_PARAMS);
        m_token = TOKEN_NONE;
        return;
    }
    auto node = std::make_unique<CSymtabNode>();
    node->m_strName = word;
    node->m_nState = 2;
    node->m_nKind = kKindNumber;
    m_symbols.insert(m_symbols.begin() + params, std::move(node));
    tagCODE* code = Code();
    // With two parameters, variables 2 and 3 become 3 and 4 and the new parameter takes 2. Every
    // opcode whose operand is a symbol index has to be listed here, or its code would point at the
    // wrong symbol afterwards.
    for (int i = 0; code && i < CodeCount(); ++i) {
        switch (code[i].nOpr) {
            case OP_VAR: case OP_ASSIGN: case OP_FOR_INC: case OP_FOR_DEC: case OP_ARRAY_DECL: case OP_ARRAY_INIT:
                if (code[i].Index() >= params) code[i].dwValue += 1;
                break;
            default: break;
        }
    }
    // These code items hold a symbol number as a float constant, so the opcode switch above does
    // not catch them.
    for (int item : m_symbolConstants)
        if (code && code[item].GetFloat() >= static_cast<float>(params)) code[item].SetFloat(code[item].GetFloat() + 1);
    m_pFormula->m_wParamCount = static_cast<uint16_t>(params + 1);
    m_pFormula->m_strParamName[params] = word;
    m_pFormula->m_param[params] = tagPARAM{};
    m_pFormula->m_fParamValue[params] = 0;
    // Marks the parameter as created in this compile; ParseInput then gives it its default as the
    // current value, while older parameters keep theirs.
    m_newParams |= 1u << params;
    m_symbol = params;
    m_token = TOKEN_PARAM;
}

void CFncParser::ScanNumber() {
    if (ByteAt(m_pos) == 'x' || ByteAt(m_pos) == 'X') {
        GetChar();  // the x
        GetChar();
        float value = 0;
        // Takes the whole run of word bytes, so no letter is left over to start another token.
        // 0x1F gives 1 * 16 + 15 = 31.
        while (isWordOrDigit(m_ch)) {
            value = value * 16 + static_cast<float>(hexDigit(m_ch));
            GetChar();
        }
        m_number = value;
        m_token = TOKEN_NUMBER;
        return;
    }
    std::string text;
    int digits = 0;
    bool percent = false, bad = false;
    while (charClass(m_ch) == kClassDigit) {
        text += static_cast<char>(m_ch);
        ++digits;
        GetChar();
    }
    if (m_ch == '.') {
        text += '.';
        GetChar();
        // A point needs a digit after it: "5." is an error, not 5.
        if (charClass(m_ch) != kClassDigit) bad = true;
        while (charClass(m_ch) == kClassDigit) {
            text += static_cast<char>(m_ch);
            ++digits;
            GetChar();
        }
    } else if (m_ch == '%') {
        // Taken only straight after whole digits, and the number is not divided: 5% is
        // TOKEN_PERCENT with m_number 5.
        percent = true;
        GetChar();
    }
    if (bad || digits > kMaxNumberDigits) {
        SetError(ERR_NUMBER);
        m_token = TOKEN_NONE;
        return;
    }
    m_number = static_cast<float>(std::strtod(text.c_str(), nullptr));
    m_token = percent ? TOKEN_PERCENT : TOKEN_NUMBER;
}

// A literal runs from the apostrophe to the next one or the end of the text,
// bytes as they are.
void CFncParser::ScanString() {
    int start = m_pos;
    int end = start;
    while (end < m_srcLength && m_src[end] != '\'') ++end;
    std::string literal = m_src.substr(start, end - start);
    m_pos = end < m_srcLength ? end + 1 : m_srcLength;
    GetChar();
    if (static_cast<int>(literal.size()) > kMaxLiteralBytes) SetError(ERR_STRING_TOO_LONG);
    std::wstring wide = Wide(literal);
    // Equal literals share one number. Numbers count up from 0 in order of first appearance, which
    // is also their order in m_arrStrings and in the separated list m_strStrings.
    auto found = m_stringIndex.find(wide);
    if (found == m_stringIndex.end()) {
        found = m_stringIndex.emplace(wide, static_cast<int>(m_arrStrings.size())).first;
        m_arrStrings.push_back(wide);
        m_strStrings += wide;
        m_strStrings += kListSeparator;
    }
    m_stringNumber = found->second;
    m_token = TOKEN_STRING;
}

void CFncParser::ScanOperator() {
    unsigned char c = m_ch;
    unsigned char next = ByteAt(m_pos);
    // Both helpers leave m_ch on the first byte after the operator, as NextToken requires. Several
    // tokens are the opcodes themselves, such as OP_ADD and OP_LE.
    auto two = [&](int token) {
        GetChar();
        GetChar();
        m_token = token;
    };
    auto one = [&](int token) {
        GetChar();
        m_token = token;
    };
    switch (c) {
        case '"': one(TOKEN_QUOTE); break;
        case '.': one(TOKEN_DOT); break;
        case '$': one(TOKEN_DOLLAR); break;
        case '@': one(TOKEN_AT); break;
        case '#': next == '#' ? two(TOKEN_HASH2) : one(TOKEN_HASH); break;
        case '&': next == '&' ? two(OP_AND) : one(TOKEN_NONE); break;
        case '|': next == '|' ? two(OP_OR) : one(TOKEN_NONE); break;
        case '(': one(TOKEN_LPAREN); break;
        case ')': one(TOKEN_RPAREN); break;
        case '*': one(OP_MUL); break;
        case '+': one(OP_ADD); break;
        case ',': one(TOKEN_COMMA); break;
        case '-': one(OP_SUB); break;
        case '/': one(OP_DIV); break;
        case ';': one(TOKEN_SEMICOLON); break;
        case '=': one(OP_EQ); break;
        case '[': one(TOKEN_LBRACKET); break;
        case ']': one(TOKEN_RBRACKET); break;
        case ':': next == '=' ? two(TOKEN_ASSIGN) : one(TOKEN_COLON); break;
        case '<':
            if (next == '=') two(OP_LE);
            else if (next == '>') two(OP_NE);
            else if (next == '%') ReadScript();
            else one(OP_LT);
            break;
        case '>': next == '=' ? two(OP_GE) : one(OP_GT); break;
        default: one(TOKEN_NONE); break;
    }
}

// After "<%": bytes up to "%>" (both consumed) or the end, each kept as one
// wide character of the same value.
void CFncParser::ReadScript() {
    ++m_pos;  // the '%'
    bool raw = m_raw;
    // Raw mode keeps GetChar from turning line breaks into spaces and from dropping comments
    // inside the script; lines are still counted.
    m_raw = true;
    std::wstring script;
    for (;;) {
        if (m_pos >= m_srcLength) break;
        GetChar();
        if (m_ch == '%' && ByteAt(m_pos) == '>') {
            ++m_pos;
            break;
        }
        script += static_cast<wchar_t>(m_ch);
    }
    // Must come before the last GetChar, so that a blank or comment right after the script is
    // treated as ordinary formula text again.
    m_raw = raw;
    m_strScripts += script;
    m_strScripts += kListSeparator;
    GetChar();
    m_token = TOKEN_SCRIPT;
}
