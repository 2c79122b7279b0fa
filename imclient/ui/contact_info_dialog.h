#pragma once
// CViewBuddyInfoDlg: another user's public profile, read-only, from the
// user-data web service, with the portrait downloaded from the address
// the document names. One window per (signed-on account, user) pair,
// found again through the named-window registry.
//
// Threads: UI thread only; replies and downloads complete there.
#include <filesystem>
#include <memory>
#include <string>

#include "signals.h"
#include "talvor_dialog.h"

namespace ui {
class CTalvorEdit;
class CTalvorButtonEx;
class CTalvorPictureBox;
}  // namespace ui

// The program-wide signal of a downloaded portrait of a user who is no
// buddy: (file path, user id in UTF-8).
ui::signal2<const std::wstring&, const std::string&>& StrangerLogoDownloaded();

// How the profile documents' values are shown.
std::wstring SexText(const std::wstring& value);  // "0" 女, "1" 男, else 保密
struct BirthdayParts {
    std::wstring year, month, day;
};
// Year: the first four characters; of the text after the first '-', month
// is the part before the next '-' and day the part after it (all of it
// when there is no second '-').
BirthdayParts SplitBirthday(const std::wstring& text);
// Line ends "\n" become "\r\n", then HTML character entities are decoded.
std::wstring IntroFromReply(const std::wstring& text);
// The root's child elements of a reply document (name -> text, the first
// of a name), read as the chat library reads XML (line ends kept); false
// when the body is no XML document.
#include <map>
bool ReadReplyFields(const std::wstring& body, std::map<std::wstring, std::wstring>& fields);
// The file name of a portrait address: after its last '/'.
std::wstring PortraitFileName(const std::wstring& url);

class CViewBuddyInfoDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 134;
    explicit CViewBuddyInfoDlg(std::wstring userName);
    ~CViewBuddyInfoDlg() override;
    bool Create();

    const std::wstring& UserName() const { return userName_; }
    const std::string& Jid() const { return jid_; }
    void RequestUserInfo(const std::wstring& userName, int type);
    void OnUserInfoReply(const std::wstring& body);
    void DownloadPortrait(const std::wstring& url);
    void OnPortraitDownloaded(const std::filesystem::path& file);
    void OnPortraitSignal(const std::wstring& path, const std::string& jid);
    // Whether a portrait (not the empty frame) is shown.
    bool HasPortrait() const { return hasPortrait_; }

    ui::CTalvorPictureBox* buddyIcon = nullptr;
    ui::CTalvorEdit* accountName = nullptr;
    ui::CTalvorEdit* realName = nullptr;
    ui::CTalvorEdit* sex = nullptr;
    ui::CTalvorEdit* year = nullptr;
    ui::CTalvorEdit* month = nullptr;
    ui::CTalvorEdit* day = nullptr;
    ui::CTalvorEdit* country = nullptr;
    ui::CTalvorEdit* province = nullptr;
    ui::CTalvorEdit* city = nullptr;
    ui::CTalvorEdit* tel = nullptr;
    ui::CTalvorEdit* mail = nullptr;
    ui::CTalvorEdit* description = nullptr;
    ui::CTalvorButtonEx* closeButton = nullptr;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onOK() override {}
    // "关闭" and Escape only hide: the window stays registered.
    void onCancel() override { hide(); }

private:
    void OnCloseClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void ShowPortraitFile(const std::wstring& path);

    std::wstring userName_;
    std::string jid_;
    bool hasPortrait_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The key of a user's information window: "<account> - <user>".
std::wstring ContactInfoKey(const std::wstring& account, const std::wstring& userName);
