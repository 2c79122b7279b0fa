/*
 * Keeps one web dialog per page kind and reuses it for later pages of that kind. Open picks the
 * kind from the title, creates the dialog if needed and hands it the address. A change of view
 * discards all dialogs first.
 */
#include "web_dialogs.h"

#include "html_dialog.h"
#include "talvor_view.h"

namespace shell {

int ViewWebDialogs::KindOfTitle(const std::wstring& title) {
    if (title == L"新闻") return kNews;
    if (title == L"微博分享") return kBlogShare;
    if (title == L"Qirvo视频") return kVideo;
    return kOther;
}

plat::Size ViewWebDialogs::SizeOfKind(int kind) {
    switch (kind) {
        case kNews: return plat::Size{800, 600};
        case kBlogShare: return plat::Size{400, 260};
        case kVideo: return plat::Size{622, 503};
        default: return plat::Size{740, 600};
    }
}

ViewWebDialogs::ViewWebDialogs() = default;
ViewWebDialogs::~ViewWebDialogs() = default;

QvHtmlDialog* ViewWebDialogs::Dialog(int kind) const {
    // Kinds 1 to 4 map to slots 0 to 3.
    if (kind < kNews || kind > kOther) return nullptr;
    QvHtmlDialog* d = dialogs_[static_cast<std::size_t>(kind - 1)].get();
    return d && d->exists() ? d : nullptr;
}

bool ViewWebDialogs::Open(plat::Window* view, const std::wstring& title, const std::wstring& address) {
    if (!view || !view->exists()) return false;
    if (view != owner_) {
        // A new view: the dialogs of the one before went with its window.
        for (auto& d : dialogs_) d.reset();
        owner_ = view;
    }
    const int kind = KindOfTitle(title);
    auto& slot = dialogs_[static_cast<std::size_t>(kind - 1)];
    // A dialog object can outlive its window, so a slot whose window is gone is filled anew.
    if (!slot || !slot->exists()) {
        const plat::Size size = SizeOfKind(kind);
        slot = std::make_unique<QvHtmlDialog>(kind, view, size.cx, size.cy);
    }
    return slot->setinfo(address, title);
}

std::function<void(const std::wstring&, const std::wstring&)> WebDialogHook(ViewWebDialogs& dialogs) {
    // The dialogs are captured by reference and must outlive the hook; the view is looked up at
    // each call.
    return [&dialogs](const std::wstring& title, const std::wstring& address) {
        dialogs.Open(CTalvorView::Instance(), title, address);
    };
}

}  // namespace shell
