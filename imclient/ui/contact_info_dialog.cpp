/*
 * Fetches a user's profile document from the web service and shows its fields in a window of edits
 * with a portrait. Data runs from RequestUserInfo through OnUserInfoReply, where ReadReplyFields
 * turns the XML into a name-to-text map, on to DownloadPortrait and OnPortraitDownloaded. Replies
 * may come after the window is gone, so the callbacks hold a weak pointer to alive_ and test it
 * before they touch the window. jid_ stays empty until a portrait download completes, and portrait
 * signals are ignored until then.
 */
#include "ui/contact_info_dialog.h"

#include <filesystem>

#include <glib.h>
#include <purple.h>

#include "app/portraits.h"
#include "button_ex.h"
#include "core/foundation.h"
#include "core/user_ids.h"
#include "dialog_template.h"
#include "edit.h"
#include "net/file_transporter.h"
#include "net/user_data.h"
#include "net/web_request.h"
#include "panel.h"
#include "picture_box.h"
#include "purple/account_services.h"
#include "purple/buddy_services.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/dialog_parts.h"
#include "ui/image.h"
#include "ui/user_logo.h"

// Made on the first call and never deleted, so the reference stays valid even while static objects
// are being destroyed at exit.
ui::signal2<const std::wstring&, const std::string&>& StrangerLogoDownloaded() {
    static auto* signal = new ui::signal2<const std::wstring&, const std::string&>();
    return *signal;
}

// Compares the whole text, so an empty value or one with extra spaces also gives 保密.
std::wstring SexText(const std::wstring& value) {
    if (value == L"0") return L"女";
    if (value == L"1") return L"男";
    return L"保密";
}

// For "1990-05-12" year is 1990, rest is "05-12", and the split at index 2 gives month 05 and day
// 12. "1990-05" leaves month empty and gives day 05. Text shorter than four characters becomes the
// year as it is, since substr shortens the count without throwing.
BirthdayParts SplitBirthday(const std::wstring& text) {
    BirthdayParts parts;
    parts.year = text.substr(0, 4);
    const auto dash = text.find(L'-');
    const std::wstring rest = dash == std::wstring::npos ? text : text.substr(dash + 1);
    const auto second = rest.find(L'-');
    if (second == std::wstring::npos) {
        parts.day = rest;
    } else {
        parts.month = rest.substr(0, second);
        parts.day = rest.substr(second + 1);
    }
    return parts;
}

std::wstring IntroFromReply(const std::wstring& text) {
    std::wstring lines;
    for (const wchar_t c : text) {
        // The edit control needs "\r\n" to break a line, so "a\nb" becomes "a\r\nb".
        if (c == L'\n') lines += L'\r';
        lines += c;
    }
    // libpurple returns a newly allocated string that must be released with g_free. A null result
    // falls back to the text with its entities undecoded.
    char* plain = purple_unescape_html(plat::text::toUtf8(lines).c_str());
    if (plain == nullptr) return lines;
    std::wstring out = plat::text::fromUtf8(plain);
    g_free(plain);
    return out;
}

bool ReadReplyFields(const std::wstring& body, std::map<std::wstring, std::wstring>& fields) {
    const std::string utf8 = plat::text::toUtf8(body);
    // The length is in UTF-8 bytes, not in characters of body. On failure the function returns
    // before it has touched fields.
    xmlnode* root = xmlnode_from_str(utf8.c_str(), static_cast<gssize>(utf8.size()));
    if (root == nullptr) return false;
    for (xmlnode* child = root->child; child != nullptr; child = child->next) {
        // Skips text between the elements, such as the white space that indents the document.
        if (child->type != XMLNODE_TYPE_TAG || child->name == nullptr) continue;
        char* data = xmlnode_get_data(child);
        // An element without text gives null data and is stored as an empty string, so the caller
        // can tell an empty field from a missing one. emplace leaves an existing name alone, so
        // entries already in fields win too.
        fields.emplace(plat::text::fromUtf8(child->name), data ? plat::text::fromUtf8(data) : std::wstring());
        // g_free accepts null, so empty elements need no test.
        g_free(data);
    }
    xmlnode_free(root);
    return true;
}

// "a/b.png" gives "b.png"; an address ending in '/' gives an empty name, and one without '/' comes
// back whole.
std::wstring PortraitFileName(const std::wstring& url) {
    const auto slash = url.rfind(L'/');
    return slash == std::wstring::npos ? url : url.substr(slash + 1);
}

std::wstring ContactInfoKey(const std::wstring& account, const std::wstring& userName) {
    return account + L" - " + userName;
}

// ---- The window ------------------------------------------------------------------------

CViewBuddyInfoDlg::CViewBuddyInfoDlg(std::wstring userName)
    : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{387, 220}, L"用户资料", 0}), nullptr),
      userName_(std::move(userName)) {}

// destroy() runs while alive_ and the other members still exist; alive_ expires after this body.
CViewBuddyInfoDlg::~CViewBuddyInfoDlg() { destroy(); }

bool CViewBuddyInfoDlg::Create() {
    return ui::CTalvorDialog::Create();
}

void CViewBuddyInfoDlg::OnCreateControls() {
    buddyIcon = new ui::CTalvorPictureBox();
    buddyIcon->GetStyle()->name = L"CViewBuddyInfoDlg::buddyIcon";
    buddyIcon->SetAnchor(1 | 2, 10, 36, 70, 70);
    buddyIcon->border = 1;
    buddyIcon->borderColor = 0xC1AEA6;
    buddyIcon->fill = 1;
    buddyIcon->fillColor = 0xFFFFFF;
    buddyIcon->stretch = 1;
    AddControl(buddyIcon);
    // A filled picture box 1 wide serves as the vertical line. The portrait ends at 10 + 70 = 80,
    // the line stands at 90 and the field panel starts at 99.
    auto* boundary = new ui::CTalvorPictureBox();
    boundary->GetStyle()->name = L"CViewBuddyInfoDlg::pBoundary";
    boundary->SetAnchor(1 | 2 | 8, 90, 26, 1, 33);
    boundary->fill = 1;
    boundary->fillColor = 0xC1AEA6;
    AddControl(boundary);

    auto* panel = new ui::CTalvorPanel();
    panel->GetStyle()->name = L"CViewBuddyInfoDlg::propertyPanel";
    panel->SetAnchor(1 | 2 | 4 | 8, 99, 36, 10, 33);
    AddControl(panel);
    constexpr int kLeftTop = 1 | 2;
    constexpr int kWide = 1 | 2 | 4;
    // Creates the edit and adds it to the panel in one step; the last argument to ImEdit is the
    // same for all the fields.
    auto edit = [panel](const wchar_t* name, int anchor, int a, int b, int c, int d) {
        ui::CTalvorEdit* e = imui::ImEdit(name, anchor, a, b, c, d, true);
        panel->AddControl(e);
        return e;
    };
    // Captions that are not coloured pass 0 in place of the label colour.
    auto text = [panel](const wchar_t* name, int anchor, int a, int b, const std::wstring& caption, bool coloured) {
        panel->AddControl(imui::ImLabel(name, anchor, a, b, 60, 20, caption, coloured ? imui::kImLabelColour : 0));
    };
    // Rows are 30 apart and a caption sits 5 below the top of its edit: the second row has its
    // edit at 30 and its caption at 35. Move both when a row is inserted.
    text(L"CViewBuddyInfoDlg::staticAccount", kLeftTop, 0, 5, L"用户账号:", true);
    accountName = edit(L"CViewBuddyInfoDlg::m_pEdAccountName", kWide, 65, 0, 0, 20);
    accountName->textLimit = 20;
    text(L"CViewBuddyInfoDlg::pRealNameStatic", kLeftTop, 0, 35, L"真实姓名:", true);
    realName = edit(L"CViewBuddyInfoDlg::m_pEdRealName", kLeftTop, 65, 30, 125, 20);
    text(L"CViewBuddyInfoDlg::pSexStatic", 4 | 2, 135, 35, L"性    别:", true);
    sex = edit(L"CViewBuddyInfoDlg::m_pEdSex", 4 | 2, 0, 30, 125, 20);
    text(L"CViewBuddyInfoDlg::pBrithdatyStatic", kLeftTop, 0, 65, L"生    日:", false);
    year = edit(L"CViewBuddyInfoDlg::m_pEdYear", kLeftTop, 65, 60, 125, 20);
    month = edit(L"CViewBuddyInfoDlg::m_pEdMonth", kLeftTop, 200, 60, 125, 20);
    day = edit(L"CViewBuddyInfoDlg::m_pEdDay", 4 | 2, 0, 60, 125, 20);
    text(L"CViewBuddyInfoDlg::pRegionStatic", kLeftTop, 0, 95, L"所 在 地:", false);
    country = edit(L"CViewBuddyInfoDlg::m_pEdCountry", kLeftTop, 65, 90, 125, 20);
    province = edit(L"CViewBuddyInfoDlg::m_pEdProvince", kLeftTop, 200, 90, 125, 20);
    city = edit(L"CViewBuddyInfoDlg::m_pEdCity", 4 | 2, 0, 90, 125, 20);
    text(L"CViewBuddyInfoDlg::pTelStatic", kLeftTop, 0, 125, L"移动电话:", true);
    tel = edit(L"CViewBuddyInfoDlg::m_pEdTel", kWide, 65, 120, 0, 20);
    text(L"CViewBuddyInfoDlg::pEmailStatic", kLeftTop, 0, 155, L"电子邮箱:", false);
    mail = edit(L"CViewBuddyInfoDlg::m_pEdMail", kWide, 65, 150, 0, 20);
    text(L"CViewBuddyInfoDlg::pDescriptionStatic", kLeftTop, 0, 185, L"个人简介:", true);
    description = edit(L"CViewBuddyInfoDlg::m_pEdDescription", 1 | 2 | 4 | 8, 65, 180, 0, 5);
    description->multiLine = 1;
    description->wantReturn = 1;
    description->textLimit = 200;

    closeButton = imui::ImButton(L"CViewBuddyInfoDlg::pBtnClose", 4 | 8, 5, 4, 69, 24, L"关闭");
    AddControl(closeButton);
}

bool CViewBuddyInfoDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    closeButton->clickSignal.connect(this, &CViewBuddyInfoDlg::OnCloseClicked);
    // The signal is shared by the whole program, so portraits of other users arrive here too;
    // OnPortraitSignal sorts them out.
    StrangerLogoDownloaded().connect(this, &CViewBuddyInfoDlg::OnPortraitSignal);
    return true;
}

void CViewBuddyInfoDlg::OnCloseClicked(ui::CEventObject*, ui::CTalvorArgs&) { hide(); }

// Starts the request and returns. The window comes to the front only when a reply without error
// arrives; an empty address sends nothing.
void CViewBuddyInfoDlg::RequestUserInfo(const std::wstring& userName, int type) {
    const std::string address = UserDataAddress(userName, type);
    if (address.empty()) return;
    // The callback holds a bare this, so the weak pointer is what tells it whether the window
    // still exists. Copying alive_ itself would keep the count up and defeat the test.
    std::weak_ptr<int> alive = alive_;
    auto request = GetWebRequestFactory().CreateRequest(
        [this, alive](const utils::THttpResponseResult& result) {
            // The expired test must come first, before any member is used. A failed request leaves
            // the window as it was.
            if (alive.expired() || result.errorCode != 0) return;
            OnUserInfoReply(result.body);
            bringToFront();
            show();
        },
        "", 0);
    request->Send(address, utils::kHttpGet);
}

void CViewBuddyInfoDlg::OnUserInfoReply(const std::wstring& body) {
    // Set before parsing, so that a reply that is no XML document still shows whose profile was
    // asked for.
    accountName->SetText(userName_);
    std::map<std::wstring, std::wstring> fields;
    if (!ReadReplyFields(body, fields)) return;
    // A field missing from the reply leaves its edit unchanged, while an empty one clears it. A
    // null convert shows the text as received.
    auto put = [&fields](const wchar_t* name, ui::CTalvorEdit* edit, std::wstring (*convert)(const std::wstring&)) {
        const auto it = fields.find(name);
        if (it != fields.end() && edit) edit->SetText(convert ? convert(it->second) : it->second);
    };
    put(L"truename", realName, nullptr);
    put(L"email", mail, nullptr);
    put(L"mobile", tel, nullptr);
    put(L"sex", sex, &SexText);
    // One field fills three edits, so it does not go through put.
    if (const auto it = fields.find(L"birthday"); it != fields.end()) {
        const BirthdayParts parts = SplitBirthday(it->second);
        year->SetText(parts.year);
        month->SetText(parts.month);
        day->SetText(parts.day);
    }
    put(L"country", country, nullptr);
    // The reply's "zone" is what fills the province edit.
    put(L"zone", province, nullptr);
    put(L"city", city, nullptr);
    put(L"intro", description, &IntroFromReply);
    if (const auto it = fields.find(L"logourl"); it != fields.end()) DownloadPortrait(it->second);
}

void CViewBuddyInfoDlg::DownloadPortrait(const std::wstring& url) {
    // The same guard as in RequestUserInfo: the window may be destroyed while the download runs.
    std::weak_ptr<int> alive = alive_;
    DownloadUserLogo(url, [this, alive](const std::filesystem::path& file) {
        if (!alive.expired()) OnPortraitDownloaded(file);
    });
}

void CViewBuddyInfoDlg::OnPortraitDownloaded(const std::filesystem::path& file) {
    // Set even when no picture results, so that later signals for this user pass the test in
    // OnPortraitSignal.
    jid_ = plat::text::toUtf8(UserNameToJid(userName_, GetCurrentServer()));
    if (auto picture = ApplyDownloadedLogo(file, jid_, false)) {
        buddyIcon->SetImage(picture.get());
        hasPortrait_ = true;
        buddyIcon->Invalidate(nullptr, false);
    }
}

void CViewBuddyInfoDlg::OnPortraitSignal(const std::wstring& path, const std::string& jid) {
    // The first test keeps a signal with an empty id from matching while jid_ is still empty.
    if (jid_.empty() || jid != jid_) return;
    ShowPortraitFile(path);
}

void CViewBuddyInfoDlg::ShowPortraitFile(const std::wstring& path) {
    int status = 0;
    auto picture = LoadImageFromFile(std::filesystem::path(plat::text::toUtf8(path)), status);
    // A file that can't be loaded leaves the present picture and hasPortrait_ as they are.
    if (!picture || status != 0) return;
    buddyIcon->SetImage(picture.get());
    hasPortrait_ = true;
    buddyIcon->Invalidate(nullptr, false);
}
