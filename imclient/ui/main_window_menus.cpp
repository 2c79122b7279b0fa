// The main window's menus: the main menu, the status menu and the
// commands they run.
#include <purple.h>

#include "core/app_options.h"
#include "core/user_ids.h"
#include "purple/circle_services.h"
#include "purple/core_setup.h"
#include "purple/talvor_account.h"
#include "ui/account_dialog.h"
#include "ui/contact_dialogs.h"
#include "ui/controls/combo_box.h"
#include "ui/conversation_window.h"
#include "ui/live_room_hooks.h"
#include "ui/main_window.h"
#include "ui/main_window_parts.h"
#include "ui/main_window_texts.h"
#include "ui/message_box.h"
#include "ui/settings_dialogs.h"

// Each status gets the id 4100 plus its row in the box. The limit of 50 keeps the ids within 4100
// to 4149, the range that OnMenuCommand turns back into a row. Without a box the menu stays empty.
void CQirvoIMClientDlg::BuildStatusMenu(TalvorMenu& menu) {
    for (int i = 0; statusCombo_ && i < statusCombo_->count() && i < 50; ++i) {
        const std::wstring text = statusCombo_->text(i);
        menu.AppendItem(nullptr, 4100 + i, text)->SetItem(4100 + i, text, imui::StatusIconId(text));
    }
}

// The menu is a member and is replaced at each opening, so its entries are always built afresh.
// The command runs only after the menu has closed; a result of 0 or less means nothing was chosen.
void CQirvoIMClientDlg::ShowStatusMenu() {
    menu_ = std::make_unique<TalvorMenu>();
    menu_->Create(this);
    BuildStatusMenu(*menu_);
    // The button's lower left corner, turned into screen coordinates, puts the menu directly
    // beneath it.
    const plat::Point at = clientToScreen(plat::Point{btnStatus_->rect.left, btnStatus_->rect.bottom});
    const int chosen = menu_->TrackPopupMenu(at.x, at.y);
    if (chosen > 0) OnMenuCommand(chosen);
}

// The entries depend on the connection state, on the tab shown and on standalone_. When offline
// and not standalone, the login and account entries are left out.
void CQirvoIMClientDlg::BuildMainMenu(TalvorMenu& menu) {
    if (state_ != kOffline) {
        if (tab_ == 0) {
            menu.AppendItem(nullptr, 4002, L"添加分组");
            menu.AppendItem(nullptr, 0, L"", true);
        } else if (tab_ == 1) {
            TalvorMenuItem* create = menu.AppendItem(nullptr, 4004, L"创建圈子");
            create->enabled = CTalvorAccount::Instance().IsMasterhand();
            menu.AppendItem(nullptr, 4005, L"加入圈子");
            menu.AppendItem(nullptr, 0, L"", true);
        }
        menu.AppendItem(nullptr, 4152, L"自选股分享");
        menu.AppendItem(nullptr, 4151, L"个人资料");
    } else if (standalone_) {
        TalvorMenuItem* login = menu.AppendItem(nullptr, 0, L"登录");
        int i = 0;
        // The account list is read only once the core is started. An account's position becomes
        // its id, 4020 for the first, and the limit of 80 keeps the last at 4099, where
        // OnMenuCommand's range ends.
        for (GList* l = coreStarted_ ? purple_accounts_get_all() : nullptr; l && i < 80; l = l->next, ++i) {
            const std::wstring name = imui::FromUtf8OrEmpty(purple_account_get_username(static_cast<PurpleAccount*>(l->data)));
            menu.AppendItem(login, 4020 + i, name.substr(0, name.find(L'@')));
        }
        // With no accounts the submenu would be empty, so its parent is greyed.
        login->enabled = i > 0;
        menu.AppendItem(nullptr, 4012, L"创建账号");
        menu.AppendItem(nullptr, 0, L"", true);
    }
    menu.AppendItem(nullptr, 4000, L"系统设置");
    if (standalone_) menu.AppendItem(nullptr, 4013, L"关于");
    if (GetAppOption(L"DebugWindow") == L"1") {
        menu.AppendItem(nullptr, 0, L"", true);
        menu.AppendItem(nullptr, 4010, L"debug window");
        menu.AppendItem(nullptr, 0, L"", true);
    }
    if (standalone_) {
        if (state_ == kSignedOn) menu.AppendItem(nullptr, 4003, L"注销");
        menu.AppendItem(nullptr, 4001, L"退出");
    }
}

void CQirvoIMClientDlg::ShowMainMenu() {
    menu_ = std::make_unique<TalvorMenu>();
    menu_->Create(this);
    BuildMainMenu(*menu_);
    // Opens at the upper left of the button, moved 5 pixels further left.
    const plat::Point at = clientToScreen(plat::Point{btnMainMenu_->rect.left - 5, btnMainMenu_->rect.top});
    const int chosen = menu_->TrackPopupMenu(at.x, at.y);
    if (chosen > 0) OnMenuCommand(chosen);
}

// The common end point for the main menu, the status menu and those tree commands that need no
// item. The two ranges are tested first because their ids carry an index.
void CQirvoIMClientDlg::OnMenuCommand(int id) {
    if (id >= 4020 && id <= 4099) {
        // The id is turned back into a list position, so 4022 means the third account. A position
        // past the end gives null and the command is dropped.
        auto* account = static_cast<PurpleAccount*>(g_list_nth_data(purple_accounts_get_all(), id - 4020));
        if (account == nullptr) return;
        const std::wstring full = imui::FromUtf8OrEmpty(purple_account_get_username(account));
        const char* password = purple_account_get_password(account);
        // Name and password are handed over before the core is shut down, because account and
        // password point into data that belongs to it. The restart then begins with the new login,
        // and SignOn needs the core running again.
        CTalvorAccount::Instance().SetLoginInfo(full.substr(0, full.find(L'@')), imui::FromUtf8OrEmpty(password));
        ShutdownChatCore();
        StartChatCore();
        SignOn();
        return;
    }
    if (id >= 4100 && id <= 4149) {
        // The status is applied only if the box accepted the row.
        if (statusCombo_->setCurSel(id - 4100)) OnStatusSelected();
        return;
    }
    switch (id) {
        case 4001: destroy(); return;
        case 4012: {
            CAddAccountDlg dialog(this);
            if (dialog.RunModal() == plat::IDOK)
                CreateAndRegisterAccount(dialog.userName, dialog.password, dialog.rememberPassword != 0);
            return;
        }
        case 4003:
            // Restarts the core as a login does, but without SignOn, so the user ends up signed
            // off.
            ShutdownChatCore();
            StartChatCore();
            return;
        case 4010: ShowDebugWindow(); return;
        case 4004: {
            // The right is tested here too, since the greyed menu entry is only a display matter.
            // Below the limit the dialog opens; at kMaxOwnedCircles the user gets a message
            // instead.
            if (!CTalvorAccount::Instance().IsMasterhand()) {
                ShowGeneralMessageBox(this, L"圈子", L"只有高手才可以创建圈子！", plat::MB_OK);
            } else if (CountOwnedCircles() < kMaxOwnedCircles) {
                if (GetLiveRoomHooks().showCreateCircle) GetLiveRoomHooks().showCreateCircle();
            } else {
                ShowGeneralMessageBox(this, L"圈子", L"您最多只能创建" + std::to_wstring(kMaxOwnedCircles) + L"个圈子！",
                                      plat::MB_OK);
            }
            return;
        }
        case 4005:
            if (GetLiveRoomHooks().showCircleList) GetLiveRoomHooks().showCircleList();
            return;
        case 4015: ShowFindContact(); return;
        case 4013: ShowGeneralMessageBox(this, L"关于", AboutText(), plat::MB_OK); return;
        case 4152:
            // The hook is optional: the entry does nothing while no function is set.
            if (const auto& share = GetLiveRoomHooks().showStockShare) share();
            return;
        case 4151: ShowMyProfile(JidLeftOfAt(plat::text::fromUtf8(GetCurrentAccountName()))); return;
        case 4000:
            // A settings window that was closed to hidden is thrown away, so the next opening
            // builds a new one and loads the settings again. One still visible is kept with the
            // user's edits and only brought forward.
            if (settings_ && !settings_->isVisible()) settings_.reset();
            if (!settings_) {
                settings_ = std::make_unique<CSystemSettingDlg>();
                if (!settings_->Create()) {
                    // Dropping the failed object lets the next try start from the beginning.
                    settings_.reset();
                    return;
                }
                settings_->LoadSettings();
            }
            settings_->bringToFront();
            settings_->show();
            return;
        case 4002:
            // Only one such dialog exists at a time; an open one is destroyed first. The member
            // keeps the new one alive after this method returns, since show does not wait for an
            // answer.
            if (addGroup_) addGroup_->destroy();
            addGroup_ = std::make_unique<CAddGroupDlg>(this);
            if (addGroup_->Create()) addGroup_->show();
            return;
        default: return;
    }
}
