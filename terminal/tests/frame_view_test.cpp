// The frame and the view in one offscreen process: input relayed to the
// page, moves coalesced by the 50 ms timer, Esc and the function keys, the
// content commands by class name, page files written at exit, the close
// with its exit question, and the IM client's messages.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "content_factory.h"
#include "data_api.h"
#include "datahelpers/json.h"
#include "http_server.h"
#include "input_spirit.h"
#include "irregular_dialog.h"
#include "process_msg.h"
#include "quotation/first_rows_paint.h"
#include "qvnodepanel.h"
#include "qvserialize.h"
#include "qvutility.h"
#include "select_goods_dlg.h"
#include "standin/main_tab_standin.h"
#include "system/atomic_file.h"
#include "system/ini_file.h"
#include "system/system.h"
#include "terminal/helpers/cloud_auto_share.h"
#include "terminal/helpers/download_to_file.h"
#include "terminal/lua/lua_scripts.h"
#include "terminal/shell/countdown_notice.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/owned_text.h"
#include "terminal/shell/shell_ids.h"
#include "terminal/shell/specifically_edition.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/file_size_limit.h"
#include "testkit/support/processes.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/controls/edit.h"
#include "ui/input_method.h"
#include "ui/key_filter.h"
#include "ui/menu.h"
#include "ui/message_ids.h"
#include "ui/mouse_filter.h"
#include "ui/runtime_class.h"
#include "ui/soft_check.h"

namespace {

namespace fs = std::filesystem;
using namespace shell;

// A content that keeps what the page handed it, and a name it stores in
// the page file.
class ProbeContent : public QvContent {
public:
    // Declared here and implemented below the class under its own name. The page tests read files
    // back and expect a dynamic_cast to ProbeContent to succeed, which needs the class to be
    // creatable from what a page file stores.
    DECLARE_QV_CONTENT(ProbeContent)
    struct Seen {
        // One entry per standard message, in order of arrival. The message is stored by value, so
        // a test can look at it long after the dispatch has returned.
        int code;
        WINDOWS_MSG msg;
    };
    // The type is what the page and the view see of the content. Most tests leave it at 0; the
    // auto-share test passes 5 so that the probe is treated as a K-line content.
    explicit ProbeContent(int type = 0) { contentType = type; }
    // One method serves both directions: archive type 0 reads the name, another type writes it.
    // The "Probe" scope has to open first. When it does not, nothing is read or written and the
    // name keeps the value it had.
    void Serialize(QvSerialize& archive) override {
        QvSerializeWrapper scope(archive, "Probe", 1);
        if (!scope.IsOK()) return;
        if (scope.ArchiveType() == 0) scope.Get("Name", name);
        else scope.Set("Name", name);
    }
    // Puts the name under the same scope and key as Serialize, but through MemSet. The two must
    // stay alike, or a layout kept in memory would not read back through Serialize.
    void SaveToMemory(QvSerialize& archive) override {
        QvSerializeWrapper scope(archive, "Probe", 1);
        if (scope.IsOK()) scope.MemSet("Name", name);
    }
    // Records first and answers afterwards, so a refused key is still counted. The answer is 0
    // except for the release of Escape, which returns escAnswer: the tests use -1 for "not taken"
    // and 1 for "taken".
    int DealStandardMessage(int code, WINDOWS_MSG msg) override {
        seen.push_back({code, msg});
        return code == UM_KEYUP && msg.nChar == plat::VK_ESCAPE ? escAnswer : 0;
    }
    // The lParam is read as a pointer for UM_AUTOSHARE alone, since other messages carry other
    // things there. The commodity id is copied out at once, so nothing here depends on how long
    // the request lives.
    int DealCustomizedMessage(int code, MSG_PARAM param) override {
        custom.push_back(code);
        if (code == static_cast<int>(UM_AUTOSHARE))
            shared.push_back(reinterpret_cast<const AutoShareRequest*>(param.lParam)->commodityId);
        return 0;
    }
    // The comparison yields 0 or 1 and is added up, so three key-ups among ten messages give 3.
    int count(int code) const {
        int n = 0;
        for (const Seen& s : seen) n += s.code == code;
        return n;
    }
    // Walks backwards to the newest message of this code and returns nullptr when there was none.
    // The pointer leads into the vector, so it holds only until the next message is recorded; the
    // tests read it in the same statement.
    const Seen* last(int code) const {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->code == code) return &*it;
        return nullptr;
    }
    // Goods 0 stands for a pane without goods. The Insert test relies on that: with 0 the view
    // asks nothing of the user blocks.
    link_message_info get_goods_info() override { return {goods, 0}; }
    std::uint32_t goods = 0;
    std::string name = "probe";
    std::vector<Seen> seen;
    std::vector<int> custom;
    std::vector<std::uint32_t> shared;
    // The default leaves Escape untaken, so a test that does not care about it sees the tab step
    // back.
    int escAnswer = -1;
};
IMPLEMENT_QV_CONTENT(ProbeContent, QvContent)

// A window of "another program" that keeps the messages and copy-data
// records it gets.
class Recorder : public plat::Window {
public:
    // Destroys the window while the vectors and this class's handleMessage still exist. Left to
    // the base destructor, a message arriving then would no longer reach this override.
    ~Recorder() override { destroy(); }
    // Private ids are noted and then still go on to the base class. Copy-data ends here with 1,
    // which tells the sender that the record was taken.
    plat::LResult handleMessage(plat::Message& m) override {
        // The threshold keeps the system's own low message ids out, so a test can compare the
        // whole list with what the view sent.
        if (m.id >= 45000) got.push_back(m.id);
        if (m.id == plat::WM_COPYDATA) {
            const auto* data = reinterpret_cast<const plat::CopyDataStruct*>(m.lparam);
            // A record counts as decoded only when justdoit succeeds. The raw bytes are kept in
            // either case and with their given length, because copy-data need not end in a zero.
            CRecvProcessMsg record(data);
            if (record.justdoit()) records.emplace_back(record.gettype(), record.getcontext());
            raw.emplace_back(static_cast<const char*>(data->lpData), data->cbData);
            return 1;
        }
        return Window::handleMessage(m);
    }
    std::vector<std::uint32_t> got;
    std::vector<std::pair<int, std::wstring>> records;
    std::vector<std::string> raw;
};

// Each test gets a home folder of its own, but SetUp does not open the frame. The hooks have to be
// complete before the frame is created, so the test fills them and then calls open. Hooks capture
// test locals by reference; a test whose hook runs at the frame's end therefore resets frame_
// inside its body, while those locals still live.
class FrameViewTest : public ::testing::Test {
protected:
    // The application comes first, as the later steps and windows build on it. The data API, the
    // first-rows handler and the panel mode belong to the process and not to the frame, so each
    // test sets them again instead of trusting what the one before left.
    void SetUp() override {
        testkit::uiApp(true);
        home_ = std::make_unique<testkit::UiHome>();
        // Quote lists made by command ask nothing of a data service here.
        qvquote::setDataApi(qvquote::DataApi{});
        // No first board is awaited unless a test awaits one (an earlier
        // program start in this process may have left its wait).
        qvquote::SetFirstRowsPaintedHandler(nullptr);
        fs::create_directories(pages());
        QvNodePanel::SetAppMode(APPMODE_VIEW);
    }
    void TearDown() override {
        // The frame goes before the home folder because its end still writes there: page files and
        // the tray options. With the order turned round, those writes would meet a folder that is
        // gone.
        frame_.reset();
        // A K-line made here (once the chart library is loaded) starts the
        // data host for its data: it ends with the test, not in the next one.
        testkit::endFeedhostService();
        // These three are shared by the whole process. They are put back so that the next test in
        // this binary, in this fixture or another, starts from the ordinary state.
        SpecificallyEdition::GetInstance().Reset();
        QvNodePanel::SetAppMode(APPMODE_VIEW);
        qvquote::setDataApi(qvquote::feedportDataApi());
        home_.reset();
    }
    // The folder handed to the view in open. Page files written here by name are the ones
    // LoadPageByName finds and the ones rewritten when the frame ends.
    fs::path pages() const { return home_->root() / "QvPage" / "1280"; }
    fs::path settings() const { return home_->root() / "sys" / "talvor.ini"; }

    // Ownership of the tab passes to the frame, and tab_ keeps a plain pointer to read its
    // records. That pointer is good only while frame_ lives. The page folder is set after Create
    // because the view does not exist earlier.
    void open(CMainFrame::Hooks hooks = {}) {
        auto tab = std::make_unique<standin::MainTabStandin>();
        tab_ = tab.get();
        frame_ = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame_->Create(plat::Rect{0, 0, 1280, 800}, std::move(tab), std::move(hooks)));
        frame_->show();
        view()->SetPageFolder(pages());
    }
    // Valid after open and before the frame is reset; neither this nor page() checks for a missing
    // frame.
    CTalvorView* view() const { return frame_->GetView(); }
    QvNodePanel* page() const { return view()->GetPage(); }
    // The probe is created on the view, made the page's content and then given the whole client
    // area, so any point a test clicks falls on it. The tests never delete it and use the returned
    // pointer only while the page shows it.
    ProbeContent* putProbe(int type = 0) {
        auto* probe = new ProbeContent(type);
        probe->Create(view());
        page()->SetContent(probe);
        page()->SetRect(view()->clientRect());
        return probe;
    }
    // A page file of one probe pane (or two side by side).
    void writePage(const std::string& name, bool twoPanes) {
        // A panel without a parent, used just to build a layout and write it out. No frame is
        // needed, so a test can prepare its page files before it calls open.
        QvNodePanel scratch(nullptr, false);
        scratch.SetRect(plat::Rect{0, 0, 1000, 600});
        auto* p = new ProbeContent;
        scratch.SetContent(p);
        if (twoPanes) {
            // The cut is made in operating mode. The mode is static and shared by all panels, so
            // it goes straight back to viewing; otherwise the frame opened next would start in the
            // wrong mode.
            QvNodePanel::SetAppMode(APPMODE_OPERATE);
            scratch.CutActiveNode(UM_CUT2COLS);
            QvNodePanel::SetAppMode(APPMODE_VIEW);
        }
        // The second argument sets the direction: 1 writes the file, 0 reads it, in line with the
        // archive type that ProbeContent::Serialize asks for.
        QvSerialize archive((pages() / name).string(), 1);
        ASSERT_TRUE(scratch.Serialize(archive));
    }
    // A file that does not exist gives an empty string, not an error. The IM test uses this to
    // poll for a file that another process has yet to write.
    static std::string read(const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Members are destroyed in reverse order, so even without TearDown the frame would end before
    // its home folder.
    std::unique_ptr<testkit::UiHome> home_;
    std::unique_ptr<CMainFrame> frame_;
    standin::MainTabStandin* tab_ = nullptr;
};

// The band takes 79 pixels at the top and the status bar 57 at the bottom. The view fills the rest
// with one pixel left free at its sides and bottom: in a client area 800 high it ends at 800 - 57
// - 1 = 742.
TEST_F(FrameViewTest, LayoutKeepsTheBandTheViewAndTheStatusBar) {
    open();
    const plat::Rect c = frame_->clientRect();
    EXPECT_EQ(frame_->caption(), L"新Zerl");
    EXPECT_EQ(tab_->geometryInParent(), (plat::Rect{0, 0, c.right, 79}));
    EXPECT_EQ(view()->geometryInParent(), (plat::Rect{1, 79, c.right - 1, c.bottom - 57 - 1}));
    EXPECT_EQ(frame_->GetStatusBar()->geometryInParent(), (plat::Rect{0, c.bottom - 57, c.right, c.bottom}));
    frame_->move(plat::Rect{0, 0, 1000, 700});
    // The new size arrives through the event loop, so the checks wait for it. At a width of 1000
    // the view loses one pixel on each side, which leaves the page at most 998.
    testkit::pumpUntil([&] { return frame_->clientRect().right == 1000; });
    EXPECT_EQ(tab_->geometryInParent().right, 1000);
    EXPECT_EQ(page()->GetRect().right - page()->GetRect().left <= 998, true);
    // The status bar's five panes wait for their classes: empty panes, said.
    EXPECT_EQ(frame_->GetStatusBar()->GetPage()->GetLeafNodes().size(), 5u);
    // The first pane spans 1 to 56 in height, one pixel inside the 57-pixel bar at the top and at
    // the bottom.
    EXPECT_EQ(QvRibbonStatusBar::PageRect(0, 0), (plat::Rect{21, 1, 779, 56}));
}

// Posted messages need the event loop before they arrive, hence pumpUntil. Those given to dispatch
// have been handled when the call returns, so they can be checked at once.
TEST_F(FrameViewTest, ClicksFromContentWindowsAndMovesReachThePage) {
    open();
    ProbeContent* probe = putProbe();
    // A quote list's grid reports its click to the view in view coordinates.
    plat::post(view()->handle(), UM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam({30, 40}));
    ASSERT_TRUE(testkit::pumpUntil([&] { return probe->count(UM_LBUTTONDOWN) == 1; }));
    EXPECT_EQ(probe->last(UM_LBUTTONDOWN)->msg.x, 30);
    EXPECT_EQ(probe->last(UM_LBUTTONDOWN)->msg.y, 40);
    EXPECT_EQ(probe->last(UM_LBUTTONDOWN)->msg.nFlags, static_cast<int>(plat::MK_LBUTTON));

    // Moves wait for the timer, which hands over the latest one only.
    for (int i = 1; i <= 5; ++i) view()->dispatch(plat::WM_MOUSEMOVE, 0, plat::pointToLParam({10 * i, 10 * i}));
    // Five moves were dispatched and none has reached the probe. No events are pumped in between,
    // so the real timer cannot fire here; the test plays the timer message itself and gets the
    // fifth point, (50, 50).
    EXPECT_EQ(probe->count(UM_MOUSEMOVE), 0);
    view()->dispatch(plat::WM_TIMER, kMoveTimer);
    ASSERT_EQ(probe->count(UM_MOUSEMOVE), 1);
    EXPECT_EQ(probe->last(UM_MOUSEMOVE)->msg.x, 50);
    // The timer remembers the point it handed over last. This move repeats (50, 50), so the next
    // timer message has nothing new and the count stays at 1.
    view()->dispatch(plat::WM_MOUSEMOVE, 0, plat::pointToLParam({50, 50}));
    view()->dispatch(plat::WM_TIMER, kMoveTimer);
    EXPECT_EQ(probe->count(UM_MOUSEMOVE), 1) << "a move to the same point is dropped";

    // Private messages: the all range to every pane, the single range to
    // the active one.
    view()->dispatch(45421, 0, 0);
    // The expected list is in order of dispatch: 45421 through the range for all panes, 45300
    // through the single range, and 45302, which is what UM_CHANGEIDXNAME arrives as after passing
    // the frame.
    view()->dispatch(45300, 0, 0);
    // An indicator's new name sent to the frame reaches the active pane too.
    frame_->dispatch(UM_CHANGEIDXNAME, 0, 0);
    EXPECT_EQ(probe->custom, (std::vector<int>{45421, 45300, 45302}));
}

// Escape acts on release and needs two things: its key-down must have been seen by the view, and
// no content may have taken the key-up. The loop varies the second condition, the part after it
// the first.
TEST_F(FrameViewTest, EscapeStepsBackOnlyWhenNoContentTookIt) {
    open();
    ProbeContent* probe = putProbe();
    for (int answer : {-1, 1}) {
        probe->escAnswer = answer;
        const int before = tab_->record.stepBacks;
        // The last arguments are key data in the usual Windows layout: a repeat count of 1 and
        // scan code 1, with the two top bits set on the release.
        view()->dispatch(plat::WM_KEYDOWN, plat::VK_ESCAPE, 0x00010001);
        view()->dispatch(plat::WM_KEYUP, plat::VK_ESCAPE, 0xC0010001);
        EXPECT_EQ(tab_->record.stepBacks - before, answer == -1 ? 1 : 0) << answer;
    }
    // An Esc whose key-down went elsewhere (it closed a menu) steps nothing back.
    probe->escAnswer = -1;
    // Counted afresh, since the loop above has already added one step back for the answer -1.
    const int stepBacks = tab_->record.stepBacks;
    view()->dispatch(plat::WM_KEYUP, plat::VK_ESCAPE, 0xC0010001);
    EXPECT_EQ(tab_->record.stepBacks, stepBacks);
    // Enter released without its key-down on the view does not reach the page.
    const int keyUps = probe->count(UM_KEYUP);
    // The view pairs Enter's release with a key-down of its own. A dialog closed by Enter would
    // otherwise pass its release on to the page. The second try sends both halves and adds exactly
    // one key-up.
    view()->dispatch(plat::WM_KEYUP, plat::VK_RETURN, 1);
    EXPECT_EQ(probe->count(UM_KEYUP), keyUps);
    view()->dispatch(plat::WM_KEYDOWN, plat::VK_RETURN, 1);
    view()->dispatch(plat::WM_KEYUP, plat::VK_RETURN, 1);
    EXPECT_EQ(probe->count(UM_KEYUP), keyUps + 1);
}

// Input here goes to a child window and not to the view. It shows that function keys, Escape and
// Insert are caught on the way, while ordinary letters still reach the window they were typed
// into.
TEST_F(FrameViewTest, KeysTypedInWindowsInsideTheViewPassTheFrameAndTheViewFirst) {
    std::vector<std::uint32_t> appended;
    CMainFrame::Hooks hooks;
    // No block holds the goods, so Insert goes on to append instead of reporting them as already
    // there.
    hooks.view.blocks.blocksOf = [](std::uint32_t) { return std::vector<std::uint32_t>{}; };
    // The comma expression notes the goods and then answers 0, the result the view reads as
    // "added".
    hooks.view.blocks.append = [&](std::uint32_t, std::uint32_t goods) { return appended.push_back(goods), 0; };
    hooks.view.blocks.blockName = [](std::uint32_t) { return std::wstring(L"自选1"); };
    open(std::move(hooks));
    ProbeContent* probe = putProbe();
    probe->goods = 600;
    plat::Edit field;  // a pane's own child window, as a quote list's search box
    ASSERT_TRUE(field.create(*view(), 901, plat::Rect::fromSize(10, 10, 120, 22)));
    // Both halves are played, because the view acts on a release and for Escape checks the press
    // that came before it.
    auto type = [&](int vk) {
        plat::playKey(field, vk, true);
        plat::playKey(field, vk, false);
    };
    type(plat::VK_F1 + 2);
    // VK_F1 + 2 is F3. The tab records the key together with a 1, its usual second value for a
    // released function key.
    EXPECT_EQ(tab_->record.functionKeys, (std::vector<std::pair<int, int>>{{plat::VK_F1 + 2, 1}}));
    const int backs = tab_->record.stepBacks;
    type(plat::VK_ESCAPE);
    EXPECT_EQ(tab_->record.stepBacks, backs + 1) << "the pane did not take Escape: the tab steps back";
    type(plat::VK_INSERT);
    EXPECT_EQ(appended, std::vector<std::uint32_t>{600});
    // Letters stay the window's own.
    type('A');
    // Without Shift the key A gives a small letter. The function-key list still holds the one
    // entry from before, so the letter was not mistaken for a command.
    EXPECT_EQ(field.text(), L"a");
    EXPECT_EQ(tab_->record.functionKeys.size(), 1u);

    // A window outside the frame is left alone, whatever it types.
    plat::Window other;
    // A top-level window without a parent, so its edit field lies outside the frame's window tree.
    // The number of steps back must not change when Escape is released there.
    ASSERT_TRUE(other.create(nullptr, plat::Rect::fromSize(0, 0, 50, 50), plat::ws::Frameless));
    plat::Edit outside;
    ASSERT_TRUE(outside.create(other, 902, plat::Rect::fromSize(0, 0, 40, 20)));
    plat::playKey(outside, plat::VK_ESCAPE, false);
    EXPECT_EQ(tab_->record.stepBacks, backs + 1);
}

// Each row sends the press and the release apart and looks at the tab after each. A recorded key
// of 0 marks a row whose key must go to the page; real key codes are never 0, so the mark cannot
// clash.
TEST_F(FrameViewTest, FunctionKeysActOnReleaseAndF8GoesOn) {
    open();
    ProbeContent* probe = putProbe();
    struct Row {
        int vk;
        std::pair<int, int> recorded;  // (0, 0): nothing
    };
    // In order: F1, F6, F11, F24 and F8. F24 arrives at the tab as F5 with 0 as its second value,
    // while a real function key carries 1; that lets the tab tell the two apart.
    const Row rows[] = {
        {plat::VK_F1, {plat::VK_F1, 1}},
        {plat::VK_F1 + 5, {plat::VK_F1 + 5, 1}},
        {plat::VK_F1 + 10, {plat::VK_F1 + 10, 1}},
        {plat::VK_F1 + 23, {plat::VK_F1 + 4, 0}},  // F24 reads as F5
        {plat::VK_F1 + 7, {0, 0}},                 // F8 reaches the page
    };
    for (const Row& r : rows) {
        // Cleared for each row, so the size check below speaks of this key alone.
        tab_->record.functionKeys.clear();
        view()->dispatch(plat::WM_KEYDOWN, static_cast<plat::WParam>(r.vk), 1);
        EXPECT_TRUE(tab_->record.functionKeys.empty()) << "nothing on the key-down of " << r.vk;
        view()->dispatch(plat::WM_KEYUP, static_cast<plat::WParam>(r.vk), 1);
        if (r.recorded.first) {
            ASSERT_EQ(tab_->record.functionKeys.size(), 1u) << r.vk;
            EXPECT_EQ(tab_->record.functionKeys[0], r.recorded);
        } else {
            EXPECT_TRUE(tab_->record.functionKeys.empty());
            EXPECT_EQ(probe->last(UM_KEYUP)->msg.nChar, r.vk);
        }
    }
    // F12 has a counter of its own in the tab's record and does not appear in functionKeys. Its
    // release is enough, with no key-down before it.
    view()->dispatch(plat::WM_KEYUP, static_cast<plat::WParam>(plat::VK_F1 + 11), 1);
    EXPECT_EQ(tab_->record.f12, 1);
}

// Each command replaces the active content by one made from a class name. For a name that is not
// registered, the pane gets a plain QvContent and a soft failure is counted.
TEST_F(FrameViewTest, ContentCommandsCreateByClassNameAndMissingClassesLeaveAnEmptyPane) {
    open();
    struct Row {
        int command;
        const char* className;
    };
    // The K-line's class lives in the chart library, which this binary loads
    // only in the tests that need it: before that the pane stays empty and
    // the missing class is said, after it the K-line is made.
    const Row rows[] = {{32813, "CQuotation"}, {32820, "CQuotationBoard"}, {32798, "CK_Content"}, {32824, "QvContent"}};
    for (const Row& r : rows) {
        // Asked at run time for each row, because an earlier test in the same process may have
        // loaded the chart library. The same row is then checked for the real class instead of the
        // fallback.
        const bool known = plat::RuntimeClass::find(r.className) != nullptr;
        const auto failures = plat::softFailureCount();
        view()->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(r.command, 0), 0);
        const QvContent* c = page()->GetActiveContent();
        ASSERT_NE(c, nullptr) << r.command;
        if (known) EXPECT_STREQ(c->GetRuntimeClassName(), r.className) << r.command;
        else EXPECT_STREQ(c->GetRuntimeClassName(), "QvContent");
        if (!known) { EXPECT_GT(plat::softFailureCount(), failures) << "a missing class is said: " << r.command; }
    }
}

TEST_F(FrameViewTest, PagesShownAreWrittenAtExitWithTheirLastLayouts) {
    writePage("a.pag", false);
    writePage("b.pag", true);
    open();
    for (const auto& [file, name] : {std::pair{L"a.pag", "left a"}, std::pair{L"b.pag", "left b"}}) {
        view()->LoadPageByName(file);
        auto* probe = dynamic_cast<ProbeContent*>(page()->GetContentByIndex(0));
        ASSERT_NE(probe, nullptr);
        // Nothing is written at this point. The new name lives in the content and has to be
        // carried over when the page is replaced or the frame ends.
        probe->name = name;
    }
    view()->LoadPageByName(L"missing.pag");  // nothing happens
    // The two panes are those of b.pag, so the failed load has left the shown page in place.
    EXPECT_EQ(page()->GetLeafNodes().size(), 2u);
    frame_.reset();

    // One panel reads both files in turn; reading the second replaces the contents of the first.
    // The names compared come from disk alone, since the frame is gone.
    QvNodePanel check(nullptr, false);
    for (const auto& [file, name] : {std::pair{"a.pag", "left a"}, std::pair{"b.pag", "left b"}}) {
        QvSerialize archive((pages() / file).string(), 0);
        ASSERT_TRUE(check.Serialize(archive)) << file;
        auto* probe = dynamic_cast<ProbeContent*>(check.GetContentByIndex(0));
        ASSERT_NE(probe, nullptr) << file;
        EXPECT_EQ(probe->name, name) << file;
    }
    EXPECT_FALSE(fs::exists(pages() / "missing.pag"));
}

TEST_F(FrameViewTest, APageThatCannotBeSavedIsToldWithItsFileAndReason) {
    std::vector<std::wstring> boxes;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& box) {
        boxes.push_back(box.text);
        return plat::IDOK;
    });
    // Captured by reference, so each row below changes what the chooser will answer without
    // setting a new answerer.
    fs::path answer;
    plat::setFileChooserAnswerer([&](const plat::FileChooserInfo&) { return std::vector<fs::path>{answer}; });
    // Both answerers are global and capture locals of this test. Declared after them, this object
    // is destroyed first and clears them even when an assertion leaves the test early.
    struct Reset {
        ~Reset() {
            plat::setFileChooserAnswerer({});
            plat::setMessageBoxAnswerer({});
        }
    } reset;
    writePage("a.pag", false);
    open();
    view()->LoadPageByName(L"a.pag");
    // The bytes as first written. The failed write at the end must leave exactly these.
    const std::string before = read(pages() / "a.pag");
    // The cut makes the shown page differ from its file, so a write that did get through would be
    // noticed. The pane count taken afterwards shows whether a failed save changes the page.
    QvNodePanel::SetAppMode(APPMODE_OPERATE);
    view()->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(ID_CUT2COLS, 0), 0);
    const auto panes = page()->GetLeafNodes().size();

    // Saved as: on a full disk, and into a "folder" that is a plain file.
    std::ofstream(home_->root() / "plain") << "x";
    const fs::path old = home_->root() / "old.pag";
    std::ofstream(old) << "old page";
    struct Row {
        fs::path file;
        bool full;
        int error;
    };
    // The first row meets a size limit of 8 bytes, which a page file exceeds, and fails with
    // EFBIG. The second names a path below "plain", which is a file and no folder, and fails with
    // ENOTDIR.
    for (const Row& r : {Row{old, true, EFBIG}, Row{home_->root() / "plain" / "x.pag", false, ENOTDIR}}) {
        answer = r.file;
        boxes.clear();
        {
            // The optional lets one row run with the limit and the other without. The block around
            // it ends the limit before the results are checked.
            std::optional<testkit::FileSizeLimit> full;
            if (r.full) full.emplace(8);
            view()->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(ID_SAVEPAGE, 0), 0);
        }
        // Comparing the whole list proves that there was one box for one failure, with the file
        // and the reason in its text.
        EXPECT_EQ(boxes, std::vector<std::wstring>{plat::sys::saveFailureText(r.file, r.error)});
        EXPECT_EQ(page()->GetLeafNodes().size(), panes) << "the page stays as the user made it";
    }
    EXPECT_EQ(read(old), "old page") << "the file it would replace stays whole";

    // The pages written at exit: each failure told, the old file whole.
    boxes.clear();
    {
        // The limit has to be in force while the frame ends, for that is when the pages are
        // written. It is lifted again before the files are read.
        testkit::FileSizeLimit full(8);
        frame_.reset();
    }
    // Only a.pag is listed. The two failed attempts to save under another name did not add their
    // files to the pages written at exit.
    EXPECT_EQ(boxes, std::vector<std::wstring>{plat::sys::saveFailureText(pages() / "a.pag", EFBIG)});
    EXPECT_EQ(read(pages() / "a.pag"), before);
}

TEST_F(FrameViewTest, InitialUpdateLoadsTheFirstPageInViewingMode) {
    writePage("hq.pag", true);
    open();
    // Set to operating on purpose, so the check for viewing mode at the end shows a real change
    // made by OnInitialUpdate.
    QvNodePanel::SetAppMode(APPMODE_OPERATE);
    view()->OnInitialUpdate();
    EXPECT_EQ(tab_->record.firstPageLoads, 1);
    // The test never loads hq.pag by name. The two panes prove that the first update picked it
    // from the page folder.
    EXPECT_EQ(page()->GetLeafNodes().size(), 2u);
    EXPECT_EQ(QvNodePanel::GetAppMode(), APPMODE_VIEW);
}

// The frame's last state, which the next start opens it in: maximised or
// not when it closed, also when it was hidden in the tray first.
TEST_F(FrameViewTest, TheFrameTellsWhetherItWasMaximizedWhenItClosed) {
    // Four runs cover both states, each with and without a detour through the tray, where the
    // window no longer shows whether it was maximised.
    for (const bool maximized : {true, false}) {
        for (const bool hiddenFirst : {false, true}) {
            SCOPED_TRACE(std::string(maximized ? "maximised" : "normal") + (hiddenFirst ? ", hidden first" : ""));
            CMainFrame::Hooks hooks;
            hooks.trayAvailable = [] { return true; };
            // The first flag chooses quitting, so WM_CLOSE really ends the window and does not
            // hide it.
            hooks.exitQuestion = [](int, int) { return std::optional(CMainFrame::ExitAnswer{true, false}); };
            open(std::move(hooks));
            frame_->show(maximized ? plat::ShowCommand::Maximize : plat::ShowCommand::Show);
            ASSERT_TRUE(testkit::pumpUntil([&] { return frame_->isMaximized() == maximized; }));
            if (hiddenFirst) frame_->HideToTray();
            frame_->dispatch(plat::WM_CLOSE);
            ASSERT_FALSE(frame_->exists());
            // The window is destroyed by now, but the frame object still lives. The state must
            // therefore have been kept at the close and cannot be asked of the window.
            EXPECT_EQ(frame_->WasMaximized(), maximized);
            frame_.reset();
        }
    }
}

// Each row gives a stored setting, whether a tray exists and the user's answer, and then what must
// follow: whether the question came, how it was preset, and whether the window closed, hid or
// stayed.
TEST_F(FrameViewTest, CloseAsksAndFollowsTheAnswer) {
    struct Row {
        const char* stored;  // talvor.ini before the close
        bool tray;           // the desktop has a notification area
        std::optional<CMainFrame::ExitAnswer> answer;
        bool asked;
        int preset;  // bExit the question is asked with
        bool closed;
        bool hidden;
        const char* exitAfter;  // bExit after, "" for unchanged
    };
    // A user who chose hiding and wants no more questions. Used with a tray it hides the window;
    // used without one the same settings quit.
    const char* hideAndAskNoMore = "[Exit]\nbExit=0\nbNotShow=1\n[Tray]\nbExitToHide=1\n";
    const Row rows[] = {
        {"", true, std::nullopt, true, -1, false, false, ""},                         // cancelled: stays
        {"", true, CMainFrame::ExitAnswer{false, false}, true, -1, false, true, "0"},  // hide chosen
        {"", true, CMainFrame::ExitAnswer{true, true}, true, -1, true, false, "1"},    // quit chosen
        {hideAndAskNoMore, true, std::nullopt, false, 0, false, true, "0"},
        {"[Exit]\nbExit=0\nbNotShow=1\n", true, std::nullopt, false, 0, true, false, "0"},  // option off: quits
        // Without a tray nothing hides the window: the question comes with
        // quitting chosen, and a stored or given hide answer quits.
        {"", false, std::nullopt, true, 1, false, false, ""},
        {"", false, CMainFrame::ExitAnswer{false, false}, true, 1, true, false, "1"},
        {hideAndAskNoMore, false, std::nullopt, false, 0, true, false, "0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.stored) + (r.tray ? " with a tray" : " without a tray"));
        // The row before has written its options as its frame ended. Without this, they would
        // count as stored settings of the present row.
        fs::remove(settings());
        // An empty text means that no settings file exists, which is not the same as an empty one
        // with sections.
        if (*r.stored) std::ofstream(settings()) << r.stored;
        int asked = 0;
        std::pair<int, int> presets{0, 0};
        CMainFrame::Hooks hooks;
        hooks.trayAvailable = [&] { return r.tray; };
        hooks.exitQuestion = [&](int e, int n) {
            ++asked;
            presets = {e, n};
            return r.answer;
        };
        int saves = 0;
        hooks.beforeClose = [&] { ++saves; };
        open(std::move(hooks));
        frame_->dispatch(plat::WM_CLOSE);
        EXPECT_EQ(asked, r.asked ? 1 : 0);
        // The second preset is -1 in every row that asks, since none of those has a stored
        // bNotShow. The first is -1 with a tray and 1, quitting, without one.
        if (r.asked) { EXPECT_EQ(presets, (std::pair{r.preset, -1})); }
        EXPECT_EQ(saves, 1) << "every close attempt saves the favourites";
        EXPECT_EQ(!frame_->exists(), r.closed);
        // Hidden means that the window still exists and is merely out of sight; a closed window
        // must not count as hidden.
        EXPECT_EQ(frame_->exists() && !frame_->isVisible(), r.hidden);
        if (*r.exitAfter) {
            EXPECT_EQ(plat::sys::getPrivateProfileString(L"Exit", L"bExit", L"", settings()),
                      plat::text::fromUtf8(r.exitAfter));
        }
        // The hooks hold references to locals of this loop turn, so the frame has to go before the
        // turn ends. Its end also writes the tray options that are read next.
        frame_.reset();
        // The destroy writes the tray options.
        // The stored option stays for a desktop with a tray.
        const bool keptOption = r.stored == hideAndAskNoMore;
        // A row expects 1 when the window was hidden or when the option was stored before. In the
        // last row the program quits for lack of a tray, and the option still stays 1.
        EXPECT_EQ(plat::sys::getPrivateProfileString(L"Tray", L"bExitToHide", L"", settings()),
                  r.hidden || keptOption ? L"1" : L"0");
    }
}

// A stop signal closes as a confirmed close does: the favourites saved and
// the usage reports sent first, no question asked.
TEST_F(FrameViewTest, TheCloseOnAStopSignalRunsWhatEveryCloseRunsFirst) {
    // The question's hook answers with nothing, which means cancel. Had it been asked, the frame
    // would have stayed open, so the last check would fail as well as the count.
    int asked = 0, before = 0;
    CMainFrame::Hooks hooks;
    hooks.exitQuestion = [&](int, int) {
        ++asked;
        return std::optional<CMainFrame::ExitAnswer>{};
    };
    hooks.beforeClose = [&] { ++before; };
    open(std::move(hooks));
    frame_->CloseOnStopSignal();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(frame_->exists());
}

TEST_F(FrameViewTest, ImClientIsStartedWithoutSecretsAndShownOnceItReports) {
    std::vector<std::vector<std::string>> started;
    int running = 0;
    CMainFrame::Hooks hooks;
    // Records the command line and claims success; no process is started. Whether a client "runs"
    // is decided by the variable running alone.
    hooks.view.startProcess = [&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    };
    hooks.view.imClientCount = [&] { return running; };
    // Written before open, because the view starts the client while it is being made and would
    // read the account at that moment.
    std::ofstream(home_->root() / "token.dat")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?><wapuser><username>trader</username>"
           "<autologincookie>SECRET</autologincookie><snapcookie>SNAP</snapcookie></wapuser>";
    open(std::move(hooks));
    ASSERT_EQ(started.size(), 1u) << "the view starts the client when it is made";
    ASSERT_EQ(started[0].size(), 4u);
    EXPECT_EQ(fs::path(started[0][0]).filename(), "QirvoIMClient");
    // The client is given the view's window handle as text, so it can report back with UM_IMREADY.
    EXPECT_EQ(plat::handleFromString(started[0][1]), view()->handle());
    EXPECT_EQ(started[0][3], "") << "no cookie on a command line";
    for (const std::string& a : started[0]) EXPECT_EQ(a.find("SECRET"), std::string::npos);

    // Asked for while the client still starts: nothing to post yet.
    Recorder client;
    ASSERT_TRUE(client.create(nullptr, plat::Rect{0, 0, 10, 10}, plat::ws::Frameless));
    // One client now counts as running but has not named its window. The request must not start a
    // second one; it is remembered and carried out when the client reports.
    running = 1;
    view()->dispatch(UM_SHOWIM);
    EXPECT_EQ(started.size(), 1u);
    view()->dispatch(UM_IMREADY, static_cast<plat::WParam>(client.handle()));
    EXPECT_EQ(view()->ImWindow(), client.handle());
    ASSERT_TRUE(testkit::pumpUntil([&] { return !client.got.empty(); }));
    // A marker posted now arrives after anything the view posted before.
    constexpr std::uint32_t kMarker = 46999;
    plat::post(client.handle(), kMarker);
    // Messages to one window arrive in the order they were posted. Once the marker is last,
    // whatever the view sent earlier is in the list, and the exact comparison can rule out a
    // second UM_IMSHOW.
    ASSERT_TRUE(testkit::pumpUntil([&] { return client.got.back() == kMarker; }));
    EXPECT_EQ(client.got, (std::vector<std::uint32_t>{UM_IMSHOW, kMarker})) << "raised once when it reports";

    // Gone: the next request starts it again.
    running = 0;
    view()->dispatch(UM_SHOWIM);
    EXPECT_EQ(started.size(), 2u);
    // With no client running, the window handle kept from before is worthless. The view drops it
    // and waits for the new client's report.
    EXPECT_EQ(view()->ImWindow(), 0u);

    // The view's end tells a known client to quit.
    view()->dispatch(UM_IMREADY, static_cast<plat::WParam>(client.handle()));
    // Cleared so that the wait below cannot be satisfied by older messages. The recorder is a
    // local and outlives the frame, so it can still receive the quit request.
    client.got.clear();
    frame_.reset();
    ASSERT_TRUE(testkit::pumpUntil([&] { return !client.got.empty(); }));
    EXPECT_EQ(client.got.back(), UM_IMQUIT);
}

// While the program waits for its first board the client starts after that
// board's paint, and only once when the user asked for it before.
TEST_F(FrameViewTest, ImClientStartsAfterTheAwaitedFirstBoardOnce) {
    struct Case {
        const char* name;
        bool askedBefore;
    };
    for (const Case c : {Case{"left to the board", false}, Case{"asked for before the board", true}}) {
        SCOPED_TRACE(c.name);
        int started = 0;
        CMainFrame::Hooks hooks;
        hooks.view.startProcess = [&](const std::vector<std::string>&) { return ++started, true; };
        // The start hook raises the count that this one returns. After a first start the view thus
        // finds a client running, as it would with a real process.
        hooks.view.imClientCount = [&] { return started; };
        bool boardPainted = false;
        // Set before open, since an awaited first board is what makes the view hold the client
        // back when it is created.
        qvquote::SetFirstRowsPaintedHandler([&] { boardPainted = true; });
        open(std::move(hooks));
        EXPECT_EQ(started, 0) << "nothing starts beside the board's start";
        if (c.askedBefore) {
            view()->dispatch(UM_SHOWIM);
            EXPECT_EQ(started, 1);
        }
        // The first quote grid painted with rows.
        qvquote::NoteRowsPainted();
        ASSERT_TRUE(boardPainted);
        // In the first case this waits for the start that the paint lets go. In the second the
        // client was started on request, so the condition holds at once and the marker below does
        // the real checking.
        ASSERT_TRUE(testkit::pumpUntil([&] { return started == 1; }));
        // What the board's paint let go has run: a marker posted now comes
        // after it.
        bool marker = false;
        plat::Application::postTask([&] { marker = true; });
        ASSERT_TRUE(testkit::pumpUntil([&] { return marker; }));
        EXPECT_EQ(started, 1);
        frame_.reset();
    }
}

// The same commands run twice, without and with the tool box. In the first round none may have an
// effect, apart from the market monitor, which is tried separately.
TEST_F(FrameViewTest, ToolBoxCommandsActOnlyWithTheToolBox) {
    bool toolBox = false;
    int startedClients = 0;
    std::vector<std::pair<std::wstring, std::wstring>> dialogs, toolBoxPages;
    std::vector<plat::Rect> panes;
    int monitors = 0;
    CMainFrame::Hooks hooks;
    hooks.view.toolBoxExists = [&] { return toolBox; };
    hooks.view.startProcess = [&](const std::vector<std::string>&) { return ++startedClients, true; };
    // No client ever counts as running, so each request to show it leads to a start that can be
    // counted.
    hooks.view.imClientCount = [] { return 0; };
    hooks.view.openWebDialog = [&](const std::wstring& title, const std::wstring& a) { dialogs.emplace_back(title, a); };
    hooks.view.openToolBoxPage = [&](const std::wstring& c, const std::wstring& a) { toolBoxPages.emplace_back(c, a); };
    hooks.view.toggleToolBoxPane = [&](const plat::Rect& r) { panes.push_back(r); };
    hooks.view.openMarketMonitor = [&] { ++monitors; };
    hooks.view.newsHost = L"http://news";
    open(std::move(hooks));
    // The view starts a client of its own when it is made. The later checks compare with this
    // number and not with 0.
    const int clientsAtStart = startedClients;
    auto command = [&](int id) {
        view()->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(id, 0), 0);
        // Effects may be posted and not run at once. A few rounds of events give an unwanted one
        // the chance to show before the check that nothing happened.
        for (int i = 0; i < 5; ++i) plat::Application::processEvents();
    };
    const int toolBoxCommands[] = {ID_TOOLBOX_IM, ID_TOOLBOX_NEWS, ID_TOOLBOX_VIDEO, ID_TOOLBOX_BROWSER};
    for (int id : toolBoxCommands) command(id);
    EXPECT_EQ(startedClients, clientsAtStart);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(toolBoxPages.empty());
    EXPECT_TRUE(panes.empty());

    // The market monitor does not need the tool box.
    command(ID_MARKETMONITOR);
    EXPECT_EQ(monitors, 1);

    toolBox = true;
    for (int id : toolBoxCommands) command(id);
    EXPECT_EQ(startedClients, clientsAtStart + 1) << "the IM client is shown, started when none runs";
    // The addresses are the configured news host with a fixed path added. News opens in the tool
    // box, video in a web dialog, so the two lists must not get mixed up.
    EXPECT_EQ(toolBoxPages, (std::vector<std::pair<std::wstring, std::wstring>>{{L"财经要闻", L"http://news/web/cjyw.html"}}));
    EXPECT_EQ(dialogs, (std::vector<std::pair<std::wstring, std::wstring>>{{L"Qirvo视频", L"http://news/web/tv.html"}}));
    ASSERT_EQ(panes.size(), 1u);
    const plat::Rect main = frame_->windowRect();
    // The pane is 272 wide, stands at the frame's right edge and lies between the band and the
    // status bar. For a frame of 1280 by 800 at the origin that is left 1008, top 79, right 1280,
    // bottom 743.
    EXPECT_EQ(panes[0], (plat::Rect{main.right - 272, main.top + 79, main.right, main.bottom - 57}));
}

TEST(CountdownNoticeTest, TheButtonCountsDownAndTheBoxClosesAtZero) {
    testkit::uiApp(true);
    // The last argument is the length of one counted second in milliseconds. A minute keeps the
    // real timer out of the way, so the count moves only through the calls of Tick.
    CountdownNotice notice(L"您的帐户在异地登录", L"新Zerl", 60'000);
    ASSERT_TRUE(notice.createModeless(nullptr, plat::Rect::fromSize(0, 0, 420, 150), L"新Zerl"));
    EXPECT_EQ(notice.ButtonText(), L"确定");
    notice.Tick();
    // The count starts at 10 and shows no number until the first tick takes it to 9. Eight more
    // ticks leave 1, the ninth after that gives 0, and further ticks change nothing.
    EXPECT_EQ(notice.ButtonText(), L"(9s)确定");
    for (int i = 0; i < 8; ++i) notice.Tick();
    EXPECT_EQ(notice.ButtonText(), L"(1s)确定");
    EXPECT_EQ(notice.Remaining(), 1);
    notice.Tick();
    EXPECT_EQ(notice.Remaining(), 0);
    notice.Tick();
    EXPECT_EQ(notice.Remaining(), 0) << "the count stops at 0";

    // Run modally with short seconds, it ends by itself.
    CountdownNotice quick(L"您的帐户在异地登录", L"新Zerl", 5);
    // Ten seconds of 5 ms pass quickly. The box closes without a click and still answers IDOK, so
    // a caller cannot take it for a cancel.
    EXPECT_EQ(quick.Run(nullptr), plat::IDOK);
    EXPECT_EQ(quick.Remaining(), 0);
}

// Texts cross the message queue as numbers made by MakeOwnedText, and the receiver takes each one
// exactly once. The test checks the ownership for each message and, beside it, how the text is
// split at its # signs.
TEST_F(FrameViewTest, RequestsOfTheProgramsModulesFreeTheirTexts) {
    std::vector<std::pair<std::wstring, std::wstring>> dialogs, toolBox;
    std::vector<std::pair<std::uint32_t, std::wstring>> lookups;
    CMainFrame::Hooks hooks;
    hooks.view.openWebDialog = [&](const std::wstring& title, const std::wstring& address) {
        dialogs.emplace_back(title, address);
    };
    hooks.view.openToolBoxPage = [&](const std::wstring& caption, const std::wstring& address) {
        toolBox.emplace_back(caption, address);
    };
    hooks.view.findCommodity = [&](std::uint32_t market, const std::wstring& code) -> std::uint32_t {
        lookups.emplace_back(market, code);
        return code == L"600000" ? 77 : 0;
    };
    open(std::move(hooks));
    auto post = [&](std::uint32_t id, const std::wstring& text, plat::LParam kind = 0) {
        // The number is kept to try a second take after the dispatch. An empty result proves that
        // the view took the text, including for messages it otherwise ignores, such as the one
        // without a separator.
        const std::uintptr_t value = MakeOwnedText(text);
        view()->dispatch(id, value, kind);
        EXPECT_FALSE(TakeOwnedText(value)) << "the view frees the text of " << id;
    };

    post(UM_OPENPAGE, L"http://news/1#新闻");
    post(UM_OPENPAGE, L"no separator");
    post(UM_PROCESSCMDCONTENT, L"MACD", 7);
    // The order of the fields differs by message: UM_OPENPAGE carries address#title and opens a
    // dialog, UM_SHOWHTMLDLG carries caption#address and opens in the tool box.
    post(UM_SHOWHTMLDLG, L"工具#http://box/1");
    EXPECT_EQ(dialogs, (std::vector<std::pair<std::wstring, std::wstring>>{{L"新闻", L"http://news/1"}}));
    EXPECT_EQ(toolBox, (std::vector<std::pair<std::wstring, std::wstring>>{{L"工具", L"http://box/1"}}));

    // The browser's open-goods request: a digit's page hint, an unknown
    // goods, a refresh.
    post(UM_QV3WMSGCOMING, L"2#600000#1", 5);
    post(UM_QV3WMSGCOMING, L"2#999999#1", 5);
    post(UM_QV3WMSGCOMING, L"x#600000#1", 5);
    // The first field is the page digit, the second the code. "2#600000#1" is found as 77 and
    // gives page hint 4. The code 999999 is looked up but yields 0, so it changes nothing.
    EXPECT_EQ(tab_->record.changedStocks, std::vector<int>{77});
    EXPECT_EQ(tab_->record.pageHints, std::vector<int>{4});
    EXPECT_EQ(lookups.size(), 2u) << "an unknown page digit looks nothing up";
    post(UM_QV3WMSGCOMING, L"1##", 5);
    // The refresh is posted to the frame and comes back as a function key, so it needs the event
    // loop. VK_F1 + 4 is F5.
    ASSERT_TRUE(testkit::pumpUntil([&] { return !tab_->record.functionKeys.empty(); }));
    EXPECT_EQ(tab_->record.functionKeys[0], (std::pair{plat::VK_F1 + 4, 1})) << "the frame gets F5";
    post(UM_QV3WMSGCOMING, L"3#4#x#y", 8);
    post(UM_QV3WMSGCOMING, L"3#4", 8);
    // Of the two requests of kind 8 only the one with four fields counts; "3#4" alone is too short
    // and is dropped.
    EXPECT_EQ(tab_->record.categories, (std::vector<std::pair<int, int>>{{3, 4}}));

    // A goods change the tab did not apply comes back to every content.
    ProbeContent* probe = putProbe();
    // Makes the tab report that it did not apply the change. The view then answers with
    // UM_ANSWERCHANGE to the contents, and posts it, hence the wait.
    tab_->record.applyStockID = false;
    // Records follow the same rule as the texts: the number names an object, the receiver takes it
    // once, and a second take finds nothing.
    const std::uintptr_t change =
        OwnedRecords<StockChangeRecord>::Make(std::make_unique<StockChangeRecord>(StockChangeRecord{600, 5, 1}));
    view()->dispatch(UM_CHANGESTOCKID, change);
    EXPECT_FALSE(OwnedRecords<StockChangeRecord>::Take(change)) << "the record is freed";
    EXPECT_EQ(tab_->record.stockIDs, std::vector<int>{600});
    ASSERT_TRUE(testkit::pumpUntil([&] { return !probe->custom.empty(); }));
    EXPECT_EQ(probe->custom, std::vector<int>{static_cast<int>(UM_ANSWERCHANGE)});

    // A number that names no text of this program is ignored.
    view()->dispatch(UM_OPENPAGE, 0x1234, 0);
    EXPECT_EQ(dialogs.size(), 1u);
}

// Records reach the view from three windows: the client's main window, a second window of the same
// process, and a window of a separate process. The sender decides whether a record acts, and not
// its content.
TEST_F(FrameViewTest, ImClientMessagesAndRecords) {
    std::vector<std::pair<std::wstring, std::wstring>> toolBox;
    int kicked = 0;
    CMainFrame::Hooks hooks;
    hooks.view.openToolBoxPage = [&](const std::wstring& caption, const std::wstring& address) {
        toolBox.emplace_back(caption, address);
    };
    hooks.view.blogHost = L"http://blog";
    hooks.view.newsHost = L"http://news";
    hooks.view.kickedOutNotice = [&] { ++kicked; };
    open(std::move(hooks));
    Recorder client, room;
    ASSERT_TRUE(client.create(nullptr, plat::Rect{0, 0, 10, 10}, plat::ws::Frameless));
    ASSERT_TRUE(room.create(nullptr, plat::Rect{0, 0, 10, 10}, plat::ws::Frameless));
    EXPECT_EQ(view()->dispatch(UM_IMREADY, static_cast<plat::WParam>(client.handle())), 1);
    // Another program: the IM stand-in passes a record sent to it with
    // dwData 1 on to the view, from its own window.
    const fs::path standinRecord = home_->root() / "standin.txt";
    plat::sys::Process other;
    ASSERT_TRUE(other.start({(testkit::testBinFolder() / "im-terminal-standin").string(), standinRecord.string(), "-"}));
    plat::Handle otherWindow = 0;
    // The other process writes its window handle to a file as a line starting with "standin ". The
    // file is polled while events are pumped, with a generous limit because a whole program has to
    // start.
    ASSERT_TRUE(testkit::pumpUntil(
        [&] {
            const std::string text = read(standinRecord);
            if (text.rfind("standin ", 0) == 0) otherWindow = plat::handleFromString(text.substr(8, text.find('\n') - 8));
            return otherWindow != 0;
        },
        std::chrono::seconds(30)));
    plat::post(otherWindow, UM_IMREADY, static_cast<plat::WParam>(view()->handle()));

    view()->dispatch(UM_IMOPENBLOG, 0, 0);
    // The id is read as an unsigned 32-bit number: 0x80000001 becomes 2147483649 in the address.
    // As a signed number it would turn negative. An id of 0 leads to the home page instead.
    view()->dispatch(UM_IMOPENBLOG, 0, 0x80000001);
    view()->dispatch(UM_IMOPENNEWS);
    view()->dispatch(UM_IMACTIVATEMAIN);
    view()->dispatch(UM_IMOPENSTOCK, 600, 0xFFFC0001);
    EXPECT_EQ(toolBox, (std::vector<std::pair<std::wstring, std::wstring>>{{L"微博", L"http://blog/home.html"},
                                                                          {L"微博", L"http://blog/2147483649"},
                                                                          {L"财经要闻", L"http://news/web/cjyw.html"}}));
    EXPECT_EQ(tab_->record.changedStocks, (std::vector<int>{2318, 600}));

    // Texts for the client go as copy-data records of type 6.
    const std::uintptr_t text = MakeOwnedText(L"分享");
    view()->dispatch(UM_SENDTOIM, text);
    ASSERT_TRUE(testkit::pumpUntil([&] { return !client.records.empty(); }));
    EXPECT_EQ(client.records[0].second, L"分享");
    EXPECT_NE(client.raw[0].find("type=chat;"), std::string::npos) << "type 6 to the client reads as a chat text";

    // Records from the client's windows act (its main window, a live room);
    // the same from another program do not.
    auto record = [&](Recorder& from, int type, const std::wstring& context) {
        // The window given as sender is what the view judges by; type and context can be the same
        // for all three senders.
        CSendProcessMsg(type, static_cast<std::uint32_t>(-1), context, L"").sendmsg(view()->handle(), from.handle());
    };
    auto fromOther = [&](int type, const std::wstring& context) {
        // Builds the same record text that sendmsg would carry, turns it into GBK bytes and lets
        // the other process deliver it from its own window.
        const std::string text = plat::text::toGbk(CSendProcessMsg(type, static_cast<std::uint32_t>(-1), context, L"").text());
        EXPECT_TRUE(plat::copyData(otherWindow, 0, 1, text));
    };
    fromOther(13, L"1#2#99");
    fromOther(14, LR"({"type":2,"indexname":"x"})");
    // Uses numbers that differ from the later record of type 12. Had this one acted, the tab's
    // first category would be (7, 8) and not (5, 6).
    fromOther(12, L"7#8#外来");
    other.terminate();
    other.wait(std::chrono::seconds(10));
    EXPECT_EQ(toolBox.size(), 3u);
    EXPECT_EQ(view()->NoticePopup(), nullptr);
    record(client, 13, L"1#2#99");
    // A cloud indicator without K-line contents on the page shows the
    // notice pop-up along the bottom of the view.
    record(client, 14, LR"({"type":2,"indexname":"趋势"})");
    // The type in the JSON text becomes the notice's kind, and the name is shown with a suffix
    // that marks it as a cloud indicator.
    ASSERT_TRUE(testkit::pumpUntil([&] { return view()->NoticePopup() != nullptr; }));
    EXPECT_EQ(view()->NoticePopup()->kind(), 2);
    EXPECT_EQ(view()->NoticePopup()->text(), L"趋势(云)");
    const plat::Rect area = view()->NoticePopup()->windowRect();
    // The pop-up's top edge lies 20 pixels above the bottom of the view, compared in screen
    // coordinates because the pop-up is a window of its own.
    EXPECT_EQ(area.top, view()->clientToScreen(view()->clientRect()).bottom - 20);
    // The next record closes it, even one that shows nothing; 45435 too.
    record(client, 14, LR"({"type":0,"indexname":"none"})");
    EXPECT_TRUE(testkit::pumpUntil([&] { return view()->NoticePopup() == nullptr; }));
    view()->ShowNotice(1, L"均线");
    view()->dispatch(UM_CLOSENOTICE);
    EXPECT_EQ(view()->NoticePopup(), nullptr);
    // The room never sent UM_IMREADY, but it belongs to the same process as the client's window,
    // and that is enough for its records to act.
    record(room, 12, L"5#6#参数");
    ASSERT_TRUE(testkit::pumpUntil([&] { return tab_->record.categories.size() == 1; }));
    EXPECT_EQ(toolBox.back(), (std::pair<std::wstring, std::wstring>{L"微博", L"http://blog/99"}));
    EXPECT_EQ(tab_->record.categories[0], (std::pair{5, 6}));
    EXPECT_EQ(QvContent::GetShare().text1, L"参数");
    // The share is static and would otherwise carry this test's text into the next one.
    QvContent::SetShare(QvShare{});

    // Signed in elsewhere: the notice, then the frame closes without asking.
    view()->dispatch(UM_KICKEDOUT);
    EXPECT_EQ(kicked, 1);
    // No question is needed for this close: the test sets no answer for one, and the frame is gone
    // when the dispatch returns.
    EXPECT_FALSE(frame_->exists());
}

// The reminder reads an indicator's name and a kind from an ini file. The notice appears when the
// name is not empty, the formula store knows it and the page has no K-line content; no probe is
// put on the page here.
TEST_F(FrameViewTest, CloudReminderShowsTheNoticeOnlyForAKnownFormulaWithoutKLineContents) {
    const fs::path ini = fs::path(CQvPathMgr::Instance().GetSysDataPath()) / "QvCloudIndex.ini";
    fs::create_directories(ini.parent_path());
    struct Case {
        std::wstring name;
        bool known;
        int flickering;
        // No value means that no notice may appear. Otherwise the pair holds the expected kind and
        // text.
        std::optional<std::pair<int, std::wstring>> notice;
    } cases[] = {
        {L"均线", true, 5, std::pair{1, std::wstring(L"均线")}},  // above 3 counts as 1
        {L"均线", true, 2, std::pair{2, std::wstring(L"均线")}},
        {L"均线", false, 2, std::nullopt},  // the store does not know it
        {L"", true, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::text::toUtf8(c.name) + (c.known ? " known" : " unknown"));
        plat::sys::writePrivateProfileString(L"CloudIndex", L"IndexName", c.name, ini);
        plat::sys::writePrivateProfileString(L"CloudIndex", L"Flickering", std::to_wstring(c.flickering), ini);
        CMainFrame::Hooks hooks;
        hooks.view.formulaExists = [&c](const std::wstring& name) { return c.known && name == c.name; };
        open(std::move(hooks));
        // Plays the reminder's timer by hand, so the test does not depend on its real interval.
        view()->dispatch(plat::WM_TIMER, kReminderTimer);
        if (c.notice) {
            ASSERT_NE(view()->NoticePopup(), nullptr);
            EXPECT_EQ(view()->NoticePopup()->kind(), c.notice->first);
            EXPECT_EQ(view()->NoticePopup()->text(), c.notice->second);
        } else {
            EXPECT_EQ(view()->NoticePopup(), nullptr);
        }
        // Ends the frame in each turn, since its hook refers to the case of this turn, and so that
        // no notice is left over for the next.
        frame_.reset();
    }
    fs::remove(ini);
}

// The list is served over HTTP, fetched by the tick and handed line by line to the chart content.
// The third field of a line is the commodity id; the second line has three fields only and is
// still passed on.
TEST_F(FrameViewTest, AutoShareHandsEachListLineToTheKLineContentsAfterFive) {
    testkit::HttpServer server;
    server.route("GET", "/autosharedl/zbyautoshareclasstip.txt", [](const testkit::HttpRequest&) {
        testkit::HttpResponse r;
        r.body = "1,2,600000,0.5,7,9\n5,6,1\n";
        return r;
    });
    ASSERT_TRUE(server.start());
    fs::create_directories(settings().parent_path());
    // The settings name the local server as host. They are written before the view's first update,
    // after which the sharing must report itself enabled.
    for (const auto& [key, value] : {std::pair{L"is_auto_share", std::wstring(L"1")}, std::pair{L"autoshare_type", std::wstring(L"1")},
                                     std::pair{L"autoshare_host", plat::text::fromUtf8(server.baseUrl())}})
        ASSERT_TRUE(plat::sys::writePrivateProfileString(L"Graph", key, value, settings()));
    int hour = 16;
    CMainFrame::Hooks hooks;
    hooks.view.localTime = [&]() -> std::optional<std::tm> {
        std::tm t{};
        t.tm_hour = hour;
        t.tm_min = 30;
        return t;
    };
    open(std::move(hooks));
    view()->OnInitialUpdate();
    // Put on the page after the first update, which loads the first page. Type 5 makes the probe
    // one of the contents that the sharing looks for.
    ProbeContent* chart = putProbe(5);
    ASSERT_NE(view()->AutoShare(), nullptr);
    ASSERT_TRUE(view()->AutoShare()->Enabled());

    // The tick runs on the timer's thread and asks the page on this one.
    auto tick = [&] {
        std::atomic<bool> done{false};
        std::thread timer([&] {
            view()->AutoShare()->Tick();
            done = true;
        });
        testkit::pumpUntil([&] { return done.load(); }, std::chrono::seconds(20));
        timer.join();
    };
    tick();
    EXPECT_TRUE(server.requests().empty()) << "nothing fetched, so nothing handed over, before five";
    // The hour is read on the timer's thread but changed only here, between two ticks, when no
    // such thread is running. 16:30 must fetch nothing, 17:30 must fetch the list.
    hour = 17;
    tick();
    ASSERT_TRUE(testkit::pumpUntil([&] { return chart->shared.size() == 2; }));
    EXPECT_EQ(chart->shared, (std::vector<std::uint32_t>{600000, 1}));
}

// The list fixes ids, texts and order, with id 0 standing for a separator. The menu is built
// twice, for a visible and a hidden window, as only the show and hide entries depend on that.
TEST(TrayMenuTest, ItemsInOrderWithTheirStates) {
    const std::vector<std::pair<int, std::wstring>> expected = {
        {32839, L"显示主窗口"}, {32840, L"隐藏主窗口 (Alt+Z)"}, {32841, L"在线股友"}, {32842, L"我的自选股"},
        {32854, L"自选股共享"}, {0, L""}, {32853, L"自动登录"}, {32843, L"显示重要新闻通知"},
        {32848, L"关闭按钮隐藏到托盘"}, {0, L""}, {32844, L"帮助"}, {32846, L"退出"}};
    for (const bool visible : {true, false}) {
        const plat::Menu menu = QvSystemTray::BuildMenu({visible, false, true, false});
        // Asserted before the loop, because the entries are then read by index.
        ASSERT_EQ(menu.items().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (expected[i].first == 0) {
                EXPECT_TRUE(menu.items()[i].flags & plat::MF_SEPARATOR) << i;
                continue;
            }
            EXPECT_EQ(menu.items()[i].id, expected[i].first);
            EXPECT_EQ(menu.items()[i].text, expected[i].second);
        }
        EXPECT_EQ((menu.find(32839)->flags & plat::MF_GRAYED) != 0, visible) << "show only while hidden";
        EXPECT_EQ((menu.find(32840)->flags & plat::MF_GRAYED) != 0, !visible);
        // The third state given to BuildMenu is the news option, so its entry carries the tick
        // while the one for hiding on close does not.
        EXPECT_TRUE(menu.find(32843)->flags & plat::MF_CHECKED);
        EXPECT_FALSE(menu.find(32848)->flags & plat::MF_CHECKED);
    }
}

// A double click runs whichever command suits the window's present state, so two of them hide the
// frame and bring it back.
TEST_F(FrameViewTest, TrayDoubleClickTogglesTheFrameAndTheMenuReachesIt) {
    open();
    QvSystemTray* tray = frame_->GetTray();
    ASSERT_TRUE(tray && tray->HasIcon());
    EXPECT_EQ(tray->DefaultCommand(), ID_HIDEMAIN) << "right after start a double click hides";
    tray->Simulate(plat::WM_LBUTTONDBLCLK);
    ASSERT_TRUE(testkit::pumpUntil([&] { return !frame_->isVisible(); }));
    EXPECT_EQ(tray->DefaultCommand(), ID_SHOWMAIN);
    tray->Simulate(plat::WM_LBUTTONDBLCLK);
    ASSERT_TRUE(testkit::pumpUntil([&] { return frame_->isVisible(); }));

    std::vector<int> offered;
    // Stands in for the user: it notes what the menu offers and returns the id of the chosen
    // entry.
    plat::setMenuAnswerer([&](const plat::Menu& menu, plat::Point) {
        for (const auto& item : menu.items()) offered.push_back(item.id);
        return static_cast<int>(ID_NEWSOPTION);
    });
    tray->Simulate(plat::WM_RBUTTONUP);
    const bool toggled = testkit::pumpUntil([&] { return frame_->NewsOption(); });
    // Cleared before the checks, because the answerer is global and holds a reference to the local
    // list.
    plat::setMenuAnswerer({});
    EXPECT_TRUE(toggled) << "the chosen option reaches the frame";
    EXPECT_EQ(offered.size(), 12u);
    frame_.reset();
    // The option is kept in memory and written when the frame ends, so the file is read after the
    // reset.
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"Tray", L"bNews", L"", settings()), L"1");
}

// The frame downloads a small XML file, compares the item's id with those it has seen and starts a
// separate pop-up program for a new one. A click on that pop-up comes back as a message with the
// id, which opens the remembered address.
TEST_F(FrameViewTest, ImportantNewsIsAnnouncedOncePerItemAndOpensOnClick) {
    // The server answers requests while the test replaces the file, so both sides take this lock.
    std::mutex lock;
    std::string newsFile;
    testkit::HttpServer server;
    server.route("GET", QvNewsPop::kNewsPath, [&](const testkit::HttpRequest&) {
        testkit::HttpResponse r;
        std::lock_guard<std::mutex> hold(lock);
        r.body = newsFile;
        return r;
    });
    ASSERT_TRUE(server.start());
    // The texts are put in as GBK bytes to match the encoding named in the XML header.
    auto serve = [&](int id, const std::wstring& title, const std::wstring& url) {
        std::lock_guard<std::mutex> hold(lock);
        newsFile = "<?xml version=\"1.0\" encoding=\"gb2312\" ?><Data><id>" + std::to_string(id) + "</id><title>" +
                   plat::text::toGbk(title) + "</title><text>" + plat::text::toGbk(L"正文") + "</text><url>" +
                   plat::text::toGbk(url) + "</url></Data>";
    };
    fs::create_directories(settings().parent_path());
    ASSERT_TRUE(plat::sys::writePrivateProfileString(L"Terminal", L"news_host", plat::text::fromUtf8(server.baseUrl()), settings()));

    std::vector<std::vector<std::string>> started;
    std::vector<std::pair<std::wstring, std::wstring>> pages;
    CMainFrame::Hooks hooks;
    hooks.newsDownload = [](const std::string& url, const fs::path& file) {
        return DownloadToFile(url, "", "", "", file.string(), "");
    };
    hooks.view.startProcess = [&](const std::vector<std::string>& argv) {
        // The IM client is started through the same hook. It is left out here so that the list
        // counts news pop-ups alone.
        if (fs::path(argv[0]).filename() == "qvpop") started.push_back(argv);
        return true;
    };
    hooks.view.openWebDialog = [&](const std::wstring& title, const std::wstring& url) { pages.emplace_back(title, url); };
    open(std::move(hooks));
    auto downloads = [&] {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path == QvNewsPop::kNewsPath;
        return n;
    };
    // A check completes when its download was asked and its file read.
    auto check = [&](int expected) {
        // The first call finds no news object and switches the option on, which creates it and
        // makes the first check. Later calls play its timer. Calling check in another order would
        // thus test something else.
        if (frame_->GetNewsPop()) frame_->dispatch(plat::WM_TIMER, kNewsTimer);
        else frame_->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(ID_NEWSOPTION, 0));
        ASSERT_TRUE(testkit::pumpUntil(
            [&] { return downloads() == expected && frame_->GetNewsPop()->ParseCount() == expected; },
            std::chrono::seconds(20)));
    };

    // Longer than the pop-up is given: of the 200 characters 127 are passed on, cut by characters
    // and not in the middle of a GBK pair.
    const std::wstring longTitle(200, L'要');
    serve(7, longTitle, L"http://news/7.html");
    check(1);
    ASSERT_EQ(started.size(), 1u);
    // The pop-up gets its data as JSON in its first argument. The tree must be released with
    // JsonRelease, and each string taken from it is a copy to be freed separately.
    std::unique_ptr<JsonNode, void (*)(JsonNode*)> json(JsonParse(started[0][1].c_str()), JsonRelease);
    ASSERT_TRUE(json);
    char* hwnd = JsonAsString(JsonChildByName(json.get(), "hwnd"));
    EXPECT_EQ(plat::handleFromString(hwnd), frame_->handle()) << "the frame's full handle";
    std::free(hwnd);
    EXPECT_EQ(JsonAsInt(JsonChildByName(json.get(), "id")), 7);
    char* title = JsonAsString(JsonChildByName(json.get(), "title"));
    EXPECT_EQ(plat::text::fromGbk(title), longTitle.substr(0, 127));
    std::free(title);

    check(2);
    EXPECT_EQ(started.size(), 1u) << "the same item once only";
    // Item 8 comes first without an address and then with one. Its id counts as seen from the
    // first time, so the number of started pop-ups stays at 1.
    serve(8, L"无地址", L"");
    check(3);
    serve(8, L"无地址", L"http://news/8.html");
    check(4);
    EXPECT_EQ(started.size(), 1u) << "an item first seen without address stays unshown";

    // An id that was never announced has no address to open. It is sent first, so its page would
    // stand before the expected one in the list.
    frame_->dispatch(UM_NEWSCLICKED, 99);
    frame_->dispatch(UM_NEWSCLICKED, 7);
    // The unknown id's page, had it posted one, would arrive first.
    ASSERT_TRUE(testkit::pumpUntil([&] { return !pages.empty(); }));
    EXPECT_EQ(pages, (std::vector<std::pair<std::wstring, std::wstring>>{{L"新闻", L"http://news/7.html"}}));
}

// Insert asks which blocks hold the goods, appends them when the first user block is not among
// these, and tells the outcome in a tip made of text and icon.
TEST_F(FrameViewTest, InsertAddsTheActiveGoodsToTheFirstUserBlockAndTellsHow) {
    std::vector<std::uint32_t> held;
    int answer = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> appended;
    CMainFrame::Hooks hooks;
    hooks.view.blocks.blocksOf = [&](std::uint32_t) { return held; };
    hooks.view.blocks.append = [&](std::uint32_t block, std::uint32_t goods) {
        appended.emplace_back(block, goods);
        return answer;
    };
    hooks.view.blocks.blockName = [](std::uint32_t) { return std::wstring(L"自选1"); };
    open(std::move(hooks));
    ProbeContent* probe = putProbe();
    struct Row {
        std::uint32_t goods;
        std::vector<std::uint32_t> held;
        int answer;
        std::wstring tip;
        int icon;
        bool appends;
    };
    // The first row already has the goods in 0xFFFD0001, so nothing is appended. In the second
    // they are in another block, which does not matter. Answer 4 means a full block; answer 1
    // gives an empty text and icon 255.
    const Row rows[] = {
        {600, {0xFFFD0001}, 0, L"该股票已存在于   [ 自选1 ]   分组中", 1, false},
        {600, {0xFFFD0002}, 0, L"该股票已添加至   [ 自选1 ]   分组", 0, true},
        {600, {}, 4, L"自选1  分组已满，添加失败！", 1, true},
        {600, {}, 1, L"", 255, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tip);
        probe->goods = r.goods;
        held = r.held;
        answer = r.answer;
        // Emptied in each turn, so the size speaks of this key press alone.
        appended.clear();
        view()->dispatch(plat::WM_KEYUP, plat::VK_INSERT, 1);
        ASSERT_TRUE(view()->LastTip());
        EXPECT_EQ(view()->LastTip()->text, r.tip);
        EXPECT_EQ(view()->LastTip()->icon, r.icon);
        EXPECT_EQ(appended.size(), r.appends ? 1u : 0u);
        // The target is the first user block, 0xFFFD0001, in each row that appends, whatever other
        // block holds the goods.
        if (r.appends) { EXPECT_EQ(appended[0], (std::pair<std::uint32_t, std::uint32_t>{0xFFFD0001, 600})); }
    }
    // No goods in the pane: nothing is asked.
    probe->goods = 0;
    appended.clear();
    view()->dispatch(plat::WM_KEYUP, plat::VK_INSERT, 1);
    EXPECT_TRUE(appended.empty());
    EXPECT_EQ(probe->count(UM_KEYUP), 0) << "Insert is the view's own key";
}

// The data service calls its slot from a thread of its own. The view must pass the notice to the
// thread of the windows, and what follows from it is seen only after events have been pumped.
TEST_F(FrameViewTest, DataServiceNoticesReachTheViewFromTheCallbackThread) {
    std::function<void(int)> slot;
    int disconnected = 0, fetches = 0, loads = 0;
    int fetchResult = 0;
    CMainFrame::Hooks hooks;
    // The view hands over its slot and gets back a function that ends the connection. It must call
    // that once when it goes, or the service would keep a slot of a dead view.
    hooks.view.registerEventNotice = [&](std::function<void(int)> s) -> std::function<void()> {
        slot = std::move(s);
        return [&] { ++disconnected; };
    };
    hooks.view.fetchConfigData = [&] {
        ++fetches;
        return fetchResult;
    };
    hooks.view.loadStaticData = [&] { ++loads; };
    open(std::move(hooks));
    view()->OnInitialUpdate();
    ASSERT_TRUE(slot);
    // The thread is joined before any event is pumped. The slot therefore has to return without
    // waiting for this thread, or the test would hang here.
    std::thread([&] {
        slot(5);    // not the view's
        slot(0);    // new static data may be there
        slot(200);  // the user's blocks changed
    }).join();
    ASSERT_TRUE(testkit::pumpUntil([&] { return fetches == 1 && tab_->record.selfBlocksChanged == 1; }));
    EXPECT_EQ(loads, 1) << "result 0 loads the new static data";
    // Changed while no notice is under way, so the second fetch is sure to see it.
    fetchResult = 2;
    std::thread([&] { slot(0); }).join();
    ASSERT_TRUE(testkit::pumpUntil([&] { return fetches == 2; }));
    EXPECT_EQ(loads, 1) << "result 2: nothing new";
    frame_.reset();
    EXPECT_EQ(disconnected, 1);
}

// Three editions in product.xml, the installation's key in from.txt.
TEST_F(FrameViewTest, EditionsReachTheTabAndTheTrayMenuSwitchesThem) {
    // The file names the sections in the order C, B, A and selects B. The menu offers them as A,
    // B, C with ids from 32855 upwards, so the order in the file does not decide.
    fs::create_directories(home_->root() / "sys");
    std::ofstream(home_->root() / "sys" / "product.xml")
        << "<sections><sel>B</sel>"
           "<section><title>C</title><productId>30</productId><tab>c.lua</tab><page>c</page></section>"
           "<section><title>B</title><productId>20</productId><logo>b.png</logo><tab>b.lua</tab><page>b</page></section>"
           "<section><title>A</title><productId>10</productId><tab>a.lua</tab><page>a</page></section></sections>";
    // The key selects the product number, here 10 from section A. Its line ending must not become
    // part of the key.
    std::ofstream(home_->root() / "from.txt") << "A\r\n";
    std::vector<std::pair<std::wstring, std::wstring>> pages;
    CMainFrame::Hooks hooks;
    hooks.view.openToolBoxPage = [&](const std::wstring& c, const std::wstring& a) { pages.emplace_back(c, a); };
    hooks.webHost = L"http://web";
    open(std::move(hooks));
    EXPECT_EQ(get_numProduct(), 10u) << "the key's product number is registered";
    // Two sources meet here: the tab script comes from the selected edition B, the number from the
    // installation's key. Logo and brokers follow in that order.
    EXPECT_EQ(tab_->record.shellCalls,
              (std::vector<std::string>{"edition b.lua 10", "logo b.png", "brokers brokerages.xml"}));

    // The second argument asks for the choice of editions, which stands as one more entry at index
    // 5 and makes 13 out of 12.
    const plat::Menu menu = QvSystemTray::BuildMenu({}, true);
    ASSERT_EQ(menu.items().size(), 13u);
    const plat::Menu::Item& editions = menu.items()[5];
    EXPECT_EQ(editions.text, L"专版选择");
    ASSERT_TRUE(editions.submenu);
    std::vector<std::tuple<int, std::wstring, bool>> offered;
    for (const auto& item : editions.submenu->items())
        offered.emplace_back(item.id, item.text, (item.flags & plat::MF_CHECKED) != 0);
    EXPECT_EQ(offered, (std::vector<std::tuple<int, std::wstring, bool>>{
                           {32855, L"A", false}, {32856, L"B", true}, {32857, L"C", false}}));

    tab_->record.shellCalls.clear();
    const int loads = tab_->record.firstPageLoads;
    // The id 32857 belongs to edition C. Choosing it switches the tab's script and loads the first
    // page again, while the product number stays 10.
    frame_->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(32857, 0), 0);
    EXPECT_EQ(tab_->record.shellCalls, (std::vector<std::string>{"edition c.lua 10"}))
        << "a chosen edition keeps the registered product; C has no logo";
    EXPECT_EQ(tab_->record.firstPageLoads, loads + 1);
    frame_->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(32900, 0), 0);
    EXPECT_EQ(tab_->record.firstPageLoads, loads + 1) << "a command no edition carries does nothing";

    // Help and feedback open in the tool box.
    frame_->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(ID_HELP, 0), 0);
    frame_->dispatch(UM_SHOWHELP);
    frame_->dispatch(UM_SHOWFEEDBACK);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], (std::pair<std::wstring, std::wstring>{L"帮助", L"http://web/help/"}));
    EXPECT_EQ(pages[1], pages[0]);
    EXPECT_EQ(pages[2].first, L"意见反馈");
    // Searching backwards from position 0 tests for a prefix, so the rest of the address is left
    // open.
    EXPECT_EQ(pages[2].second.rfind(L"http://web/topic.aspx?value=%u", 0), 0u);
}

// With a key that matches nothing the product number falls back to 1. No edition is selected, so
// the script name in the tab's call is empty, which explains the two spaces, and there is no logo
// call.
TEST_F(FrameViewTest, WithoutEditionsTheTrayMenuHasNoEditionChoice) {
    std::ofstream(home_->root() / "from.txt") << "unknown\n";
    open();
    EXPECT_EQ(get_numProduct(), 1u);
    EXPECT_EQ(QvSystemTray::BuildMenu({}, true).items().size(), 12u);
    EXPECT_EQ(tab_->record.shellCalls, (std::vector<std::string>{"edition  1", "brokers brokerages.xml"}));
}

// The catalogue is started when the frame is created, updated on the frame's timer and stopped
// when it ends. One list for all three calls also proves their order.
TEST_F(FrameViewTest, CloudCatalogueLivesWithTheFrameAndUpdatesOnItsTimer) {
    std::vector<std::string> calls;
    CMainFrame::Hooks hooks;
    hooks.cloudIndexStart = [&](const fs::path& folder) { calls.push_back("start " + folder.string()); };
    hooks.cloudIndexUpdate = [&] { calls.push_back("update"); };
    hooks.cloudIndexStop = [&] { calls.push_back("stop"); };
    open(std::move(hooks));
    frame_->dispatch(plat::WM_TIMER, kCloudTimer);
    frame_.reset();
    const std::string folder = (fs::path(CQvPathMgr::Instance().GetRootPath()) / "Data" / "cloud_index").string();
    EXPECT_EQ(calls, (std::vector<std::string>{"start " + folder, "update", "stop"}));
}

TEST_F(FrameViewTest, CustomStockMessagesReachTheTabTheEngineAndTheDialogs) {
    int engineRereads = 0;
    std::vector<plat::WParam> groupDialogs;
    int indexManagers = 0;
    CMainFrame::Hooks hooks;
    hooks.updateSelfBlocks = [&] { ++engineRereads; };
    hooks.stockGroupDialog = [&](plat::WParam w) { groupDialogs.push_back(w); };
    hooks.indexManagerDialog = [&] { ++indexManagers; };
    open(std::move(hooks));
    // Creating the frame has already made calls to the tab. They are removed so that the
    // comparison at the end holds only what this test causes.
    tab_->record.shellCalls.clear();

    EXPECT_EQ(frame_->dispatch(UM_SHOWSTOCKGROUPDLG, 5), 1);
    EXPECT_EQ(groupDialogs, (std::vector<plat::WParam>{5}));
    EXPECT_EQ(frame_->dispatch(UM_SHOWINDEXMANAGER), 1);
    EXPECT_EQ(indexManagers, 1);

    // A change of one block goes to the tab with its number and makes the engine read the blocks
    // again.
    frame_->dispatch(UM_SELFBLOCKCHANGED, 3);
    EXPECT_EQ(engineRereads, 1);
    EXPECT_EQ(frame_->dispatch(UM_RELOADCUSTOMBLOCKS, 4), 1);
    // The reload tells the tab at once and then posts a change with -1 for all blocks. That second
    // step makes the engine read again, which is what the wait looks for.
    ASSERT_TRUE(testkit::pumpUntil([&] { return engineRereads == 2; })) << "a reload tells all blocks changed";
    EXPECT_EQ(tab_->record.shellCalls, (std::vector<std::string>{"items 3", "blocks 4", "items -1"}));
}

// The dialog's answer has three forms. No value means not confirmed; true with a name sends a
// cloud selection to the tab; false asks for a local selection, which shows the window for
// downloading history.
TEST_F(FrameViewTest, ConditionSelectionsGoToTheTabOrTheDownloadWindow) {
    std::optional<std::pair<bool, std::wstring>> answer;
    bool downloadVisible = false;
    int shown = 0;
    CMainFrame::Hooks::ExplorationSlot slot;
    int connections = 0;
    bool disconnected = false;
    std::vector<std::string> blockCalls;
    CMainFrame::Hooks hooks;
    hooks.explorationDialog = [&] { return answer; };
    hooks.historyDownloadVisible = [&] { return downloadVisible; };
    hooks.showHistoryDownload = [&] { ++shown; };
    // Keeps the slot, so the test can deliver results itself, and counts how often the frame
    // connects. The returned function notes the disconnect at the frame's end.
    hooks.connectExploration = [&](CMainFrame::Hooks::ExplorationSlot s) -> std::function<void()> {
        slot = std::move(s);
        ++connections;
        return [&] { disconnected = true; };
    };
    hooks.blockExists = [](std::uint32_t block) { return block != 0xFFFD0005; };
    hooks.modifyBlock = [&](std::uint32_t block, const std::vector<std::uint32_t>& ids, int op) {
        blockCalls.push_back(std::to_string(block) + " op" + std::to_string(op) + " n" + std::to_string(ids.size()));
    };
    open(std::move(hooks));
    tab_->record.shellCalls.clear();

    const std::wstring name = L"云选股";
    // With 1 the name comes with the message and no dialog is asked. The pointer to the local
    // string is good because dispatch returns only after the message has been handled.
    EXPECT_EQ(frame_->dispatch(UM_SHOWEXPLORATION, 1, reinterpret_cast<plat::LParam>(name.c_str())), 1);
    frame_->dispatch(UM_SHOWEXPLORATION, 0);  // not confirmed
    answer = std::make_pair(true, std::wstring(L"MACD"));
    frame_->dispatch(UM_SHOWEXPLORATION, 0);
    EXPECT_EQ(tab_->record.shellCalls, (std::vector<std::string>{"cloud " + wstring2string(name), "cloud MACD"}));
    EXPECT_EQ(shown, 0);

    answer = std::make_pair(false, std::wstring());
    // This shows the window through the dialog's answer, the next line directly with the value 2.
    // The third attempt finds it visible and leaves the count at 2.
    frame_->dispatch(UM_SHOWEXPLORATION, 0);
    frame_->dispatch(UM_SHOWEXPLORATION, 2);
    downloadVisible = true;
    frame_->dispatch(UM_SHOWEXPLORATION, 2);
    EXPECT_EQ(shown, 2) << "a visible download window is left as it is";
    EXPECT_EQ(connections, 1) << "the results are connected once";
    ASSERT_TRUE(slot);

    struct Row {
        std::uint32_t block;
        bool append;
        std::vector<std::string> calls;
        bool reloads;
    };
    const std::vector<std::uint32_t> goods = {600000, 1};
    const std::string custom = std::to_string(0xFFFD0001u);
    const std::string eleventh = std::to_string(0xFFFD000Bu);
    // Without append the block first gets operation 2 with no goods and then operation 0 with
    // both, so the old contents are replaced. With append the first step is left out. Block
    // 0xFFFD000B is changed but does not make the tab reload.
    const Row rows[] = {
        {0xFFFD0001, false, {custom + " op2 n0", custom + " op0 n2"}, true},
        {0xFFFD0001, true, {custom + " op0 n2"}, true},
        {0xFFFD000B, true, {eleventh + " op0 n2"}, false},
        {0xFFFD0005, true, {}, false},  // no record
        {0, true, {}, false},
    };
    for (const Row& r : rows) {
        blockCalls.clear();
        tab_->record.shellCalls.clear();
        slot(r.block, goods, r.append);
        EXPECT_EQ(blockCalls, r.calls) << std::hex << r.block;
        if (r.reloads) {
            EXPECT_TRUE(testkit::pumpUntil([&] { return tab_->record.shellCalls.size() >= 2; })) << std::hex << r.block;
            // The tab's record prints the block as a signed number, so 0xFFFD0001 appears as
            // -196607, while the block calls above print it unsigned.
            EXPECT_EQ(tab_->record.shellCalls.front(), "blocks " + std::to_string(static_cast<int>(r.block)));
        } else {
            // Events are pumped before the check, so a reload that was wrongly posted would have
            // arrived.
            for (int i = 0; i < 5; ++i) plat::Application::processEvents();
            EXPECT_TRUE(tab_->record.shellCalls.empty()) << std::hex << r.block;
        }
    }
    frame_.reset();
    EXPECT_TRUE(disconnected);
}

// The picker, the frame and a small Lua script work together: the script's return value names the
// changed block, and the frame posts it to itself so that the tab hears of it.
TEST_F(FrameViewTest, AddBarAndDeleteRunTheCustomStockScript) {
    const fs::path scripts = home_->root() / "frame-scripts";
    fs::create_directories(scripts);
    // The script returns the id plus 1, so the number seen by the tab proves that it went through
    // the script: 40 comes out as 41. A result of 0 stands for nothing added.
    std::ofstream(scripts / "self_commodity.lua")
        << "function AddToSelfBlock(id) if id == 0 then return 0 end return id + 1 end\n"
           "function DelFromSelfBlock() return 4294770692 end\n";  // custom block 0xFFFD0004
    ASSERT_TRUE(OpenLuaState());
    // The folder is read when this object is made, that is before SetFolder below replaces it, and
    // is put back however the test ends.
    struct ScriptFolderBack {
        fs::path folder = LuaScripts::Instance().Folder();
        ~ScriptFolderBack() { LuaScripts::Instance().SetFolder(folder); }
    } folderBack;
    LuaScripts::Instance().SetFolder(scripts);
    open();
    tab_->record.shellCalls.clear();

    EXPECT_EQ(frame_->dispatch(UM_SHOWADDBAR, 100, 20), 1);
    plat::Window* bar = frame_->AddBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    // The message carries a point in the frame's client area, and the bar has to appear there in
    // screen coordinates.
    const plat::Point at = frame_->clientToScreen(plat::Point{100, 20});
    EXPECT_EQ(bar->windowRect().left, at.x);
    EXPECT_EQ(bar->windowRect().top, at.y);

    // The picker's database: one commodity and one formula.
    struct SpiritBack {
        ~SpiritBack() {
            CInputSpirit::UninitDB();
            CInputSpirit::SetCommoditySource(nullptr);
        }
    } spiritBack;
    CInputSpirit::SetCommoditySource([] { return std::vector<SpiritCommodity>{{40, L"600040", L"浦发银行", 1}}; });
    // Read before InitDB, because the build finishes later. Waiting for a higher number tells this
    // build from one made by an earlier test.
    const auto builds = CInputSpirit::BuildCount();
    CInputSpirit::InitDB({"KDJ"}, {plat::text::toGbk(L"随机指标")});
    ASSERT_TRUE(testkit::pumpUntil([&] { return CInputSpirit::BuildCount() > builds; }));
    auto* picker = dynamic_cast<CSelectGoodsDlg*>(bar);
    ASSERT_TRUE(picker);
    // Types the text into the picker and confirms it with Enter, as a user would.
    auto choose = [&](const std::wstring& typed) {
        picker->key_down(typed);
        plat::send(picker->handle(), plat::WM_KEYDOWN, plat::VK_RETURN, 0);
    };
    choose(L"600040");
    EXPECT_TRUE(testkit::pumpUntil([&] { return !tab_->record.shellCalls.empty(); }));
    choose(L"KDJ");  // a formula is no commodity: nothing added
    frame_->OnSelfBlockInput(0);  // nothing added: nothing posted
    EXPECT_EQ(frame_->dispatch(UM_DELCUSTOMSTOCK), 1);
    EXPECT_TRUE(testkit::pumpUntil([&] { return tab_->record.shellCalls.size() >= 2; }));
    for (int i = 0; i < 5; ++i) plat::Application::processEvents();
    // Exactly two entries: 41 from the added commodity and the script's block 0xFFFD0004 as a
    // signed number. The formula and the input of 0 have left no trace.
    EXPECT_EQ(tab_->record.shellCalls,
              (std::vector<std::string>{"items 41", "items " + std::to_string(static_cast<int>(0xFFFD0004u))}));
}

// The same two commands are tried in both modes. In viewing mode not even the chooser opens; in
// operating mode a page is cut in two, saved, replaced by a new one and read back.
TEST_F(FrameViewTest, PageFilesOpenAndSaveThroughChoosersOnlyWhileOperating) {
    std::vector<std::wstring> titles;
    std::vector<fs::path> startFolders;
    // Both choosers return what this holds at the moment they are asked, so the test steers them
    // by changing it.
    fs::path answer;
    plat::setFileChooserAnswerer([&](const plat::FileChooserInfo& info) {
        titles.push_back(info.title);
        startFolders.push_back(info.initial);
        return std::vector<fs::path>{answer};
    });
    std::vector<std::wstring> boxes;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& box) {
        boxes.push_back(box.text);
        return plat::IDOK;
    });
    struct ChooserReset {
        ~ChooserReset() {
            plat::setFileChooserAnswerer({});
            plat::setMessageBoxAnswerer({});
        }
    } reset;
    open();
    auto command = [&](int id) { view()->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(id, 0), 0); };
    answer = home_->root() / "saved.pag";
    command(ID_SAVEPAGE);
    command(ID_OPENPAGE);
    EXPECT_TRUE(titles.empty()) << "the viewing mode edits no page";

    QvNodePanel::SetAppMode(APPMODE_OPERATE);
    putProbe();
    view()->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(ID_CUT2COLS, 0), 0);
    command(ID_SAVEPAGE);
    ASSERT_TRUE(fs::exists(answer));
    command(ID_NEWPAGE);
    // The new page has a single pane. Without this step, the two panes found after opening could
    // be those that were there before.
    EXPECT_EQ(page()->GetLeafNodes().size(), 1u);
    command(ID_OPENPAGE);
    EXPECT_EQ(page()->GetLeafNodes().size(), 2u) << "the saved two-pane page comes back";
    answer = home_->root() / "missing.pag";
    command(ID_OPENPAGE);
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"页面保存", L"页面打开", L"页面打开"}));
    EXPECT_EQ(startFolders, std::vector<fs::path>(3, pages())) << "both dialogs start in the page folder";
    // The box names the whole path. It is the only one, so saving and opening the existing file
    // went through without a message.
    EXPECT_EQ(boxes, (std::vector<std::wstring>{answer.wstring() + L"不存在！"}));
}

// Each hook notes its calls, and the test then triggers them one after another. The frame is reset
// in the body because logging out and saving the drawn lines happen at its end.
TEST_F(FrameViewTest, ViewSideHooksOfSpotSpiritToolBoxLinkageAndLogout) {
    int spotInits = 0;
    std::vector<wchar_t> typed;
    int placements = 0;
    bool paneShown = true;
    int paneHides = 0;
    std::vector<std::pair<plat::Size, QvNodePanel*>> linkages;
    std::vector<std::string> logouts;
    CMainFrame::Hooks hooks;
    hooks.view.initSpotModule = [&] { ++spotInits; };
    // The result tells whether the spirit took the character. Control characters such as Enter are
    // refused, so they go the ordinary way.
    hooks.view.spiritKeyDown = [&](wchar_t c, plat::LParam) {
        if (c < 0x20) return false;  // no picker shows to take Enter
        typed.push_back(c);
        return true;
    };
    std::vector<std::wstring> imeTexts;
    hooks.view.spiritInputText = [&](const std::wstring& text) { imeTexts.push_back(text); };
    hooks.view.spiritUpdatePosition = [&] { ++placements; };
    hooks.view.toolBoxPaneVisible = [&] { return paneShown; };
    hooks.view.hideToolBoxPane = [&] { paneShown = false, ++paneHides; };
    hooks.view.linkageDialog = [&](const plat::Image& shot, QvNodePanel* p) {
        linkages.emplace_back(plat::Size{shot.width(), shot.height()}, p);
    };
    hooks.view.logoutRequest = [&](const std::string& address) { logouts.push_back(address); };
    hooks.view.accountHost = "http://account";
    std::vector<std::string> drawnLineCalls;
    hooks.view.loadDrawnLines = [&] { drawnLineCalls.push_back("load"); };
    hooks.view.saveDrawnLines = [&] { drawnLineCalls.push_back("save"); };
    open(std::move(hooks));
    EXPECT_EQ(spotInits, 1);
    EXPECT_EQ(drawnLineCalls, std::vector<std::string>{"load"}) << "the drawn lines are read as the view is made";

    // Characters typed on the view and in a pane's window; a field that
    // takes text keeps what is typed into it.
    for (wchar_t c : {L'a', L'#', L'7', L'*', L' ', L'`', L'Z'}) view()->dispatch(plat::WM_CHAR, c, 1);
    plat::Window pane;
    ASSERT_TRUE(pane.create(view(), plat::Rect::fromSize(10, 40, 120, 22), plat::ws::Child | plat::ws::Visible));
    plat::Edit field;
    ASSERT_TRUE(field.create(*view(), 903, plat::Rect::fromSize(10, 10, 120, 22)));
    for (plat::Window* w : {&pane, static_cast<plat::Window*>(&field)})
        for (int vk : {int('Q'), int(plat::VK_F1 + 7), int('5')}) {
            plat::playKey(*w, vk, true);
            plat::playKey(*w, vk, false);
        }
    EXPECT_EQ(typed, (std::vector<wchar_t>{L'a', L'7', L'*', L'`', L'Z', L'q', L'5'}));
    EXPECT_EQ(field.text(), L"q5");

    // A name committed in the input method reaches the spirit whole, once;
    // a composition message without a result does nothing.
    plat::playInputMethodCommit(*view(), L"平安银行");
    view()->dispatch(plat::WM_IME_COMPOSITION, L'x', 0);
    EXPECT_EQ(imeTexts, std::vector<std::wstring>{L"平安银行"});
    EXPECT_EQ(typed.size(), 7u) << "committed text is no typed key";

    // Taken just before the move, since creating and showing the frame may already have placed the
    // picker.
    const int before = placements;
    frame_->move(plat::Rect::fromSize(10, 10, 1200, 780));
    EXPECT_TRUE(testkit::pumpUntil([&] { return placements > before; })) << "a resize places the picker again";

    // A click reported by a pane's window hides a shown tool-box pane first.
    plat::post(view()->handle(), UM_LBUTTONDOWN, 0, plat::pointToLParam({5, 5}));
    ASSERT_TRUE(testkit::pumpUntil([&] { return paneHides == 1; }));
    view()->dispatch(plat::WM_LBUTTONDOWN, 0, plat::pointToLParam({6, 6}));
    EXPECT_EQ(paneHides, 1) << "a hidden pane is left alone";

    // In viewing mode the command does nothing. In operating mode the dialog gets a picture of the
    // view and the page itself, checked by the width and the pointer.
    view()->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(ID_LINKAGE, 0), 0);
    EXPECT_TRUE(linkages.empty());
    QvNodePanel::SetAppMode(APPMODE_OPERATE);
    view()->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(ID_LINKAGE, 0), 0);
    ASSERT_EQ(linkages.size(), 1u);
    EXPECT_EQ(linkages[0].first.cx, view()->clientRect().width());
    EXPECT_EQ(linkages[0].second, page());

    frame_.reset();
    // This test writes no account file, so the address ends with an empty user name.
    EXPECT_EQ(logouts, (std::vector<std::string>{"http://account/logout.php?username="}));
    EXPECT_EQ(drawnLineCalls, (std::vector<std::string>{"load", "save"})) << "and written as it goes";
}

// The view and the band cover the frame's own edges, so the frame has to watch the mouse over
// their windows to offer sizing. A zone of 0 means that there is none.
TEST_F(FrameViewTest, SizingZonesAlongTheEdgesActOverTheFramesWindows) {
    bool paneShown = true;
    CMainFrame::Hooks hooks;
    hooks.view.toolBoxPaneVisible = [&] { return paneShown; };
    hooks.view.hideToolBoxPane = [&] { paneShown = false; };
    open(std::move(hooks));
    ProbeContent* probe = putProbe();
    auto* band = dynamic_cast<plat::Window*>(tab_);
    ASSERT_TRUE(band);
    struct Row {
        plat::Window* window;
        plat::Point client;
        int zone;
    };
    const plat::Rect v = view()->clientRect();
    // The view starts one pixel inside the frame, under the 79-pixel band.
    const Row rows[] = {
        {view(), {0, 300}, plat::HTLEFT},
        {view(), {2, 300}, plat::HTLEFT},
        {view(), {3, 300}, 0},
        {view(), {v.right - 1, 300}, plat::HTRIGHT},
        {view(), {600, 300}, 0},
        {band, {5, 5}, plat::HTTOPLEFT},
        {band, {12, 12}, 0},
        {band, {600, 1}, plat::HTTOP},
        {view(), {5, v.bottom - 1}, 0},
    };
    for (const Row& r : rows) {
        // Played as real mouse input, so that it passes the frame's filter. A message dispatched
        // to the view would go round it.
        plat::playMouse(*r.window, plat::WM_MOUSEMOVE, r.client);
        EXPECT_EQ(frame_->ResizeZone(), r.zone) << r.client.x << "," << r.client.y;
        // Cursor and zone have to change together. A cursor left behind after the mouse has moved
        // inwards would show up in a row whose zone is 0.
        EXPECT_EQ(plat::hasOverrideCursor(), r.zone != 0) << r.client.x << "," << r.client.y;
    }

    // A press in a zone sizes the frame: the pane never sees it.
    plat::playMouse(*view(), plat::WM_MOUSEMOVE, {1, 300});
    plat::playMouse(*view(), plat::WM_LBUTTONDOWN, {1, 300});
    EXPECT_EQ(probe->count(UM_LBUTTONDOWN), 0);
    EXPECT_FALSE(paneShown) << "any click of the frame's windows hides the tool-box pane";
    plat::playMouse(*view(), plat::WM_MOUSEMOVE, {600, 300});
    plat::playMouse(*view(), plat::WM_LBUTTONDOWN, {600, 300});
    // Exactly one click has arrived: the one in the middle of the view. The one at the edge was
    // kept by the frame.
    EXPECT_EQ(probe->count(UM_LBUTTONDOWN), 1);

    frame_->show(plat::ShowCommand::Maximize);
    ASSERT_TRUE(testkit::pumpUntil([&] { return frame_->isMaximized(); }));
    plat::playMouse(*view(), plat::WM_MOUSEMOVE, {0, 300});
    EXPECT_EQ(frame_->ResizeZone(), 0) << "a maximised frame has no sizing zones";
    EXPECT_FALSE(plat::hasOverrideCursor());

    frame_->show(plat::ShowCommand::Restore);
    ASSERT_TRUE(testkit::pumpUntil([&] { return !frame_->isMaximized(); }));
    // Leaves the mouse in a zone on purpose, so a sizing cursor is set when the frame is
    // destroyed. The override belongs to the application and would otherwise outlive the frame.
    plat::playMouse(*view(), plat::WM_MOUSEMOVE, {0, 300});
    frame_.reset();
    EXPECT_FALSE(plat::hasOverrideCursor()) << "the frame takes its cursor along";
}

}  // namespace
