#pragma once
// CThirdLoginDlg: the window that hosts the browser program on an outside
// service's authorisation page (or the help page). The page's answer comes
// back by WM_COPYDATA from the browser program this dialog started, and
// only from it; the account is remembered in the login list.
//
// Threads: UI thread.

#include <string>

#include "system/system.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/program_messages.h"

class CLoginList;

namespace login::ui {

inline constexpr const char kBrowserProgram[] = "Qv3W";
inline constexpr const char kBrowserCache[] = "qirvo_third";

class CThirdLoginDlg : public plat::Dialog {
public:
    static constexpr int kWidth = 848;  // 565 x 374 dialog units
    static constexpr int kHeight = 561;

    CThirdLoginDlg(const std::filesystem::path& installFolder, CLoginList& list);
    ~CThirdLoginDlg() override;

    std::wstring m_caption;
    std::string m_url;
    // The account the page reported, after IDOK.
    const std::string& userName() const { return userName_; }
    int browserProcess() const { return browser_.pid(); }
    bool browserReady() const { return browserReady_; }
    plat::Rect closeRect() const;  // the close button, client coordinates

    int run();
    plat::LResult handleMessage(plat::Message& m) override;

    // The browser's argument vector for a dialog window.
    static std::vector<std::string> BrowserArguments(const std::filesystem::path& installFolder,
                                                     std::int64_t dialog, const std::string& url);

protected:
    bool onInitDialog() override;

private:
    void onCopyData(plat::Handle sender, const plat::CopyDataStruct& data);
    void layoutBrowser();
    void closeBrowser();
    void paint(plat::Canvas& canvas);

    std::filesystem::path installFolder_;
    CLoginList& list_;
    std::string userName_;
    plat::sys::Process browser_;
    plat::Handle browserWindow_ = 0;
    bool browserReady_ = false;
    bool closeHover_ = false, closePressed_ = false;
    plat::Image left_, center_, right_, bottom_, close_, closeHot_, titleIcon_;
};

}  // namespace login::ui
