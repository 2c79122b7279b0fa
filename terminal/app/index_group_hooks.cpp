#include "index_group_hooks.h"

#include "quantcore/data/cloud/cloud_index_group_mgr.h"
#include "ui/message.h"

void FillIndexGroupHook(shell::CTalvorView::Hooks& view) {
    view.invokeIndexGroup = [](const std::string& text) { CloudIndexGroupMgr::instance().invoke_index_group(text); };
    // A group's name goes to the active chart through the view, which is
    // made after this: the target is looked up when a group arrives.
    CloudIndexGroupMgr::instance().set_post_hook([](uintptr_t window, unsigned message, uintptr_t wp, intptr_t lp) {
        plat::Handle target = static_cast<plat::Handle>(window);
        if (!target)
            if (const shell::CTalvorView* v = shell::CTalvorView::Instance()) target = v->handle();
        if (target) plat::post(target, message, wp, lp);
    });
}
