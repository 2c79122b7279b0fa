#pragma once
// The emotion picker: a grid of emotion thumbnails page by page, with the
// animated picture of the emotion under the mouse in a larger preview. A
// click hands the emotion to the chat window, which puts it into its input.
//
// Threads: UI thread only.
#include <memory>
#include <vector>

#include "core/emotion.h"
#include "core/emotion_pictures.h"
#include "panel.h"
#include "picture_box.h"
#include "signals.h"
#include "ui/popup.h"

class CEmotionCatalog;

namespace ui {

class CTalvorPushButtonEx;
class CTalvorLinkButton;
class CTalvorText;

// One grid cell: a picture box with enter, leave and click signals.
class CTalvorEmotionPictureBox : public CTalvorPictureBox {
public:
    enum Look { kNormal = 0, kPressed = 1, kHot = 2 };
    CTalvorEmotionPictureBox();
    void OnMouseEnter(CTalvorMouseArgs& args) override;
    void OnMouseLeave(CTalvorMouseArgs& args) override;
    void OnLButtonDown(CTalvorMouseArgs& args) override;
    void OnLButtonUp(CTalvorMouseArgs& args) override;

    signal2<CEventObject*, CTalvorArgs&> clickedSignal, mouseEnteredSignal, mouseLeftSignal;
    int pressed = 0;
    int look = kNormal;

private:
    void SetLook(int l);
};

// The grid with paging and the preview.
class CTalvorEmotion : public CTalvorPanel {
public:
    static constexpr int kCell = 30;
    static constexpr int kPreview = 90;

    explicit CTalvorEmotion(CEmotionPictures* pictures);
    // Keeps the visible emotions, builds the cells for the panel's size and
    // shows the current page.
    void SetEmotions(const std::vector<std::shared_ptr<CEmotion>>& list);
    void ShowPage(int page);
    void Move(int width, int height, const plat::Point* origin, bool flag) override;
    void Paint(CTalvorPaintArgs& args) override;
    // The emotion a cell shows; null for none.
    std::shared_ptr<CEmotion> EmotionOf(const CTalvorControlBase* cell) const;

    void OnCellEntered(CEventObject* sender, CTalvorArgs& args);
    void OnCellLeft(CEventObject* sender, CTalvorArgs& args);
    void OnCellClicked(CEventObject* sender, CTalvorArgs& args);

    signal2<CEventObject*, std::shared_ptr<CEmotion>&> emotionChosenSignal;
    int rows = 6, columns = 12;
    std::vector<std::shared_ptr<CEmotion>> visibleEmotions;
    CTalvorPictureBox* preview = nullptr;
    CTalvorEmotionPictureBox* hotCell = nullptr;
    CTalvorEmotionPictureBox* clickedCell = nullptr;
    plat::Color previewBorder = 0xFF0000;
    int page = 0;
    int pageCount = 0;
    std::vector<CTalvorEmotionPictureBox*> cells;

private:
    CEmotionPictures* pictures_;
    std::vector<std::shared_ptr<plat::Image>> thumbs_;
};

// The picker window above the chat window's emotion button.
class CSelectEmotionPopupDlg : public CTalvorPopup {
public:
    CSelectEmotionPopupDlg(const CEmotionCatalog* catalog, CEmotionPictures* pictures);
    ~CSelectEmotionPopupDlg() override;
    // Creates the picker owned by `owner` with the size of `area`, its left
    // edge at the anchor and its bottom edge on it (screen coordinates),
    // and shows it with the focus.
    bool ShowAt(plat::Window* owner, const plat::Rect& area, plat::Point anchor);
    void OnPopupCreated() override;
    void OnEmotionChosen(CEventObject* sender, std::shared_ptr<CEmotion>& emotion);
    void OnPageButton(CEventObject* sender, CTalvorArgs& args);
    void UpdatePageLabel();

    signal2<CEventObject*, std::shared_ptr<CEmotion>&> emotionChosenSignal;
    int mode = 0;  // 0 system emotions, 1 stock emotions
    CTalvorEmotion* grid = nullptr;
    CTalvorPushButtonEx* title = nullptr;
    CTalvorLinkButton* nextPage = nullptr;
    CTalvorLinkButton* previousPage = nullptr;
    CTalvorText* pageLabel = nullptr;

private:
    const CEmotionCatalog* catalog_;
    CEmotionPictures* pictures_;
};

}  // namespace ui
