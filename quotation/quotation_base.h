#pragma once
// The common base of the quote views (quote list, ranking board, market
// monitor): a page content that owns its grids and receives their events
// (IGridCallback) and its data source's notices (IDataCallback). It keeps the
// view's persistent properties, its column set and colours, and builds the
// grids, measures columns, builds the right-button menu and shows the group
// tip for all three.
//
// Threads: UI thread only; the process-wide colour table, font and width
// cache are filled and read there.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "grid_callback.h"
#include "grid_ctrl_ex.h"
#include "panel_content_data.h"
#include "quotation_data.h"
#include "qvcontent.h"
#include "title_group_mgr.h"
#include "ui/menu.h"

class QvWindowTip;

class CQuotationBase : public QvContent, public IGridCallback, public IDataCallback {
public:
    CQuotationBase();
    ~CQuotationBase() override;

    void Serialize(QvSerialize& archive) override;

    bool IsEmitLinkage() const { return m_pProperties->Emit; }
    void SetEmitLinkage(bool on) { m_pProperties->Emit = on; }
    bool IsPassive() const { return m_pProperties->Passive; }
    void SetPassiveSatate(bool on) { m_pProperties->Passive = on; }
    bool IsModifyShareRegion() const { return m_pProperties->ModifyShare; }
    void SetModifyShareRegion(bool on) { m_pProperties->ModifyShare = on; }
    int GetTitleGrpID() const { return m_pProperties->GroupID; }
    void SetTitleGrpID(int id) { m_pProperties->GroupID = id; }
    CQuotation_SerializeData& Properties() { return *m_pProperties; }
    CTitleGroup* GetTitleGroup() const { return m_pTitleGroup; }

    CGridCtrlEx* GetGridCtrl(int index) const;
    int GetGridCount() const { return static_cast<int>(m_vecGrids.size()); }
    void AddGridCtrl(std::unique_ptr<CGridCtrlEx> grid);
    // A new grid, child of `parent`, in virtual list mode with the column
    // set's columns and `rows` rows; null when it could not be made.
    std::unique_ptr<CGridCtrlEx> CreateGird(plat::Window* parent, int rows);
    // The size of the column's display length in letters "A" of the grid's
    // font; (0, 0) without a window or without that column.
    plat::Size GetDefaultColumnSize(CGridCtrlEx* grid, unsigned column);
    // Posts `message` to `target` with the grid point in its coordinates.
    void TransferMessage(std::uint32_t message, plat::Window* target, CGridCtrlEx* grid, unsigned flags,
                         plat::Point point);
    void create_popMenu(std::uint32_t commodity);
    void create_TipWnd();
    void show_SelfBlock_Tip(std::uint32_t commodity, std::uint32_t group);
    plat::Menu* GetPopMenu() const { return m_pPopMenu.get(); }
    void DestroyPopMenu() { m_pPopMenu.reset(); }
    QvWindowTip* GetTipWnd() const { return m_pTipWnd.get(); }

    // The colour of a value's colour index (0 to 63).
    static COLORREF TableColor(int index);
    static const LOGFONTW& TextFont();
    // How many times the theme was asked for the colour table (once per
    // process).
    static int ColorTableLookups();
    // How many display lengths were measured (each once per process).
    static int ColumnMeasures();

    // The key state the views ask (Shift); tests may answer it.
    static std::function<bool(int)>& KeyState();

protected:
    // Fetches the group of that id as the column set.
    void UseTitleGroup(int id);
    // Posts to the content's parent window.
    void PostToParent(std::uint32_t message, plat::WParam wparam, plat::LParam lparam) const;

    std::unique_ptr<CQuotation_SerializeData> m_pProperties;
    CTitleGroup* m_pTitleGroup = nullptr;
    std::vector<std::unique_ptr<CGridCtrlEx>> m_vecGrids;
    COLORREF m_crBk;
    COLORREF m_crBorder;
    std::unique_ptr<plat::Menu> m_pPopMenu;
    std::unique_ptr<QvWindowTip> m_pTipWnd;
};

// The commodity of a row, read from its title 6 text; 0 when it names none.
std::uint32_t CommodityFromText(const std::wstring& text);
