#pragma once
// The follow page of the main window (tab "高手关注"): the people who
// follow the signed-in user and the people the user follows, two lists
// loaded from the microblog web server, with their menus ("微博",
// "删除关注") and the "更多..." button.
//
// Threads: UI thread only; replies complete there.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "signals.h"

namespace ui {
class CTalvorDialog;
class CTalvorPanel;
class CTalvorListBox;
class CTalvorPushButtonEx;
class CTalvorButtonEx;
class CTalvorArgs;
}  // namespace ui

struct FollowUser {
    std::wstring user_id, user_name, tuser_name, user_logo;
};

// The users of a follow-list reply ("data/users/user", each child's text,
// empty when missing); false, with no users, when the body is no XML.
bool ParseFollowReply(const std::string& body, std::vector<FollowUser>& users);
// A delete-follow reply: true for the result "3"; otherwise the error text.
bool ParseDeleteFollowReply(const std::string& body, std::wstring& error);
// The microblog server's address for a path and query; empty without the
// option "MicroBlogServer".
std::string MicroBlogAddress(const std::string& pathAndQuery);

class CFollowPage : public ui::has_slots {
public:
    enum ListId { kFollowings = 0, kFollowers = 1 };
    enum ControlId { IDC_FOLLOWERS = 1115, IDC_FOLLOWINGS = 1068 };

    CFollowPage();
    ~CFollowPage() override;

    // The page ("panelSuperior") joins the host's controls, hidden.
    void Create(ui::CTalvorDialog& host);
    ui::CTalvorPanel* Page() const { return page_; }
    void Show(bool on);
    // Presses the sub-tab of the list, shows that list, clears and reloads it.
    void SelectList(ListId list);
    ListId ShownList() const { return shown_; }

    void RequestFollowers();
    void RequestFollowings();
    void ClearFollowers();
    void ClearFollowings();
    void DeleteFollow(const std::wstring& tuserName);
    bool DeleteBusy() const { return deleteBusy_; }

    const std::vector<FollowUser>& Users(ListId list) const { return users_[list]; }
    ui::CTalvorListBox& List(ListId list) const { return *lists_[list]; }
    ui::CTalvorPushButtonEx* SubTab(ListId list) const { return subTabs_[list]; }
    ui::CTalvorButtonEx* MoreButton() const { return more_; }

    // The menu of an entry, (command id, text, enabled); 5008 "微博" for
    // both lists, 5005 "删除关注" for the followings.
    struct MenuEntry {
        int id;
        std::wstring text;
        bool enabled;
    };
    std::vector<MenuEntry> MenuOf(ListId list) const;
    void OnMenuCommand(ListId list, int index, int id);
    // A double click: the entry's contact information.
    void OnDoubleClick(ListId list, int index);

    // What the page asks of the main window.
    std::function<void(std::uint64_t userId)> openBlog;           // UM_IMOPENBLOG
    std::function<void(const std::wstring& user)> showContactInfo;
    std::function<void()> refreshLists;                            // UM_REFRESHFOLLOWLISTS

private:
    void Request(ListId list);
    void OnReply(ListId list, int errorCode, const std::string& body);
    void OnDeleteReply(int errorCode, const std::string& body);
    void Clear(ListId list);
    void OnSubTabClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnMoreClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnListDoubleClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnListRightClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    ListId ListOf(ui::CEventObject* sender) const;

    ui::CTalvorDialog* host_ = nullptr;
    ui::CTalvorPanel* page_ = nullptr;  // owned by the host's controls
    ui::CTalvorPanel* listPanels_[2] = {};
    ui::CTalvorListBox* lists_[2] = {};
    ui::CTalvorPushButtonEx* subTabs_[2] = {};
    ui::CTalvorButtonEx* more_ = nullptr;
    std::vector<FollowUser> users_[2];
    ListId shown_ = kFollowings;
    bool deleteBusy_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
