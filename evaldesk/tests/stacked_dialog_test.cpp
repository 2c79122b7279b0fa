// A stacked dialog with two recording pages: page changes, the modeless
// ending of OK and Cancel, and the order pages hear about their end.
#include "evaldesk/stacked_dialog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "evaldesk/dialog_descriptions.h"
#include "test_app.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"
#include "ui/application.h"

namespace {

// Kept outside the pages because the last entries are written while the dialog and its pages are
// being destroyed. SetUp empties it for each test.
std::vector<std::string> events;

class RecordingPage : public CStackedPage {
public:
    RecordingPage(unsigned id, plat::Window* parent) : CStackedPage(id, parent), id_(id) {}
    void OnPageShow() override { events.push_back("show " + std::to_string(id_)); }
    void OnPageHide() override { events.push_back("hide " + std::to_string(id_)); }
    void OnPageCreated() override { events.push_back("created " + std::to_string(id_)); }
    void OnPageDestroy() override { events.push_back("destroy " + std::to_string(id_)); }

private:
    unsigned id_;
};

class TwoPages : public CStackedDialog {
public:
    explicit TwoPages(plat::Window* parent) : CStackedDialog(parent, evaldesk::IDD_SELE_FML) {}
    // One pair per change: the page's id, then 1 when it was shown or 0 when it was hidden.
    std::vector<std::pair<unsigned, int>> changes;

protected:
    CStackedPage* CreatePage(unsigned id) override { return new RecordingPage(id, this); }
    void OnPageChanged(unsigned id, int shown) override { changes.push_back({id, shown}); }
};

// Counts the notices a stacked dialog posts to its parent.
class Parent : public plat::Window {
public:
    std::vector<plat::WParam> notices;
    plat::LResult handleMessage(plat::Message& m) override {
        // The number matches the m_nNotifyMessage set in the test below; wparam then tells OK (1)
        // from Cancel (2).
        if (m.id == 47000) notices.push_back(m.wparam);
        return plat::Window::handleMessage(m);
    }
    ~Parent() override { destroy(); }
};

class StackedDialog : public ::testing::Test {
protected:
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        events.clear();
    }
};

TEST_F(StackedDialog, PagesShowOneAtATimeAndEndInOrder) {
    {
        // Lives in an inner block so that it is destroyed before the final check, which looks at
        // what the pages heard at their end.
        TwoPages dlg(nullptr);
        ASSERT_TRUE(dlg.Create());
        // Set before the pages are added, as a page's top left corner is expected at this control.
        dlg.m_nPlaceholderId = 374;  // a static of the template marks the place
        dlg.AddPage(evaldesk::IDD_QUERY);
        dlg.AddPage(evaldesk::IDD_INPUT);
        CStackedPage* query = dlg.Page(evaldesk::IDD_QUERY);
        ASSERT_NE(query, nullptr);
        // Adding a page doesn't show it; that takes SetPage.
        EXPECT_FALSE(query->isVisible());
        EXPECT_EQ(query->geometryInParent().topLeft(), dlg.FindControl(374)->rect.topLeft());
        EXPECT_EQ(query->plat::Window::parent(), &dlg);

        dlg.SetPage(evaldesk::IDD_QUERY);
        EXPECT_TRUE(query->isVisible());
        dlg.SetPage(evaldesk::IDD_INPUT);
        EXPECT_FALSE(query->isVisible());
        EXPECT_TRUE(dlg.Page(evaldesk::IDD_INPUT)->isVisible());
        dlg.SetPage(12345);  // never added: the current page goes, nothing comes
        EXPECT_FALSE(dlg.Page(evaldesk::IDD_INPUT)->isVisible());
        // A switch reports the old page's hiding before the new page's showing. The unknown id
        // adds only the hiding of the input page and no entry of its own.
        EXPECT_EQ(dlg.changes, (std::vector<std::pair<unsigned, int>>{
                                   {evaldesk::IDD_QUERY, 1}, {evaldesk::IDD_QUERY, 0}, {evaldesk::IDD_INPUT, 1},
                                   {evaldesk::IDD_INPUT, 0}}));
        // Drops the entries made so far, leaving only those of the destruction.
        events.clear();
    }
    // Both pages were already hidden, yet each still hears hide and then destroy, and one page is
    // finished before the next begins.
    EXPECT_EQ(events, (std::vector<std::string>{"hide 2998", "destroy 2998", "hide 2021", "destroy 2021"}));
}

// Goes through what OK and Cancel do in three situations: no parent, a parent with a notice
// number, and a parent without one.
TEST_F(StackedDialog, ModelessEndingOfOkAndCancel) {
    TwoPages lone(nullptr);
    ASSERT_TRUE(lone.Create());
    lone.dispatch(plat::WM_COMMAND, plat::IDOK, 0);
    EXPECT_TRUE(lone.isVisible()) << "OK without a parent does nothing";
    lone.dispatch(plat::WM_COMMAND, plat::IDCANCEL, 0);
    // Hidden but not destroyed, so the window could be shown again.
    EXPECT_TRUE(lone.exists());
    EXPECT_FALSE(lone.isVisible()) << "Cancel without a parent hides";

    Parent parent;
    ASSERT_TRUE(parent.create(nullptr, plat::Rect::fromSize(0, 0, 100, 100), plat::ws::Frameless));
    TwoPages owned(&parent);
    owned.m_nNotifyMessage = 47000;
    ASSERT_TRUE(owned.Create());
    owned.dispatch(plat::WM_COMMAND, plat::IDOK, 0);
    owned.dispatch(plat::WM_COMMAND, plat::IDCANCEL, 0);
    // The notices are posted, not delivered at once, so events have to be processed until both are
    // in.
    ASSERT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return parent.notices.size() == 2;
    }));
    // The notices arrive in the order of the clicks.
    EXPECT_EQ(parent.notices, (std::vector<plat::WParam>{1, 2}));
    // With a notice number set, the dialog only reports and stays; closing it is left to the
    // parent.
    EXPECT_TRUE(owned.exists());

    // Zero means no notice. Since there is a parent, Cancel now destroys the window, where the
    // lone dialog was merely hidden.
    owned.m_nNotifyMessage = 0;
    owned.dispatch(plat::WM_COMMAND, plat::IDCANCEL, 0);
    EXPECT_FALSE(owned.exists()) << "without a notice the window goes";
}

}  // namespace
