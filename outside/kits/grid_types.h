#pragma once
// Values of the grid kit: cell ids and ranges, the item record that carries a
// cell's contents, the notification records, and the mask, state and
// grid-line codes at their customary values.

#include <algorithm>
#include <cstdint>
#include <string>

#include "theme.h"
#include "ui/message.h"

// Item fields named by a mask (GV_ITEM::mask).
inline constexpr std::uint32_t GVIF_TEXT = 0x0001;
inline constexpr std::uint32_t GVIF_IMAGE = 0x0002;
inline constexpr std::uint32_t GVIF_PARAM = 0x0004;
inline constexpr std::uint32_t GVIF_STATE = 0x0008;
inline constexpr std::uint32_t GVIF_BKCLR = 0x0010;
inline constexpr std::uint32_t GVIF_FGCLR = 0x0020;
inline constexpr std::uint32_t GVIF_FORMAT = 0x0040;
inline constexpr std::uint32_t GVIF_FONT = 0x0080;
inline constexpr std::uint32_t GVIF_MARGIN = 0x0100;
inline constexpr std::uint32_t GVIF_ALL = 0x01FF;

// Cell states.
inline constexpr std::uint32_t GVIS_FOCUSED = 0x0001;
inline constexpr std::uint32_t GVIS_SELECTED = 0x0002;
inline constexpr std::uint32_t GVIS_DROPHILITED = 0x0004;
inline constexpr std::uint32_t GVIS_READONLY = 0x0008;
inline constexpr std::uint32_t GVIS_FIXED = 0x0010;
inline constexpr std::uint32_t GVIS_FIXEDROW = 0x0020;
inline constexpr std::uint32_t GVIS_FIXEDCOL = 0x0040;
inline constexpr std::uint32_t GVIS_MODIFIED = 0x0080;

// Grid lines.
inline constexpr int GVL_NONE = 0;
inline constexpr int GVL_HORZ = 1;
inline constexpr int GVL_VERT = 2;
inline constexpr int GVL_BOTH = 3;

// "Use the default cell's colour."
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// Notifications to the owner (WM_NOTIFY codes).
inline constexpr std::int32_t GVN_GETDISPINFO = -150;
inline constexpr std::int32_t GVN_ODCACHEHINT = -113;
inline constexpr std::int32_t GVN_SELCHANGED = -101;
inline constexpr std::int32_t NM_CLICK = -2;
inline constexpr std::int32_t NM_DBLCLK = -3;

struct CCellID {
    int row = -1;
    int col = -1;
    CCellID(int r = -1, int c = -1) : row(r), col(c) {}
    bool IsValid() const { return row >= 0 && col >= 0; }
    friend bool operator==(const CCellID&, const CCellID&) = default;
};

class CCellRange {
public:
    CCellRange(int minRow = -1, int minCol = -1, int maxRow = -1, int maxCol = -1) { Set(minRow, minCol, maxRow, maxCol); }
    void Set(int minRow = -1, int minCol = -1, int maxRow = -1, int maxCol = -1) {
        m_nMinRow = minRow;
        m_nMinCol = minCol;
        m_nMaxRow = maxRow;
        m_nMaxCol = maxCol;
    }
    bool IsValid() const { return m_nMinRow >= 0 && m_nMinCol >= 0 && m_nMaxRow >= 0 && m_nMaxCol >= 0 && m_nMinRow <= m_nMaxRow && m_nMinCol <= m_nMaxCol; }
    bool InRange(int row, int col) const { return row >= m_nMinRow && row <= m_nMaxRow && col >= m_nMinCol && col <= m_nMaxCol; }
    bool InRange(const CCellID& id) const { return InRange(id.row, id.col); }
    CCellID GetTopLeft() const { return {m_nMinRow, m_nMinCol}; }
    int GetMinRow() const { return m_nMinRow; }
    int GetMinCol() const { return m_nMinCol; }
    int GetMaxRow() const { return m_nMaxRow; }
    int GetMaxCol() const { return m_nMaxCol; }
    void SetMinRow(int v) { m_nMinRow = v; }
    void SetMinCol(int v) { m_nMinCol = v; }
    void SetMaxRow(int v) { m_nMaxRow = v; }
    void SetMaxCol(int v) { m_nMaxCol = v; }
    int GetRowSpan() const { return m_nMaxRow - m_nMinRow + 1; }
    int GetColSpan() const { return m_nMaxCol - m_nMinCol + 1; }
    int Count() const { return IsValid() ? GetRowSpan() * GetColSpan() : 0; }
    friend bool operator==(const CCellRange&, const CCellRange&) = default;

private:
    int m_nMinRow, m_nMinCol, m_nMaxRow, m_nMaxCol;
};

// A cell's contents as the grid and its owner exchange them.
struct _GV_ITEM {
    int row = 0;
    int col = 0;
    std::uint32_t mask = 0;
    std::uint32_t nState = 0;
    std::uint32_t nFormat = 0;  // DrawText flags
    int iImage = -1;
    COLORREF crBkClr = CLR_DEFAULT;
    COLORREF crFgClr = CLR_DEFAULT;
    std::intptr_t lParam = 0;
    LOGFONTW lfFont;
    std::uint32_t nMargin = 0;
    std::wstring strText;
};
using GV_ITEM = _GV_ITEM;

struct GV_DISPINFO {
    plat::NotifyHeader hdr;
    GV_ITEM item;
};

struct GV_CACHEHINT {
    plat::NotifyHeader hdr;
    CCellRange range;
};

// Fills the item of a virtual cell; true when it did.
using GRIDCALLBACK = bool (*)(GV_DISPINFO* info, plat::LParam param);
