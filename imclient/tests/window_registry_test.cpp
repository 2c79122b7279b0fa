// The main window's registries of windows, the command it sends to the
// main terminal and the choosers that do not block their caller, on real
// windows of the offscreen platform.
#include "app/window_registry.h"

#include <optional>

#include <glib.h>
#include <gtest/gtest.h>

#include "app/async_dialogs.h"
#include "app/glib_modal.h"
#include "core/copy_data.h"
#include "dialog_template.h"
#include "purple_session.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/message.h"
#include "ui/window.h"

namespace imtest {
namespace {

plat::Application& app() {
    // The arguments are static so that they last as long as the application made from them; the
    // name is an array because argv needs writable characters.
    static int argc = 1;
    static char name[] = "imclient_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the window system must outlive every static object.
    // Another test of this binary may have made it already.
    static auto* application = plat::Application::instance()
                                    ? plat::Application::instance()
                                    : new plat::Application(argc, argv, plat::Application::Options{false});
    return *application;
}

// Counts its own deletion; records copy-data it is sent.
class ProbeWindow : public plat::Window {
public:
    // The window is made at once, so handle() can be used as soon as the object exists.
    explicit ProbeWindow(int* deleted = nullptr) : deleted_(deleted) {
        create(nullptr, plat::Rect::fromSize(0, 0, 50, 40), plat::ws::Frameless);
    }
    // Counts the end of the C++ object, not of its window, which destroy() can end much earlier.
    ~ProbeWindow() override {
        if (deleted_) ++*deleted_;
    }
    plat::LResult handleMessage(plat::Message& msg) override {
        if (msg.id == plat::WM_COPYDATA) {
            const auto* record = reinterpret_cast<const plat::CopyDataStruct*>(msg.lparam);
            // Decoded while the message is being handled: lpData is the sender's memory and need
            // not outlast the call.
            received = DecodeCopyData(record->lpData, record->cbData);
            sender = static_cast<plat::Handle>(msg.wparam);
            return 1;
        }
        return plat::Window::handleMessage(msg);
    }
    std::optional<CopyDataRecord> received;
    plat::Handle sender = 0;

private:
    int* deleted_;
};

// The manager owns what is added: the probes are made with new and nothing in the test deletes
// them.
TEST(WindowRegistry, ManagerDestroysAndDeletesWhatItHolds) {
    app();
    int deleted = 0;
    CTalvorWindowManager manager;
    auto* one = new ProbeWindow(&deleted);
    auto* two = new ProbeWindow(&deleted);
    auto* three = new ProbeWindow(&deleted);
    manager.Add(one);
    manager.Add(two);
    manager.Add(three);
    // A null window is passed over, so the count stays at three.
    manager.Add(nullptr);
    EXPECT_EQ(manager.Count(), 3u);
    manager.Destroy(one);
    EXPECT_EQ(deleted, 1);
    manager.Destroy(nullptr);
    // Ends the window but not the object, so deleted stays at 1. DestroyAll then has to delete two
    // as well as three, which makes 3.
    two->destroy();  // gone already: still deleted
    manager.DestroyAll();
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(manager.Count(), 0u);
}

// Names and titles are kept apart: a title is not found as a name. Unknown keys give null.
TEST(WindowRegistry, NamedAndTitledWindowsAreFoundWhileTheyExist) {
    app();
    ProbeWindow history, room;
    RegisterNamedWindow(L"history", &history);
    RegisterTitledWindow(L"聊天室", &room);
    EXPECT_EQ(FindNamedWindow(L"history"), &history);
    EXPECT_EQ(FindTitledWindow(L"聊天室"), &room);
    EXPECT_EQ(FindNamedWindow(L"聊天室"), nullptr);
    EXPECT_EQ(FindTitledWindow(L"missing"), nullptr);
    // The object lives on and nobody unregisters it; the lookup itself has to notice that the
    // window is gone.
    room.destroy();
    EXPECT_EQ(FindTitledWindow(L"聊天室"), nullptr);
}

TEST(WindowRegistry, CommandsReachTheTerminalAsCopyData) {
    app();
    ProbeWindow terminal, client;
    // The probe plays the terminal, so the number 7, the text and the sender's handle are checked
    // after a real send and decode.
    ASSERT_TRUE(SendCommandToMainWindow(terminal.handle(), client.handle(), 7, L"code=600000"));
    ASSERT_TRUE(terminal.received.has_value());
    EXPECT_EQ(terminal.received->type, 7);
    EXPECT_EQ(terminal.received->context, L"code=600000");
    EXPECT_EQ(terminal.sender, client.handle());
}

TEST(GlibModal, GlibSourcesRunWhileADialogIsOpen) {
    app();
    // RunGlibModal finds the dialog by this number, so it has to be registered before the run.
    ui::RegisterDialogTemplate(9101, {{200, 100}, L"测试"});
    ProbeWindow owner;
    plat::Dialog dialog;
    // A glib timer, as the chat library's are, ends the dialog.
    struct Ending {
        plat::Dialog* dialog;
        // Starts as true, so false afterwards can only come from the timer having run while the
        // dialog was open.
        bool enabledDuring = true;
        plat::Window* owner;
    } ending{&dialog, true, &owner};
    // Set up before the dialog opens, because RunGlibModal does not return until something ends
    // it. If its loop did not serve glib sources, the timer would never fire and the test would
    // hang.
    g_timeout_add(
        10,
        [](gpointer data) -> gboolean {
            auto* e = static_cast<Ending*>(data);
            e->enabledDuring = e->owner->isEnabled();
            // The code given here, 42, is what RunGlibModal returns. The source removes itself
            // afterwards, since its data lies on the test's stack.
            EndGlibModal(*e->dialog, 42);
            return G_SOURCE_REMOVE;
        },
        &ending);
    EXPECT_EQ(RunGlibModal(&owner, 9101, dialog), 42);
    EXPECT_FALSE(ending.enabledDuring);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(dialog.exists());
    // An unknown number returns at once with -1; no timer is left that could end a dialog here.
    EXPECT_EQ(RunGlibModal(&owner, 9199, dialog), -1);  // no such description
}

// The text is read in pairs of name and patterns split by bars, and the closing double bar adds no
// pair. A name with empty patterns, or with none, is dropped.
TEST(AsyncDialogs, FilterTextsSplitIntoNamedPatterns) {
    const struct {
        const wchar_t* filter;
        std::vector<std::pair<std::wstring, std::wstring>> expected;
    } cases[] = {
        {L"", {}},
        {L"图片(*.jpg;*.png)|*.jpg;*.png|所有文件|*.*||", {{L"图片(*.jpg;*.png)", L"*.jpg;*.png"}, {L"所有文件", L"*.*"}}},
        {L"图片|*.png", {{L"图片", L"*.png"}}},
        {L"无|", {}},
        {L"单独", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::wstring, std::wstring>> got;
        for (const auto& f : SplitFileDialogFilter(c.filter)) got.emplace_back(f.name, f.patterns);
        EXPECT_EQ(got, c.expected);
    }
}

// Records the choosers' results.
struct ChooserReceiver : ui::has_slots {
    std::vector<int> fileResults;
    std::vector<plat::Color> colours;
    void OnFile(CTalvorFileDialog*, int code) { fileResults.push_back(code); }
    void OnColour(CAsyncColorDialog*, plat::Color c) { colours.push_back(c); }
};

TEST(AsyncDialogs, ChoosersRunLaterWithTheOwnerDisabledAndReportThroughSignals) {
    app();
    ProbeWindow owner;
    owner.enable(true);
    std::vector<bool> ownerEnabledWhileOpen;
    std::vector<plat::FileChooserInfo> asked;
    // The answerers hold answer and colour by reference, so changing these variables later changes
    // the next reply.
    std::vector<std::filesystem::path> answer{"/data/a.png", "/data/b.jpg"};
    plat::setFileChooserAnswerer([&](const plat::FileChooserInfo& info) {
        asked.push_back(info);
        ownerEnabledWhileOpen.push_back(owner.isEnabled());
        return answer;
    });
    std::optional<plat::Color> colour = plat::rgb(1, 2, 3);
    plat::setColorChooserAnswerer([&](plat::Color initial) -> std::optional<plat::Color> {
        ownerEnabledWhileOpen.push_back(owner.isEnabled());
        // Adding the initial colour to the answer shows that the chooser passed it on: rgb(1, 2,
        // 3) and rgb(0, 0, 16) give rgb(1, 2, 19).
        return colour ? std::optional<plat::Color>(*colour + initial) : std::nullopt;
    });

    ChooserReceiver receiver;
    auto files = std::make_shared<CTalvorFileDialog>(L"图片|*.jpg;*.png||", kFileDialogAllowMulti);
    files->SigResult.connect(&receiver, &ChooserReceiver::OnFile);
    RunFileDialogAsync(owner.handle(), files);
    EXPECT_TRUE(receiver.fileResults.empty());  // the caller is not held up
    ASSERT_TRUE(pumpUntil([&] { return receiver.fileResults.size() == 1; }));
    // Code 1 means files were chosen, 2 below that the chooser was cancelled.
    EXPECT_EQ(receiver.fileResults[0], 1);
    EXPECT_EQ(files->GetPaths(), answer);
    ASSERT_EQ(asked.size(), 1u);
    // kFileDialogAllowMulti is what turns the request into OpenMany.
    EXPECT_EQ(asked[0].kind, plat::FileChooserInfo::Kind::OpenMany);
    EXPECT_EQ(asked[0].owner, owner.handle());
    ASSERT_EQ(asked[0].filters.size(), 1u);
    EXPECT_EQ(asked[0].filters[0].patterns, L"*.jpg;*.png");
    EXPECT_TRUE(owner.isEnabled());

    // An empty list of paths stands for a cancel. The same dialog object is run again, and its
    // signal is still connected.
    answer.clear();  // cancelled
    RunFileDialogAsync(owner.handle(), files);
    ASSERT_TRUE(pumpUntil([&] { return receiver.fileResults.size() == 2; }));
    EXPECT_EQ(receiver.fileResults[1], 2);

    auto chooser = std::make_shared<CAsyncColorDialog>(plat::rgb(0, 0, 16));
    chooser->SigColorChosen.connect(&receiver, &ChooserReceiver::OnColour);
    ShowColorDialogAsync(owner.handle(), chooser);
    EXPECT_TRUE(receiver.colours.empty());
    ASSERT_TRUE(pumpUntil([&] { return receiver.colours.size() == 1; }));
    EXPECT_EQ(receiver.colours[0], plat::rgb(1, 2, 19));
    colour.reset();  // cancelled: no colour signal
    // A cancelled colour chooser sends no signal to wait for, so the number of answerer runs is
    // watched instead.
    int runs = static_cast<int>(ownerEnabledWhileOpen.size());
    ShowColorDialogAsync(owner.handle(), chooser);
    ASSERT_TRUE(pumpUntil([&] { return static_cast<int>(ownerEnabledWhileOpen.size()) == runs + 1; }));
    EXPECT_EQ(receiver.colours.size(), 1u);
    // Every recorded entry has to be false: the owner was disabled in each run so far, cancelled
    // ones included.
    EXPECT_EQ(ownerEnabledWhileOpen, std::vector<bool>(ownerEnabledWhileOpen.size(), false));
    EXPECT_TRUE(owner.isEnabled());

    // Without an owner the chooser runs all the same.
    ShowColorDialogAsync(0, chooser);
    // Set after the call and still in time, because the chooser runs only once the messages are
    // pumped.
    colour = plat::rgb(0, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return receiver.colours.size() == 2; }));
    // Both answerers refer to locals of this test, so they have to be taken out before it returns.
    plat::setFileChooserAnswerer(nullptr);
    plat::setColorChooserAnswerer(nullptr);
}

}  // namespace
}  // namespace imtest
