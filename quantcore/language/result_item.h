#pragma once
// One output line of a formula with its drawing attributes. The compiler keeps
// one per output line in the formula record; a run makes its own items and
// points them at its series and drawing records, which it owns.

#include <cstdint>
#include <string>

class CDataArray;
class CFncDrawItem;

class CFormulaResultItem {
public:
    CFormulaResultItem() = default;
    CFormulaResultItem(const CFormulaResultItem&) = default;
    CFormulaResultItem& operator=(const CFormulaResultItem&) = default;
    virtual ~CFormulaResultItem() = default;

    std::wstring m_strName;
    int8_t m_nStyle = 1;        // 1 plain; 2..11 style words; 0 and below: -n of ALIGNn
    uint8_t m_nShift = 0;       // SHIFTn
    int8_t m_nOffset = 0;       // 2*LINETHICKn (-2 for LINETHICK0), PXUPn / -PXDNn; signal kind in a trade run
    uint8_t m_nPrecision = 0;   // decimals + 1 in the record's list; 0 when not given
    int32_t m_nColor = -1;      // 0x00BBGGRR, -1 when none
    int32_t m_bNoAxis = 0;
    int32_t m_nExtra = 0;
    CDataArray* m_pData = nullptr;       // not owned
    int32_t m_bDraw = 0;
    CFncDrawItem* m_pDrawItem = nullptr;  // not owned
};
