/*
 * Shows a pop-up with a grid of emotion thumbnails, page links and a larger preview, and reports
 * the one the user picks. The pop-up builds its controls for each window and gives the grid the
 * list that its mode selects. The grid makes one page of cells and reuses them, so paging only
 * changes their pictures and visibility. A cell's mouse signals go to the grid, which finds the
 * emotion from the cell's position and the current page. The choice then passes through the grid's
 * signal to the pop-up, which closes itself and emits its own.
 */
#include "ui/emotion_picker.h"

#include "core/emotion_catalog.h"
#include "push_buttons.h"
#include "text_label.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace ui {

// ---- Cell ------------------------------------------------------------------------------

CTalvorEmotionPictureBox::CTalvorEmotionPictureBox() { typeName = L"EMOTION_PICTUREBOX"; }

void CTalvorEmotionPictureBox::SetLook(int l) {
    if (look == l) return;
    look = l;
    Invalidate(&rect, false);
}

void CTalvorEmotionPictureBox::OnMouseEnter(CTalvorMouseArgs&) {
    if (!IsVisible()) return;
    // Coming back with the button still held restores the pressed look, so a release there counts
    // as a click again.
    SetLook(pressed ? kPressed : kHot);
    CTalvorArgs a;
    mouseEnteredSignal.emit(this, a);
}

void CTalvorEmotionPictureBox::OnMouseLeave(CTalvorMouseArgs&) {
    if (!IsVisible()) return;
    SetLook(kNormal);
    CTalvorArgs a;
    mouseLeftSignal.emit(this, a);
}

void CTalvorEmotionPictureBox::OnLButtonDown(CTalvorMouseArgs&) {
    if (!IsVisible()) return;
    pressed = 1;
    SetLook(kPressed);
    // With the capture, the button-up arrives even when the cursor has left the window.
    if (HWND w = GetHwnd(); w && w->exists()) w->setCapture();
}

void CTalvorEmotionPictureBox::OnLButtonUp(CTalvorMouseArgs& args) {
    if (!IsVisible()) return;
    // The look is kept before SetLook overwrites it. A click needs both the press to have begun
    // here and the look to be still kPressed; OnMouseLeave sets kNormal, so a release after
    // dragging off the cell is no click.
    const int before = look;
    SetLook(rect.contains({args.x, args.y}) ? kHot : kNormal);
    const bool click = pressed && before == kPressed;
    pressed = 0;
    if (click) {
        CTalvorArgs a;
        clickedSignal.emit(this, a);
    }
}

// ---- Grid ------------------------------------------------------------------------------

CTalvorEmotion::CTalvorEmotion(CEmotionPictures* pictures) : pictures_(pictures) {}

void CTalvorEmotion::Move(int width, int height, const plat::Point* origin, bool flag) {
    CTalvorPanel::Move(width, height, origin, flag);
}

// The grid must have its final size before this call, since rows and columns come from rect. Null
// and hidden emotions are dropped first, so every later index counts visible ones only.
void CTalvorEmotion::SetEmotions(const std::vector<std::shared_ptr<CEmotion>>& list) {
    visibleEmotions.clear();
    for (const auto& e : list)
        if (e && e->GetVisible()) visibleEmotions.push_back(e);
    // These pointers, like cells and preview below, refer to controls that are about to be
    // removed, and must not outlast them.
    hotCell = clickedCell = nullptr;
    RemoveAllControls(true);
    cells.clear();
    preview = nullptr;
    rows = rect.height() / kCell;
    columns = rect.width() / kCell;
    const int perPage = rows * columns;
    // Rounds up, so a partly filled last page counts: 25 emotions at 12 a page give (25 + 11) / 12
    // = 3. A grid too small for one cell has no pages, and the test avoids dividing by zero.
    pageCount = perPage == 0 ? 0 : static_cast<int>((visibleEmotions.size() + perPage - 1) / perPage);
    if (rows > 0 && columns > 0) {
        int x = 0, y = 0;
        for (int i = 1; i <= perPage; ++i) {
            auto* cell = new CTalvorEmotionPictureBox();
            cell->GetStyle()->name = L"ThumbPicBox" + std::to_wstring(i);
            cell->SetAnchor(1 | 2, x, y, kCell, kCell);
            cell->centre = 1;
            cell->mouseEnteredSignal.connect(this, &CTalvorEmotion::OnCellEntered);
            cell->mouseLeftSignal.connect(this, &CTalvorEmotion::OnCellLeft);
            cell->clickedSignal.connect(this, &CTalvorEmotion::OnCellClicked);
            AddControl(cell);
            cells.push_back(cell);
            // i starts at 1, so a multiple of columns is the last cell of its row: with 3 columns,
            // cell 3 ends the first row and cell 4 starts the next at x 0.
            if (i % columns == 0) {
                x = 0;
                y += kCell;
            } else {
                x += kCell;
            }
        }
    }
    // The page number survives a change of list; ShowPage falls back to the first page when the
    // new list is too short for it.
    ShowPage(page);
    if (!preview) {
        preview = new CTalvorPictureBox();
        preview->GetStyle()->name = L"EmotionPreview";
        preview->SetAnchor(1 | 2, 0, 0, kPreview, kPreview);
        preview->border = 1;
        preview->borderColor = previewBorder;
        preview->fill = 1;
        preview->fillColor = 0xFFFFFF;
        preview->centre = 1;
        // Without this the preview would take the mouse from the cells beneath it.
        preview->hitTestable = 0;
        AddControl(preview);
        preview->SetVisible(false);
    }
}

// Wraps round at both ends: a negative number gives the last page, one past the end the first.
// With no pages the result is page 0 with every cell hidden.
void CTalvorEmotion::ShowPage(int wanted) {
    if (wanted < 0) wanted = pageCount - 1;
    if (wanted >= pageCount) wanted = 0;
    page = std::max(0, wanted);
    const std::size_t perPage = cells.size();
    thumbs_.assign(perPage, nullptr);
    for (std::size_t k = 0; k < perPage; ++k) {
        // With 12 cells, cell 3 of page 2 shows emotion 2 * 12 + 3 = 27, all counted from 0.
        const std::size_t index = static_cast<std::size_t>(page) * perPage + k;
        CTalvorEmotionPictureBox* cell = cells[k];
        if (index < visibleEmotions.size()) {
            std::shared_ptr<plat::Image> thumb;
            if (pictures_) pictures_->GetEmotionBitmap(*visibleEmotions[index], thumb);
            cell->SetImage(thumb.get());
            cell->GetStyle()->tooltip = visibleEmotions[index]->GetPattern();
            cell->SetVisible(true);
        } else {
            cell->SetVisible(false);
        }
    }
    Invalidate(&rect, false);
}

// Counts the visible cells before the given one. This matches the cell's place because ShowPage
// hides cells only at the end of a page. A null, hidden or foreign cell gives null.
std::shared_ptr<CEmotion> CTalvorEmotion::EmotionOf(const CTalvorControlBase* cell) const {
    int k = 0;
    for (const CTalvorEmotionPictureBox* c : cells) {
        if (!c->GetVisible()) continue;
        if (c == cell) {
            const std::size_t index = static_cast<std::size_t>(page) * cells.size() + static_cast<std::size_t>(k);
            return index < visibleEmotions.size() ? visibleEmotions[index] : nullptr;
        }
        ++k;
    }
    return nullptr;
}

void CTalvorEmotion::OnCellEntered(CEventObject* sender, CTalvorArgs&) {
    auto* cell = dynamic_cast<CTalvorEmotionPictureBox*>(sender);
    hotCell = cell;
    const std::shared_ptr<CEmotion> emotion = EmotionOf(cell);
    if (!preview) return;
    // An emotion is found only for a cell of this grid, so past this test the cell is not null.
    if (!emotion) {
        preview->SetVisible(false);
        return;
    }
    std::shared_ptr<plat::Image> picture;
    if (pictures_ && pictures_->GetEmotionImage(*emotion, picture) && picture) {
        preview->SetImage(picture.get());
        preview->stretch = picture->width() > kPreview || picture->height() > kCell;
        preview->centre = !preview->stretch;
    }
    // The preview sits at the top, on the side away from the cell.
    const int left = cell->rect.left < rect.left + rect.width() / 2 ? columns * kCell - kPreview : 0;
    // The right-hand position ends at the edge of the last whole column, not at the edge of the
    // panel, which may be wider.
    preview->SetAnchor(1 | 2, left, 0, kPreview, kPreview);
    preview->SetVisible(true);
    Invalidate(&rect, false);
}

void CTalvorEmotion::OnCellLeft(CEventObject*, CTalvorArgs&) {
    if (preview) preview->SetVisible(false);
    hotCell = nullptr;
    Invalidate(&rect, false);
}

void CTalvorEmotion::OnCellClicked(CEventObject* sender, CTalvorArgs&) {
    if (preview) preview->SetVisible(false);
    hotCell = nullptr;
    clickedCell = dynamic_cast<CTalvorEmotionPictureBox*>(sender);
    std::shared_ptr<CEmotion> emotion = EmotionOf(clickedCell);
    // Emitted last, once the preview and hot cell are reset, because the listener may start
    // closing the window.
    if (emotion) emotionChosenSignal.emit(clickedCell, emotion);
}

void CTalvorEmotion::Paint(CTalvorPaintArgs& args) {
    CTalvorPanel::Paint(args);
    plat::Canvas* g = args.graphics;
    if (!g) return;
    plat::Pen line;
    line.color = 0xF5E3DC;
    g->setPen(line);
    // Running up to and including rows draws one line more than there are rows, which closes the
    // lower edge of the last one; the columns do the same.
    for (int i = 0; i <= rows; ++i) g->line(rect.left, rect.top + kCell * i, rect.right, rect.top + kCell * i);
    for (int i = 0; i <= columns; ++i) g->line(rect.left + kCell * i, rect.top, rect.left + kCell * i, rect.bottom);
    if (hotCell) {
        const plat::Rect r = hotCell->rect;
        // One pixel inside the cell, so the frame does not cover the grid lines.
        g->frameRect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, plat::rgb(0, 0, 255));
    }
    // Painted after the lines and the hot frame, which would otherwise run across the preview.
    if (preview && preview->GetVisible()) preview->Paint(args);
}

// ---- Pop-up ---------------------------------------------------------------------------

CSelectEmotionPopupDlg::CSelectEmotionPopupDlg(const CEmotionCatalog* catalog, CEmotionPictures* pictures)
    : catalog_(catalog), pictures_(pictures) {
    closeOnFocusLoss = 1;
    border = 1;
    fill = 1;
    fillColor = 0xFFFFFF;
}

// The window goes here, while the members of this class still exist; in a base destructor they
// would be gone.
CSelectEmotionPopupDlg::~CSelectEmotionPopupDlg() { destroy(); }

bool CSelectEmotionPopupDlg::ShowAt(plat::Window* owner, const plat::Rect& area, plat::Point anchor) {
    // The controls belong to one window, so pointers from an earlier showing are cleared before a
    // new one is created.
    grid = nullptr;
    title = nullptr;
    nextPage = previousPage = nullptr;
    pageLabel = nullptr;
    if (!Create(area, owner)) return false;
    bringToFront();
    // The anchor is the pop-up's lower left corner: an area 200 high at anchor y 500 gets its top
    // at 300. Only the size of area counts for the final place.
    move(plat::Rect::fromSize(anchor.x, anchor.y + area.top - area.bottom, area.width(), area.height()), false);
    show();
    setFocus();
    return true;
}

// Reads mode for both the caption and the list, so mode has to be set before the window is
// created.
void CSelectEmotionPopupDlg::OnPopupCreated() {
    borderColor = 0x8E5F4F;
    title = new CTalvorPushButtonEx();
    title->GetStyle()->name = L"m_pTitlePushButton";
    title->SetAnchor(1 | 2, 0, 5, 60, 23);
    title->LoadDefaultImages();
    title->caption = mode == 1 ? L"股票表情" : L"系统表情";
    title->textColorNormal = title->textColorHover = title->textColorDown = plat::rgb(255, 255, 255);
    title->state = 3;
    title->pressed = 1;
    AddControl(title);
    auto* holder = new CTalvorPanel();
    holder->GetStyle()->name = L"PanelEmotions";
    holder->SetAnchor(1 | 2 | 4, 2, 29, 2, 181);
    AddControl(holder);
    grid = new CTalvorEmotion(pictures_);
    grid->GetStyle()->name = L"CSelectEmotionPopupDlg::m_pEmotionShow";
    grid->SetAnchor(1 | 2 | 4 | 8, 0, 0, 0, 0);
    grid->emotionChosenSignal.connect(this, &CSelectEmotionPopupDlg::OnEmotionChosen);
    holder->AddControl(grid);
    const plat::Rect c = clientRect();
    // Lays out the holder and the grid inside it now, because SetEmotions works out its rows and
    // columns from the grid's size.
    holder->Move(c.width(), c.height(), nullptr, true);
    if (catalog_ && mode == 0) grid->SetEmotions(catalog_->GetSystemEmotions());
    else if (catalog_ && mode == 1) grid->SetEmotions(catalog_->GetStockEmotions());
    else grid->SetEmotions({});
    pageLabel = new CTalvorText();
    pageLabel->GetStyle()->name = L"m_pCurPage";
    pageLabel->SetAnchor(1 | 8, 171, 0, 40, 18);
    pageLabel->textColor = 0x411902;
    AddControl(pageLabel);
    nextPage = new CTalvorLinkButton();
    nextPage->GetStyle()->name = L"pNextPageButton";
    nextPage->SetAnchor(4 | 8, 2, 2, 45, 18);
    nextPage->caption = L"下一页";
    previousPage = new CTalvorLinkButton();
    previousPage->GetStyle()->name = L"pPreviousPageButton";
    previousPage->SetAnchor(4 | 8, 52, 2, 45, 18);
    previousPage->caption = L"上一页";
    for (CTalvorLinkButton* b : {nextPage, previousPage}) {
        b->textColorNormal = b->textColorDown = 0x411902;
        b->textColorHover = 0xFF0000;
        b->clickSignal.connect(this, &CSelectEmotionPopupDlg::OnPageButton);
        AddControl(b);
    }
    UpdatePageLabel();
}

void CSelectEmotionPopupDlg::UpdatePageLabel() {
    if (!pageLabel || !grid) return;
    // Pages count from 0 inside and from 1 on the label; an empty list reads "1/1".
    pageLabel->SetText(std::to_wstring(grid->page + 1) + L"/" + std::to_wstring(std::max(1, grid->pageCount)));
}

void CSelectEmotionPopupDlg::OnPageButton(CEventObject* sender, CTalvorArgs&) {
    if (!grid) return;
    // The bounds are tested here so that the links stop at the first and last page instead of
    // wrapping as ShowPage would.
    if (sender == previousPage && grid->page > 0) grid->ShowPage(grid->page - 1);
    if (sender == nextPage && grid->page < grid->pageCount - 1) grid->ShowPage(grid->page + 1);
    UpdatePageLabel();
}

void CSelectEmotionPopupDlg::OnEmotionChosen(CEventObject*, std::shared_ptr<CEmotion>& emotion) {
    if (!emotion) return;
    std::shared_ptr<CEmotion> chosen = emotion;  // the grid goes with the window
    // Posted, not destroyed at once: this runs inside the signal of a cell that belongs to the
    // window, and the cell's handler has yet to return.
    if (exists()) plat::post(handle(), plat::WM_CLOSE);
    emotionChosenSignal.emit(this, chosen);
}

}  // namespace ui
