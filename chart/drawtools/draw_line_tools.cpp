/*
 * Builds and runs the floating tool bar. Fixed tables give the cells, tool_List turns them into
 * items, and the nested Window lays them out as a grid, paints them and turns clicks into state.
 * The items, the pressed and hovered cells and the hidden flag live in CDrawLineTools; Window
 * works on them through a reference. A picked tool is announced by select_signal_ and then read
 * from the pressed cell, while action cells are posted to the owner. create_Tools has to run
 * before the bar can be shown, and places are kept per host kind so that switch_Host can restore
 * them.
 */
#include "draw_line_tools.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "qvutility.h"
#include "theme.h"
#include "tool_registry.h"
#include "transparent_dlg_base.h"
#include "ui/canvas.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace {

// The picture is a position in the image strips, counted in cell widths; the name becomes the
// cell's tooltip.
struct ListCell {
    int type;  // drawing type, or an action command
    int picture;
    const wchar_t* name;
};

// The cells of each list in display order; the three action cells follow.
const std::vector<ListCell> kTimeShareList = {
    {1, 0, L"线段"},       {2, 1, L"直线"},       {3, 2, L"箭头"},         {4, 3, L"射线"},
    {5, 4, L"平行直线"},   {17, 22, L"价格通道线"}, {6, 5, L"水平线"},       {7, 6, L"圆弧线"},
    {8, 7, L"圆或椭圆"},   {16, 23, L"幅度尺"},   {9, 8, L"波浪尺"},       {14, 14, L"速阻线"},
    {10, 9, L"黄金分割线"}, {11, 10, L"百分比线"}, {15, 11, L"波段线"},     {20, 15, L"文字标注"},
    {21, 16, L"矩形"},     {22, 18, L"上涨标记"}, {23, 19, L"下跌标记"}};
// The index is the tool group, and the position in a list fixes the cell on the grid. A type may
// have another picture here than in the time-share list: type 10 uses 34 here and 9 there.
const std::array<std::vector<ListCell>, 9> kGroupLists = {{
    {{2, 1, L"直线"}, {4, 3, L"射线"}, {1, 0, L"线段"}, {5, 4, L"平行直线"}, {17, 22, L"价格通道线"},
     {6, 5, L"水平线"}, {24, 27, L"垂直线"}, {3, 2, L"箭头线段"}, {25, 28, L"三浪线"}, {26, 29, L"五浪线"},
     {27, 30, L"八浪线"}, {28, 31, L"头肩形"}, {29, 32, L"M头W底线"}, {30, 33, L"点石成金线"}},
    {{10, 34, L"黄金分割线"}, {31, 35, L"黄金分割A"}, {32, 36, L"黄金分割B"}, {11, 37, L"百分比线"},
     {33, 38, L"自由比例"}, {16, 39, L"幅度尺"}, {9, 40, L"波浪尺"}, {34, 41, L"转折尺"}, {35, 42, L"量度目标"},
     {36, 43, L"解消点"}, {37, 44, L"面积比例"}},
    {{12, 45, L"等周期线"}, {13, 46, L"斐波拉契周期线"}, {38, 47, L"自由费氏线"}, {39, 48, L"费波纳契时间"},
     {40, 49, L"自由周期"}, {41, 50, L"时间尺"}, {42, 51, L"周期尺"}, {43, 52, L"对称线"}, {44, 53, L"对称角度线"}},
    {{45, 54, L"江恩角度线"}, {46, 55, L"江恩箱"}, {14, 56, L"速阻线"}},
    {{18, 58, L"线性回归"}, {19, 57, L"线性回归带"}, {47, 59, L"回归通道"}, {48, 60, L"标准差通道"},
     {49, 61, L"上升通道"}, {50, 62, L"下降通道"}},
    {{51, 63, L"安德鲁音叉线"}, {52, 64, L"多通道线"}, {53, 65, L"栅形线"}, {54, 66, L"江恩网格"}},
    {{21, 67, L"矩形"}, {55, 68, L"时空矩形"}, {56, 69, L"箱体线"}, {57, 70, L"三角形"}, {58, 71, L"平行四边形"}},
    {{8, 72, L"圆或椭圆"}, {59, 74, L"费波纳契圆"}, {7, 75, L"圆弧"}, {60, 76, L"多圆弧"}, {61, 77, L"抛物线"},
     {62, 78, L"三点曲线"}, {63, 79, L"正弦线"}, {64, 80, L"对数螺旋线"}},
    {{20, 81, L"文字标注"}, {65, 82, L"符号"}, {22, 83, L"上涨标记"}, {23, 84, L"下跌标记"}, {66, 85, L"价格签条"}},
}};
// The type field holds finished commands here, so tool_List copies it instead of passing it
// through drawLineCommand.
const ListCell kActionCells[] = {
    {chart::kCmdDrawLineDelete, 17, L"删除线"}, {chart::kCmdDrawLineDeleteAll, 20, L"删除所有线"}, {chart::kCmdHideLinesCell, 21, L"隐藏线"}};

constexpr int kDialogId = 2004;
constexpr int kNameTipId = 1;

// Drawing commands form one closed range. selected_DrawingType relies on the action commands lying
// outside it.
bool isDrawingCommand(int command) {
    return command >= chart::kCmdDrawLineFirst && command <= chart::drawLineCommand(kToolTypeCount);
}

}  // namespace

// The window of the tool bar on the translucent dialog base.
struct CDrawLineTools::Window : CTransparentDlgBase {
    // The margin is copied before the window is created because layout() and cellArea() measure
    // with m_nMargin.
    explicit Window(CDrawLineTools& bar, plat::Window* owner) : CTransparentDlgBase(kDialogId, owner), bar(bar) {
        m_nMargin = bar.margin;
        const std::filesystem::path pic = std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "pic";
        normal = plat::Image::load(pic / "drawLineTool_normal.png");
        hover = plat::Image::load(pic / "drawLineTool_hove.png");
        pressed = plat::Image::load(pic / "drawLineTool_press.png");
    }

    plat::Rect cellArea() const {
        const plat::Rect c = clientRect();
        return {c.left + m_nMargin, c.top + kCaptionBottom, c.right - m_nMargin, c.bottom - m_nMargin};
    }
    // Cells run row by row: with three 29-pixel columns, index 7 is row 2, column 1, so it starts
    // 29 right of and 58 below the area's corner.
    plat::Rect cellRect(int index) const {
        const plat::Rect a = cellArea();
        const int row = index / bar.columns, column = index % bar.columns;
        return plat::Rect::fromSize(a.left + column * bar.cell_width, a.top + row * bar.cell_height, bar.cell_width,
                                    bar.cell_height);
    }
    // The cell under a client point; (-1, -1) off the cells.
    plat::Point cellAt(plat::Point p) const {
        const plat::Rect a = cellArea();
        // Without this test a point just left of the area would count as column 0, since -5 / 29
        // rounds to 0.
        if (!a.contains(p)) return {-1, -1};
        const plat::Point cell{(p.x - a.left) / bar.cell_width, (p.y - a.top) / bar.cell_height};
        // The last row may be partly filled; the places after the last item have no index and
        // count as off the cells.
        if (cell.x >= bar.columns || bar.cell_Index(cell) < 0) return {-1, -1};
        return cell;
    }

    void layout() {
        if (bar.items_.empty()) return;
        // Rounds up to whole rows. Group 0 has 14 tools and three actions, 17 cells, so (17 + 2) /
        // 3 = 6 rows; the window becomes 3 * 29 + 36 = 123 wide and 6 * 29 + 18 + 38 = 230 high.
        bar.rows = (static_cast<int>(bar.items_.size()) + bar.columns - 1) / bar.columns;
        const plat::Rect r{0, 0, bar.columns * bar.cell_width + 2 * m_nMargin,
                           bar.cell_height * bar.rows + m_nMargin + 38};
        m_rcClose = {r.right - 34, r.top + 18, r.right - 18, r.top + 32};
        const plat::Rect now = windowRect();
        move(plat::Rect::fromSize(now.left, now.top, r.width(), r.height()));
    }

    bool OnInitDialog() override {
        // Hidden before it is resized, so the provisional size from create_Tools does not show;
        // show_At makes it visible later.
        hide();
        layout();
        return CTransparentDlgBase::OnInitDialog();
    }

    void DrawCaption(plat::Canvas& dc, const plat::Rect&) override {
        dc.setBkMode(plat::BkMode::Transparent);
        dc.setFont(plat::Font{L"宋体", 12});
        dc.setTextColor(IGetColor(L"UI-BiaoTiWenBenSe"));
        dc.drawText(L"画线工具条", plat::Rect::fromSize(m_nMargin - 12, 18, 94, 28),
                    plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    }

    void DrawContent(plat::Canvas& dc, const plat::Rect&) override {
        const plat::Rect area = cellArea();
        dc.fillRect(area, IGetColor(L"UI-KongJianBeiJingSe"));
        // While the lines are hidden, each paint moves the pressed state to the hide cell,
        // replacing any other pressed cell. Code that picks a tool must therefore clear
        // lines_hidden before it repaints.
        if (bar.lines_hidden) {
            const auto& items = bar.items_;
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i].command == chart::kCmdHideLinesCell) {
                    bar.pressed_cell = {static_cast<int>(i) % bar.columns, static_cast<int>(i) / bar.columns};
                    break;
                }
        }
        for (std::size_t i = 0; i < bar.items_.size(); ++i) {
            const int index = static_cast<int>(i);
            const plat::Point cell{index % bar.columns, index / bar.columns};
            const plat::Image& strip = cell == bar.pressed_cell ? pressed : cell == bar.hover_cell ? hover : normal;
            if (strip.isNull()) continue;
            // A strip holds its pictures side by side: picture 3 starts at x = 87. The height is
            // capped so that the source does not reach below the image.
            const plat::Rect src = plat::Rect::fromSize(bar.cell_width * bar.items_[i].picture, 0, bar.cell_width,
                                                        std::min(strip.height(), bar.cell_height));
            dc.drawImage(strip, cellRect(index), src);
        }
    }

    bool PreTranslateMessage(plat::Message& m) override {
        if (!isVisible()) return false;
        const bool key = m.id == plat::WM_KEYDOWN || m.id == plat::WM_KEYUP;
        // Enter is swallowed on press and release and Escape on press, so they are not handled
        // further as dialog keys. Escape acts on release, which comes once even when a held key
        // repeats.
        if (key && m.wparam == plat::VK_RETURN) return true;
        if (m.id == plat::WM_KEYDOWN && m.wparam == plat::VK_ESCAPE) return true;
        if (m.id == plat::WM_KEYUP && m.wparam == plat::VK_ESCAPE) {
            bar.select_signal_(0);
            return true;
        }
        return false;
    }

    void onMouseMove(plat::Point p) {
        const plat::Point cell = m_rcClose.contains(p) ? plat::Point{-1, -1} : cellAt(p);
        // Off the cells, the close button included, hover and tip are dropped. On a cell the tip
        // is set only when the cell changes, not on every move within it.
        if (cell.x < 0) {
            bar.hover_cell = {-1, -1};
            removeTooltip(kNameTipId);
        } else if (!(cell == bar.hover_cell)) {
            bar.hover_cell = cell;
            // The tip answers over the cell the pointer rests on; the
            // window system places it next to the pointer.
            setTooltip(kNameTipId, cellRect(bar.cell_Index(cell)),
                       bar.items_[static_cast<std::size_t>(bar.cell_Index(cell))].name);
        }
        PaintTransparent();
    }

    void onLButtonDown(plat::Point p) {
        removeTooltip(kNameTipId);
        // The pressed cell is cleared directly, not through release_Selection, which would show
        // hidden lines again if the hide cell was pressed.
        if (m_rcClose.contains(p)) {
            m_bCloseHover = false;
            PaintTransparent();
            bar.pressed_cell = {-1, -1};
            bar.close_Tools();
            return;
        }
        const plat::Point cell = cellAt(p);
        if (cell.x < 0) return;  // the caption and margins: the base lets the window be dragged
        // A second click releases the cell. For the hide cell release_Selection does the toggling
        // and posting itself and leaves (-1, -1), so the command below is 0 and nothing happens
        // twice.
        if (cell == bar.pressed_cell) bar.release_Selection();
        else bar.pressed_cell = cell;
        const int index = bar.cell_Index(bar.pressed_cell);
        const int command = index >= 0 ? bar.items_[static_cast<std::size_t>(index)].command : 0;
        if (command == chart::kCmdHideLinesCell) {
            // Flipped before posting, so the flag already holds the new state when the owner
            // handles the command.
            bar.lines_hidden = !bar.lines_hidden;
            bar.post(chart::kCmdHideLinesCell);
        } else if (command == chart::kCmdDrawLineDelete) {
            bar.post(chart::kCmdDrawLineDelete);
        } else if (command == chart::kCmdDrawLineDeleteAll) {
            const int answer = plat::messageBox(handle(), L"确认要删除所有线吗?", L"信息",
                                                plat::MB_YESNO | plat::MB_ICONQUESTION);
            // After a yes the cell stays pressed until CDrawLineUi::on_Command releases it. After
            // a no nothing is posted, so it is released here.
            if (answer == plat::IDYES) {
                bar.post(chart::kCmdDrawLineDeleteAll);
            } else {
                bar.pressed_cell = {-1, -1};
            }
        } else if (isDrawingCommand(command)) {
            // Listeners are told once pressed_cell already names the tool. Hidden lines are then
            // shown again, and the flag is cleared before the repaint, or DrawContent would press
            // the hide cell in place of the tool.
            bar.select_signal_(1);
            if (bar.lines_hidden) {
                bar.lines_hidden = false;
                bar.post(chart::kCmdHideLinesCell);
            }
        }
        PaintTransparent();
    }

    plat::LResult handleMessage(plat::Message& m) override {
        switch (m.id) {
            case plat::WM_MOUSEMOVE:
                if (isVisible()) onMouseMove(plat::pointFromLParam(m.lparam));
                break;
            case plat::WM_LBUTTONDOWN: {
                const plat::Point p = plat::pointFromLParam(m.lparam);
                if (m_rcClose.contains(p) || cellAt(p).x >= 0) {
                    onLButtonDown(p);
                    return 0;
                }
                break;
            }
            case plat::WM_MOUSELEAVE:
                // A leave reported while the pointer is still inside the window's rectangle is
                // ignored, so hover and tip stay.
                if (!windowRect().contains(cursorPos())) {
                    removeTooltip(kNameTipId);
                    bar.hover_cell = {-1, -1};
                    m_bCloseHover = false;
                    PaintTransparent();
                }
                break;
            default: break;
        }
        return CTransparentDlgBase::handleMessage(m);
    }

    // The bar owns this window through window_ and so outlives the reference.
    CDrawLineTools& bar;
    plat::Image normal, hover, pressed;
};

CDrawLineTools& CDrawLineTools::instance() {
    // Never destroyed: the bar lives until the process ends.
    static CDrawLineTools* tools = new CDrawLineTools();
    return *tools;
}

// Defined here because deleting window_ needs the complete Window type, which the header only
// declares.
CDrawLineTools::~CDrawLineTools() = default;

// The time-share host has a single list and ignores the group; other host kinds go by group.
// Without a matching list the action cells are left out too.
std::vector<st_ToolItem> CDrawLineTools::tool_List(int group, int host_kind) {
    std::vector<st_ToolItem> out;
    const std::vector<ListCell>* list = nullptr;
    if (host_kind == kToolHostTimeShare) list = &kTimeShareList;
    else if (group >= 0 && group < static_cast<int>(kGroupLists.size())) list = &kGroupLists[static_cast<std::size_t>(group)];
    if (!list) return out;
    for (const ListCell& c : *list) out.push_back({c.picture, c.name, chart::drawLineCommand(c.type)});
    for (const ListCell& c : kActionCells) out.push_back({c.picture, c.name, c.type});
    return out;
}

void CDrawLineTools::build_Tools() { items_ = tool_List(group_, host_kind_); }

// Cell (1, 2) gives 3 * 2 + 1 = 7. With 17 items, cell (2, 5) gives 17, which is past the end,
// hence -1. A result of 0 or more can index items_ directly.
int CDrawLineTools::cell_Index(const plat::Point& cell) const {
    if (cell.x < 0 || cell.y < 0) return -1;
    const int index = columns * cell.y + cell.x;
    return index < static_cast<int>(items_.size()) ? index : -1;
}

// Posted, not sent, so the owner handles the command after the current click handler has returned.
// Without a live owner window the command is dropped.
void CDrawLineTools::post(int command) {
    if (owner_ && owner_->exists()) plat::post(owner_->handle(), plat::WM_COMMAND, static_cast<plat::WParam>(command), 0);
}

plat::Window* CDrawLineTools::window() const { return window_.get(); }

// The order matters. release_Selection needs the new owner, to which it may post the hide command,
// and still the old items_, which the pressed cell refers to. build_Tools replaces the list only
// after that, and Create comes last because layout() sizes the window from the items.
void CDrawLineTools::create_Tools(int group, plat::Window* owner, int host_kind) {
    group_ = group;
    window_.reset();
    host_kind_ = host_kind;
    owner_ = owner;
    window_ = std::make_unique<Window>(*this, owner);
    release_Selection();
    build_Tools();
    window_->m_rcDialog = {0, 0, columns * cell_width + 2 * margin, 100};
    window_->Create();
}

// Flag and cells are reset directly rather than through release_Selection, so no command goes to
// the departing owner.
void CDrawLineTools::destroy_Tools() {
    window_.reset();
    owner_ = nullptr;
    places_.clear();
    host_kind_ = -1;
    lines_hidden = false;
    pressed_cell = hover_cell = {-1, -1};
}

// Rebuilds the list only when the host really changes, then restores what was recorded for it. A
// host met for the first time starts hidden, and kinds other than the two known ones are ignored.
void CDrawLineTools::switch_Host(int kind) {
    if (!window_ || !window_->exists() || (kind != kToolHostKLine && kind != kToolHostTimeShare)) return;
    if (kind != host_kind_) {
        host_kind_ = kind;
        build_Tools();
        window_->layout();
        window_->PaintTransparent();
    }
    host_kind_ = kind;
    auto it = std::find_if(places_.begin(), places_.end(), [kind](const st_ToolPlace& p) { return p.host_kind == kind; });
    if (it != places_.end() && it->shown) {
        // Forced, because the bar may still be visible at the other host's place and an unforced
        // call would leave it there.
        set_Position(true, it->x, it->y);
    } else {
        close_Tools();
        if (it == places_.end()) places_.push_back({kind, false, 0, 0});
    }
}

// The callers check that the window exists. It keeps its size and is shown without activation, so
// it does not take the keyboard focus.
void CDrawLineTools::show_At(int x, int y) {
    const plat::Rect now = window_->windowRect();
    window_->move(plat::Rect::fromSize(x, y, now.width(), now.height()));
    window_->setTopmost(true);
    window_->show(plat::ShowCommand::ShowNoActivate);
    window_->PaintTransparent();
}

// A forced call records nothing. An unforced one acts only on a hidden bar and stores the place
// under the current host kind, where switch_Host looks it up.
void CDrawLineTools::set_Position(bool force, int x, int y) {
    if (!window_ || !window_->exists()) return;
    if (force) {
        show_At(x, y);
        return;
    }
    if (window_->isVisible()) return;
    show_At(x, y);
    auto it = std::find_if(places_.begin(), places_.end(),
                           [this](const st_ToolPlace& p) { return p.host_kind == host_kind_; });
    if (it != places_.end()) *it = {host_kind_, true, x, y};
    else places_.push_back({host_kind_, true, x, y});
}

// Marks the current host's place as not shown, so switch_Host keeps the bar closed for it. The
// pressed cell is kept, but get_SelectedType answers 0 while the bar is hidden.
void CDrawLineTools::close_Tools() {
    if (!window_ || !window_->exists()) return;
    window_->removeTooltip(kNameTipId);
    if (window_->isVisible()) window_->hide();
    for (st_ToolPlace& p : places_)
        if (p.host_kind == host_kind_) p = {host_kind_, false, -1, -1};
}

// Unlike close_Tools this leaves places_ alone, so the next switch_Host can show the bar where it
// stood. The host kind of -1 makes that call rebuild the list even for the same host.
void CDrawLineTools::hide_Tools() {
    if (!window_ || !window_->exists()) return;
    if (window_->isVisible()) window_->hide();
    host_kind_ = -1;
    pressed_cell = {-1, -1};
}

// Posts no command, unlike a click on the hide cell. Leaving the hidden state frees that cell;
// entering it sets none here, since DrawContent presses it.
void CDrawLineTools::set_Mode(bool hidden) {
    if (hidden == lines_hidden) return;
    if (lines_hidden) pressed_cell = {-1, -1};
    lines_hidden = hidden;
    if (window_ && window_->exists()) window_->PaintTransparent();
}

int CDrawLineTools::get_SelectedType() const {
    if (!is_Visible()) return 0;
    const int index = cell_Index(pressed_cell);
    return index >= 0 ? items_[static_cast<std::size_t>(index)].command : 0;
}

int CDrawLineTools::selected_DrawingType() const {
    const int command = get_SelectedType();
    return isDrawingCommand(command) ? chart::drawLineType(command) : 0;
}

// Releasing the hide cell means showing the lines again, so the flag flips and the owner is told.
// Other cells are just cleared.
void CDrawLineTools::release_Selection() {
    if (pressed_cell.x < 0 || pressed_cell.y < 0) return;
    const int index = cell_Index(pressed_cell);
    if (index >= 0 && items_[static_cast<std::size_t>(index)].command == chart::kCmdHideLinesCell) {
        lines_hidden = !lines_hidden;
        post(chart::kCmdHideLinesCell);
    }
    pressed_cell = {-1, -1};
    if (window_ && window_->exists()) window_->invalidate();
}

std::wstring CDrawLineTools::get_Name(int command) const {
    for (const st_ToolItem& item : items_)
        if (item.command == command) return item.name;
    return {};
}

bool CDrawLineTools::is_Visible() const { return window_ && window_->exists() && window_->isVisible(); }

std::optional<plat::Rect> CDrawLineTools::bar_ScreenRect() const {
    if (!is_Visible()) return std::nullopt;
    return window_->windowRect();
}

boost::signals2::connection CDrawLineTools::connect_SelectSignal(const std::function<void(int)>& slot) {
    return select_signal_.connect(slot);
}
