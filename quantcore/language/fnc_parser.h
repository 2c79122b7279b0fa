#pragma once
// CFncParser: the compiler of the formula language. A lexer over the
// source converted to GBK (offsets, lengths and the 16-character word limit
// count GBK bytes and characters), a recursive-descent parser that emits
// postfix code items into the record's live buffer, and the source
// regeneration and translation that reuse its tables.
//
// One object compiles one record at a time on the caller's thread; it keeps
// no state between compilations except what SetSource resets.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "quantcore/language/symtab.h"

class CFormula;

class CFncParser : public CParser {
public:
    CFncParser();
    ~CFncParser() override;

    // Binds the record and takes its source.
    void SetSource(CFormula* formula);
    // Compiles the bound record; returns the first error code, 0 on success.
    int Compile();
    // Rebuilds source text from the code of the compilation just made.
    void GenerateSource(std::wstring& text);
    // Replaces built-in names by their Chinese names (or back) in a source.
    static std::wstring Translate(const std::wstring& source, bool toChinese);

    // Positions after a compilation: start of the error's line, the byte up to
    // which the lexer had read when the error was recorded, the error's line.
    int LineStart() const { return m_nError ? m_errLineStart : m_lineStart; }
    int StopPosition() const { return m_nError ? m_errPos : m_pos; }
    int ErrorLine() const { return m_nError ? m_errLine : 0; }

    // ---- lexer (public for tests and the fuzz target) ----
    void GetChar();
    void NextToken();
    int PeekToken();
    int Token() const { return m_token; }
    int AuxValue() const { return m_aux; }
    float NumberValue() const { return m_number; }
    int SymbolNumber() const { return m_symbol; }
    int StringNumber() const { return m_stringNumber; }
    const std::string& Word() const { return m_word; }
    void SetRawMode(bool raw) { m_raw = raw; }

protected:
    virtual void FinishCompile();

private:
    // lexer
    void ScanWord();
    void ScanNumber();
    void ScanString();
    void ScanOperator();
    void ReadScript();
    void SkipBraceComment();
    int MatchKeyword(const std::string& word);
    bool LookupParam(const std::wstring& word);
    int LookupVariable(const std::wstring& word);
    void AddParameter(const std::wstring& word);
    unsigned char ByteAt(int pos) const;

    // parser
    void ParseStatement();
    void ParseBlock();
    void ParseInput();
    void ParseRefLine();
    void ParseVariable();
    void ParseIf();
    void ParseFor();
    void ParseWhile();
    void ParseAssignment(int symbol, bool subscripted, bool output);
    void ParseExpressionStatement(int subscriptSymbol);
    void FinishOutputStatement(int symbol, bool subscripted);
    int ParseOrExpr();
    int ParseAndExpr();
    int ParseRelExpr();
    int ParseAddExpr();
    int ParseMulExpr();
    int ParseFactor();
    int ParseVariableFactor();
    int ParseDataSet();
    int ParseFunctionCall();
    int CheckCallArgs(int id, int argc, const int* kinds);
    int ParseReference();
    std::string ReadRawName();
    int ParsePeriod(uint8_t& kindByte, uint8_t& period);
    int ParseRefArgs(const CFormula* formula, bool anyArgs);
    void SkipToStatement();
    bool IsStatementStart(int token) const;

    // code
    void Emit(int32_t opr, uint32_t operand = 0);
    void EmitFloat(int32_t opr, float value);
    void EmitSymbol(int32_t opr, int symbol, uint8_t b2 = 0, uint8_t b3 = 0);
    int NewLabel();
    void SetLabel(int label);
    void SetError(int code);
    int CodeCount() const;
    tagCODE* Code() const;
    std::wstring Wide(const std::string& narrow) const;
    void AppendVarName(const std::wstring& name, bool unique);

    // ---- lexer state ----
    std::string m_src;  // GBK source; the lexer reads bytes up to m_srcLength
    int m_srcLength = 0;
    int m_pos = 0;
    unsigned char m_ch = ' ';
    int m_line = 0;
    int m_lineStart = 0;
    int m_token = 0;
    int m_aux = 0;
    int m_symbol = 0;
    float m_number = 0;
    std::string m_word;
    bool m_raw = false;
    bool m_input = false;
    bool m_variableMode = false;
    int m_stringNumber = 0;
    std::wstring m_strStrings;
    std::vector<std::wstring> m_arrStrings;
    std::unordered_map<std::wstring, int> m_stringIndex;  // literal -> its number
    int m_scriptCount = 0;
    std::wstring m_strScripts;
    std::wstring m_strVarNames;

    // ---- parser state ----
    int m_errLine = 0, m_errLineStart = 0, m_errPos = 0;
    uint16_t m_usage = 0;
    std::vector<int> m_labels;       // code index of each label
    std::vector<int> m_exitLabels;   // per loop depth, innermost last
    int m_nesting = 0;               // recursion guard
    std::vector<int> m_symbolConstants;  // items whose float operand is a symbol number
    uint32_t m_newParams = 0;        // parameters this compilation created (bit per number)
    bool m_hasPrimary = false;       // an element read already emitted as the first operand
    int m_primaryKind = 0;

    // ---- source regeneration ----
    struct StackEntry {
        std::wstring text;
        int level = 0;
    };
    std::vector<StackEntry> m_textStack;

    friend class ParserTestAccess;
};
