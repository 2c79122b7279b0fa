/*
 * Builds the themed labels, edits and buttons of the broker dialogs, and lets the user choose a
 * trading program. Each add function creates a control, colours it from the theme, anchors it and
 * hands it to the host; the returned pointer is for later use, not for deletion. The chooser lets
 * any file through, so a path has to pass the separate runnable check before it is relied on.
 */
#include "trade_controls.h"

#include <unistd.h>

#include "qvutility.h"
#include "skin_images.h"
#include "text/text.h"
#include "theme.h"
#include "ui/dialogs.h"

namespace brokers {

CTradeText::CTradeText(const std::wstring& label) {
    text = label;
    textColor = brokersLabelColor();
    textAlign = ui::kAnchorLeft;
}

void brokersLoadSkin() {
    // One image of the list stands for the whole list: once it is found, later dialogs skip the
    // loading.
    if (ui::FindSkinImage(L"ButtonNormal")) return;
    const std::wstring folder = plat::text::fromUtf8(CQvPathMgr::Instance().GetRootPath()) + L"/pixmaps/";
    ui::LoadSkinImages(L"images.xml", folder);
}

plat::Color brokersLabelColor() { return IGetColor(L"UI-KongJianWenBenSe"); }

ui::CTalvorButtonEx* brokersAddButton(ui::CTalvorControlBase* host, int anchor, int m0, int m1, int width,
                                      const std::wstring& text) {
    auto* b = new ui::CTalvorButtonEx();
    b->LoadDefaultImages();
    b->caption = text;
    b->textColorNormal = b->textColorHover = b->textColorDown = IGetColor(L"UI-AnNiuWenBenSe");
    b->textColorDisabled = IGetColor(L"UI-JinYongWenBenSe");
    b->SetAnchor(anchor, m0, m1, width, 24);
    host->AddControl(b);
    return b;
}

ui::CTalvorEdit* brokersAddEdit(ui::CTalvorControlBase* host, const plat::Rect& rect) {
    auto* e = new ui::CTalvorEdit();
    e->border = 1;
    e->borderColor = plat::rgb(74, 84, 102);
    e->bgNormal = IGetColor(L"UI-KongJianBeiJingSe");
    e->textNormal = brokersLabelColor();
    e->bgReadOnly = e->bgNormal;
    e->textReadOnly = IGetColor(L"UI-JinYongWenBenSe");
    e->bgDisabled = plat::rgb(40, 44, 52);
    e->textDisabled = IGetColor(L"UI-JinYongWenBenSe");
    e->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, rect.left, rect.top, rect.width(), rect.height());
    host->AddControl(e);
    return e;
}

CTradeText* brokersAddLabel(ui::CTalvorControlBase* host, const plat::Rect& rect, const std::wstring& text) {
    auto* t = new CTradeText(text);
    t->SetAnchor(ui::kAnchorLeft | ui::kAnchorTop, rect.left, rect.top, rect.width(), rect.height());
    host->AddControl(t);
    return t;
}

std::filesystem::path brokersChooseProgram(plat::Handle owner) {
    plat::FileChooserInfo info;
    info.kind = plat::FileChooserInfo::Kind::Open;
    info.owner = owner;
    info.filters = {{L"券商软件", L"*"}};
    const auto chosen = plat::chooseFiles(info);
    // A cancelled chooser gives an empty list, and front() on that would be undefined.
    return chosen.empty() ? std::filesystem::path() : chosen.front();
}

bool brokersIsRunnableProgram(const std::filesystem::path& program) {
    std::error_code ec;
    // The error_code overload turns a missing file into false instead of an exception. The regular
    // file test is needed because access() with X_OK also succeeds on a folder that may be
    // entered.
    return program.is_absolute() && std::filesystem::is_regular_file(program, ec) &&
           ::access(program.c_str(), X_OK) == 0;
}

}  // namespace brokers
