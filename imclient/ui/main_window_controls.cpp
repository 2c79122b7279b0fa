// The main window's windowless controls (status line, account area, tool
// bar, tabs, menu bar) and its tree windows, with their layout.
#include "push_buttons.h"
#include "text_label.h"
#include "ui/circle_tree.h"
#include "ui/controls/combo_box.h"
#include "ui/conversation_window.h"
#include "ui/follow_page.h"
#include "ui/main_window.h"
#include "ui/main_window_texts.h"
#include "ui/scroll_panel.h"

namespace {

constexpr plat::Color kWhite = plat::rgb(255, 255, 255);
// The texts of the toolbar, menu-bar and tab buttons: light enough for the
// dark ground they sit on.
constexpr plat::Color kToolbarText = plat::rgb(176, 194, 226);
constexpr plat::Color kTopFill = plat::rgb(0, 23, 61);

// Returned by value because each label that uses it holds a font object of its own.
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
    // The button is returned without a parent; the caller passes it to AddControl. The same goes
    // for colouredLabel.
    auto* button = new ui::CTalvorButtonEx(1);
    button->GetStyle()->name = name;
    // The meaning of the four numbers depends on the anchor bits: 1 is left, 2 top, 4 right, 8
    // bottom. With 1 | 2 they are left, top, width and height; once 4 is set the third number is
    // the margin on the right instead of a width.
    button->SetAnchor(anchor, a, b, c, d);
    button->caption = caption;
    // The tooltip follows the caption. Callers that pass an empty caption, because decorateButton
    // draws the text, set the tooltip themselves afterwards.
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
    // A fixed-width group has no anchor bits and so stays centred when the button changes width;
    // the other form is tied to all four sides with no margin.
    if (groupWidth > 0) group->SetAnchor(0, 0, 0, groupWidth, height);
    else group->SetAnchor(1 | 2 | 4 | 8, 0, 0, 0, 0);
    // The mouse has to reach the button underneath, or its hover and pressed pictures would fail
    // over the icon and text.
    group->hitTestable = 0;
    button->AddControl(group);
    auto* icon = new ui::CTalvorPictureBox();
    icon->GetStyle()->name = L"icon";
    // Centres the 18-pixel icon by height: a 22-pixel button puts it at 2, a 30-pixel tab at 6.
    // The label below uses the same sum and so lines up with it.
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

}  // namespace

// Creates the windowless controls, most of them hidden; only the status line and the main-menu
// button are left visible. It has to run before SelectTab, which uses the tabs without testing
// them.
void CQirvoIMClientDlg::OnCreateControls() {
    // The follow page's lists are windows: they come with the dialog's.
    follow_ = std::make_unique<CFollowPage>();
    follow_->Create(*this);
    statusLine_ = colouredLabel(L"MainWindow::txtAccount", 1 | 2 | 4, 10, 142, 10, 18, kWhite);
    statusLine_->font = std::make_unique<plat::Font>(arialBold14());
    statusLine_->textAlign = 0;  // centred
    AddControl(statusLine_);
    // The first two form a pair, one above the other. btnConnect_ carries the caption for
    // cancelling a connection, and it sits at the same height as btnCancelReconnect_, so the two
    // overlap if shown together.
    btnReconnect_ = captionButton(L"MainWindow::btnReconnect", 2, 0, 165, 148, 25, L"立即重连");
    btnCancelReconnect_ = captionButton(L"MainWindow::btnReconnect", 2, 0, 195, 148, 25, L"取消重连");
    btnConnect_ = captionButton(L"MainWindow::btnCancelConnect", 2, 0, 195, 100, 25, L"取消连接");
    for (ui::CTalvorButtonEx* b : {btnReconnect_, btnCancelReconnect_, btnConnect_}) {
        b->SetVisible(false);
        AddControl(b);
    }

    // Added before the account area, the toolbar and the tabs, which lie over it.
    panelTop_ = new ui::CTalvorPanel();
    panelTop_->GetStyle()->name = L"panelTop";
    // The height comes to 127, so the panel reaches from 24 to 151 and takes in the tabs, which
    // end at 146.
    panelTop_->SetAnchor(1 | 2 | 4, 1, 24, 1, 153 - 24 - 2);
    panelTop_->fill = 1;
    panelTop_->fillColor = kTopFill;
    const std::wstring topFrame[9] = {L"MainWindowTopTL", L"MainWindowTopTR", L"MainWindowTopT", L"", L"", L"", L"", L"", L""};
    panelTop_->SetFrameImages(topFrame);
    panelTop_->SetVisible(false);
    AddControl(panelTop_);

    // Tied to both sides, so a long account name gains room as the window widens: it starts at 66
    // and stops 12 short of the right edge.
    accountLabel_ = colouredLabel(L"MainWindow::txtAccount", 1 | 2 | 4, 66, 42, 12, 18, kWhite);
    accountLabel_->font = std::make_unique<plat::Font>(arialBold14());
    accountLabel_->textAlign = 1 | 2;
    statusText_ = colouredLabel(L"MainWindow::txtAccount", 1 | 2, 66, 62, 80, 16, plat::rgb(184, 204, 241));
    statusText_->textAlign = 1 | 2;
    // The portrait is a child that fills the button and ignores the mouse, so a click on the
    // picture counts as a click on the button.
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
    // The casts give the list one element type; the four pointers have different classes and the
    // loop could not deduce a common one.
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
        // The buttons start at 20, 80 and 140. Each is 56 wide, which leaves a gap of 4.
        toolbar_[i] = captionButton(L"btnWeiBo", 1 | 2, 20 + 60 * i, 92, 56, 22, L"");
        toolbar_[i]->GetStyle()->tooltip = toolbarTexts[i];
        toolbar_[i]->SetImages(L"", L"ToobarButtonHover", L"ToobarButtonDown", L"");
        decorateButton(toolbar_[i], toolbarIcons[i], 5, 22, toolbarTexts[i], 25, 30, kToolbarText);
        toolbar_[i]->SetVisible(false);
        AddControl(toolbar_[i]);
    }

    const wchar_t* tabTexts[3] = {L"联系人", L"圈子", L"高手关注"};
    const wchar_t* tabIcons[3] = {L"IconContact", L"IconCircle", L"IconAttention"};
    // Starting places that join without gaps: 2 + 71 = 73, 73 + 60 = 133. LayoutWindows replaces
    // them with the places computed from the window's width.
    const int tabLeft[3] = {2, 73, 133}, tabWidth[3] = {71, 60, 83};
    for (int i = 0; i < 3; ++i) {
        // Push buttons are used here because a tab has to keep a checked state, which SelectTab
        // sets.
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

    // With 1 | 8 the second number is the distance from the bottom edge, so the three buttons stay
    // at the foot when the window grows. They take up 6 + 22 = 28 of the 33 pixels that the tree
    // pages leave free there.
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
    // Not hidden like its two neighbours, since the main menu has entries for the offline state as
    // well.
    AddControl(btnMainMenu_);
    for (ui::CTalvorButtonEx* b : {btnSearch_, btnChatRoom_}) {
        b->SetVisible(false);
        AddControl(b);
    }
}

// Creates the real child windows, which need the dialog's own window to exist. The first rectangle
// is only a placeholder; LayoutWindows and the scroll panels set the real places.
void CQirvoIMClientDlg::CreateTrees() {
    const plat::Rect area = plat::Rect::fromSize(1, 146, 100, 100);
    contactTree_.create(*this, IDC_CONTACT_TREE, area);
    circleGroupTree_.create(*this, IDC_CIRCLE_GROUP_TREE, area);
    circleTree_.create(*this, IDC_CIRCLE_TREE, area);
    // Built after the trees are created, as each helper works on one of them. Until then the
    // circle methods find null pointers and do nothing.
    circles_ = std::make_unique<CCircleTreeItems>(circleTree_, true);
    circleGroups_ = std::make_unique<CCircleTreeItems>(circleGroupTree_, false);
    // All three start hidden. SelectTab later shows the contact or circle tree through its panel,
    // but has no branch for circleGroupTree_.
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
        // The margins describe the same area as the page rectangle in LayoutWindows: 1 at the
        // sides, 146 above and 33 below. Change both together.
        panel->SetAnchor(1 | 2 | 4 | 8, 1, 146, 1, 33);
        AddControl(panel);
        // From here on the panel stands for the tree: SelectTab switches the panel, and
        // LayoutWindows does not move the tree itself.
        panel->AttachWindow(scrolled[i]);
        panel->SetVisible(false);
        treePanels_[i] = panel;
    }
    // The hidden box still matters, because its rows are the source of the status menu:
    // BuildStatusMenu reads their texts and a chosen status is set by row number.
    statusCombo_ = std::make_unique<plat::ComboBox>();
    statusCombo_->create(*this, IDC_STATUS, plat::Rect::fromSize(200, 40, 60, 22), plat::CBS_DROPDOWNLIST);
    statusCombo_->setColors(plat::rgb(20, 37, 63), plat::rgb(122, 141, 173));
    statusCombo_->hide();
    LayoutWindows();
}

// Can be called before everything exists, hence the test before each part. Only things not placed
// by fixed anchors are handled here.
void CQirvoIMClientDlg::LayoutWindows() {
    const plat::Rect c = clientRect();
    // The tree pages fill the area between the tabs and the bottom bar.
    const plat::Rect page{1, 146, c.width() - 1, c.height() - 33};
    if (circleGroupTree_.exists()) circleGroupTree_.move(page);
    // Starting 72 from the right edge with a width of 60 leaves a margin of 12, the same as the
    // account label's.
    if (statusCombo_ && statusCombo_->exists()) statusCombo_->move(plat::Rect::fromSize(c.width() - 72, 62, 60, 22));
    if (tabs_[0]) {
        // The rectangle passed in is the first tab's starting place; the places of all three are
        // taken from the result.
        const auto rects = imui::LayoutTabs(c.width(), plat::Rect::fromSize(2, 116, 71, 30));
        for (int i = 0; i < 3; ++i) {
            // The last tab is tied to the right edge too, so its third number is a margin of 1 and
            // not a width. It thus takes up whatever the other two leave.
            const int anchor = i == 2 ? (1 | 2 | 4) : (1 | 2);
            tabs_[i]->SetAnchor(anchor, rects[i].left, rects[i].top, i == 2 ? 1 : rects[i].width(), 30);
        }
    }
}

// Takes 0 for contacts, 1 for circles and 2 for the follow page. The number is kept because
// BuildMainMenu picks its first entries by it.
void CQirvoIMClientDlg::SelectTab(int tab) {
    tab_ = tab;
    for (int i = 0; i < 3; ++i) tabs_[i]->SetCheck(i == tab);
    // Only the first two tabs have a tree panel. For tab 2 both are hidden and the follow page is
    // shown instead.
    for (int i = 0; i < 2; ++i)
        if (treePanels_[i]) treePanels_[i]->SetVisible(i == tab);
    if (follow_) follow_->Show(tab == 2);
    invalidate(false);
}
