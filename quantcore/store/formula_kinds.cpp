/*
 * Copies the members particular to indicators and trade systems, and creates an empty record for a
 * kind code. The caller of CopyKindFrom must have matched the kinds already, because both casts
 * are unchecked, and it owns what new_formula_of_kind returns, which is null for an unknown code.
 */
#include "quantcore/store/formula.h"
#include "quantcore/store/select_condition.h"

CIndicator::CIndicator() {
    m_nType = FORMULA_INDICATOR;
}
CIndicator::~CIndicator() = default;

void CIndicator::CopyKindFrom(const CFormula& other) {
    const auto& o = static_cast<const CIndicator&>(other);
    m_nMainOverlay = o.m_nMainOverlay;
    m_nMainChart = o.m_nMainChart;
    if (&o != this) m_arrAxisLine = o.m_arrAxisLine;
    m_bHasCondition = o.m_bHasCondition;
    m_pCondition.reset();
    // The condition is cloned, not shared, and only while its flag is set; otherwise this record
    // ends with none.
    if (o.m_pCondition && o.m_bHasCondition)
        m_pCondition = std::make_unique<st_conditon_param>(*o.m_pCondition);
}

void CTradeSystem::CopyKindFrom(const CFormula& other) {
    const auto& o = static_cast<const CTradeSystem&>(other);
    std::copy(std::begin(o.m_nTradePrice), std::end(o.m_nTradePrice), m_nTradePrice);
    std::copy(std::begin(o.m_crSignal), std::end(o.m_crSignal), m_crSignal);
    m_stopSet = o.m_stopSet;
}

CFormula* new_formula_of_kind(int kind) {
    switch (kind) {
        case FORMULA_INDICATOR:
            return new CIndicator();
        case FORMULA_EXPLORATION:
            return new CExploration();
        case FORMULA_TRADE_SYSTEM:
            return new CTradeSystem();
        case FORMULA_CANDLES_FORM:
            return new CCandlesForm();
        default:
            return nullptr;
    }
}
