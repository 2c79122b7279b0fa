#pragma once
// CModifyUserInfoDlg: the signed-in user's own profile, read from the
// user-data service and saved to the profile web server; a new picture is
// checked, copied as JPEG into the client's temporary folder and uploaded
// to the photo upload server. Locations come from pixmaps/country.xml.
//
// Threads: UI thread only; replies, uploads and the file chooser's end
// are delivered there.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "signals.h"
#include "talvor_dialog.h"
#include "ui/profile_values.h"

namespace ui {
class CTalvorEdit;
class CTalvorButtonEx;
class CTalvorComboBox;
class CTalvorPictureBox;
}  // namespace ui
class CTalvorFileDialog;

class CModifyUserInfoDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 137;
    enum Field { kTrueName, kUserId, kEmail, kMobile, kSex, kBirthday, kCountry, kZone, kCity, kIntro, kLogoUrl };

    CModifyUserInfoDlg();
    ~CModifyUserInfoDlg() override;
    bool Create();

    void FetchUserInfo(const std::wstring& userName, int type);
    void OnUserInfoReply(int errorCode, const std::wstring& body);
    void FillUserInfo();
    void LoadCountries(const std::filesystem::path& folder, const std::wstring& file);
    // -1 refused (invalid mobile), 0 not sent or upload not started, 1 sent.
    int SaveUserInfo();
    bool UploadAvatar(const std::filesystem::path& path);
    // The picture the user chose (the file chooser's OK).
    void OnPictureChosen(const std::filesystem::path& path);
    void OnApply();
    void OnOkButton();
    void OnCancelButton();

    const std::wstring& UserName() const { return userName_; }
    const std::filesystem::path& PendingPicture() const { return pendingPicture_; }
    const std::map<int, std::wstring>& Values() const { return values_; }
    const CountryTable& Countries() const { return countries_; }
    // Where the chosen picture's JPEG copy goes; the signed-in user's
    // temporary folder unless set.
    std::filesystem::path copyFolder;

    ui::CTalvorPictureBox* buddyIcon = nullptr;
    ui::CTalvorButtonEx* modifyHeadButton = nullptr;
    ui::CTalvorEdit* accountName = nullptr;
    ui::CTalvorEdit* realName = nullptr;
    ui::CTalvorComboBox* sex = nullptr;
    ui::CTalvorComboBox* year = nullptr;
    ui::CTalvorComboBox* month = nullptr;
    ui::CTalvorComboBox* day = nullptr;
    ui::CTalvorComboBox* country = nullptr;
    ui::CTalvorComboBox* province = nullptr;
    ui::CTalvorComboBox* city = nullptr;
    ui::CTalvorEdit* tel = nullptr;
    ui::CTalvorEdit* mail = nullptr;
    ui::CTalvorEdit* description = nullptr;
    ui::CTalvorButtonEx* applyButton = nullptr;
    ui::CTalvorButtonEx* cancelButton = nullptr;
    ui::CTalvorButtonEx* okButton = nullptr;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onOK() override {}
    void onCancel() override { OnCancelButton(); }

private:
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnChanged(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnCountryChanged(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnProvinceChanged(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnFileDialogEnd(CTalvorFileDialog* dialog, int result);
    void ChoosePicture();
    void FillCities(const std::wstring& provinceName, const std::wstring& select);
    void ShowPicture(const std::filesystem::path& file);
    void RemovePendingCopy();

    std::wstring userName_;
    std::filesystem::path pendingPicture_;
    std::map<int, std::wstring> values_;
    CountryTable countries_;
    std::shared_ptr<CTalvorFileDialog> fileDialog_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
