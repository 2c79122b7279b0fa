// Connects the tool box and its pane to the main view's hooks, and points
// the view's news host at the installation's setting.

#include "news/news_hosts.h"
#include "service_fillers.h"
#include "tool_box.h"
#include "work_box.h"

namespace mainpanels {

void fillToolboxHooks(shell::CTalvorApp::Services& services) {
    shell::CTalvorView::Hooks& view = services.frame.view;
    view.newsHost = newsbox::newsHost();
    view.toolBoxExists = [] { return QvTBox::Current() != nullptr; };
    // The pane lives as long as the tool box: without one nothing opens.
    view.toggleToolBoxPane = [](const plat::Rect& target) {
        if (QvTBox::Current()) QvWorkBox::GetInstance().Toggle(target);
    };
    view.toolBoxPaneVisible = [] { return QvWorkBox::Exists() && QvWorkBox::GetInstance().isVisible(); };
    view.hideToolBoxPane = [] {
        if (QvWorkBox::Exists()) QvWorkBox::GetInstance().Show(false);
    };
    view.openToolBoxPage = [](const std::wstring& name, const std::wstring& url) { QvWorkBox::OpenPage(name, url); };
    view.setToolBoxParameter = [](const std::wstring& parameter) { QvWorkBox::SetParameter(parameter); };
}

}  // namespace mainpanels
