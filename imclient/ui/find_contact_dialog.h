#pragma once
// CSearchBuddyDlg: finds a user by account name. The condition page takes
// the name and asks the profile web server whether the account exists;
// the result page lists what was found (also the rows of the chat
// library's user-directory search) and leads to adding the user as a
// friend or to the user's information window.
//
// Threads: UI thread only; the search reply is delivered there.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "talvor_dialog.h"
#include "ui/controls/list_view.h"

namespace ui {
class CTalvorText;
class CTalvorButtonEx;
class CTalvorEdit;
class CTalvorPanel;
class CTalvorPictureBox;
}  // namespace ui

// The search address of the profile web server for a typed account name
// (encoded); empty without the server option.
std::string FindContactAddress(const std::wstring& key);
// Whether a search reply names an existing account: the root's "userid"
// child is there and is not "-1". A reply that is no XML document does not.
bool SearchReplyFindsAccount(const std::wstring& bodyUtf8Decoded);

class CSearchBuddyDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 156;
    enum { IDC_RESULT_LIST = 1053, IDC_SEARCH = 1054 };

    CSearchBuddyDlg();
    ~CSearchBuddyDlg() override;
    bool Create();

    void OnSearch();
    // Rows of the chat library's user-directory search (user ids).
    void ShowSearchRows(const std::vector<std::wstring>& rows);
    // The account edit's text while the list has a window, else empty.
    std::wstring GetSearchText() const;
    // The first selected row's account; empty when none is selected.
    std::wstring GetSelectedAccount() const;
    void OnBack();
    void OnAddSelected();
    void OnShowProperty();
    void OnDirectAdd();
    bool ResultPageShown() const;

    // What the main window does for the buttons.
    std::function<void(const std::wstring& user)> showContactInfo;
    std::function<void(const std::wstring& user)> showAddContact;

    plat::ListView list;
    ui::CTalvorPanel* conditionPanel = nullptr;
    ui::CTalvorPanel* resultPanel = nullptr;
    ui::CTalvorEdit* accountEdit = nullptr;
    ui::CTalvorText* resultStatus = nullptr;
    ui::CTalvorButtonEx* searchButton = nullptr;
    ui::CTalvorButtonEx* cancelButton = nullptr;
    ui::CTalvorButtonEx* directAddButton = nullptr;
    ui::CTalvorButtonEx* closeButton = nullptr;
    ui::CTalvorButtonEx* addButton = nullptr;
    ui::CTalvorButtonEx* backButton = nullptr;
    ui::CTalvorButtonEx* propertyButton = nullptr;

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onOK() override { OnSearch(); }
    // Closing only hides: the main window keeps the dialog.
    void onCancel() override { hide(); }

private:
    void CreateConditionPanel();
    void CreateResultPanel();
    void ShowResultPage(bool result);
    void LayoutList();
    void OnSearchReply(const std::wstring& key, int errorCode, const std::wstring& body);
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnAccountChanged(ui::CEventObject* sender, ui::CTalvorArgs& args);

    std::vector<std::wstring> rows_;
    // Replies that come after the dialog went find it gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
