#pragma once
// CShowWebDialog ("市场公告"): the exchange's announcement page in an embedded
// browser. Made once after the first login and loaded then; later logins
// show the same window again without reloading. "关    闭" hides it.

#include <string>

#include "platform/ui/controls/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/web/web_view.h"

class CShowWebDialog : public plat::Dialog {
public:
    ~CShowWebDialog() override { destroy(); }
    bool createHidden(plat::Window* owner);
    // "http://<server>/notice.jsp" for the trade server's "host:port".
    static std::wstring noticeAddress(const std::string& server);

    plat::WebView& browser() { return browser_; }
    plat::Button& closeButton() { return close_; }
    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;
    void onOK() override { hide(); }
    void onCancel() override { hide(); }

private:
    plat::WebView browser_;
    plat::Button close_;
};
