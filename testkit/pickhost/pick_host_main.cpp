// pickhost: a host program outside the terminal that loads a formula
// picker library by path and calls its entry, as the outside programs do.
// It drives the dialog itself so tests can run it as a real process:
//
//   pickhost --library <file> [--entry show_IndexSelDlg|ShowFormulaDlg]
//            [--pick <formula name>] [--cancel] [--screenshot <png>]
//
// Its main window records every message posted to it. Output lines on
// standard output (UTF-8): "window=<handle>", "box=<text>" per message box
// (answered OK; after "上传文件失败！" the dialog is closed), "posted=<id>
// <wparam> <lparam>", then the entry's results: "result=", "text=",
// "kind=", "flag=".
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/system/system.h"
#include "platform/text/text.h"
#include "ui/application.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"
#include "ui/message.h"
#include "ui/window.h"

namespace {

constexpr int kPickTreeId = 2000;
constexpr std::uintptr_t kDriveTimer = 1;
constexpr std::uint32_t kHighestSerial = 20000;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

struct Options {
    std::string library, entry = "show_IndexSelDlg", pick, screenshot;
    bool cancel = false;
};

// The picker's tree among this process's windows, or null.
plat::TreeView* findPickTree() {
    const auto pid = static_cast<std::uint32_t>(::getpid());
    for (std::uint32_t serial = 1; serial < kHighestSerial; ++serial) {
        auto* tree = dynamic_cast<plat::TreeView*>(plat::Window::fromHandle(plat::makeHandle(pid, serial)));
        if (tree && tree->id() == kPickTreeId && tree->parent() && tree->parent()->isVisible()) return tree;
    }
    return nullptr;
}

plat::TreeItem findFormulaItem(plat::TreeView& tree, plat::TreeItem first, const std::wstring& name) {
    for (plat::TreeItem i = first; i; i = tree.nextSibling(i)) {
        if (tree.text(i).rfind(name + L"  ", 0) == 0) return i;
        if (plat::TreeItem found = findFormulaItem(tree, tree.childItem(i), name)) return found;
    }
    return 0;
}

// The host's main window: records what is posted to it and, on its timer,
// picks the formula in the open dialog and confirms or cancels.
class HostWindow : public plat::Window {
public:
    explicit HostWindow(const Options& options) : options_(options) {}
    ~HostWindow() override { destroy(); }
    plat::Handle dialog = 0;

    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_TIMER && m.wparam == kDriveTimer) {
            drive();
            return 0;
        }
        if (m.id >= plat::WM_USER)
            say("posted=" + std::to_string(m.id) + " " + std::to_string(m.wparam) + " " + std::to_string(m.lparam));
        return plat::Window::handleMessage(m);
    }

private:
    void drive() {
        if (done_) return;
        plat::TreeView* tree = findPickTree();
        if (!tree) return;
        done_ = true;
        dialog = tree->parent()->handle();
        if (!options_.screenshot.empty()) tree->parent()->grab().save(options_.screenshot);
        if (options_.cancel) {
            plat::post(dialog, plat::WM_CLOSE, 0, 0);
            return;
        }
        if (!options_.pick.empty()) {
            const plat::TreeItem item = findFormulaItem(*tree, tree->childItem(plat::kTreeRoot), plat::text::fromUtf8(options_.pick));
            if (!item) say("missing=" + options_.pick);
            else tree->choose(item);
        }
        plat::post(dialog, plat::WM_COMMAND, plat::makeCommandWParam(plat::IDOK, 0), 0);
    }

    const Options& options_;
    bool done_ = false;
};

using ShowIndexSelDlg = bool (*)(wchar_t*, char*, int*);
using ShowFormulaDlg = int (*)(wchar_t*, int, int*, int*);

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--library") options.library = argv[++i];
        else if (key == "--entry") options.entry = argv[++i];
        else if (key == "--pick") options.pick = argv[++i];
        else if (key == "--screenshot") options.screenshot = argv[++i];
    }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--cancel") == 0) options.cancel = true;

    plat::sys::setChinaTimeZone();
    plat::Application app(argc, argv);
    HostWindow host(options);
    if (!host.create(nullptr, plat::Rect::fromSize(0, 0, 200, 100), 0, L"pickhost")) return 2;
    say("window=" + std::to_string(host.handle()));
    plat::setMessageBoxAnswerer([&host](const plat::MessageBoxInfo& box) {
        say("box=" + plat::text::toUtf8(box.text));
        // A failed upload leaves the dialog open; the user then closes it.
        if (box.text == L"上传文件失败！" && host.dialog) plat::post(host.dialog, plat::WM_CLOSE, 0, 0);
        return plat::IDOK;
    });
    host.setTimer(kDriveTimer, 20);

    plat::sys::Library library(options.library);
    if (!library.loaded()) {
        say("load-failed=" + library.error());
        return 3;
    }
    if (options.entry == "ShowFormulaDlg") {
        auto show = library.function<ShowFormulaDlg>("ShowFormulaDlg");
        if (!show) return 4;
        std::vector<wchar_t> path(260, L'\0');
        int main = -1, value = -1;
        const int saved = show(path.data(), static_cast<int>(path.size()), &main, &value);
        say("result=" + std::to_string(saved));
        say("text=" + plat::text::toUtf8(path.data()));
        say("kind=" + std::to_string(value));
        say("flag=" + std::to_string(main));
    } else {
        auto show = library.function<ShowIndexSelDlg>("show_IndexSelDlg");
        if (!show) return 4;
        std::vector<wchar_t> text(1024, L'\0');
        char flag = 7;
        int kind = -1;
        const bool ok = show(text.data(), &flag, &kind);
        say(std::string("result=") + (ok ? "1" : "0"));
        say("text=" + plat::text::toUtf8(text.data()));
        say("kind=" + std::to_string(kind));
        say("flag=" + std::to_string(static_cast<int>(flag)));
    }
    host.killTimer(kDriveTimer);
    return 0;
}
