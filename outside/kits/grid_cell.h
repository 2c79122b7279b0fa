#pragma once
// Cells of the grid kit. CGridCellBase draws a cell from what it holds;
// CGridCell holds its own values; CGridDefaultCell adds the default width
// and height of a cell kind (normal, fixed row, fixed column, corner).
//
// Threads: UI thread only.

#include <string>

#include "grid_types.h"
#include "ui/canvas.h"

class CGridCtrl;

class CGridCellBase {
public:
    virtual ~CGridCellBase() = default;

    virtual void SetText(const std::wstring& text) = 0;
    virtual void SetImage(int image) = 0;
    virtual void SetData(std::intptr_t data) = 0;
    virtual void SetState(std::uint32_t state) = 0;
    virtual void SetFormat(std::uint32_t format) = 0;
    virtual void SetTextClr(COLORREF color) = 0;
    virtual void SetBackClr(COLORREF color) = 0;
    virtual void SetFont(const LOGFONTW* font) = 0;  // null: the default cell's
    virtual void SetMargin(std::uint32_t margin) = 0;
    virtual void SetGrid(CGridCtrl* grid) = 0;

    virtual const std::wstring& GetText() const = 0;
    virtual int GetImage() const = 0;
    virtual std::intptr_t GetData() const = 0;
    virtual std::uint32_t GetState() const = 0;
    virtual std::uint32_t GetFormat() const = 0;
    virtual COLORREF GetTextClr() const = 0;
    virtual COLORREF GetBackClr() const = 0;
    virtual const LOGFONTW* GetFont() const = 0;
    virtual std::uint32_t GetMargin() const = 0;
    virtual CGridCtrl* GetGrid() const = 0;

    bool IsFocused() const { return GetState() & GVIS_FOCUSED; }
    bool IsSelected() const { return GetState() & GVIS_SELECTED; }
    bool IsFixed() const { return GetState() & GVIS_FIXED; }
    bool IsFixedRow() const { return GetState() & GVIS_FIXEDROW; }
    bool IsFixedCol() const { return GetState() & GVIS_FIXEDCOL; }

    // The default cell of this cell's kind in its grid (null without a grid).
    virtual const CGridCellBase* GetDefaultCell() const;

    // Paints the cell into `rect`: background (selection colour when
    // selected), text with the format and margin, focus frame.
    virtual bool Draw(plat::Canvas& canvas, int row, int col, plat::Rect rect, bool eraseBkgnd = true);
    // The text's part of a cell rectangle (beside the image).
    virtual bool GetTextRect(plat::Rect& rect);

    // Copies every field of an item into the cell.
    void SetFromItem(const GV_ITEM& item);

protected:
    // The font to draw with: the cell's, or the default cell's.
    plat::Font drawFont() const;
};

class CGridCell : public CGridCellBase {
public:
    void SetText(const std::wstring& text) override { m_strText = text; }
    void SetImage(int image) override { m_nImage = image; }
    void SetData(std::intptr_t data) override { m_lParam = data; }
    void SetState(std::uint32_t state) override { m_nState = state; }
    void SetFormat(std::uint32_t format) override { m_nFormat = format; }
    void SetTextClr(COLORREF color) override { m_crFgClr = color; }
    void SetBackClr(COLORREF color) override { m_crBkClr = color; }
    void SetFont(const LOGFONTW* font) override;
    void SetMargin(std::uint32_t margin) override { m_nMargin = margin; }
    void SetGrid(CGridCtrl* grid) override { m_pGrid = grid; }

    const std::wstring& GetText() const override { return m_strText; }
    int GetImage() const override { return m_nImage; }
    std::intptr_t GetData() const override { return m_lParam; }
    std::uint32_t GetState() const override { return m_nState; }
    std::uint32_t GetFormat() const override { return m_nFormat; }
    COLORREF GetTextClr() const override { return m_crFgClr; }
    COLORREF GetBackClr() const override { return m_crBkClr; }
    const LOGFONTW* GetFont() const override { return m_bHasFont ? &m_lfFont : nullptr; }
    std::uint32_t GetMargin() const override { return m_nMargin; }
    CGridCtrl* GetGrid() const override { return m_pGrid; }

protected:
    std::wstring m_strText;
    int m_nImage = -1;
    std::intptr_t m_lParam = 0;
    std::uint32_t m_nState = 0;
    std::uint32_t m_nFormat = plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX | plat::DT_END_ELLIPSIS;
    COLORREF m_crFgClr = CLR_DEFAULT;
    COLORREF m_crBkClr = CLR_DEFAULT;
    LOGFONTW m_lfFont;
    bool m_bHasFont = false;
    std::uint32_t m_nMargin = 4;
    CGridCtrl* m_pGrid = nullptr;
};

class CGridDefaultCell : public CGridCell {
public:
    CGridDefaultCell();
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    void SetWidth(int width) { m_nWidth = width; }
    void SetHeight(int height) { m_nHeight = height; }
    const CGridCellBase* GetDefaultCell() const override { return this; }

private:
    int m_nWidth = 80;
    int m_nHeight = 22;
};
