/*
 * Builds and searches the numbered symbol table, and readies a record's code for running.
 * LoadParams has to fill an empty table before other symbols are added, because the searches split
 * it at ParamCount. PrepareCode works on the shared record rather than the table, so it takes a
 * lock.
 */
#include "quantcore/language/symtab.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "quantcore/language/data_array.h"
#include "quantcore/store/formula.h"

// Deleting the series needs the complete CDataArray type, which is why its header is included
// here.
CSymtabNode::~CSymtabNode() {
    delete m_pSeries;
    std::free(m_pElements);
}

CParser::~CParser() { ClearSymbols(); }

// The cap keeps LoadParams from reading past kMaxFormulaParams names when a record holds a larger
// count.
int CParser::ParamCount() const {
    return m_pFormula ? std::min<int>(m_pFormula->m_wParamCount, kMaxFormulaParams) : 0;
}

// The limit is an exclusive end, is ignored for parameters, and counts from the table's start even
// in a search of variables. An empty name matches the first unnamed line.
int CParser::FindSymbol(const std::wstring& name, int kind, int limit) const {
    int count = SymbolCount();
    int from = 0, to = count;
    if (kind == kSearchParams) {
        to = std::min(ParamCount(), count);
    } else if (kind == kSearchVariables) {
        from = ParamCount();
        if (limit >= 0) to = std::min(limit, count);
    } else if (limit >= 0) {
        to = std::min(limit, count);
    }
    for (int i = from; i < to; ++i)
        if (m_symbols[i]->m_strName == name) return i;
    return -1;
}

int CParser::AddSymbol(const std::wstring& name, int state) {
    auto node = std::make_unique<CSymtabNode>();
    node->m_strName = name;
    node->m_nState = state;
    m_symbols.push_back(std::move(node));
    return SymbolCount() - 1;
}

// Nodes are allocated one by one, so pointers returned earlier stay valid when the vector grows.
CSymtabNode* CParser::GetNode(int number) {
    if (number < 0) return nullptr;
    while (SymbolCount() <= number) m_symbols.push_back(std::make_unique<CSymtabNode>());
    return m_symbols[number].get();
}

void CParser::ClearSymbols() { m_symbols.clear(); }

void CParser::LoadParams() {
    for (int i = 0; i < ParamCount(); ++i) {
        int n = AddSymbol(m_pFormula->m_strParamName[i], 2);
        m_symbols[n]->m_nKind = quantcore::kKindNumber;
        m_symbols[n]->m_fValue = m_pFormula->m_param[i].fDefault;
    }
}

namespace {
// A formula's code is decoded and its jumps resolved on its first run; runs
// of one formula on several threads (market-wide selection) must not do it
// twice at once. Afterwards the code is only read.
std::mutex g_prepareCodeLock;
}  // namespace

void CParser::PrepareCode() {
    if (!m_pFormula) return;
    std::lock_guard<std::mutex> hold(g_prepareCodeLock);
    if (!m_pFormula->m_pCode || m_pFormula->m_nCodeCount <= 0) m_pFormula->generate_code();
    tagCODE* code = m_pFormula->m_pCode.get();
    int count = m_pFormula->m_nCodeCount;
    // A label count above 0 means the jumps still hold label numbers. With places {0, 9}, label 1
    // becomes index 9.
    if (m_pFormula->m_nLabelCount > 0 && code) {
        for (int i = 0; i < count; ++i) {
            if (code[i].nOpr != quantcore::OP_JUMP_FALSE && code[i].nOpr != quantcore::OP_JUMP) continue;
            uint32_t label = code[i].dwValue;
            // A label outside the places cannot be resolved; the jump then ends the code.
            code[i].dwValue = label < static_cast<uint32_t>(m_pFormula->m_nLabelCount)
                                  ? static_cast<uint32_t>(m_pFormula->m_piLabelPlace[label])
                                  : static_cast<uint32_t>(count);
        }
        // Clearing the count stops a later call from treating the new indexes as labels.
        m_pFormula->m_nLabelCount = 0;
        m_pFormula->m_piLabelPlace.reset();
        // Storing the resolved items lets code regenerated later come back with indexes too.
        m_pFormula->EncodeCode(code, count);
    }
}
