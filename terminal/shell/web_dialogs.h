#pragma once
// The main view's four web-page dialogs: news (800 x 600), microblog
// sharing (400 x 260), video (622 x 503) and every other page (740 x 600).
// A page request names its dialog by the page's title; the dialog loads the
// address and shows itself centred on the view.
//
// The dialogs belong to the view that shows them: they are made, owned by
// the view, at the first page request, and made again for a later view
// once the earlier one (and with it its dialogs) is gone.
//
// In a library of its own so that only the program, which shows web pages,
// loads the web engine with it. UI thread only.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ui/types.h"

class QvHtmlDialog;
namespace plat {
class Window;
}

namespace shell {

class ViewWebDialogs {
public:
    enum Kind { kNews = 1, kBlogShare = 2, kVideo = 3, kOther = 4 };

    // The dialog a page title selects.
    static int KindOfTitle(const std::wstring& title);
    // The fixed size of a dialog kind (1-4).
    static plat::Size SizeOfKind(int kind);

    ViewWebDialogs();
    ~ViewWebDialogs();

    // Loads the address into the dialog the title selects, owned by `view`,
    // and shows it; false when there is no view or the address is refused.
    bool Open(plat::Window* view, const std::wstring& title, const std::wstring& address);
    // The dialog of a kind, null before its first page or after its view went.
    QvHtmlDialog* Dialog(int kind) const;

private:
    plat::Window* owner_ = nullptr;
    std::array<std::unique_ptr<QvHtmlDialog>, 4> dialogs_;
};

// The view's page-request hook over these dialogs, owned by the main view
// of the moment (the program's composition root fills the hook with it).
std::function<void(const std::wstring&, const std::wstring&)> WebDialogHook(ViewWebDialogs& dialogs);

}  // namespace shell
