// The main window's registries of windows and the command it sends to the
// main terminal, on real windows of the offscreen platform.
#include <gtest/gtest.h>

#include <optional>

#include <glib.h>

#include "app/glib_modal.h"
#include "app/window_registry.h"
#include "dialog_template.h"
#include "ui/dialogs.h"
#include "core/copy_data.h"
#include "ui/application.h"
#include "ui/message.h"
#include "ui/window.h"

namespace imtest {
namespace {

plat::Application& app() {
    static int argc = 1;
    static char name[] = "imclient_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the window system must outlive every static object.
    static auto* application = new plat::Application(argc, argv, plat::Application::Options{false});
    return *application;
}

// Counts its own deletion; records copy-data it is sent.
class ProbeWindow : public plat::Window {
public:
    explicit ProbeWindow(int* deleted = nullptr) : deleted_(deleted) {
        create(nullptr, plat::Rect::fromSize(0, 0, 50, 40), plat::ws::Frameless);
    }
    ~ProbeWindow() override {
        if (deleted_) ++*deleted_;
    }
    plat::LResult handleMessage(plat::Message& msg) override {
        if (msg.id == plat::WM_COPYDATA) {
            const auto* record = reinterpret_cast<const plat::CopyDataStruct*>(msg.lparam);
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
    manager.Add(nullptr);
    EXPECT_EQ(manager.Count(), 3u);
    manager.Destroy(one);
    EXPECT_EQ(deleted, 1);
    manager.Destroy(nullptr);
    two->destroy();  // gone already: still deleted
    manager.DestroyAll();
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(manager.Count(), 0u);
}

TEST(WindowRegistry, NamedAndTitledWindowsAreFoundWhileTheyExist) {
    app();
    ProbeWindow history, room;
    RegisterNamedWindow(L"history", &history);
    RegisterTitledWindow(L"聊天室", &room);
    EXPECT_EQ(FindNamedWindow(L"history"), &history);
    EXPECT_EQ(FindTitledWindow(L"聊天室"), &room);
    EXPECT_EQ(FindNamedWindow(L"聊天室"), nullptr);
    EXPECT_EQ(FindTitledWindow(L"missing"), nullptr);
    room.destroy();
    EXPECT_EQ(FindTitledWindow(L"聊天室"), nullptr);
}

TEST(WindowRegistry, CommandsReachTheTerminalAsCopyData) {
    app();
    ProbeWindow terminal, client;
    ASSERT_TRUE(SendCommandToMainWindow(terminal.handle(), client.handle(), 7, L"code=600000"));
    ASSERT_TRUE(terminal.received.has_value());
    EXPECT_EQ(terminal.received->type, 7);
    EXPECT_EQ(terminal.received->context, L"code=600000");
    EXPECT_EQ(terminal.sender, client.handle());
}

TEST(GlibModal, GlibSourcesRunWhileADialogIsOpen) {
    app();
    ui::RegisterDialogTemplate(9101, {{200, 100}, L"测试"});
    ProbeWindow owner;
    plat::Dialog dialog;
    // A glib timer, as the chat library's are, ends the dialog.
    struct Ending {
        plat::Dialog* dialog;
        bool enabledDuring = true;
        plat::Window* owner;
    } ending{&dialog, true, &owner};
    g_timeout_add(
        10,
        [](gpointer data) -> gboolean {
            auto* e = static_cast<Ending*>(data);
            e->enabledDuring = e->owner->isEnabled();
            EndGlibModal(*e->dialog, 42);
            return G_SOURCE_REMOVE;
        },
        &ending);
    EXPECT_EQ(RunGlibModal(&owner, 9101, dialog), 42);
    EXPECT_FALSE(ending.enabledDuring);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(dialog.exists());
    EXPECT_EQ(RunGlibModal(&owner, 9199, dialog), -1);  // no such description
}

}  // namespace
}  // namespace imtest
