#include "ui/main_window.h"

#include <cstdlib>

#include <purple.h>

#include "app/portraits.h"
#include "app/qirvo_im_client_app.h"
#include "app/window_registry.h"
#include "button_ex.h"
#include "core/app_options.h"
#include "core/copy_data.h"
#include "core/emotion_catalog.h"
#include "core/foundation.h"
#include "core/install_info.h"
#include "core/room_request.h"
#include "core/user_ids.h"
#include "core/xml_document.h"
#include "dialog_template.h"
#include "menu/menu.h"
#include "net/cookie_manager.h"
#include "net/web_request.h"
#include "panel.h"
#include "picture_box.h"
#include "plugin/plugin_mgr.h"
#include "purple/account_registration.h"
#include "purple/account_services.h"
#include "purple/buddy_services.h"
#include "purple/circle_services.h"
#include "purple/conversation_services.h"
#include "purple/core_setup.h"
#include "purple/talvor_account.h"
#include "push_buttons.h"
#include "skin_images.h"
#include "system/system.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/account_dialog.h"
#include "ui/capture_window.h"
#include "ui/circle_tree.h"
#include "ui/contact_dialogs.h"
#include "ui/contact_info_dialog.h"
#include "ui/controls/combo_box.h"
#include "ui/conversation_window.h"
#include "ui/dialog_parts.h"
#include "ui/dialog_singleton.h"
#include "ui/dialogs.h"
#include "ui/find_contact_dialog.h"
#include "ui/follow_page.h"
#include "ui/history_window.h"
#include "ui/input.h"
#include "ui/key_filter.h"
#include "ui/live_room_hooks.h"
#include "ui/main_window_texts.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/passport_login.h"
#include "ui/profile_dialog.h"
#include "ui/scroll_panel.h"
#include "ui/settings_dialogs.h"
#include "ui/small_dialogs.h"

using TalvorMenu = ::menu::CTalvorMenu;
using TalvorMenuItem = ::menu::CTalvorMenuItem;

namespace {

constexpr std::uintptr_t kCountdownTimer = 1;
constexpr plat::Color kWhite = plat::rgb(255, 255, 255);
// The texts of the toolbar, menu-bar and tab buttons: light enough for the
// dark ground they sit on.
constexpr plat::Color kToolbarText = plat::rgb(176, 194, 226);
constexpr plat::Color kTopFill = plat::rgb(0, 23, 61);

std::wstring fromUtf8(const char* s) { return s ? plat::text::fromUtf8(s) : std::wstring(); }

plat::Font arialBold14() {
    plat::Font f;
    f.face = L"arial";
    f.height = 14;
    f.weight = plat::FW_BOLD;
    return f;
}

// A skinned button with the default pictures and a caption.
ui::CTalvorButtonEx* captionButton(const wchar_t* name, int anchor, int a, int b, int c, int d,
                                   const std::wstring& caption) {
    auto* button = new ui::CTalvorButtonEx(1);
    button->GetStyle()->name = name;
    button->SetAnchor(anchor, a, b, c, d);
    button->caption = caption;
    button->GetStyle()->tooltip = caption;
    button->textColorNormal = button->textColorHover = button->textColorDown = kWhite;
    return button;
}

ui::CTalvorText* colouredLabel(const wchar_t* name, int anchor, int a, int b, int c, int d, plat::Color color) {
    auto* text = new ui::CTalvorText();
    text->GetStyle()->name = name;
    text->SetAnchor(anchor, a, b, c, d);
    text->textColor = color;
    return text;
}

// An icon and a text inside a button, which then draws no caption of its
// own. They sit in a panel that fills the button, or, with `groupWidth`, is
// that wide and centred (tabs change width); none of them takes the mouse.
void decorateButton(ui::CTalvorControlBase* button, const wchar_t* iconId, int iconLeft, int height,
                    const std::wstring& text, int textLeft, int textWidth, plat::Color colour, int groupWidth = 0) {
    auto* group = new ui::CTalvorPanel();
    group->GetStyle()->name = L"panelTop";
    if (groupWidth > 0) group->SetAnchor(0, 0, 0, groupWidth, height);
    else group->SetAnchor(1 | 2 | 4 | 8, 0, 0, 0, 0);
    group->hitTestable = 0;
    button->AddControl(group);
    auto* icon = new ui::CTalvorPictureBox();
    icon->GetStyle()->name = L"icon";
    icon->SetAnchor(1 | 2, iconLeft, (height - 18) / 2, 18, 18);
    icon->SetImage(std::wstring(iconId));
    icon->hitTestable = 0;
    group->AddControl(icon);
    auto* label = new ui::CTalvorText();
    label->GetStyle()->name = L"txtChatRoom";
    label->SetAnchor(1 | 2, textLeft, (height - 18) / 2, textWidth, 18);
    label->textColor = colour;
    label->textAlign = 1 | 2;
    label->text = text;
    label->hitTestable = 0;
    group->AddControl(label);
}

bool isBuddyLike(PurpleBlistNode* node) {
    return node && (PURPLE_BLIST_NODE_IS_BUDDY(node) || PURPLE_BLIST_NODE_IS_CONTACT(node));
}

PurpleBuddy* buddyOf(PurpleBlistNode* node) {
    if (node == nullptr) return nullptr;
    if (PURPLE_BLIST_NODE_IS_BUDDY(node)) return reinterpret_cast<PurpleBuddy*>(node);
    if (PURPLE_BLIST_NODE_IS_CONTACT(node))
        return purple_contact_get_priority_buddy(reinterpret_cast<PurpleContact*>(node));
    return nullptr;
}

PurpleBlistNode* groupNodeOf(PurpleBlistNode* node) {
    PurpleBuddy* buddy = buddyOf(node);
    return buddy ? reinterpret_cast<PurpleBlistNode*>(purple_buddy_get_group(buddy)) : nullptr;
}

// Account signals reach the one main window (there is one per process).
CQirvoIMClientDlg* g_window = nullptr;

}  // namespace

CQirvoIMClientDlg::CQirvoIMClientDlg(std::vector<std::string> args, bool standalone)
    : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{157, 339}, L"Fenrow", 0}), nullptr), args_(std::move(args)), standalone_(standalone) {
    minTrackWidth = 235;
    minTrackHeight = 508;
    menu_ = std::make_unique<TalvorMenu>();
    coreFolder = GetUserDataFolder() / "purple";
    SetDebugWindowOpener([this] { OpenDebugWindow(); });
}

void CQirvoIMClientDlg::OpenDebugWindow() {
    if (!debug_) {
        debug_ = new CDebugDlg(&debug_);
        if (!debug_->Create()) {
            delete debug_;
            debug_ = nullptr;
            return;
        }
        SetDebugLineSink([this](const std::string& line) {
            if (debug_) debug_->AppendLine(line);
        });
        debugSinkInstalled_ = true;
    }
    debug_->show();
    debug_->bringToFront();
}

void CQirvoIMClientDlg::RenameItem(plat::TreeItem item) {
    PurpleBlistNode* node = NodeOf(item);
    if (node == nullptr) return;
    const bool group = PURPLE_BLIST_NODE_IS_GROUP(node);
    PurpleBuddy* buddy = buddyOf(node);
    if (!group && buddy == nullptr) return;
    std::wstring current = group ? GetGroupDisplayName(reinterpret_cast<PurpleGroup*>(node)) : GetBuddyLocalAlias(buddy);
    for (;;) {
        CRenameDlg dialog(current, group, this);
        if (dialog.RunModal() != 1) return;
        if (group && dialog.Name() == current) return;
        PurpleBlistNode* target = group ? node : reinterpret_cast<PurpleBlistNode*>(buddy);
        if (RenameBlistNode(target, plat::text::toUtf8(dialog.Name())) != 0 && group) {
            // A group of that name exists: ask again.
            if (ShowGeneralMessageBox(this, L"提示", L"该好友分组已存在, 请重命名!", plat::MB_OK) == plat::IDOK) continue;
            return;
        }
        if (group) contactTree_.setText(item, LabelOf(node));
        return;
    }
}

CQirvoIMClientDlg::~CQirvoIMClientDlg() {
    SetDebugWindowOpener(nullptr);
    if (debugSinkInstalled_) SetDebugLineSink(nullptr);
    delete debug_;
    debug_ = nullptr;
    destroy();
    if (g_window == this) g_window = nullptr;
}

bool CQirvoIMClientDlg::Create() {
    if (!ui::FindDialogTemplate(kTemplateId)) ui::RegisterDialogTemplate(kTemplateId, {{157, 339}, L"Fenrow", 0});
    if (!ui::CTalvorDialog::Create()) return false;
    if (!standalone_) hide();
    return true;
}

void CQirvoIMClientDlg::ReadCommandLine() {
    if (args_.empty()) return;
    // The login cookie and user name the launcher left beside the program.
    const std::filesystem::path token = plat::sys::programFolder() / "token.dat";
    std::error_code ec;
    if (std::filesystem::is_regular_file(token, ec)) {
        try {
            utils::CXmlDocument doc;
            doc.LoadFile(token);
            std::wstring cookie = doc.Root().FindChild("autologincookie").GetText();
            const std::wstring user = doc.Root().FindChild("username").GetText();
            if (cookie.empty()) cookie = L"vorbe";
            if (!user.empty()) CTalvorAccount::Instance().SetLoginInfo(user, cookie);
        } catch (const std::exception&) {
            // An unreadable token file leaves the window offline.
        }
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(args_[0].c_str(), &end, 10);
    terminal_ = (end && *end == '\0' && end != args_[0].c_str()) ? static_cast<plat::Handle>(value) : 0;
    PostToTerminal(UM_IMREADY, static_cast<plat::WParam>(handle()), 0);
}

void CQirvoIMClientDlg::PostToTerminal(std::uint32_t id, plat::WParam w, plat::LParam l) {
    if (terminal_ != 0) plat::post(terminal_, id, w, l);
}

void CQirvoIMClientDlg::OnCreateControls() {
    // The follow page's lists are windows: they come with the dialog's.
    follow_ = std::make_unique<CFollowPage>();
    follow_->Create(*this);
    statusLine_ = colouredLabel(L"MainWindow::txtAccount", 1 | 2 | 4, 10, 142, 10, 18, kWhite);
    statusLine_->font = std::make_unique<plat::Font>(arialBold14());
    statusLine_->textAlign = 0;  // centred
    AddControl(statusLine_);
    btnReconnect_ = captionButton(L"MainWindow::btnReconnect", 2, 0, 165, 148, 25, L"立即重连");
    btnCancelReconnect_ = captionButton(L"MainWindow::btnReconnect", 2, 0, 195, 148, 25, L"取消重连");
    btnConnect_ = captionButton(L"MainWindow::btnCancelConnect", 2, 0, 195, 100, 25, L"取消连接");
    for (ui::CTalvorButtonEx* b : {btnReconnect_, btnCancelReconnect_, btnConnect_}) {
        b->SetVisible(false);
        AddControl(b);
    }

    panelTop_ = new ui::CTalvorPanel();
    panelTop_->GetStyle()->name = L"panelTop";
    panelTop_->SetAnchor(1 | 2 | 4, 1, 24, 1, 153 - 24 - 2);
    panelTop_->fill = 1;
    panelTop_->fillColor = kTopFill;
    const std::wstring topFrame[9] = {L"MainWindowTopTL", L"MainWindowTopTR", L"MainWindowTopT", L"", L"", L"", L"", L"", L""};
    panelTop_->SetFrameImages(topFrame);
    panelTop_->SetVisible(false);
    AddControl(panelTop_);

    accountLabel_ = colouredLabel(L"MainWindow::txtAccount", 1 | 2 | 4, 66, 42, 12, 18, kWhite);
    accountLabel_->font = std::make_unique<plat::Font>(arialBold14());
    accountLabel_->textAlign = 1 | 2;
    statusText_ = colouredLabel(L"MainWindow::txtAccount", 1 | 2, 66, 62, 80, 16, plat::rgb(184, 204, 241));
    statusText_->textAlign = 1 | 2;
    btnHead_ = captionButton(L"MainWindow::btnHead", 1 | 2, 10, 40, 48, 48, L"");
    btnHead_->GetStyle()->tooltip = L"我的资料";
    picPortrait_ = new ui::CTalvorPictureBox();
    picPortrait_->GetStyle()->name = L"MainWindow::picPortrait";
    picPortrait_->SetAnchor(1 | 2 | 4 | 8, 0, 0, 0, 0);
    picPortrait_->stretch = 1;
    picPortrait_->hitTestable = 0;
    btnHead_->AddControl(picPortrait_);
    // The status button opens the status menu; its icon shows the presence.
    btnStatus_ = captionButton(L"btnStatus", 1 | 2, 104, 62, 28, 17, L"");
    btnStatus_->GetStyle()->tooltip = L"";
    btnStatus_->SetImages(L"StatusButtonNormal", L"StatusButtonHover", L"StatusButtonHover", L"StatusButtonNormal");
    iconStatus_ = new ui::CTalvorPictureBox();
    iconStatus_->GetStyle()->name = L"iconStatus";
    iconStatus_->SetAnchor(1, 2, 0, 11, 11);
    iconStatus_->SetImage(std::wstring(L"IconStatusOnline"));
    iconStatus_->hitTestable = 0;
    btnStatus_->AddControl(iconStatus_);
    for (ui::CTalvorControlBase* c : {static_cast<ui::CTalvorControlBase*>(accountLabel_),
                                      static_cast<ui::CTalvorControlBase*>(statusText_),
                                      static_cast<ui::CTalvorControlBase*>(btnStatus_),
                                      static_cast<ui::CTalvorControlBase*>(btnHead_)}) {
        c->SetVisible(false);
        AddControl(c);
    }
    const wchar_t* toolbarTexts[3] = {L"微博", L"行情", L"新闻"};
    const wchar_t* toolbarIcons[3] = {L"IconWeiBo", L"IconGuba", L"IconNews"};
    for (int i = 0; i < 3; ++i) {
        toolbar_[i] = captionButton(L"btnWeiBo", 1 | 2, 20 + 60 * i, 92, 56, 22, L"");
        toolbar_[i]->GetStyle()->tooltip = toolbarTexts[i];
        toolbar_[i]->SetImages(L"", L"ToobarButtonHover", L"ToobarButtonDown", L"");
        decorateButton(toolbar_[i], toolbarIcons[i], 5, 22, toolbarTexts[i], 25, 30, kToolbarText);
        toolbar_[i]->SetVisible(false);
        AddControl(toolbar_[i]);
    }

    const wchar_t* tabTexts[3] = {L"联系人", L"圈子", L"高手关注"};
    const wchar_t* tabIcons[3] = {L"IconContact", L"IconCircle", L"IconAttention"};
    const int tabLeft[3] = {2, 73, 133}, tabWidth[3] = {71, 60, 83};
    for (int i = 0; i < 3; ++i) {
        auto* tab = new ui::CTalvorPushButtonEx();
        tab->GetStyle()->name = i == 0 ? L"MainWindow::btnContactTree" : i == 1 ? L"MainWindow::btnCircleTree"
                                                                             : L"MainWindow::btnAttentionTree";
        tab->SetAnchor(1 | 2, tabLeft[i], 116, tabWidth[i], 30);
        tab->SetImages(L"TabNormal", L"TabHover", L"TabDown", L"TabNormal");
        // Icon and text centred as one group in the tab.
        const int groupWidth = i == 2 ? 74 : i == 1 ? 46 : 60;
        decorateButton(tab, tabIcons[i], 1, 30, tabTexts[i], 21, groupWidth - 21, kToolbarText, groupWidth);
        tab->textColorNormal = tab->textColorHover = tab->textColorDown = kWhite;
        tab->SetVisible(false);
        tabs_[i] = tab;
        AddControl(tab);
    }

    btnMainMenu_ = captionButton(L"MainWindow::btnMainMenu", 1 | 8, 7, 6, 63, 22, L"");
    btnSearch_ = captionButton(L"MainWindow::btnSearchBuddy", 1 | 8, 75, 6, 80, 22, L"");
    btnChatRoom_ = captionButton(L"MainWindow::btnChatRoom", 1 | 8, 157, 6, 61, 22, L"");
    const struct {
        ui::CTalvorButtonEx* button;
        const wchar_t *icon, *text;
        int iconLeft, textLeft, textWidth;
    } menuBar[] = {
        {btnMainMenu_, L"IconMainMenu", L"主菜单", 4, 22, 50},
        {btnSearch_, L"IconSearch", L"用户查找", 1, 20, 60},
        {btnChatRoom_, L"IconChatRoom", L"聊天室", 1, 20, 50},
    };
    for (const auto& m : menuBar) {
        m.button->GetStyle()->tooltip = m.text;
        m.button->SetImages(L"", L"MenubarButtonHover", L"MenubarButtonDown", L"");
        decorateButton(m.button, m.icon, m.iconLeft, 22, m.text, m.textLeft, m.textWidth, kToolbarText);
    }
    AddControl(btnMainMenu_);
    for (ui::CTalvorButtonEx* b : {btnSearch_, btnChatRoom_}) {
        b->SetVisible(false);
        AddControl(b);
    }
}

bool CQirvoIMClientDlg::onInitDialog() {
    g_window = this;
    ui::CTalvorDialog::onInitDialog();
    // The main window's own frame pictures, where the skin has them.
    const struct {
        ui::Picture ui::HostFrame::*piece;
        const wchar_t* id;
    } pieces[] = {
        {&ui::HostFrame::tl, L"MainWindowTL"}, {&ui::HostFrame::tr, L"MainWindowTR"}, {&ui::HostFrame::t, L"MainWindowT"},
        {&ui::HostFrame::bl, L"MainWindowBL"}, {&ui::HostFrame::br, L"MainWindowBR"}, {&ui::HostFrame::b, L"MainWindowB"},
        {&ui::HostFrame::l, L"MainWindowL"},   {&ui::HostFrame::r, L"MainWindowR"},   {&ui::HostFrame::c, L"MainWindowC"},
    };
    for (const auto& p : pieces)
        if (ui::FindSkinImage(p.id)) frame.*(p.piece) = ui::CloneSkinImage(p.id);
    invalidate();
    ReadCommandLine();
    CreateTrees();
    follow_->openBlog = [this](std::uint64_t id) {
        PostToTerminal(UM_IMOPENBLOG, static_cast<plat::WParam>(id >> 32), static_cast<plat::LParam>(id & 0xFFFFFFFFu));
    };
    follow_->showContactInfo = [this](const std::wstring& user) { ShowContactInfo(user); };
    follow_->refreshLists = [this] { dispatch(UM_REFRESHFOLLOWLISTS); };

    // The buttons' actions: each click runs one operation of the window.
    struct Action {
        ui::CTalvorButtonEx* button;
        std::function<void()> run;
    };
    const Action actions[] = {
        {btnReconnect_, [this] { OnReconnectNow(); }},
        {btnCancelReconnect_, [this] { OnCancelReconnect(); }},
        {btnConnect_, [this] { OnConnectButton(); }},
        {btnMainMenu_, [this] { ShowMainMenu(); }},
        {btnSearch_, [this] { ShowFindContact(); }},
        {btnChatRoom_, [] { if (const auto& open = GetLiveRoomHooks().openChatRooms) open(); }},
        {btnStatus_, [this] { ShowStatusMenu(); }},
        {btnHead_, [this] { ShowMyProfile(CTalvorAccount::Instance().GetUserName()); }},
        {toolbar_[0], [this] { show(plat::ShowCommand::Minimize); PostToTerminal(UM_IMOPENBLOG, 0, 0); }},
        {toolbar_[1], [this] { show(plat::ShowCommand::Minimize); PostToTerminal(UM_IMACTIVATEMAIN); }},
        {toolbar_[2], [this] { show(plat::ShowCommand::Minimize); PostToTerminal(UM_IMOPENNEWS); }},
        {tabs_[0], [this] { SelectTab(0); }},
        {tabs_[1], [this] { SelectTab(1); }},
        {tabs_[2], [this] { SelectTab(2); }},
    };
    for (const Action& a : actions) {
        buttonActions_[a.button] = a.run;
        a.button->clickSignal.connect(this, &CQirvoIMClientDlg::OnButtonClicked);
    }

    ResetMainWindow();
    StartChatCore();
    // Alt+Shift+X: an application-wide key, not a desktop grab, so it
    // works while a window of this client has the keyboard.
    captureKeyFilter_ = plat::addKeyFilter([this](const plat::KeyStroke& k) {
        return OnCaptureKey(k.target, k.vk, k.down, k.repeat);
    });
    SignOn();
    return true;
}

bool CQirvoIMClientDlg::OnCaptureKey(plat::Window* target, int vk, bool down, bool repeat) {
    // The modifiers as the window system knows them, or as their own key
    // strokes told (keys played to a window carry no modifier state).
    if (vk == plat::VK_MENU) altHeld_ = down;
    if (vk == plat::VK_SHIFT) shiftHeld_ = down;
    if (vk != 'X' || !down || repeat) return false;
    const bool alt = altHeld_ || plat::isKeyDown(plat::VK_MENU);
    const bool shift = shiftHeld_ || plat::isKeyDown(plat::VK_SHIFT);
    if (!alt || !shift || plat::isKeyDown(plat::VK_CONTROL)) return false;
    plat::Window* top = target;
    while (top && top->parent() && (top->style() & plat::ws::Child)) top = top->parent();
    OnHotKey(kCaptureHotKeyId, top);
    return true;
}

void CQirvoIMClientDlg::OnHotKey(int id, plat::Window* foreground) {
    if (id != kCaptureHotKeyId) return;
    const LiveRoomHooks& rooms = GetLiveRoomHooks();
    if (foreground && rooms.isRoomWindow && rooms.isRoomWindow(foreground->handle())) return;
    ui::GetCatchScreenDlg().ShowCapture(nullptr);
}

void CQirvoIMClientDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    auto it = buttonActions_.find(sender);
    if (it == buttonActions_.end()) return;
    const std::function<void()> run = it->second;  // the action may rebuild the table
    run();
}

void CQirvoIMClientDlg::CreateTrees() {
    const plat::Rect area = plat::Rect::fromSize(1, 146, 100, 100);
    contactTree_.create(*this, IDC_CONTACT_TREE, area);
    circleGroupTree_.create(*this, IDC_CIRCLE_GROUP_TREE, area);
    circleTree_.create(*this, IDC_CIRCLE_TREE, area);
    circles_ = std::make_unique<CCircleTreeItems>(circleTree_, true);
    circleGroups_ = std::make_unique<CCircleTreeItems>(circleGroupTree_, false);
    for (CTalvorTreeCtrl* t : {&contactTree_, &circleGroupTree_, &circleTree_}) {
        t->setColors(plat::rgb(20, 40, 66), plat::rgb(220, 228, 245));
        t->hide();
    }
    // The contact and circle trees scroll with the skinned bars.
    const wchar_t* panelNames[2] = {L"panelBuddy", L"panelCircle"};
    CTalvorTreeCtrl* scrolled[2] = {&contactTree_, &circleTree_};
    for (int i = 0; i < 2; ++i) {
        auto* panel = new ui::CTalvorScrollPanel();
        panel->GetStyle()->name = panelNames[i];
        panel->barImage = ui::CloneSkinImage(L"ScrollBar");
        panel->SetAnchor(1 | 2 | 4 | 8, 1, 146, 1, 33);
        AddControl(panel);
        panel->AttachWindow(scrolled[i]);
        panel->SetVisible(false);
        treePanels_[i] = panel;
    }
    statusCombo_ = std::make_unique<plat::ComboBox>();
    statusCombo_->create(*this, IDC_STATUS, plat::Rect::fromSize(200, 40, 60, 22), plat::CBS_DROPDOWNLIST);
    statusCombo_->setColors(plat::rgb(20, 37, 63), plat::rgb(122, 141, 173));
    statusCombo_->hide();
    LayoutWindows();
}

void CQirvoIMClientDlg::LayoutWindows() {
    const plat::Rect c = clientRect();
    // The tree pages fill the area between the tabs and the bottom bar.
    const plat::Rect page{1, 146, c.width() - 1, c.height() - 33};
    if (circleGroupTree_.exists()) circleGroupTree_.move(page);
    if (statusCombo_ && statusCombo_->exists()) statusCombo_->move(plat::Rect::fromSize(c.width() - 72, 62, 60, 22));
    if (tabs_[0]) {
        const auto rects = imui::LayoutTabs(c.width(), plat::Rect::fromSize(2, 116, 71, 30));
        for (int i = 0; i < 3; ++i) {
            const int anchor = i == 2 ? (1 | 2 | 4) : (1 | 2);
            tabs_[i]->SetAnchor(anchor, rects[i].left, rects[i].top, i == 2 ? 1 : rects[i].width(), 30);
        }
    }
}

// ---- Connection ------------------------------------------------------------------------

void CQirvoIMClientDlg::ConnectCoreSignals() {
    void* account = CTalvorAccount::Instance().Handle();
    purple_signal_connect(account, "talvor-signed-on", this, PURPLE_CALLBACK(+[](CQirvoIMClientDlg* w) {
                              purple_debug_info("Talvor", "%s", "account signed on\n");
                              w->OnSignedOn();
                              platform::CPluginMgr::Instance().OnSignedOn();
                          }),
                          this);
    purple_signal_connect(account, "talvor-account-got-masterhand", this,
                          PURPLE_CALLBACK(+[](int flag, CQirvoIMClientDlg* w) {
                              purple_debug_info("Talvor", "%s %s\n", "masterhand changed: ",
                                                flag ? "masterhand" : "not masterhand");
                              w->UpdateAccountArea(false);
                          }),
                          this);
    purple_signal_connect(account, "talvor-account-icon-changed", this,
                          PURPLE_CALLBACK(+[](int changed, CQirvoIMClientDlg* w) {
                              if (changed) w->LoadPortrait();
                          }),
                          this);
    purple_signal_connect(purple_accounts_get_handle(), "account-signed-off", this,
                          PURPLE_CALLBACK(+[](PurpleAccount* a, CQirvoIMClientDlg* w) {
                              // The end of a registration's connection.
                              if (IsAccountRegistering(a)) return;
                              purple_debug_info("Talvor", "%s", "account signed off\n");
                              w->OnSignedOff();
                          }),
                          this);
    purple_signal_connect(purple_accounts_get_handle(), "account-status-changed", this,
                          PURPLE_CALLBACK(+[](PurpleAccount*, PurpleStatus*, PurpleStatus*, CQirvoIMClientDlg* w) {
                              w->ShowCurrentStatus();
                          }),
                          this);
}

void CQirvoIMClientDlg::StartChatCore() {
    if (coreStarted_) return;
    coreStarted_ = true;
    SetMainWindowServices(this);
    if (!InitLibpurple(coreFolder)) return;
    ConnectCoreSignals();
}

void CQirvoIMClientDlg::ShutdownChatCore() {
    if (coreStarted_) {
        // The core's shutdown signs the account off (OnSignedOff).
        ShutdownLibpurple();
        // The signals ended with the core; only a core still running (started
        // elsewhere) holds connections of this window.
        if (IsLibpurpleStarted()) purple_signals_disconnect_by_handle(this);
    }
    coreStarted_ = false;
}

void CQirvoIMClientDlg::SignOn() {
    if (state_ != kOffline) return;
    CTalvorAccount& talvor = CTalvorAccount::Instance();
    if (talvor.GetUserName().empty() || talvor.GetPassword().empty()) return;
    StartChatCore();
    state_ = kConnecting;
    for (CCircleTreeItems* t : {circles_.get(), circleGroups_.get()}) {
        t->EnsureHeading(CCircleTreeItems::kCreated);
        t->EnsureHeading(CCircleTreeItems::kJoined);
    }
    btnMainMenu_->SetEnabled(false);
    btnReconnect_->SetVisible(false);
    btnCancelReconnect_->SetVisible(false);
    btnConnect_->SetText(L"取消连接");
    btnConnect_->SetToolTipText(L"取消连接");
    btnConnect_->SetVisible(true);

    PurpleAccount* account = talvor.FindAccount();
    if (account == nullptr) account = talvor.CreateAccount(talvor.GetUserName(), talvor.GetPassword(), true);
    if (account == nullptr) {
        ShowStatusLine(imui::AccountCreationFailedText(talvor.GetUserName()));
        state_ = kOffline;
        btnConnect_->SetVisible(false);
        btnMainMenu_->SetEnabled(true);
        return;
    }
    if (!talvor.GetPassword().empty())
        purple_account_set_password(account, plat::text::toUtf8(talvor.GetPassword()).c_str());
    if (!purple_network_is_available()) {
        purple_debug_warning("account", "Network not connected; skipping reconnect\n");
        ShowStatusLine(L"没有网络连接，请检查网络连接后重连！");
        btnReconnect_->SetVisible(true);
        btnConnect_->SetVisible(false);
        state_ = kOffline;
        btnMainMenu_->SetEnabled(true);
        purple_network_force_online();
        return;
    }
    ConnectTalvorAccount(account);
    purple_account_set_bool(account, "allow_stranger_message", FALSE);
    emotions_.Load();
}

void CQirvoIMClientDlg::RestartAndSignOn() {
    ShutdownChatCore();
    StartChatCore();
    SignOn();
}

void CQirvoIMClientDlg::OnConnectionError(const std::string& textUtf8, int reason) {
    std::wstring message = imui::ConnectionFailedText(plat::text::fromUtf8(textUtf8));
    if (reason == PURPLE_CONNECTION_ERROR_NAME_IN_USE) {
        message = L"相同账号已在其他客户端登录";
        countdown_ = -1;
        PostToTerminal(UM_KICKEDOUT);
    }
    if (!purple_connection_error_is_fatal(static_cast<PurpleConnectionError>(reason))) {
        countdown_ = reconnectSeconds;
        setTimer(kCountdownTimer, countdownTickMs);
        timerRunning_ = true;
        btnCancelReconnect_->SetVisible(true);
    }
    ShowStatusLine(message);
    btnReconnect_->SetVisible(true);
    btnConnect_->SetVisible(false);
}

void CQirvoIMClientDlg::OnNetworkConnected() {
    if (countdown_ < 0) return;
    countdown_ = -1;
    killTimer(kCountdownTimer);
    timerRunning_ = false;
    RestartAndSignOn();
}

void CQirvoIMClientDlg::OnTimerTick() {
    --countdown_;
    if (countdown_ > 0) {
        ShowStatusLine(imui::CountdownText(countdown_));
        return;
    }
    killTimer(kCountdownTimer);
    timerRunning_ = false;
    ShutdownChatCore();
    StartChatCore();
    ShowStatusLine(L"开始连接...");
    SignOn();
}

void CQirvoIMClientDlg::OnReconnectNow() {
    killTimer(kCountdownTimer);
    timerRunning_ = false;
    RestartAndSignOn();
}

void CQirvoIMClientDlg::OnCancelReconnect() {
    killTimer(kCountdownTimer);
    timerRunning_ = false;
    countdown_ = -1;
    btnCancelReconnect_->SetVisible(false);
    ShowStatusLine(L"");
}

void CQirvoIMClientDlg::OnConnectButton() {
    if (state_ == kConnecting) {
        ShutdownChatCore();
        StartChatCore();
        btnConnect_->SetText(L"立即连接");
        btnConnect_->SetToolTipText(L"立即连接");
        ShowStatusLine(L"");
        state_ = kOffline;
        btnMainMenu_->SetEnabled(true);
    } else if (state_ == kOffline) {
        SignOn();
    }
}

void CQirvoIMClientDlg::RefreshFollowLists() {
    if (!follow_ || GetCookieManager().CookieLine().empty()) return;
    follow_->RequestFollowers();
    follow_->RequestFollowings();
}

void CQirvoIMClientDlg::OnSignedOn() {
    state_ = kSignedOn;
    UpdateAccountArea(true);
    for (ui::CTalvorPushButtonEx* t : tabs_) t->SetVisible(true);
    SelectTab(0);
    for (ui::CTalvorControlBase* c : {static_cast<ui::CTalvorControlBase*>(btnSearch_),
                                      static_cast<ui::CTalvorControlBase*>(btnChatRoom_),
                                      static_cast<ui::CTalvorControlBase*>(btnHead_),
                                      static_cast<ui::CTalvorControlBase*>(panelTop_),
                                      static_cast<ui::CTalvorControlBase*>(statusText_),
                                      static_cast<ui::CTalvorControlBase*>(btnStatus_),
                                      static_cast<ui::CTalvorControlBase*>(accountLabel_)})
        c->SetVisible(true);
    for (ui::CTalvorButtonEx* b : toolbar_) b->SetVisible(true);
    statusCombo_->show(plat::ShowCommand::ShowNoActivate);
    btnMainMenu_->SetEnabled(true);
    statusLine_->SetText(L"");
    statusLine_->SetVisible(false);
    btnConnect_->SetVisible(false);
    LoadPortrait();
    ShowAccountStatus(GetCurrentAccount());
    // The sign-in cookies of the web requests: asked from the passport
    // server by the stand-alone client, left by the launcher otherwise.
    if (standalone_) {
        const CTalvorAccount& account = CTalvorAccount::Instance();
        const plat::Handle self = handle();
        StartPassportLogin(account.GetUserName(), account.GetPassword(), [self, this](const std::wstring&, int value) {
            purple_debug_info("Cookie", value ? "passport login succeeded\n" : "passport login refused\n");
            if (value && plat::Window::fromHandle(self) == this) RefreshFollowLists();
        });
    } else if (!LoadCookiesFromTokenFile(plat::sys::programFolder(), L"token.dat")) {
        purple_debug_error("Cookie Error:", "Load token.dat failed.\n");
    } else {
        follow_->RequestFollowings();
    }
}

void CQirvoIMClientDlg::LoadPortrait() {
    portrait_ = LoadAccountPortrait();
    picPortrait_->SetImage(portrait_.get());
}

void CQirvoIMClientDlg::OnSignedOff() {
    state_ = kOffline;
    panelTop_->SetVisible(false);
    ResetMainWindow();
    CloseToolWindows();
    platform::CPluginMgr::Instance().OnSignedOff();
}

void CQirvoIMClientDlg::UpdateAccountArea(bool atSignOn) {
    const bool expert = CTalvorAccount::Instance().IsMasterhand();
    // Only experts create circles: the heading of created circles goes,
    // at sign-on only while it holds none.
    if (!expert && circles_) circles_->DropCreatedHeading(atSignOn);
    // A user who became an expert gets the heading back.
    if (expert && circles_ && state_ == kSignedOn) circles_->EnsureHeading(CCircleTreeItems::kCreated);
    accountLabel_->SetText(imui::AccountLabel(plat::text::fromUtf8(GetCurrentAccountName()), expert));
    btnChatRoom_->SetEnabled(expert);
}

void CQirvoIMClientDlg::ShowStatusLine(const std::wstring& text) {
    statusLine_->SetText(text);
    statusLine_->SetVisible(true);
    statusLine_->Invalidate(&statusLine_->rect, false);
}

void CQirvoIMClientDlg::SetStatusText(const std::wstring& text) { ShowStatusLine(text); }

std::wstring CQirvoIMClientDlg::StatusLine() const { return statusLine_ ? statusLine_->text : std::wstring(); }
std::wstring CQirvoIMClientDlg::AccountText() const { return accountLabel_ ? accountLabel_->text : std::wstring(); }

void CQirvoIMClientDlg::ClearStatusChoices() {
    if (statusCombo_) statusCombo_->resetContent();
}

void CQirvoIMClientDlg::AddStatusChoice(const std::wstring& name, int primitive) {
    if (!statusCombo_ || name == L"Chatty" || name == L"Extended away" || name == L"Offline") return;
    const std::wstring shown = TranslateStatusName(plat::text::toUtf8(name));
    for (int i = 0; i < statusCombo_->count(); ++i)
        if (statusCombo_->text(i).rfind(shown, 0) == 0) return;
    const int index = statusCombo_->addString(shown);
    statusCombo_->setItemData(index, static_cast<std::uintptr_t>(primitive));
}

void CQirvoIMClientDlg::SelectStatusChoice(int primitive) {
    if (!statusCombo_) return;
    for (int i = 0; i < statusCombo_->count(); ++i)
        if (static_cast<int>(statusCombo_->itemData(i)) == primitive) statusCombo_->setCurSel(i);
    ShowCurrentStatus();
}

void CQirvoIMClientDlg::ShowCurrentStatus() {
    if (!statusCombo_ || !statusText_) return;
    const int sel = statusCombo_->curSel();
    const std::wstring shown = sel >= 0 ? statusCombo_->text(sel) : std::wstring();
    statusText_->SetText(L"[" + shown + L"]");
    if (iconStatus_) {
        iconStatus_->SetImage(std::wstring(imui::StatusIconId(shown)));
        btnStatus_->Invalidate(&btnStatus_->rect, false);
    }
}

void CQirvoIMClientDlg::BuildStatusMenu(TalvorMenu& menu) {
    for (int i = 0; statusCombo_ && i < statusCombo_->count() && i < 50; ++i) {
        const std::wstring text = statusCombo_->text(i);
        menu.AppendItem(nullptr, 4100 + i, text)->SetItem(4100 + i, text, imui::StatusIconId(text));
    }
}

void CQirvoIMClientDlg::ShowStatusMenu() {
    menu_ = std::make_unique<TalvorMenu>();
    menu_->Create(this);
    BuildStatusMenu(*menu_);
    const plat::Point at = clientToScreen(plat::Point{btnStatus_->rect.left, btnStatus_->rect.bottom});
    const int chosen = menu_->TrackPopupMenu(at.x, at.y);
    if (chosen > 0) OnMenuCommand(chosen);
}

void CQirvoIMClientDlg::OnStatusSelected() {
    const int sel = statusCombo_->curSel();
    if (sel < 0) return;
    const auto primitive = static_cast<PurpleStatusPrimitive>(statusCombo_->itemData(sel));
    const char* id = purple_primitive_get_id_from_type(primitive);
    if (id == nullptr || std::string(id) == "offline") return;
    if (PurpleAccount* account = GetCurrentAccount()) purple_account_set_status(account, id, TRUE, nullptr);
    ShowCurrentStatus();
}

void CQirvoIMClientDlg::ResetMainWindow() {
    for (CTalvorTreeCtrl* t : {&contactTree_, &circleGroupTree_, &circleTree_})
        if (t->exists()) t->deleteAllItems();
    items_.clear();
    for (CCircleTreeItems* t : {circles_.get(), circleGroups_.get()})
        if (t) t->Forget();
    for (CTalvorTreeCtrl* t : {&contactTree_, &circleGroupTree_, &circleTree_})
        if (t->exists()) t->hide();
    for (ui::CTalvorScrollPanel* p : treePanels_)
        if (p) p->SetVisible(false);
    if (follow_) {
        follow_->ClearFollowers();
        follow_->ClearFollowings();
        follow_->Show(false);
    }
    for (ui::CTalvorPushButtonEx* t : tabs_) {
        t->SetCheck(false);
        t->SetVisible(false);
    }
    for (ui::CTalvorControlBase* c : {static_cast<ui::CTalvorControlBase*>(btnSearch_),
                                      static_cast<ui::CTalvorControlBase*>(btnChatRoom_),
                                      static_cast<ui::CTalvorControlBase*>(btnHead_),
                                      static_cast<ui::CTalvorControlBase*>(statusText_),
                                      static_cast<ui::CTalvorControlBase*>(btnStatus_)})
        c->SetVisible(false);
    for (ui::CTalvorButtonEx* b : toolbar_) b->SetVisible(false);
    if (statusCombo_ && statusCombo_->exists()) statusCombo_->hide();
    accountLabel_->SetText(L"");
    accountLabel_->SetVisible(false);
    btnMainMenu_->SetEnabled(true);
    statusLine_->SetVisible(true);
}

void CQirvoIMClientDlg::CloseToolWindows() {
    validations_.clear();
    ui::CloseDialogSingletons();
    toolWindows_.DestroyAll();
    if (addGroup_) addGroup_->destroy();
    if (settings_) settings_->destroy();
    if (history_) history_->destroy();
    if (addBuddy_) addBuddy_->destroy();
    if (findContact_) findContact_->destroy();
    if (profile_) profile_->destroy();
    findContact_.reset();
    profile_.reset();
    addGroup_.reset();
    settings_.reset();
    history_.reset();
    addBuddy_.reset();
    if (GetLiveRoomHooks().closeCircleWindows) GetLiveRoomHooks().closeCircleWindows();
}

void CQirvoIMClientDlg::SelectTab(int tab) {
    tab_ = tab;
    for (int i = 0; i < 3; ++i) tabs_[i]->SetCheck(i == tab);
    for (int i = 0; i < 2; ++i)
        if (treePanels_[i]) treePanels_[i]->SetVisible(i == tab);
    if (follow_) follow_->Show(tab == 2);
    invalidate(false);
}

// ---- Contact tree ----------------------------------------------------------------------

plat::TreeItem CQirvoIMClientDlg::ItemOf(PurpleBlistNode* node) const {
    auto it = items_.find(node);
    return it == items_.end() ? 0 : it->second;
}

PurpleBlistNode* CQirvoIMClientDlg::NodeOf(plat::TreeItem item) const {
    return item ? reinterpret_cast<PurpleBlistNode*>(contactTree_.itemData(item)) : nullptr;
}

std::wstring CQirvoIMClientDlg::LabelOf(PurpleBlistNode* node) const {
    if (PURPLE_BLIST_NODE_IS_GROUP(node)) {
        auto* group = reinterpret_cast<PurpleGroup*>(node);
        return imui::GroupLabel(GetGroupDisplayName(group), purple_blist_get_group_online_count(group),
                                purple_blist_get_group_size(group, FALSE));
    }
    PurpleBuddy* buddy = buddyOf(node);
    if (buddy == nullptr) return {};
    const std::wstring alias = imui::ShownAlias(GetBuddyLocalAlias(buddy), fromUtf8(purple_buddy_get_name(buddy)));
    return imui::BuddyLabel(alias, TranslateStatusName(plat::text::toUtf8(GetBuddyStatusName(buddy))),
                            IsBuddyChatAllowed(buddy));
}

void CQirvoIMClientDlg::InsertBlistNode(PurpleBlistNode* node) {
    if (node == nullptr || !contactTree_.exists()) return;
    if (PURPLE_BLIST_NODE_IS_GROUP(node)) InsertGroupItem(node);
    else if (isBuddyLike(node)) InsertBuddyItem(node);
}

void CQirvoIMClientDlg::InsertGroupItem(PurpleBlistNode* group) {
    if (ItemOf(group)) return;
    const plat::TreeItem item = contactTree_.insertItem(LabelOf(group), plat::kTreeRoot, plat::kTreeLast,
                                                        reinterpret_cast<std::uintptr_t>(group));
    items_[group] = item;
}

void CQirvoIMClientDlg::InsertBuddyItem(PurpleBlistNode* node) {
    PurpleBlistNode* group = groupNodeOf(node);
    const plat::TreeItem groupItem = ItemOf(group);
    if (groupItem == 0) return;
    // A contact is shown through its priority buddy: both nodes share one item.
    PurpleBlistNode* buddy = reinterpret_cast<PurpleBlistNode*>(buddyOf(node));
    plat::TreeItem item = ItemOf(buddy);
    if (item == 0) item = ItemOf(buddy->parent);
    if (item == 0) {
        item = contactTree_.insertItem(LabelOf(node), groupItem, plat::kTreeLast, reinterpret_cast<std::uintptr_t>(buddy));
        contactTree_.expand(groupItem, true);
    }
    items_[node] = item;
    RefreshGroupOf(node);
}

void CQirvoIMClientDlg::RefreshGroupOf(PurpleBlistNode* node) {
    PurpleBlistNode* group = groupNodeOf(node);
    if (const plat::TreeItem item = ItemOf(group)) contactTree_.setText(item, LabelOf(group));
}

void CQirvoIMClientDlg::UpdateBlistNodeText(PurpleBlistNode* node) {
    if (node == nullptr) return;
    if (!PURPLE_BLIST_NODE_IS_GROUP(node) && !isBuddyLike(node)) return;
    if (isBuddyLike(node) && ItemOf(node) == 0) {
        InsertBuddyItem(node);  // its group arrived after it
        return;
    }
    if (const plat::TreeItem item = ItemOf(node)) contactTree_.setText(item, LabelOf(node));
    if (isBuddyLike(node)) RefreshGroupOf(node);
}

void CQirvoIMClientDlg::ForgetItem(plat::TreeItem item) {
    for (auto it = items_.begin(); it != items_.end();) it = it->second == item ? items_.erase(it) : std::next(it);
}

void CQirvoIMClientDlg::RemoveBlistNode(PurpleBlistNode* node) {
    const plat::TreeItem item = ItemOf(node);
    if (item == 0) return;
    if (PURPLE_BLIST_NODE_IS_GROUP(node)) {
        // The group's children go with its item.
        for (plat::TreeItem child = contactTree_.childItem(item); child; child = contactTree_.nextSibling(child))
            ForgetItem(child);
    }
    contactTree_.deleteItem(item);
    ForgetItem(item);
}

void CQirvoIMClientDlg::InsertCircleNode(const void* node, const std::wstring& name, bool owned) {
    if (circles_) circles_->InsertCircle(node, name, owned);
}

void CQirvoIMClientDlg::UpdateCircleNodeText(const void* node, const std::wstring& name) {
    if (circles_) circles_->UpdateCircle(node, name);
}

void CQirvoIMClientDlg::RemoveCircleNode(const void* node) {
    if (circles_) circles_->RemoveCircle(node);
}

void CQirvoIMClientDlg::BuildCircleMenu(plat::TreeItem item, TalvorMenu& menu) {
    // The circles' own entries come with the circle records; the empty area
    // offers creating (experts only) and joining.
    if (item != 0) {
        const void* circle = circles_ ? circles_->NodeOf(item) : nullptr;
        const LiveRoomHooks& rooms = GetLiveRoomHooks();
        if (circle && rooms.buildCircleMenu) rooms.buildCircleMenu(static_cast<PurpleCircle*>(const_cast<void*>(circle)), menu);
        return;
    }
    menu.AppendItem(nullptr, 4004, L"创建圈子")->enabled = CTalvorAccount::Instance().IsMasterhand();
    menu.AppendItem(nullptr, 4005, L"加入圈子");
}

void CQirvoIMClientDlg::OnTreeNotify(const plat::NotifyHeader& header) {
    if (header.idFrom == IDC_CIRCLE_TREE) {
        plat::TreeItem item = circleTree_.hitTest(circleTree_.screenToClient(plat::Window::cursorPos()));
        if (item) circleTree_.select(item);
        if (header.code == plat::NM_DBLCLK) {
            if (const void* node = item ? circles_->NodeOf(item) : nullptr)
                plat::post(handle(), UM_OPENCIRCLECHAT, reinterpret_cast<plat::WParam>(node));
        } else if (header.code == plat::NM_RCLICK) {
            TalvorMenu circleMenu;
            circleMenu.Create(this);
            BuildCircleMenu(item, circleMenu);
            if (circleMenu.RootPanel()->items.empty()) return;
            const plat::Point at = plat::Window::cursorPos();
            const int chosen = circleMenu.TrackPopupMenu(at.x, at.y);
            const void* circle = item ? circles_->NodeOf(item) : nullptr;
            const LiveRoomHooks& rooms = GetLiveRoomHooks();
            if (chosen > 0 && circle && rooms.runCircleCommand &&
                rooms.runCircleCommand(static_cast<PurpleCircle*>(const_cast<void*>(circle)), chosen))
                return;
            if (chosen > 0) OnMenuCommand(chosen);
        }
        return;
    }
    if (header.idFrom != IDC_CONTACT_TREE) return;
    plat::TreeItem item = contactTree_.hitTest(contactTree_.screenToClient(plat::Window::cursorPos()));
    // The press of the click selected the item under the mouse.
    if (item == 0) item = contactTree_.selected();
    if (item) contactTree_.select(item);
    if (header.code == plat::NM_DBLCLK) {
        PurpleBlistNode* node = NodeOf(item);
        if (PurpleBuddy* buddy = buddyOf(node))
            plat::post(handle(), UM_OPENIMCHAT, reinterpret_cast<plat::WParam>(purple_buddy_get_account(buddy)),
                       reinterpret_cast<plat::LParam>(new std::string(purple_buddy_get_name(buddy))));
    } else if (header.code == plat::NM_RCLICK) {
        TalvorMenu contactMenu;
        contactMenu.Create(this);
        BuildContactMenu(item, contactMenu);
        const plat::Point at = plat::Window::cursorPos();
        const int chosen = contactMenu.TrackPopupMenu(at.x, at.y);
        if (chosen > 0) OnContactCommand(item, chosen);
    }
}

void CQirvoIMClientDlg::BuildContactMenu(plat::TreeItem item, TalvorMenu& menu) {
    PurpleBlistNode* node = NodeOf(item);
    if (node == nullptr) {
        menu.AppendItem(nullptr, 4015, L"添加好友");
        menu.AppendItem(nullptr, 4002, L"添加分组");
        return;
    }
    if (PURPLE_BLIST_NODE_IS_GROUP(node)) {
        if (GetGroupDisplayName(reinterpret_cast<PurpleGroup*>(node)) == L"我的好友") return;
        menu.AppendItem(nullptr, 2002, L"重命名");
        menu.AppendItem(nullptr, 2003, L"删除分组");
        return;
    }
    PurpleBuddy* buddy = buddyOf(node);
    if (buddy == nullptr) return;
    menu.AppendItem(nullptr, 2009, L"发送即时消息");
    menu.AppendItem(nullptr, 0, L"", true);
    menu.AppendItem(nullptr, 2005, L"查看资料");
    menu.AppendItem(nullptr, 2006, L"查看聊天记录");
    if (!IsBuddyChatAllowed(buddy)) {
        menu.AppendItem(nullptr, 0, L"", true);
        menu.AppendItem(nullptr, 2007, L"重新验证");
    }
    menu.AppendItem(nullptr, 0, L"", true);
    menu.AppendItem(nullptr, 2000, L"删除好友");
    groupNames_.clear();
    CollectGroupNames(groupNames_);
    if (groupNames_.size() >= 2) {
        TalvorMenuItem* move = menu.AppendItem(nullptr, 2999, L"移动联系人至");
        const std::wstring own = GetGroupDisplayName(purple_buddy_get_group(buddy));
        for (std::size_t i = 0; i < groupNames_.size() && i <= 50; ++i)
            if (groupNames_[i] != own) menu.AppendItem(move, 3000 + static_cast<int>(i), groupNames_[i]);
    }
    menu.AppendItem(nullptr, 2002, L"修改别名");
    menu.AppendItem(nullptr, 0, L"", true);
    menu.AppendItem(nullptr, 5009, L"发送文件(测试)");
}

void CQirvoIMClientDlg::OnContactCommand(plat::TreeItem item, int id) {
    PurpleBlistNode* node = NodeOf(item);
    PurpleBuddy* buddy = buddyOf(node);
    if (id == 4002 || id == 4015) return OnMenuCommand(id);
    if (id == 2005) {
        if (buddy) ShowContactInfo(JidLeftOfAt(fromUtf8(purple_buddy_get_name(buddy))));
        return;
    }
    if (id >= 3000 && id <= 3050) {
        const std::size_t index = static_cast<std::size_t>(id - 3000);
        if (buddy && index < groupNames_.size()) MoveBuddyToGroup(buddy, plat::text::toUtf8(groupNames_[index]));
        return;
    }
    switch (id) {
        case 2000:
        case 2003:
            if (node && PURPLE_BLIST_NODE_IS_GROUP(node)) {
                auto* group = reinterpret_cast<PurpleGroup*>(node);
                const std::wstring text =
                    L"您确认要删除 [" + GetGroupDisplayName(group) + L"] 组\n\n及该组下所有的联系人吗? \n";
                if (ShowGeneralMessageBox(this, L"删除组", text, plat::MB_OKCANCEL) != plat::IDCANCEL)
                    RemoveGroup(group);
            } else if (buddy) {
                const std::wstring alias = imui::ShownAlias(GetBuddyLocalAlias(buddy), fromUtf8(purple_buddy_get_name(buddy)));
                const std::wstring text = L"您确认要删除以下联系人吗? \n\n[" + alias.substr(0, alias.find(L'@')) + L"]";
                if (ShowGeneralMessageBox(this, L"删除好友", text, plat::MB_OKCANCEL) != plat::IDCANCEL) RemoveBuddy(buddy);
            }
            return;
        case 2002: RenameItem(item); return;
        case 2006:
            // Kind 0: a person's history (1 would ask for a circle's).
            if (buddy) OpenHistoryWindow(purple_buddy_get_account(buddy), 0, purple_buddy_get_name(buddy));
            return;
        case 2007:
            if (buddy) QueryBuddyForMenu(buddy);
            return;
        case 2009:
            if (buddy)
                plat::post(handle(), UM_OPENIMCHAT, reinterpret_cast<plat::WParam>(purple_buddy_get_account(buddy)),
                           reinterpret_cast<plat::LParam>(new std::string(purple_buddy_get_name(buddy))));
            return;
        default: return;
    }
}

// ---- Menus ------------------------------------------------------------------------------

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
        for (GList* l = coreStarted_ ? purple_accounts_get_all() : nullptr; l && i < 80; l = l->next, ++i) {
            const std::wstring name = fromUtf8(purple_account_get_username(static_cast<PurpleAccount*>(l->data)));
            menu.AppendItem(login, 4020 + i, name.substr(0, name.find(L'@')));
        }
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
    const plat::Point at = clientToScreen(plat::Point{btnMainMenu_->rect.left - 5, btnMainMenu_->rect.top});
    const int chosen = menu_->TrackPopupMenu(at.x, at.y);
    if (chosen > 0) OnMenuCommand(chosen);
}

void CQirvoIMClientDlg::OnMenuCommand(int id) {
    if (id >= 4020 && id <= 4099) {
        auto* account = static_cast<PurpleAccount*>(g_list_nth_data(purple_accounts_get_all(), id - 4020));
        if (account == nullptr) return;
        const std::wstring full = fromUtf8(purple_account_get_username(account));
        const char* password = purple_account_get_password(account);
        CTalvorAccount::Instance().SetLoginInfo(full.substr(0, full.find(L'@')), fromUtf8(password));
        ShutdownChatCore();
        StartChatCore();
        SignOn();
        return;
    }
    if (id >= 4100 && id <= 4149) {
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
            ShutdownChatCore();
            StartChatCore();
            return;
        case 4010: ShowDebugWindow(); return;
        case 4004: {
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
            if (const auto& share = GetLiveRoomHooks().showStockShare) share();
            return;
        case 4151: ShowMyProfile(JidLeftOfAt(plat::text::fromUtf8(GetCurrentAccountName()))); return;
        case 4000:
            if (settings_ && !settings_->isVisible()) settings_.reset();
            if (!settings_) {
                settings_ = std::make_unique<CSystemSettingDlg>();
                if (!settings_->Create()) {
                    settings_.reset();
                    return;
                }
                settings_->LoadSettings();
            }
            settings_->bringToFront();
            settings_->show();
            return;
        case 4002:
            if (addGroup_) addGroup_->destroy();
            addGroup_ = std::make_unique<CAddGroupDlg>(this);
            if (addGroup_->Create()) addGroup_->show();
            return;
        default: return;
    }
}

// ---- Conversations -----------------------------------------------------------------

CConversationDlg* CQirvoIMClientDlg::ChatWindowOf(PurpleConversation* conversation) const {
    auto it = chats_.find(conversation);
    return it == chats_.end() ? nullptr : it->second.get();
}

CConversationDlg* CQirvoIMClientDlg::CreateChatWindow(PurpleConversation* conversation, bool focusOwed) {
    auto window = std::make_unique<CConversationDlg>(focusOwed, &emotions_);
    window->openStock = [this](int stockId) { PostToTerminal(UM_IMOPENSTOCK, static_cast<plat::WParam>(stockId), -1); };
    if (!window->Create()) return nullptr;
    window->SetConversation(conversation);
    CConversationDlg* raw = window.get();
    chats_[conversation] = std::move(window);
    return raw;
}

void CQirvoIMClientDlg::OpenChatWindow(PurpleAccount* account, const std::string& userUtf8) {
    if (account == nullptr) {
        purple_debug_error("QirvoIMClientDlg", "assertion failed: account != NULL\n");
        return;
    }
    if (userUtf8.empty()) {
        purple_debug_error("QirvoIMClientDlg", "assertion failed: username != NULL\n");
        return;
    }
    PurpleConversation* conversation =
        purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, userUtf8.c_str(), account);
    if (conversation == nullptr) conversation = purple_conversation_new(PURPLE_CONV_TYPE_IM, account, userUtf8.c_str());
    if (conversation == nullptr) return;
    if (CConversationDlg* window = ChatWindowOf(conversation)) {
        window->show(plat::ShowCommand::Restore);
        window->bringToFront();
        return;
    }
    if (CConversationDlg* window = CreateChatWindow(conversation, true)) {
        window->ShowConversation(true);
        window->show();
    }
}

namespace {

// Whether the top-level window is the one the user is typing in (the
// foreground window of the desktop).
bool HoldsTheKeyboard(const plat::Window& window) {
    plat::Window* w = plat::Window::fromHandle(plat::Window::focus());
    while (w && w->parent() && (w->style() & plat::ws::Child)) w = w->parent();
    return w == &window;
}

}  // namespace

void CQirvoIMClientDlg::AttachConversationToLiveRoom(PurpleConversation* conversation) {
    const LiveRoomHooks& rooms = GetLiveRoomHooks();
    if (conversation && rooms.attachToRoom) rooms.attachToRoom(conversation);
}

void CQirvoIMClientDlg::PresentCircleChat(PurpleConversation* conversation) {
    const LiveRoomHooks& rooms = GetLiveRoomHooks();
    if (conversation && rooms.presentCircleChat) rooms.presentCircleChat(conversation);
}

void CQirvoIMClientDlg::PresentConversation(PurpleConversation* conversation) {
    if (conversation == nullptr) return;
    if (CConversationDlg* window = ChatWindowOf(conversation)) {
        window->ShowConversation(false);
        if (!window->isVisible()) window->show(plat::ShowCommand::ShowNoActivate);
        // The window the user is looking at does not ask for attention.
        if (!HoldsTheKeyboard(*window)) window->flash(true);
        justPresented_ = conversation;
        return;
    }
    // A message for a chat without a window: the window opens minimised and
    // asks for attention instead of taking the focus.
    if (CConversationDlg* window = CreateChatWindow(conversation, false)) {
        window->ShowConversation(true);
        window->show(plat::ShowCommand::Minimize);
        window->flash(true);
        justPresented_ = conversation;
    }
}

void CQirvoIMClientDlg::OnConversationWritten(PurpleConversation* conversation) {
    if (const auto& circle = GetLiveRoomHooks().circleChatWritten;
        circle && purple_conversation_get_type(conversation) == PURPLE_CONV_TYPE_CHAT)
        circle(conversation);
    if (justPresented_ == conversation) {
        justPresented_ = nullptr;
        return;
    }
    ConversationUiData* data = GetConversationUiData(conversation);
    CConversationDlg* window = ChatWindowOf(conversation);
    // Sent messages are written by the window that sent them.
    if (window == nullptr || data == nullptr || data->flags != PURPLE_MESSAGE_RECV) return;
    window->ShowConversation(false);
    if (!HoldsTheKeyboard(*window)) window->flash(true);
}

void CQirvoIMClientDlg::CloseConversationWindow(PurpleConversation* conversation) {
    if (const auto& circle = GetLiveRoomHooks().closeCircleChat) circle(conversation);
    auto it = chats_.find(conversation);
    if (it == chats_.end()) return;
    std::unique_ptr<CConversationDlg> window = std::move(it->second);
    chats_.erase(it);
    window->destroy();
}

void CQirvoIMClientDlg::ShowHistory(const std::wstring& title, const std::vector<std::string>& logPaths) {
    if (!history_) {
        history_ = std::make_unique<CHistoryMsgDlg>(&emotions_);
        if (!history_->Create()) {
            history_.reset();
            return;
        }
    }
    history_->SetLogs(logPaths, title);
    history_->FillTree();
    history_->show(plat::ShowCommand::Restore);
    history_->bringToFront();
}

void CQirvoIMClientDlg::ShowAddContact(const std::wstring& userId) {
    if (!addBuddy_) {
        addBuddy_ = std::make_unique<CAddBuddyDlg>();
        if (!addBuddy_->Create()) {
            addBuddy_.reset();
            return;
        }
    }
    addBuddy_->SetBuddyJid(userId);
    addBuddy_->Refresh();
    addBuddy_->show();
}
void CQirvoIMClientDlg::ShowValidationRequest(const FriendRequest& request) {
    auto* window = new CValidateMsgDlg(handle());
    if (!window->Create()) {
        delete window;  // its destructor denies the request
        return;
    }
    toolWindows_.Add(window);
    validations_.push_back(window);
    window->SetRequest(request);
    // It waits for the user without taking the focus from what they do.
    window->show(plat::ShowCommand::Minimize);
    window->flash(true);
}
// ---- Find contact, contact information, my profile -------------------------------------

void CQirvoIMClientDlg::ShowFindContact() {
    if (findContact_ && (!findContact_->exists() || !findContact_->isVisible())) findContact_.reset();
    if (!findContact_) {
        auto window = std::make_unique<CSearchBuddyDlg>();
        if (!window->Create()) return;
        window->showContactInfo = [this](const std::wstring& user) { ShowContactInfo(user); };
        window->showAddContact = [this](const std::wstring& user) { ShowAddContact(user); };
        findContact_ = std::move(window);
    }
    findContact_->bringToFront();
    findContact_->show();
}

std::wstring CQirvoIMClientDlg::GetFindContactText() {
    return findContact_ && findContact_->exists() ? findContact_->GetSearchText() : std::wstring();
}

void CQirvoIMClientDlg::ShowSearchRows(const std::vector<std::wstring>& rows) {
    if (!findContact_ || !findContact_->exists()) return;
    findContact_->ShowSearchRows(rows);
    findContact_->show();
}

int CQirvoIMClientDlg::ShowContactInfo(const std::wstring& userName) {
    if (GetCurrentAccount() == nullptr) return 0;
    const std::wstring key =
        ContactInfoKey(JidLeftOfAt(plat::text::fromUtf8(GetCurrentAccountName())), userName);
    auto* window = dynamic_cast<CViewBuddyInfoDlg*>(FindNamedWindow(key));
    if (window == nullptr) {
        auto made = std::make_unique<CViewBuddyInfoDlg>(userName);
        if (!made->Create()) return 1;
        window = made.get();
        RegisterNamedWindow(key, window);
        contactInfos_[key] = std::move(made);
    }
    window->RequestUserInfo(userName, 1);
    window->bringToFront();
    window->show();
    return 1;
}

CViewBuddyInfoDlg* CQirvoIMClientDlg::ContactInfoWindow(const std::wstring& userName) const {
    const std::wstring key =
        ContactInfoKey(JidLeftOfAt(plat::text::fromUtf8(GetCurrentAccountName())), userName);
    const auto it = contactInfos_.find(key);
    return it == contactInfos_.end() ? nullptr : it->second.get();
}

void CQirvoIMClientDlg::ShowMyProfile(const std::wstring& userName) {
    if (profile_ && (!profile_->exists() || !profile_->isVisible())) profile_.reset();
    if (!profile_) {
        auto window = std::make_unique<CModifyUserInfoDlg>();
        if (!window->Create()) return;
        profile_ = std::move(window);
        profile_->FetchUserInfo(userName, 1);
    }
    profile_->bringToFront();
    profile_->show();
}

std::wstring CQirvoIMClientDlg::AboutText() const {
    const std::wstring version =
        standalone_ ? GetFileProductVersion(plat::sys::programFolder() / "QirvoIMClient") : GetInstalledVersion();
    return L"版本:" + version + L"\n" + imui::kCopyrightLine;
}

void CQirvoIMClientDlg::ShowNotice(const std::wstring& text) { ShowGeneralMessageBox(nullptr, L"提示", text, plat::MB_OK); }

// ---- Copy data from the terminal -------------------------------------------------

void CQirvoIMClientDlg::OnCopyData(plat::Handle sender, const plat::CopyDataStruct& record) {
    purple_debug_info("CQirvoIMClientDlg", "%s", "*****OnCopyData\n");
    if (state_ != kSignedOn) return;
    // Requests come from the terminal that started this client, no one else.
    if (terminal_ == 0 || sender != terminal_) return;
    try {
        const auto decoded = DecodeCopyData(record.lpData, record.cbData);
        if (!decoded) return;
        purple_debug_info("CQirvoIMClientDlg", "%s", plat::text::toUtf8(decoded->context).c_str());
        if (decoded->type != 6) return;
        RoomRequest request;
        const bool parsed = ParseRoomRequest(decoded->context, request);
        LogChatRoomRequest(decoded->context, request);
        if (!parsed) return;
        if (request.type == L"100") {
            if (request.username.empty()) return;
            const std::wstring jid = UserNameToJid(request.username, GetCurrentServer());
            OpenImWithUser(plat::text::toUtf8(jid), GetCurrentAccount());
            return;
        }
        if (request.name.empty() || request.username.empty() || request.type.empty()) return;
        if (request.permissions.empty()) request.permissions = L"100";
        if (const auto& create = GetLiveRoomHooks().createFromRequest) create(request);
    } catch (const std::exception& e) {
        purple_debug_error("CQirvoIMClientDlg", "copy data: %s\n", e.what());
    }
}

void CQirvoIMClientDlg::LogChatRoomRequest(const std::wstring& context, const RoomRequest& request) {
    const std::string address =
        imui::ChatRoomLogAddress(imui::ServerBase(L"ChatRoomLogServer", "http"), context, request);
    if (address.empty()) return;
    GetWebRequestFactory().CreateRequest([](const utils::THttpResponseResult&) {}, "", 0)->Send(address, utils::kHttpGet);
}

// ---- Messages ---------------------------------------------------------------------------

plat::LResult CQirvoIMClientDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_SIZE: {
            const plat::LResult r = ui::CTalvorDialog::handleMessage(m);
            LayoutWindows();
            return r;
        }
        case UM_OPENCIRCLECHAT: {
            const LiveRoomHooks& rooms = GetLiveRoomHooks();
            if (m.wparam && rooms.openCircleChat) {
                rooms.openCircleChat(reinterpret_cast<PurpleCircle*>(m.wparam));
            }
            return 0;
        }
        case UM_OPENIMCHAT: {
            std::unique_ptr<std::string> user(reinterpret_cast<std::string*>(m.lparam));
            OpenChatWindow(reinterpret_cast<PurpleAccount*>(m.wparam), user ? *user : std::string());
            return 0;
        }
        case UM_DESTROYTOOLWINDOW: {
            auto* window = reinterpret_cast<plat::Window*>(m.wparam);
            std::erase_if(validations_, [window](CValidateMsgDlg* v) { return static_cast<plat::Window*>(v) == window; });
            toolWindows_.Destroy(window);
            return 1;
        }
        case UM_IMQUIT: destroy(); return 0;
        case UM_REFRESHFOLLOWLISTS: RefreshFollowLists(); return 0;
        case UM_IMSHARESTOCKS:
            if (const auto& share = GetLiveRoomHooks().showStockShare) share();
            return 0;
        case UM_IMSHOW:
            show(plat::ShowCommand::Restore);
            bringToFront();
            return 0;
        case plat::WM_CLOSE:
            if (standalone_) destroy();
            else hide();
            return 0;
        case plat::WM_NOTIFY:
            OnTreeNotify(*reinterpret_cast<const plat::NotifyHeader*>(m.lparam));
            return 0;
        case plat::WM_COMMAND:
            if (plat::loWord(m.wparam) == IDC_STATUS && plat::hiWord(m.wparam) == plat::CBN_SELCHANGE) {
                OnStatusSelected();
                return 0;
            }
            break;
        case plat::WM_COPYDATA:
            OnCopyData(static_cast<plat::Handle>(m.wparam), *reinterpret_cast<const plat::CopyDataStruct*>(m.lparam));
            break;
        case plat::WM_TIMER:
            if (m.wparam == kCountdownTimer) OnTimerTick();
            break;
        case plat::WM_DESTROY:
            if (captureKeyFilter_) plat::removeKeyFilter(captureKeyFilter_);
            captureKeyFilter_ = 0;
            ShutdownChatCore();
            if (follow_) {
                follow_->ClearFollowers();
                follow_->ClearFollowings();
            }
            SetMainWindowServices(nullptr);
            CloseToolWindows();
            {
                const plat::LResult r = ui::CTalvorDialog::handleMessage(m);
                if (endsProgram) CQirvoIMClientApp::QuitMainLoop();
                return r;
            }
        default: break;
    }
    return ui::CTalvorDialog::handleMessage(m);
}

void InstallMainWindowFactory(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    SetMainWindowFactory([args]() -> plat::Handle {
        const bool standalone = GetAppOption(L"Standalone") == L"1";
        // Lives until the process ends; its WM_DESTROY ends the loop.
        static CQirvoIMClientDlg* window = nullptr;
        window = new CQirvoIMClientDlg(args, standalone);
        window->endsProgram = true;
        if (!window->Create()) return 0;
        return window->handle();
    });
}
