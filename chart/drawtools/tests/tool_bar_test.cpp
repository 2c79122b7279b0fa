// The drawing tool bar: its lists, cells, selection, action cells and the
// commands it posts to its owner, driven by mouse and key messages.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <tuple>

#include <gtest/gtest.h>

#include "chart/drawtools/draw_line_tools.h"
#include "chart/drawtools/tool_registry.h"
#include "testkit/support/installed_theme.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"

using plat::Point;

namespace {

// A real window that stands in for the chart: it records the low 16 bits of each WM_COMMAND, the
// command id, in order of arrival and then lets the base class handle the message. The destructor
// destroys the window itself, while the command list still exists.
class Owner : public plat::Window {
public:
    Owner() { create(nullptr, plat::Rect::fromSize(0, 0, 300, 200), plat::ws::Frameless); }
    ~Owner() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_COMMAND) commands.push_back(static_cast<int>(m.wparam & 0xFFFF));
        return plat::Window::handleMessage(m);
    }
    std::vector<int> commands;
};

// Drives the one shared bar instance with window messages. That instance outlives each test, so
// whatever a test changes on it has to be undone in TearDown. Selection shows at once after a
// click, but commands to the owner are posted and arrive only when events are processed.
class ToolBar : public testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        home_ = std::make_unique<testkit::UiHome>();
        // The cell pictures of the build's system folder.
        const char* bin = std::getenv("TALVOR_TEST_BIN");
        // The overloads with an error code do not throw, so a strip that is absent from the build
        // folder does not abort the setup.
        std::error_code ec;
        std::filesystem::create_directories(home_->root() / "sys" / "pic", ec);
        for (const char* strip : {"drawLineTool_normal.png", "drawLineTool_hove.png", "drawLineTool_press.png"})
            std::filesystem::copy_file(std::filesystem::path(bin ? bin : ".") / "sys" / "pic" / strip,
                                       home_->root() / "sys" / "pic" / strip, ec);
        theme_ = std::make_unique<testkit::InstalledTheme>();
        owner_ = std::make_unique<Owner>();
        // The slot captures this fixture, which dies before the bar does, so the connection is
        // kept for TearDown to cut.
        connection_ = bar().connect_SelectSignal([this](int v) { signals_.push_back(v); });
    }
    // The order matters: the signal is cut first, so that resetting the bar no longer reaches
    // signals_, and the bar's window goes before the owner it was created with. The message box
    // answerer is cleared because a test's answerer refers to that test's local variables.
    void TearDown() override {
        connection_.disconnect();
        bar().set_Mode(false);
        bar().destroy_Tools();
        plat::setMessageBoxAnswerer(nullptr);
        owner_.reset();
        theme_.reset();
        home_.reset();
    }
    static CDrawLineTools& bar() { return CDrawLineTools::instance(); }
    // Passes true to set_Position so that the bar goes to (400, 100) even if it is already
    // visible; with false a visible bar stays where it is.
    void show(int group, int host = kToolHostKLine) {
        bar().create_Tools(group, owner_.get(), host);
        bar().set_Position(true, 400, 100);
    }
    // Cells lie three to a row, 29 pixels apart, below a 46-pixel top part; 14 leads to the
    // middle. Index 4 is column 1, row 1, so its y is 46 + 29 + 14 = 89.
    Point cellCentre(int index) const { return {bar().margin + (index % 3) * 29 + 14, 46 + (index / 3) * 29 + 14}; }
    // Gives -1 for a command that the current list lacks. click() would then aim left of the first
    // cell, so it may only be used with commands of the list being shown.
    int indexOf(int command) const {
        const auto& items = bar().items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].command == command) return static_cast<int>(i);
        return -1;
    }
    // Sends the press alone, without a release: the bar acts on button down.
    void click(int command) {
        plat::send(bar().window()->handle(), plat::WM_LBUTTONDOWN, plat::MK_LBUTTON,
                   plat::pointToLParam(cellCentre(indexOf(command))));
    }
    // Waits until the owner has handled `n` posted commands.
    bool commandsReach(std::size_t n) {
        // The posted commands are delivered by the event processing inside the condition, so it
        // must run on each poll. Reaching more than `n` also ends the wait; the comparisons
        // afterwards catch surplus commands.
        return testkit::waitFor([&] {
            plat::Application::processEvents();
            return owner_->commands.size() >= n;
        });
    }

    std::unique_ptr<testkit::UiHome> home_;
    std::unique_ptr<testkit::InstalledTheme> theme_;
    std::unique_ptr<Owner> owner_;
    // Values of the select signal in order: 1 for a picked tool, 0 for Escape. Deselecting by a
    // second click adds nothing.
    std::vector<int> signals_;
    boost::signals2::connection connection_;
};

TEST_F(ToolBar, ListsAndSizes) {
    struct Case {
        int group, host;
        std::size_t cells;
        int height;
    } cases[] = {{0, kToolHostTimeShare, 22, 288}, {3, kToolHostKLine, 6, 114}, {7, kToolHostKLine, 11, 172}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        show(c.group, c.host);
        EXPECT_EQ(bar().items().size(), c.cells);
        EXPECT_EQ(bar().window()->windowRect().width(), 123);
        // Heights follow the rows of three: 22 cells need 8 rows, and 46 + 8 * 29 + 10 = 288. In
        // the same way 6 cells give 114 and 11 cells give 172.
        EXPECT_EQ(bar().window()->windowRect().height(), c.height);
        const auto& last = bar().items().back();
        EXPECT_EQ(last.command, chart::kCmdHideLinesCell);
    }
    EXPECT_TRUE(CDrawLineTools::tool_List(9, kToolHostKLine).empty());
    // Every drawing type is offered by some list.
    for (int type = 1; type <= kToolTypeCount; ++type) {
        bool found = false;
        // Group -1 stands for the time-share list, which is looked up as group 0 with the other
        // host; 0 to 8 are the K-line groups.
        for (int group = -1; group <= 8 && !found; ++group) {
            const auto items = CDrawLineTools::tool_List(group < 0 ? 0 : group, group < 0 ? kToolHostTimeShare : kToolHostKLine);
            found = std::any_of(items.begin(), items.end(), [&](const st_ToolItem& i) { return i.command == chart::drawLineCommand(type); });
        }
        EXPECT_TRUE(found) << type;
    }
    // The name comes from the list being shown, so one command can have two names, or none where
    // the list lacks it.
    show(0, kToolHostTimeShare);
    EXPECT_EQ(bar().get_Name(chart::drawLineCommand(3)), L"箭头");
    show(0);
    EXPECT_EQ(bar().get_Name(chart::drawLineCommand(3)), L"箭头线段");
    show(8);
    EXPECT_EQ(bar().get_Name(chart::drawLineCommand(3)), L"");
}

TEST_F(ToolBar, SelectionCycle) {
    show(0);
    click(chart::drawLineCommand(2));
    EXPECT_EQ(bar().get_SelectedType(), chart::drawLineCommand(2));
    EXPECT_EQ(bar().selected_DrawingType(), 2);
    EXPECT_EQ(signals_, (std::vector<int>{1}));
    click(chart::drawLineCommand(2));  // again: deselected, no signal
    EXPECT_EQ(bar().get_SelectedType(), 0);
    EXPECT_EQ(signals_.size(), 1u);
    click(chart::drawLineCommand(4));
    bar().release_Selection();  // a finished line
    EXPECT_EQ(bar().get_SelectedType(), 0);
    click(chart::drawLineCommand(4));
    bar().close_Tools();  // a hidden bar has nothing selected
    EXPECT_EQ(bar().get_SelectedType(), 0);
    EXPECT_FALSE(bar().is_Visible());

    show(0);
    // Earlier picks have already signalled, so Enter is checked against the count so far.
    const std::size_t before = signals_.size();
    plat::send(bar().window()->handle(), plat::WM_KEYUP, plat::VK_RETURN, 0);
    EXPECT_EQ(signals_.size(), before);  // Enter does nothing
    plat::send(bar().window()->handle(), plat::WM_KEYUP, plat::VK_ESCAPE, 0);
    EXPECT_EQ(signals_.back(), 0);
}

TEST_F(ToolBar, ActionCellsPostToTheOwner) {
    show(0);
    click(chart::kCmdHideLinesCell);
    EXPECT_TRUE(bar().lines_hidden);
    click(chart::kCmdHideLinesCell);  // the second click toggles back through the release
    EXPECT_FALSE(bar().lines_hidden);
    ASSERT_TRUE(commandsReach(2));
    EXPECT_EQ(owner_->commands, (std::vector<int>{chart::kCmdHideLinesCell, chart::kCmdHideLinesCell}));

    // A tool picked while the lines are hidden shows them again.
    bar().set_Mode(true);
    click(chart::drawLineCommand(1));
    EXPECT_FALSE(bar().lines_hidden);
    // The second click had cleared lines_hidden, then set_Mode(true) followed. Picking a tool in
    // that mode posts the hide command again, as the third one.
    ASSERT_TRUE(commandsReach(3));
    EXPECT_EQ(owner_->commands.back(), chart::kCmdHideLinesCell);
    bar().release_Selection();

    std::vector<std::wstring> asked;
    // Captured by reference, so changing it later changes the reply without installing a new
    // answerer.
    int answer = plat::IDNO;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& info) {
        asked.push_back(info.text);
        return answer;
    });
    click(chart::kCmdDrawLineDeleteAll);  // declined: nothing posted, nothing pressed
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"确认要删除所有线吗?"}));
    EXPECT_EQ(bar().get_SelectedType(), 0);
    answer = plat::IDYES;
    click(chart::kCmdDrawLineDeleteAll);
    bar().release_Selection();
    click(chart::kCmdDrawLineDelete);
    // Two toggles, the picked tool, the accepted deletion of all lines and the single deletion
    // make five. Had the declined click posted too, commands[4] would be the delete-all command.
    ASSERT_TRUE(commandsReach(5));
    EXPECT_EQ(owner_->commands[3], chart::kCmdDrawLineDeleteAll);
    EXPECT_EQ(owner_->commands[4], chart::kCmdDrawLineDelete);
}

TEST_F(ToolBar, PlacementsPerHost) {
    show(0);
    bar().set_Position(false, 500, 300);  // visible: neither moved nor recorded
    EXPECT_EQ(bar().window()->windowRect().topLeft(), (Point{400, 100}));
    bar().switch_Host(kToolHostTimeShare);  // never seen: hidden and remembered
    EXPECT_FALSE(bar().is_Visible());
    // Switching the host also swaps the list: these are the 22 time-share cells.
    EXPECT_EQ(bar().items().size(), 22u);
    // The bar is hidden now, so even without force this call moves it, shows it and records the
    // point for the time-share host.
    bar().set_Position(false, 600, 200);
    EXPECT_TRUE(bar().is_Visible());
    bar().switch_Host(kToolHostKLine);
    EXPECT_FALSE(bar().is_Visible());
    bar().switch_Host(kToolHostTimeShare);  // remembered as shown at its point
    EXPECT_TRUE(bar().is_Visible());
    EXPECT_EQ(bar().window()->windowRect().topLeft(), (Point{600, 200}));
}

// Resting the pointer on a cell tips its tool's name there, on every cell
// of both layouts.
TEST_F(ToolBar, EachCellTipsItsNameUnderThePointer) {
    for (const int host : {kToolHostKLine, kToolHostTimeShare}) {
        SCOPED_TRACE(host);
        show(0, host);
        const auto& items = bar().items();
        ASSERT_FALSE(items.empty());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Point centre = cellCentre(static_cast<int>(i));
            plat::send(bar().window()->handle(), plat::WM_MOUSEMOVE, 0, plat::pointToLParam(centre));
            // Without this check an empty name would match a cell that has no tip at all.
            EXPECT_FALSE(items[i].name.empty());
            EXPECT_EQ(bar().window()->tooltipAt(centre), items[i].name) << "cell " << i;
        }
    }
}

TEST_F(ToolBar, Screenshot) {
    for (const auto& [group, host, file] : {std::tuple{0, kToolHostTimeShare, "drawtools_toolbar_timeshare.png"},
                                            std::tuple{0, kToolHostKLine, "drawtools_toolbar_group0.png"}}) {
        show(group, host);
        click(chart::drawLineCommand(4));
        plat::send(bar().window()->handle(), plat::WM_MOUSEMOVE, 0, plat::pointToLParam(cellCentre(0)));
        const plat::Image shot = bar().window()->grab();
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(std::string(DRAWTOOLS_SHOT_DIR) + file));
        // The bar is shared by both rounds, and a click on a tool that is still selected would
        // deselect it.
        bar().release_Selection();
    }
}

}  // namespace
