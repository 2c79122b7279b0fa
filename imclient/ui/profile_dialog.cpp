/*
 * Shows and edits the signed-in user's profile. FetchUserInfo requests the data, OnUserInfoReply
 * sorts the reply into values_, and FillUserInfo puts it into the controls. From then on the apply
 * button's enabled state serves as the "modified" mark that OnOkButton and OnCancelButton consult
 * before they call SaveUserInfo. A newly chosen picture is kept as a temporary copy in
 * pendingPicture_ until its upload succeeds, another picture replaces it or the dialog is
 * destroyed. Replies that arrive after the dialog's end are recognised through alive_.
 */
#include "ui/profile_dialog.h"

#include <ctime>

#include <purple.h>

#include "app/async_dialogs.h"
#include "app/portraits.h"
#include "button_ex.h"
#include "combo_box.h"
#include "dialog_template.h"
#include "edit.h"
#include "net/cookie_manager.h"
#include "net/file_transporter.h"
#include "net/user_data.h"
#include "net/web_request.h"
#include "panel.h"
#include "picture_box.h"
#include "purple/talvor_account.h"
#include "system/system.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/contact_info_dialog.h"
#include "ui/dialog_parts.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/message_box.h"

namespace {


std::vector<std::wstring> comboEntries(const ui::CTalvorComboBox& combo) {
    std::vector<std::wstring> out;
    for (int i = 0; i < combo.count(); ++i) out.push_back(combo.text(i));
    return out;
}

void fillCombo(ui::CTalvorComboBox& combo, const std::vector<std::wstring>& entries) {
    combo.resetContent();
    for (const std::wstring& e : entries) combo.addString(e);
}

// An empty list is left alone, so callers may select right after filling a combo with no entries.
void selectByPrefix(ui::CTalvorComboBox& combo, const std::wstring& prefix) {
    if (combo.count() > 0) combo.setCurSel(FirstEntryBeginningWith(comboEntries(combo), prefix));
}

// The selected entry's text; selection -1 counts as entry 0.
std::wstring selectedText(const ui::CTalvorComboBox& combo) {
    const int sel = combo.curSel();
    return combo.count() == 0 ? std::wstring() : combo.text(sel < 0 ? 0 : sel);
}

}  // namespace

CModifyUserInfoDlg::CModifyUserInfoDlg() : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{387, 220}, L"我的资料", 0}), nullptr) {}

// The window goes first, while the members its messages may use still exist; then a copy that was
// never uploaded is deleted from the temporary folder.
CModifyUserInfoDlg::~CModifyUserInfoDlg() {
    destroy();
    RemovePendingCopy();
}

bool CModifyUserInfoDlg::Create() {
    return ui::CTalvorDialog::Create();
}

// Builds the picture column on the dialog itself and the fields inside a panel. The three lambdas
// add to that panel, so a position given to them is one within the panel, not within the dialog.
void CModifyUserInfoDlg::OnCreateControls() {
    buddyIcon = new ui::CTalvorPictureBox();
    buddyIcon->GetStyle()->name = L"CModifyUserInfoDlg::buddyIcon";
    buddyIcon->SetAnchor(1 | 2, 10, 36, 70, 70);
    buddyIcon->border = 1;
    buddyIcon->borderColor = imui::kImFrameColour;
    buddyIcon->fill = 1;
    buddyIcon->fillColor = 0xFFFFFF;
    buddyIcon->stretch = 1;
    AddControl(buddyIcon);
    modifyHeadButton = imui::ImButton(L"CModifyUserInfoDlg::pBtnModifyHead", 1 | 2, 10, 111, 70, 22, L"更换头像");
    modifyHeadButton->SetImages(L"ChangeHeadNormal", L"ButtonHover", L"ChangeHeadDown", L"ButtonDisable");
    AddControl(modifyHeadButton);
    auto* boundary = new ui::CTalvorPictureBox();
    boundary->GetStyle()->name = L"CModifyUserInfoDlg::pBoundary";
    boundary->SetAnchor(1 | 2 | 8, 90, 26, 1, 33);
    boundary->fill = 1;
    boundary->fillColor = imui::kImFrameColour;
    AddControl(boundary);

    auto* panel = new ui::CTalvorPanel();
    panel->GetStyle()->name = L"CModifyUserInfoDlg::propertyPanel";
    panel->SetAnchor(1 | 2 | 4 | 8, 99, 36, 10, 33);
    AddControl(panel);
    constexpr int kLeftTop = 1 | 2;
    auto text = [panel](const wchar_t* name, int anchor, int a, int b, const std::wstring& caption) {
        panel->AddControl(imui::ImLabel(name, anchor, a, b, 60, 20, caption, imui::kImLabelColour));
    };
    auto edit = [panel](const wchar_t* name, int anchor, int a, int b, int c, int d, bool readOnly) {
        ui::CTalvorEdit* e = imui::ImEdit(name, anchor, a, b, c, d, readOnly);
        panel->AddControl(e);
        return e;
    };
    auto combo = [panel](const wchar_t* name, int anchor, int a, int b) {
        auto* c = new ui::CTalvorComboBox();
        c->GetStyle()->name = name;
        c->comboStyle = plat::CBS_DROPDOWNLIST;
        c->SetAnchor(anchor, a, b, 125, 20);
        panel->AddControl(c);
        return c;
    };
    text(L"CModifyUserInfoDlg::staticAccount", kLeftTop, 0, 5, L"用户账号:");
    accountName = edit(L"CModifyUserInfoDlg::m_pEdAccountName", 1 | 2 | 4, 65, 0, 0, 20, true);
    accountName->textLimit = 20;
    text(L"CModifyUserInfoDlg::pRealNameStatic", kLeftTop, 0, 35, L"真实姓名:");
    realName = edit(L"CModifyUserInfoDlg::m_pEdRealName", kLeftTop, 65, 30, 125, 20, false);
    text(L"CModifyUserInfoDlg::pSexStatic", 4 | 2, 135, 35, L"性    别:");
    sex = combo(L"CModifyUserInfoDlg::m_pCmbSex", 4 | 2, 0, 30);
    text(L"CModifyUserInfoDlg::pBrithdatyStatic", kLeftTop, 0, 65, L"出生年月:");
    year = combo(L"CModifyUserInfoDlg::m_pCmbYear", kLeftTop, 65, 60);
    month = combo(L"CModifyUserInfoDlg::m_pCmbMonth", kLeftTop, 200, 60);
    day = combo(L"CModifyUserInfoDlg::m_pCmbDay", 4 | 2, 0, 60);
    text(L"CModifyUserInfoDlg::pRegionStatic", kLeftTop, 0, 95, L"所 在 地:");
    country = combo(L"CModifyUserInfoDlg::m_pCmbCountry", kLeftTop, 65, 90);
    province = combo(L"CModifyUserInfoDlg::m_pCmbProvince", kLeftTop, 200, 90);
    city = combo(L"CModifyUserInfoDlg::m_pCmbCity", 4 | 2, 0, 90);
    text(L"CModifyUserInfoDlg::pTelStatic", kLeftTop, 0, 125, L"移动电话:");
    tel = edit(L"CModifyUserInfoDlg::m_pEdTel", 1 | 2 | 4, 65, 120, 0, 20, false);
    tel->digitsOnly = 1;
    tel->textLimit = 11;
    text(L"CModifyUserInfoDlg::pEmailStatic", kLeftTop, 0, 155, L"电子邮箱:");
    mail = edit(L"CModifyUserInfoDlg::m_pEdMail", 1 | 2 | 4, 65, 150, 0, 20, true);
    text(L"CModifyUserInfoDlg::pDescriptionStatic", kLeftTop, 0, 185, L"个人简介:");
    description = edit(L"CModifyUserInfoDlg::m_pEdDescription", 1 | 2 | 4 | 8, 65, 180, 0, 5, false);
    description->multiLine = 1;
    description->wantReturn = 1;
    description->textLimit = 200;

    applyButton = imui::ImButton(L"CModifyUserInfoDlg::pBtnApply", 4 | 8, 5, 4, 69, 24, L"应用");
    cancelButton = imui::ImButton(L"CModifyUserInfoDlg::pBtnCancel", 4 | 8, 82, 4, 69, 24, L"取消");
    okButton = imui::ImButton(L"CModifyUserInfoDlg::pBtnOK", 4 | 8, 159, 4, 69, 24, L"确定");
    // These start disabled; FillUserInfo enables OK and Cancel once there is data to show, and a
    // change by the user enables Apply.
    for (ui::CTalvorButtonEx* b : {applyButton, cancelButton, okButton}) {
        b->SetEnabled(false);
        AddControl(b);
    }
}

// Fills the fixed lists first and connects the signals afterwards, so the initial sex selection
// does not reach OnChanged and mark the form as modified. The country, province and city lists
// stay empty until FillUserInfo.
bool CModifyUserInfoDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    LoadCountries(plat::sys::programFolder() / "pixmaps", L"country.xml");
    for (const wchar_t* s : {L"女", L"男", L"保密"}) sex->addString(s);
    sex->setCurSel(0);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so 124 stands for 2024 and the list then runs from 1930 to 2024.
    for (int y = 1930; y <= local.tm_year + 1900; ++y) year->addString(std::to_wstring(y));
    wchar_t two[8];
    for (int m = 1; m <= 12; ++m) {
        // Padded to two digits, so the fifth month is listed as "05"; SaveUserInfo puts the
        // entry's text into the birthday unchanged.
        std::swprintf(two, 8, L"%.2d", m);
        month->addString(two);
    }
    for (int d = 1; d <= 31; ++d) {
        std::swprintf(two, 8, L"%.2d", d);
        day->addString(two);
    }
    for (ui::CTalvorButtonEx* b : {modifyHeadButton, applyButton, cancelButton, okButton})
        b->clickSignal.connect(this, &CModifyUserInfoDlg::OnButtonClicked);
    // Country and province have handlers of their own below, because a change there must also
    // refill the lists that depend on it. The account name and the mail address are read-only and
    // need no handler.
    for (ui::CTalvorComboBox* c : {sex, year, month, day, city}) c->selChangedSignal.connect(this, &CModifyUserInfoDlg::OnChanged);
    country->selChangedSignal.connect(this, &CModifyUserInfoDlg::OnCountryChanged);
    province->selChangedSignal.connect(this, &CModifyUserInfoDlg::OnProvinceChanged);
    for (ui::CTalvorEdit* e : {realName, tel, description}) e->textChangedSignal.connect(this, &CModifyUserInfoDlg::OnChanged);
    modifyHeadButton->SetEnabled(false);
    return true;
}

// Replaces the whole table but does not touch the combos; they show the new entries when they are
// next filled.
void CModifyUserInfoDlg::LoadCountries(const std::filesystem::path& folder, const std::wstring& file) {
    countries_ = LoadCountryTable(folder, file);
}

void CModifyUserInfoDlg::FetchUserInfo(const std::wstring& userName, int type) {
    userName_ = userName;
    values_.clear();
    const std::string address = UserDataAddress(userName, type);
    // The request can outlive the dialog. alive_ is destroyed with it, which expires this weak
    // pointer, and the completion then returns without touching `this`. The test suffices without
    // a lock because replies are delivered on the UI thread.
    std::weak_ptr<int> alive = alive_;
    auto completion = [this, alive](const utils::THttpResponseResult& result) {
        if (!alive.expired()) OnUserInfoReply(result.errorCode != 0 || result.status >= 400 ? 1 : 0, result.body);
    };
    if (address.empty()) {
        // Without an address the completion is called at once with a failed result, so the user
        // gets the same message as after a failed request.
        completion(utils::THttpResponseResult{1});
        return;
    }
    GetWebRequestFactory().CreateRequest(completion, "", 0)->Send(address, utils::kHttpGet);
}

// A failed request is reported and the dialog hidden once the user confirms. A reply that cannot
// be read is only logged, and the controls keep what they showed.
void CModifyUserInfoDlg::OnUserInfoReply(int errorCode, const std::wstring& body) {
    if (errorCode != 0) {
        if (ShowGeneralMessageBox(this, L"错误", L"社区同步资料失败，请重新再试!", plat::MB_OK) == plat::IDOK) hide();
        return;
    }
    std::map<std::wstring, std::wstring> fields;
    if (!ReadReplyFields(body, fields)) {
        purple_debug_info("HTTP ERROR", "Get user information failed.\n");
        return;
    }
    // Indexed by the Field enum, so both must keep the same order: kSex is 4 and kNames[4] is
    // "sex". A new field needs an entry at the same place in both, and the loop below ends at
    // kLogoUrl.
    static const wchar_t* const kNames[] = {L"truename", L"userid", L"email", L"mobile", L"sex",   L"birthday",
                                            L"country",  L"zone",   L"city",  L"intro",  L"logourl"};
    for (int field = 0; field <= kLogoUrl; ++field) {
        const auto it = fields.find(kNames[field]);
        // A field absent from the reply gets no entry in values_; FillUserInfo reads it as empty
        // text.
        if (it != fields.end()) values_[field] = field == kIntro ? IntroFromReply(it->second) : it->second;
    }
    FillUserInfo();
}

// Works from values_ and countries_ alone. The location goes from country to province to city,
// since each list must be filled for its parent before an entry in it can be selected.
void CModifyUserInfoDlg::FillUserInfo() {
    auto value = [this](int field) {
        const auto it = values_.find(field);
        return it == values_.end() ? std::wstring() : it->second;
    };
    accountName->SetText(userName_);
    realName->SetText(value(kTrueName));
    // A negative result means no entry fits the value; the present selection then stays, which is
    // entry 0 after onInitDialog.
    if (const int sel = SelectionOfSexValue(value(kSex)); sel >= 0) sex->setCurSel(sel);
    const std::wstring birthday = value(kBirthday);
    const BirthdayParts parts = SplitBirthday(birthday);
    selectByPrefix(*year, parts.year);
    selectByPrefix(*month, parts.month);
    selectByPrefix(*day, parts.day);
    std::vector<std::wstring> names;
    for (const auto& entry : countries_.countries) names.push_back(entry.first);
    fillCombo(*country, names);
    selectByPrefix(*country, value(kCountry));
    const auto provinces = countries_.countries.find(value(kCountry));
    fillCombo(*province, provinces == countries_.countries.end() ? std::vector<std::wstring>{} : provinces->second);
    selectByPrefix(*province, value(kZone));
    FillCities(value(kZone), value(kCity));
    tel->SetText(value(kMobile));
    mail->SetText(value(kEmail));
    description->SetText(value(kIntro));
    // Without a stored portrait the picture box keeps what it shows.
    if (auto picture = LoadAccountPortrait()) buddyIcon->SetImage(picture.get());
    okButton->SetEnabled(true);
    cancelButton->SetEnabled(true);
    // Done after the controls are filled: setting them may run the change handlers, which enable
    // this button. A freshly loaded profile must count as unmodified, or Cancel would ask whether
    // to save it.
    applyButton->SetEnabled(false);
    modifyHeadButton->SetEnabled(true);
    invalidate();
}

// A province that is not in the table empties the city list, and selectByPrefix then does nothing.
void CModifyUserInfoDlg::FillCities(const std::wstring& provinceName, const std::wstring& select) {
    const auto cities = countries_.provinces.find(provinceName);
    fillCombo(*city, cities == countries_.provinces.end() ? std::vector<std::wstring>{} : cities->second);
    selectByPrefix(*city, select);
}

void CModifyUserInfoDlg::OnChanged(ui::CEventObject*, ui::CTalvorArgs&) { applyButton->SetEnabled(true); }

void CModifyUserInfoDlg::OnCountryChanged(ui::CEventObject*, ui::CTalvorArgs&) {
    applyButton->SetEnabled(true);
    const auto provinces = countries_.countries.find(selectedText(*country));
    // The old provinces belong to the former country, so the list is replaced, its first entry
    // selected and the cities of that entry loaded here directly.
    fillCombo(*province, provinces == countries_.countries.end() ? std::vector<std::wstring>{} : provinces->second);
    if (province->count() > 0) {
        province->setCurSel(0);
        FillCities(province->text(0), L"");
    }
}

void CModifyUserInfoDlg::OnProvinceChanged(ui::CEventObject*, ui::CTalvorArgs&) {
    applyButton->SetEnabled(true);
    FillCities(selectedText(*province), L"");
}

// One handler serves the four buttons and tells them apart by the sender's address.
void CModifyUserInfoDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == applyButton) OnApply();
    else if (sender == okButton) OnOkButton();
    else if (sender == cancelButton) OnCancelButton();
    else if (sender == modifyHeadButton) ChoosePicture();
}

// Only a result of 1 clears the "modified" mark. After a refused number, a missing cookie or an
// upload that did not start, the button stays enabled, so the user can try again and Cancel still
// asks.
void CModifyUserInfoDlg::OnApply() {
    if (SaveUserInfo() == 1) applyButton->SetEnabled(false);
}

void CModifyUserInfoDlg::OnOkButton() {
    // An unmodified form skips the save altogether, thanks to the short-circuit. A refused mobile
    // number keeps the window open so that it can be corrected.
    if (applyButton->IsEnabled() && SaveUserInfo() == -1) return;
    hide();
}

void CModifyUserInfoDlg::OnCancelButton() {
    // The question appears only while Apply is enabled, that is, with changes not yet saved.
    // Closing the dialog through onCancel comes this way too.
    if (applyButton->IsEnabled() &&
        ShowGeneralMessageBox(this, L"提示", L"您已经对资料做了修改, 是否保存?", plat::MB_YESNO) == plat::IDYES)
        SaveUserInfo();
    hide();
}

// Collects the controls into one value set, then checks the mobile number and the sign-in cookie
// before anything is sent. The profile values go first and a pending picture follows as an upload
// of its own.
int CModifyUserInfoDlg::SaveUserInfo() {
    ProfileSaveValues v;
    v.truename = realName->GetText();
    // No selection (-1) counts as entry 0, as in selectedText.
    v.sex = SexNumberOfSelection(sex->curSel() < 0 ? 0 : sex->curSel());
    // The entries are joined as they stand: "1990", "05" and "07" become "1990-05-07".
    v.birthday = selectedText(*year) + L"-" + selectedText(*month) + L"-" + selectedText(*day);
    v.country = selectedText(*country);
    v.zone = selectedText(*province);
    v.city = selectedText(*city);
    v.mobile = tel->GetText();
    v.email = mail->GetText();
    // Carriage returns are dropped, so a line break held as "\r\n" is sent as "\n".
    for (const wchar_t c : description->GetText())
        if (c != L'\r') v.intro += c;
    if (!IsValidMobileText(v.mobile)) {
        ShowGeneralMessageBox(this, L"提示", L"请输入有效的移动电话!", plat::MB_OK);
        return -1;
    }
    const std::string address = imui::ProfileServerAddress(ProfileSavePathAndQuery(v));
    // The completion ignores the reply, so a return value of 1 does not tell whether the server
    // accepted the values.
    auto request = GetWebRequestFactory().CreateRequest([](const utils::THttpResponseResult&) {}, "", 0);
    const std::string cookie = GetCookieManager().CookieLine();
    if (cookie.empty()) {
        ShowGeneralMessageBox(this, L"错误", L"身份验证失败, 请退出重新登录!", plat::MB_OK);
        return 0;
    }
    request->AddRequestHeader(cookie, utils::kAddHeaderIfNew);
    if (!address.empty()) request->Send(address, utils::kHttpGet);
    // If the upload does not start, the result is 0 although the profile values may already have
    // been sent; a retry sends them again.
    if (!pendingPicture_.empty() && !UploadAvatar(pendingPicture_)) return 0;
    return 1;
}

bool CModifyUserInfoDlg::UploadAvatar(const std::filesystem::path& path) {
    const std::string url = imui::LogoUploadAddress("/upload/logoCutStreamClient.aspx");
    std::wstring error;
    std::weak_ptr<int> alive = alive_;
    // The path is captured by value because the caller passes pendingPicture_ itself, which may
    // name another picture by the time the upload ends.
    const int started = utils::CFileTransporterImpl::Instance().UploadToUrl(
        url, path, error, [this, alive, path](const utils::THttpResponseResult& result, const std::wstring&) {
            if (result.errorCode != 0 || result.status >= 400) {
                // Only the message box needs the dialog; with the dialog gone a failed upload ends
                // silently.
                if (!alive.expired())
                    ShowGeneralMessageBox(this, L"上传失败", L"头像上传失败，请重新再试!", plat::MB_OK);
                return;
            }
            // Runs even when the dialog is gone, as neither the account icon nor the file removal
            // uses `this`. The icon is set before the file it is given is deleted.
            SetAccountIcon(path);
            // The copy has done its work; a later save sends no picture.
            std::error_code ec;
            std::filesystem::remove(path, ec);
            // The user may have chosen another picture during the upload. Its path then differs
            // and must stay pending, or the next save would leave it out.
            if (!alive.expired() && pendingPicture_ == path) pendingPicture_.clear();
        });
    return started != 0;
}

void CModifyUserInfoDlg::ChoosePicture() {
    // Held in a member so that the chooser outlives this method; its result comes later through
    // OnFileDialogEnd. A new call replaces the previous chooser.
    fileDialog_ = std::make_shared<CTalvorFileDialog>(
        L"图像文件 (*.jpg;*.png;*.jpeg;*.gif;*.bmp)|*.jpg;*.png;*jpeg;*.gif;*.bmp|", 0);
    fileDialog_->SigResult.connect(this, &CModifyUserInfoDlg::OnFileDialogEnd);
    RunFileDialogAsync(handle(), fileDialog_);
}

void CModifyUserInfoDlg::OnFileDialogEnd(CTalvorFileDialog* dialog, int result) {
    // Any other result, or an empty selection, changes nothing. Of several paths the first is
    // taken.
    if (result == 1 && dialog && !dialog->GetPaths().empty()) OnPictureChosen(dialog->GetPaths().front());
}

// The file is checked before anything is changed, so a refused one leaves an earlier pending
// picture in place. An accepted one is copied, and from then on only the copy is shown and
// uploaded, whatever becomes of the user's own file.
void CModifyUserInfoDlg::OnPictureChosen(const std::filesystem::path& path) {
    switch (CheckPortraitFile(path)) {
        case PortraitCheck::kMissing:
            ShowGeneralMessageBox(this,
                             L"错误",
                             plat::text::fromUtf8(path.filename().string()) + L"找不到文件.\n请检查所给的文件名是否正确.", plat::MB_OK);
            return;
        case PortraitCheck::kWrongType:
            ShowGeneralMessageBox(this, L"提示", L"您所选择的头像图片类型不支持,请重新选择!", plat::MB_OK);
            return;
        case PortraitCheck::kWrongSize:
            ShowGeneralMessageBox(this, L"错误", L"选择的头像大小不能小于0K或超过50K, \n请重新选择!", plat::MB_OK);
            return;
        case PortraitCheck::kOk: break;
    }
    // Must come before the assignment below, which overwrites the only record of the earlier copy;
    // its file would otherwise be left behind.
    RemovePendingCopy();
    pendingPicture_ = MakePortraitJpegCopy(path, copyFolder.empty() ? GetTempFolder() : copyFolder, std::time(nullptr));
    ShowPicture(pendingPicture_);
    applyButton->SetEnabled(true);
}

// With an empty path or a file that does not load, the picture box keeps its present image.
void CModifyUserInfoDlg::ShowPicture(const std::filesystem::path& file) {
    if (file.empty()) return;
    const plat::Image picture = plat::Image::load(file);
    if (picture.isNull()) return;
    buddyIcon->SetImage(&picture);
    buddyIcon->Invalidate(nullptr, false);
}

void CModifyUserInfoDlg::RemovePendingCopy() {
    if (pendingPicture_.empty()) return;
    std::error_code ec;
    // The error_code form does not throw when the file cannot be removed. That matters because the
    // destructor calls this method, and an exception leaving a destructor ends the program.
    std::filesystem::remove(pendingPicture_, ec);
    // Cleared even if the removal failed: an empty path is what tells SaveUserInfo that there is
    // no picture to upload.
    pendingPicture_.clear();
}
