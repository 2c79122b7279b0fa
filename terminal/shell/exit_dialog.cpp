/*
 * Runs the question whether closing hides or quits, carrying the two answers in and out through
 * m_nExit and m_nNotShow. The constructor registers the template, takes size and title from it and
 * loads the skin. onInitDialog then builds the controls, connects their signals and presets them
 * from the two values. The radio handlers keep the two choices exclusive, and the OK button leads
 * through onOK, the one place here that writes the answers back.
 */
#include "exit_dialog.h"

#include <string>

#include "dialog_skin.h"
#include "qvutility.h"
#include "skin_images.h"
#include "text/text.h"
#include "ui/message_ids.h"
#include "ui_messages.h"

namespace shell {
namespace {

constexpr plat::Color kLabelText = plat::rgb(205, 214, 228);

// The static local makes the registration run once, on the first call; later dialogs find the
// template already there.
void registerTemplate() {
    static const bool done = [] {
        ui::RegisterDialogTemplate(QvExitDlg::kTemplateId, {{180, 106}, L"新Zerl", 0});
        return true;
    }();
    (void)done;
}

// A placeholder box of the template (dialog units), in client pixels below
// the caption band.
plat::Rect placeholder(int x, int y, int cx, int cy) {
    // Only the top edge is moved down by the caption band; width and height are plain unit
    // conversions.
    return plat::Rect::fromSize(ui::DluToPixelX(x), ui::DluToPixelY(y) + ui::kCaptionHeight, ui::DluToPixelX(cx),
                                ui::DluToPixelY(cy));
}

// Without a tray the hide row is left out and the rows below close up.
constexpr int kHideRowDlu = 38 - 19;

}  // namespace

// The comma expression registers the template before the base class gets its id, so the lookup in
// the body can find it.
QvExitDlg::QvExitDlg(int exitValue, int notShowValue, plat::Window* parent, bool offerTray)
    : ui::CTalvorDialog((registerTemplate(), kTemplateId), parent),
      m_nExit(exitValue),
      m_nNotShow(notShowValue),
      offerTray_(offerTray) {
    if (const ui::DialogTemplate* t = ui::FindDialogTemplate(kTemplateId)) {
        // Without a tray the height is 106 - 19 = 87 dialog units. The caption band is added after
        // the conversion because it is already in pixels.
        const int rowsLeftOut = offerTray_ ? 0 : kHideRowDlu;
        clientSize = {ui::DluToPixelX(t->sizeDlu.cx),
                      ui::DluToPixelY(t->sizeDlu.cy - rowsLeftOut) + ui::kCaptionHeight};
        title = t->caption;
    }
    LoadShellDialogSkin();
}

// Destroys the window while this class's overrides still apply; from a base destructor virtual
// calls would no longer reach them.
QvExitDlg::~QvExitDlg() { destroy(); }

bool QvExitDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    auto place = [this](ui::CTalvorControlBase* c, const plat::Rect& r) {
        c->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, r.left, r.top, r.width(), r.height());
        AddControl(c);
    };
    auto radio = [](ui::CTalvorRadioBox* r, const wchar_t* text) {
        r->GetStyle()->name = L"TradeSetupStep::radDownload";
        r->SetImages(L"RadioboxCheckNormal", L"RadioboxCheckHover", L"RadioboxCheckDown", L"RadioboxCheckDisable");
        r->SetUncheckedImages(L"RadioboxUnCheckNormal", L"RadioboxUnCheckHover", L"RadioboxUnCheckDown",
                              L"RadioboxUnCheckDisable");
        r->caption = text;
        r->textColorNormal = r->textColorHover = r->textColorDown = kLabelText;
    };
    hide_ = new ui::CTalvorRadioBox();
    radio(hide_, L"最小化主窗口到托盘");
    place(hide_, placeholder(35, 19, 106, 10));
    quit_ = new ui::CTalvorRadioBox();
    radio(quit_, L"关闭退出程序");
    // Without a tray the one choice takes the first row and what follows
    // moves up by a row.
    const int up = offerTray_ ? 0 : kHideRowDlu;
    place(quit_, placeholder(35, 38 - up, 85, 10));
    // Without a tray the hide radio still exists, only invisible, because the handlers and the
    // presets below use it without a null check. The quit radio then sits at 38 - 19 = 19, on the
    // same row.
    hide_->SetVisible(offerTray_);

    ask_ = new ui::CTalvorCheckBox();
    ask_->GetStyle()->name = L"TradeSetupStep::chkHint";
    // A skin without check-box pictures lends the radio box's, so that the
    // box and its text still show.
    const std::wstring kind = ui::FindSkinImage(L"CheckboxCheckNormal") ? L"Checkbox" : L"Radiobox";
    ask_->SetImages(kind + L"CheckNormal", kind + L"CheckHover", kind + L"CheckDown", kind + L"CheckDisable");
    ask_->SetUncheckedImages(kind + L"UnCheckNormal", kind + L"UnCheckHover", kind + L"UnCheckDown",
                             kind + L"UnCheckDisable");
    ask_->caption = L"以后不再提示";
    ask_->textColorNormal = ask_->textColorHover = ask_->textColorDown = kLabelText;
    place(ask_, placeholder(35, 65 - up, 64, 10));

    ok_ = new ui::CTalvorButtonEx();
    ok_->LoadDefaultImages();
    ok_->caption = L"确定";
    ok_->textColorNormal = ok_->textColorHover = plat::rgb(230, 236, 246);
    ok_->textColorDown = plat::rgb(255, 255, 255);
    place(ok_, placeholder(115, 82 - up, 50, 14));
    ok_->clickSignal.connect(this, &QvExitDlg::OnOkClicked);
    // Connected once both radios exist, since each handler reaches for the other one.
    hide_->checkChangedSignal.connect(this, &QvExitDlg::OnHideChecked);
    quit_->checkChangedSignal.connect(this, &QvExitDlg::OnQuitChecked);

    // A stored -1 or 0 presets hiding and 1 presets quitting; without a tray quitting is preset
    // whatever was stored.
    const bool quit = m_nExit > 0 || !offerTray_;
    quit_->SetCheck(quit);
    hide_->SetCheck(!quit);
    ask_->SetCheck(m_nNotShow > 0);
    return true;
}

// Acts only when this radio has become checked. Should clearing the other raise its signal too,
// that handler finds its own radio unchecked and stops there.
void QvExitDlg::OnHideChecked(ui::CEventObject*, ui::CTalvorArgs&) {
    if (hide_->GetCheck()) quit_->SetCheck(false);
}

void QvExitDlg::OnQuitChecked(ui::CEventObject*, ui::CTalvorArgs&) {
    if (quit_->GetCheck()) hide_->SetCheck(false);
}

void QvExitDlg::OnOkClicked(ui::CEventObject*, ui::CTalvorArgs&) { onOK(); }

// The answers are stored before EndDialog, so they are in place when the modal call returns. A
// control that was never created counts as unchecked.
void QvExitDlg::onOK() {
    m_nExit = quit_ && quit_->GetCheck() ? 1 : 0;
    m_nNotShow = ask_ && ask_->GetCheck() ? 1 : 0;
    EndDialog(plat::IDOK);
}

}  // namespace shell
