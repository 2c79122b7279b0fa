// Renders a skinned dialog with every kind of control, and an open pop-up
// menu with a sub-menu, offscreen, and writes them as PNG files into the
// build folder for people to look at.
#include <filesystem>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "combo_box.h"
#include "edit.h"
#include "list_box.h"
#include "menu/menu.h"
#include "panel.h"
#include "picture_box.h"
#include "progress_bar.h"
#include "push_buttons.h"
#include "talvor_button.h"
#include "talvor_dialog.h"
#include "test_env.h"
#include "text_label.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

constexpr int kDemoDialog = 9101;
constexpr plat::Color kLight = plat::rgb(214, 222, 234);
constexpr plat::Color kDim = plat::rgb(130, 140, 156);

// A order-entry dialog of a trading terminal, built in code.
class DemoDialog : public CTalvorDialog {
public:
    DemoDialog() : CTalvorDialog(kDemoDialog, nullptr) {}

    // Creates a control, anchors it and attaches it to its parent. The flags are bits: 1 left, 2
    // top, 4 right, 8 bottom. With one side per axis, the numbers are the distances to those two
    // sides, then width and height: flags 3 with 12, 38, 84, 26 means left 12, top 38, size 84 x
    // 26. The returned pointer is for setting properties; no code here deletes it.
    template <class T>
    T* Add(CTalvorControlBase* to, int flags, int m0, int m1, int m2, int m3) {
        auto* c = new T();
        c->SetAnchor(flags, m0, m1, m2, m3);
        to->AddControl(c);
        return c;
    }
    CTalvorText* Label(CTalvorControlBase* to, int x, int y, int w, const wchar_t* text, plat::Color color = kLight) {
        auto* t = Add<CTalvorText>(to, 3, x, y, w, 20);
        t->text = text;
        t->textAlign = 1;
        t->textColor = color;
        return t;
    }
    CTalvorPanel* Group(int x, int y, int w, int h, const wchar_t* title) {
        auto* p = Add<CTalvorPanel>(this, 3, x, y, w, h);
        // The nine names go by position: the two top corners, then the top edge, the same for the
        // bottom, then left, right and centre. Swapping two would put a piece in the wrong place.
        p->SetFrameImages({L"GroupTL", L"GroupTR", L"GroupT", L"GroupBL", L"GroupBR", L"GroupB", L"GroupL", L"GroupR",
                           L"GroupC"});
        Label(p, 10, 4, w - 20, title, plat::rgb(120, 170, 240));
        return p;
    }
    void Skin(CTalvorButtonEx* b, const wchar_t* caption) {
        b->SetImages(L"ButtonNormal", L"ButtonHover", L"ButtonDown", L"ButtonDisable");
        b->caption = caption;
        b->textColorNormal = b->textColorHover = kLight;
        b->textColorDown = plat::rgb(255, 255, 255);
        b->textColorDisabled = plat::rgb(96, 102, 112);
    }
    // Builds eight picture names from two prefixes and four state suffixes, in the order normal,
    // hover, down, disabled. With the prefixes RadioOn and RadioOff, the hover pictures are
    // RadioOnHover when checked and RadioOffHover when not.
    void Marks(CTalvorRadioBox* r, const wchar_t* on, const wchar_t* off, const wchar_t* caption) {
        const std::wstring a = on, b = off;
        r->SetImages(a + L"Normal", a + L"Hover", a + L"Down", a + L"Disabled");
        r->SetUncheckedImages(b + L"Normal", b + L"Hover", b + L"Down", b + L"Disabled");
        r->caption = caption;
        r->textColorNormal = r->textColorHover = r->textColorDown = kLight;
        r->textColorDisabled = plat::rgb(96, 102, 112);
    }

    void OnCreateControls() override {
        // Tabs across the top of the body.
        const wchar_t* tabs[] = {L"普通委托", L"条件单", L"撤单查询"};
        // A step of 86 with a width of 84 leaves gaps of 2: the tabs start at x 12, 98 and 184.
        for (int i = 0; i < 3; ++i) {
            auto* t = Add<CTalvorPushButtonEx>(this, 3, 12 + i * 86, 38, 84, 26);
            t->SetImages(L"TabNormal", L"TabHover", L"TabDown", L"TabNormal");
            t->caption = tabs[i];
            t->textColorNormal = kDim;
            t->textColorHover = kLight;
            t->textColorDown = plat::rgb(255, 255, 255);
            if (i == 0) t->SetCheck(true);
        }
        auto* logo = Add<CTalvorPictureBox>(this, 6, 12, 38, 32, 16);
        logo->SetImage(FindSkinImage(L"TitleIcon"));

        // Order group: labels, edits, combo, direction radios.
        CTalvorPanel* order = Group(12, 72, 300, 200, L"委托信息");
        Label(order, 12, 30, 70, L"证券代码");
        Label(order, 12, 62, 70, L"委托价格");
        Label(order, 12, 94, 70, L"委托数量");
        Label(order, 12, 126, 70, L"报价方式");
        code = Add<CTalvorEdit>(order, 3, 90, 28, 120, 22);
        code->textCache = L"600036";
        price = Add<CTalvorEdit>(order, 3, 90, 60, 120, 22);
        price->textCache = L"35.10";
        amount = Add<CTalvorEdit>(order, 3, 90, 92, 120, 22);
        amount->textCache = L"1000";
        for (CTalvorEdit* e : {code, price, amount}) {
            e->bgNormal = plat::rgb(16, 19, 24);
            e->textNormal = plat::rgb(255, 214, 90);
            e->digitsOnly = 0;
        }
        combo = Add<CTalvorComboBox>(order, 3, 90, 124, 120, 24);
        auto* name = Label(order, 218, 30, 76, L"招商银行", plat::rgb(255, 214, 90));
        name->textAlign = 1;
        auto* buy = Add<CTalvorRadioBox>(order, 3, 12, 160, 80, 20);
        Marks(buy, L"RadioOn", L"RadioOff", L"买入");
        buy->checked = 1;
        auto* sell = Add<CTalvorRadioBox>(order, 3, 100, 160, 80, 20);
        Marks(sell, L"RadioOn", L"RadioOff", L"卖出");
        auto* margin = Add<CTalvorRadioBox>(order, 3, 188, 160, 100, 20);
        Marks(margin, L"RadioOn", L"RadioOff", L"融资买入");
        // Disabled and not checked, this one covers RadioOffDisabled; the locked check box in the
        // options group covers CheckOnDisabled.
        margin->SetEnabled(false);

        // Options group: check boxes, a switch, a link and a progress bar.
        CTalvorPanel* options = Group(324, 72, 264, 200, L"交易选项");
        auto* confirm = Add<CTalvorCheckBox>(options, 3, 12, 30, 200, 20);
        Marks(confirm, L"CheckOn", L"CheckOff", L"下单前确认");
        confirm->checked = 1;
        auto* sound = Add<CTalvorCheckBox>(options, 3, 12, 56, 200, 20);
        Marks(sound, L"CheckOn", L"CheckOff", L"成交提示音");
        auto* locked = Add<CTalvorCheckBox>(options, 3, 12, 82, 200, 20);
        Marks(locked, L"CheckOn", L"CheckOff", L"自动撤单(不可用)");
        locked->checked = 1;
        locked->SetEnabled(false);
        Label(options, 12, 112, 120, L"闪电下单");
        auto* sw = Add<CTalvorSwitchButton>(options, 3, 120, 113, 36, 18);
        sw->SetImages(L"SwitchNormal", L"SwitchHover", L"SwitchDown", L"SwitchDisable");
        sw->SetCheck(true);
        auto* link = Add<CTalvorLinkButton>(options, 3, 170, 112, 80, 20);
        link->caption = L"交易规则说明";
        link->textColorNormal = plat::rgb(110, 170, 250);
        link->textAlign = 1;
        Label(options, 12, 142, 120, L"资金可用 68%", kDim);
        auto* bar = Add<CTalvorProgressBar>(options, 3, 12, 164, 240, 10);
        bar->leftImage = CloneSkinImage(L"ProgressLeft");
        bar->rightImage = CloneSkinImage(L"ProgressRight");
        bar->trackImage = CloneSkinImage(L"ProgressTrack");
        bar->fillImage = CloneSkinImage(L"ProgressFill");
        bar->SetMax(100);
        bar->SetPos(68);

        // Recent orders: an owner-drawn list.
        Label(this, 12, 282, 200, L"当日委托", plat::rgb(120, 170, 240));
        // Left, top and right are all anchored, so the numbers are left 12, top 304, right 12 and
        // height 96, and the width follows the dialog.
        list = Add<CTalvorListBox>(this, 1 | 2 | 4, 12, 304, 12, 96);
        list->bgColor = plat::rgb(18, 21, 27);
        list->textColor = kLight;
        list->selBgColor = plat::rgb(44, 70, 112);
        list->selTextColor = plat::rgb(255, 255, 255);
        // Four rows of 24 make up the list's height of 96, one for each order added below.
        list->itemHeight = 24;
        for (const wchar_t* t : {L"09:31:05  买入  600036 招商银行   1000股  35.10  已成",
                                 L"10:02:47  卖出  601398 工商银行   5000股   5.21  已成",
                                 L"10:15:12  买入  000858 五 粮 液    200股 138.50  已报",
                                 L"13:20:33  卖出  600519 贵州茅台    100股 1688.0  部成"})
            list->AddItem(t);

        // Buttons along the bottom.
        auto* ok = Add<CTalvorButtonEx>(this, 4 | 8, 108, 12, 88, 28);
        Skin(ok, L"下单");
        auto* cancel = Add<CTalvorButtonEx>(this, 4 | 8, 12, 12, 88, 28);
        Skin(cancel, L"取消");
        auto* reset = Add<CTalvorButtonEx>(this, 1 | 8, 12, 12, 88, 28);
        Skin(reset, L"重填");
        reset->SetEnabled(false);
        // The test finds the 下单 button as the fourth child from the end. That holds because it,
        // 取消, 重填 and this button are the last four controls added to the dialog itself; another
        // one added after them would shift the look-up.
        native = Add<CTalvorButton>(this, 1 | 8, 108, 12, 88, 28);
        native->caption = L"查询持仓";
        native->imageNormal = CloneSkinImage(L"ButtonNormal");
        native->imageHover = CloneSkinImage(L"ButtonHover");
        native->imageDown = CloneSkinImage(L"ButtonDown");
        native->textColorNormal = kLight;
    }

    // Null until OnCreateControls has run; the test reaches the controls through these after
    // Create.
    CTalvorEdit *code = nullptr, *price = nullptr, *amount = nullptr;
    CTalvorComboBox* combo = nullptr;
    CTalvorListBox* list = nullptr;
    CTalvorButton* native = nullptr;
};

fs::path ShotPath(const char* name) { return fs::path(UICONTROLS_SHOT_DIR) / name; }

TEST(Screenshots, SkinnedDialogWithEveryControlKind) {
    // The skin has to be loaded first, because OnCreateControls looks its pictures up by name.
    test::LoadTestSkin();
    RegisterDialogTemplate(kDemoDialog, {{400, 300}, L"闪电下单 - 招商银行(600036)", WS_MINIMIZEBOX | WS_MAXIMIZEBOX});
    DemoDialog dlg;
    // This must stop the test on failure: the lines below go through pointers that stay null
    // unless OnCreateControls has run.
    ASSERT_TRUE(dlg.Create());
    for (CTalvorEdit* e : {dlg.code, dlg.price, dlg.amount}) e->SetText(e->textCache);
    for (const wchar_t* t : {L"限价委托", L"市价委托", L"对手方最优"}) dlg.combo->addString(t);
    dlg.combo->setCurSel(0);
    dlg.list->setCurSel(1);
    // Hover the 下单 button so one state picture differs.
    CTalvorControlBase* ok = dlg.children.children[dlg.children.children.size() - 4];
    // The move is dispatched straight to the dialog, aimed at the centre of the button, so the
    // real mouse plays no part. Pending messages are pumped before the picture is grabbed.
    dlg.dispatch(plat::WM_MOUSEMOVE, 0, plat::pointToLParam(ok->rect.center()));
    test::PumpPending();
    plat::Image shot = dlg.grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), dlg.clientRect().width());
    ASSERT_TRUE(shot.save(ShotPath("uicontrols_dialog.png")));
    // The frame's caption band is drawn (light steel) and the body is dark.
    EXPECT_GT((shot.pixel(200, 15) >> 16) & 0xFF, 120u);
    // Pixels are ARGB, so the shift by 16 reads red. The point lies below the groups, which end at
    // y 72 + 200 = 272, and above the list, which starts at 304.
    EXPECT_LT((shot.pixel(200, 290) >> 16) & 0xFF, 60u);
}

// TrackPopupMenu does not return until the menu closes, so the key presses and grabs cannot follow
// it in the test body. They sit in runner.run, which a message posted beforehand starts while the
// menu is open, and their last step closes the menu.
TEST(Screenshots, OpenPopupMenuWithSubMenu) {
    test::LoadTestSkin();
    plat::Window owner;
    ASSERT_TRUE(owner.create(nullptr, plat::Rect::fromSize(0, 0, 420, 300), plat::ws::Frameless));
    menu::CTalvorMenu m;
    m.Create(&owner);
    m.AppendItem(nullptr, 101, L"买入")->shortcut = L'B';
    m.AppendItem(nullptr, 102, L"卖出")->shortcut = L'S';
    m.AppendItem(nullptr, 0, L"", true);
    menu::CTalvorMenuItem* tools = m.AppendItem(nullptr, 0, L"画线工具");
    m.AppendItem(tools, 201, L"趋势线");
    m.AppendItem(tools, 202, L"黄金分割")->checked = true;
    m.AppendItem(tools, 203, L"平行通道");
    m.AppendItem(tools, 0, L"", true);
    m.AppendItem(tools, 204, L"删除全部画线");
    m.AppendItem(nullptr, 103, L"加入自选股")->checked = true;
    m.AppendItem(nullptr, 104, L"F10 个股资料");
    m.AppendItem(nullptr, 105, L"复权设置")->enabled = false;

    plat::Image composed;
    struct Runner : plat::Window {
        std::function<void()> run;
        plat::LResult handleMessage(plat::Message& msg) override {
            if (msg.id == plat::WM_APP && run) {
                run();
                return 0;
            }
            return plat::Window::handleMessage(msg);
        }
        // Destroys the window while the object is still a Runner, so a message handled during
        // destruction still reaches the override above, and run still exists.
        ~Runner() override { destroy(); }
    } runner;
    ASSERT_TRUE(runner.create(nullptr, plat::Rect::fromSize(0, 0, 10, 10), plat::ws::Frameless));
    runner.run = [&] {
        menu::CTalvorMenuPanel* root = menu::CTalvorMenu::Current()->RootPanel();
        plat::Window* w = root->Window();
        // Three presses go to 买入, 卖出 and 画线工具, since the separator is not a stop. The keys keep
        // going to the root panel's window even after the sub-menu has opened.
        for (int k : {plat::VK_DOWN, plat::VK_DOWN, plat::VK_DOWN}) w->dispatch(plat::WM_KEYDOWN, k, 0);
        w->dispatch(plat::WM_KEYDOWN, plat::VK_DOWN, 0);  // 黄金分割 in the sub-menu
        menu::CTalvorMenuPanel* sub = tools->subMenu.get();
        test::PumpPending();
        // A dark chart-like backdrop with both panels at their places.
        const int left = root->x - 20, top = root->y - 20;
        // Panel positions are shifted by left and top, which leaves 20 free before the root panel.
        // With root at (60, 40) and 220 high, and sub at (200, 110) sized 150 x 120, left is 40
        // and top is 20, so the picture is 200 + 150 + 20 - 40 = 330 wide and max(220, 210) + 40 =
        // 260 high.
        composed = plat::Image(sub->x + sub->width + 20 - left, std::max(root->height, sub->y + sub->height - top) + 40);
        {
            plat::Canvas c(composed);
            c.fillRect(plat::Rect::fromSize(0, 0, composed.width(), composed.height()), plat::rgb(14, 16, 20));
            c.setPen(plat::Pen{plat::PenStyle::Dot, 0, plat::rgb(70, 20, 20)});
            for (int y = 10; y < composed.height(); y += 30) c.line(0, y, composed.width(), y);
            c.drawImage(w->grab(), root->x - left, root->y - top);
            if (sub->IsOpen()) c.drawImage(sub->Window()->grab(), sub->x - left, sub->y - top);
        }
        // Nothing else in the test closes the menu, so without this key TrackPopupMenu would keep
        // waiting.
        w->dispatch(plat::WM_KEYDOWN, plat::VK_ESCAPE, 0);
    };
    // Posted, not dispatched: the message has to wait in the queue until the menu's own loop picks
    // it up, because run needs a current menu with an open root panel.
    plat::post(runner.handle(), plat::WM_APP);
    EXPECT_EQ(m.TrackPopupMenu(60, 40), -1);
    // Only runner.run fills composed, so a null picture here means that the handler never got as
    // far as drawing.
    ASSERT_FALSE(composed.isNull());
    ASSERT_TRUE(composed.save(ShotPath("uicontrols_menu.png")));
}

}  // namespace
}  // namespace ui
