/*
 * Builds the About box in code: the constructor registers a small template, sizes the window from
 * it and loads the skin, then onInitDialog adds three text lines and the OK button. Positions are
 * written in dialog units and pass through aboutBox, which turns them into pixels below the
 * caption. The button's click signal ends the modal run with IDOK.
 */
#include "about_dialog.h"

#include <memory>
#include <string>

#include "dialog_skin.h"
#include "shell_ids.h"
#include "text_label.h"
#include "ui/message_ids.h"

namespace shell {
namespace {

constexpr plat::Color kAboutText = plat::rgb(205, 214, 228);

void registerAboutTemplate() {
    // The static's initializer runs on the first call only, so opening the box again does not
    // register the template twice.
    static const bool done = [] {
        ui::RegisterDialogTemplate(CAboutDlg::kTemplateId, {{200, 86}, L"关于新Zerl", 0});
        return true;
    }();
    (void)done;
}

// A box of the template (dialog units), in client pixels below the caption.
plat::Rect aboutBox(int x, int y, int cx, int cy) {
    return plat::Rect::fromSize(ui::DluToPixelX(x), ui::DluToPixelY(y) + ui::kCaptionHeight, ui::DluToPixelX(cx),
                                ui::DluToPixelY(cy));
}

}  // namespace

// The comma expression registers the template before the base class is constructed with its id,
// and so before FindDialogTemplate looks it up below.
CAboutDlg::CAboutDlg(plat::Window* parent) : ui::CTalvorDialog((registerAboutTemplate(), kTemplateId), parent) {
    if (const ui::DialogTemplate* t = ui::FindDialogTemplate(kTemplateId)) {
        clientSize = {ui::DluToPixelX(t->sizeDlu.cx), ui::DluToPixelY(t->sizeDlu.cy) + ui::kCaptionHeight};
        title = t->caption;
    }
    LoadShellDialogSkin();
}

CAboutDlg::~CAboutDlg() { destroy(); }

bool CAboutDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    auto place = [this](ui::CTalvorControlBase* c, const plat::Rect& r) {
        c->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, r.left, r.top, r.width(), r.height());
        AddControl(c);
    };
    struct Line {
        const wchar_t* text;
        int y;
        int size;
        int weight;
    };
    const Line lines[] = {
        {kMainTitle, 14, 20, plat::FW_BOLD},
        {L"证券期货行情分析与交易终端", 34, 12, plat::FW_NORMAL},
        {L"Copyright (C) Qirvo", 48, 12, plat::FW_NORMAL},
    };
    for (const Line& line : lines) {
        auto* label = new ui::CTalvorText();
        label->SetText(line.text);
        label->textColor = kAboutText;
        label->font = std::make_unique<plat::Font>(plat::Font{L"微软雅黑", line.size, line.weight});
        // Only the line of size 20 gets the taller box of 16 units; the last line ends at 48 + 10
        // = 58, above the button at 64.
        place(label, aboutBox(20, line.y, 160, line.size == 20 ? 16 : 10));
    }
    ok_ = new ui::CTalvorButtonEx();
    ok_->LoadDefaultImages();
    ok_->caption = L"确定";
    ok_->textColorNormal = ok_->textColorHover = plat::rgb(230, 236, 246);
    ok_->textColorDown = plat::rgb(255, 255, 255);
    place(ok_, aboutBox(140, 64, 50, 14));
    ok_->clickSignal.connect(this, &CAboutDlg::OnOkClicked);
    return true;
}

void CAboutDlg::OnOkClicked(ui::CEventObject*, ui::CTalvorArgs&) { EndDialog(plat::IDOK); }

}  // namespace shell
