#pragma once
// The symbol table shared by the compiler and the interpreter: one node per
// parameter, variable and output line. Parameters come first (numbers 0 to
// the record's parameter count - 1), then variables and output lines in the
// order the source first names them. A symbol's number is what code items
// carry.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quantcore/language/code.h"

class CDataArray;
class CFormula;

class CSymtabNode {
public:
    CSymtabNode() = default;
    CSymtabNode(const CSymtabNode&) = delete;
    CSymtabNode& operator=(const CSymtabNode&) = delete;
    virtual ~CSymtabNode();

    std::wstring m_strName;      // upper case; empty for an unnamed output line
    int32_t m_nState = 0;        // 0 named, 1 assigned or declared, 2 parameter
    int8_t m_nStyle = 1;         // line style; -n for ALIGNn
    uint8_t m_nShift = 0;
    int8_t m_nThick = 0;         // 2*LINETHICK (-2 below 1), or PXUP / -PXDN
    uint8_t m_nPrecision = 0;    // PRECISION n + 1, 1 for TFILTER, 0 not given
    int32_t m_nColor = -1;
    int32_t m_bNoAxis = 0;
    int32_t m_bOutput = 0;
    int32_t m_nRunWord1 = 0;     // reset by the interpreter before each run
    int32_t m_bDraw = 0;         // value is a drawing record during a run
    int32_t m_nDrawIndex = 0;    // the drawing record's number during a run
    int32_t m_nRunWord2 = 0;     // reset by the interpreter before each run
    int32_t m_nElements = 0;     // array element count during a run
    int32_t m_nKind = quantcore::kKindNumber;
    CDataArray* m_pSeries = nullptr;  // owned
    float m_fValue = 1.1754944e-38f;  // single value; a parameter's default
    std::wstring m_strText;
    int32_t m_bArray = 0;
    float* m_pElements = nullptr;     // owned, C heap
    int32_t m_nElementCapacity = 0;
    std::vector<std::wstring> m_arrStrings;
};

// Base of the compiler (CFncParser) and the interpreter.
class CParser {
public:
    CParser() = default;
    CParser(const CParser&) = delete;
    CParser& operator=(const CParser&) = delete;
    virtual ~CParser();

    enum SearchKind { kSearchAll = 0, kSearchVariables = 1, kSearchParams = 2 };
    // Number of the first symbol named exactly name within the kind's range, or -1.
    int FindSymbol(const std::wstring& name, int kind, int limit = -1) const;
    int AddSymbol(const std::wstring& name, int state);
    // The node of that number; the table grows with default nodes up to it.
    CSymtabNode* GetNode(int number);
    void ClearSymbols();
    // Appends one node per parameter of the record: name, state 2, kind 2, default value.
    void LoadParams();
    // Makes sure the record has live code whose jumps hold code indexes.
    void PrepareCode();
    int SymbolCount() const { return static_cast<int>(m_symbols.size()); }
    int ParamCount() const;

    std::vector<std::unique_ptr<CSymtabNode>> m_symbols;
    CFormula* m_pFormula = nullptr;
    int m_nType = 0;
    int m_nError = 0;
};
