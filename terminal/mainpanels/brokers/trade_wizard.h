#pragma once
// The broker channel wizard ("设置委托"): the user picks a broker on the
// chooser page that the browser program shows inside the wizard, locates
// the broker's trading program, and Finish writes the channel to
// brokerages.xml.
//
// CTradeWizard is a skinned dialog with its own Back, Next and Cancel
// buttons and three pages, shown one at a time in its page area:
//   0 CTradeSelectStep   the browser program with the chooser page adio.html
//   1 CTradeSetupStep    the program's path (trade_setup_step.h)
//   2 CTradeCompleteStep how to start the program; Finish saves the channel
// The pages hand the broker, its download description and the program path
// on through the wizard's state.
//
// Threads: UI thread only. The browser program is a separate process that
// talks to the wizard by window messages and WM_COPYDATA.

#include <filesystem>
#include <memory>
#include <string>

#include "system/system.h"
#include "talvor_dialog.h"
#include "ui/message.h"
#include "ui/program_messages.h"

namespace brokers {

class CTradeWizard;

// A page of the wizard: the wizard calls these as the user moves on.
class CTradeWizardStep {
public:
    explicit CTradeWizardStep(CTradeWizard& wizard) : wizard_(wizard) {}
    virtual ~CTradeWizardStep() = default;
    // The page became the active one; its controls show.
    virtual void OnSetActive() {}
    // Another page becomes active; the page hides what it shows.
    virtual void OnKillActive() {}
    // False stays on the page.
    virtual bool OnWizardNext() { return true; }
    virtual bool OnWizardBack() { return true; }
    virtual bool OnWizardFinish() { return true; }
    // Draws the page into `area` (client coordinates of the wizard).
    virtual void Paint(plat::Canvas&, const plat::Rect&) {}

protected:
    CTradeWizard& wizard_;
};

class CTradeSelectStep : public CTradeWizardStep {
public:
    static constexpr int kSelectionType = 7;

    explicit CTradeSelectStep(CTradeWizard& wizard);
    ~CTradeSelectStep() override;

    void OnSetActive() override;
    void OnKillActive() override;
    // With the browser window: asks the page for its answer and stays.
    bool OnWizardNext() override;
    void Paint(plat::Canvas& canvas, const plat::Rect& area) override;

    // The browser program's ready report (its window in wparam).
    void OnBrowserReady(plat::Handle window);
    // The browser program finished loading a page.
    void OnBrowserLoaded() { ++pageLoads_; }
    int PageLoads() const { return pageLoads_; }
    // Places the browser window over the page area.
    void PlaceBrowser();
    // A typed text; only the browser program this page started may answer.
    void OnCopyData(plat::Handle sender, const plat::CopyDataStruct& data);
    // Ends the browser program (the wizard is closing).
    void CloseBrowser();

    const std::wstring& ChooserPath() const { return chooserPath_; }
    plat::Handle BrowserWindow() const { return browserWindow_; }
    int BrowserPid() const { return browser_.pid(); }

private:
    std::wstring chooserPath_;
    plat::sys::Process browser_;
    bool started_ = false;
    plat::Handle browserWindow_ = 0;
    int pageLoads_ = 0;
};

class CTradeSetupStep;

class CTradeCompleteStep : public CTradeWizardStep {
public:
    using CTradeWizardStep::CTradeWizardStep;
    void Paint(plat::Canvas& canvas, const plat::Rect& area) override;
    // Adds the channel to brokerages.xml.
    bool OnWizardFinish() override;
};

class CTradeWizard : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 346;
    static constexpr int kPageCount = 3;

    explicit CTradeWizard(plat::Window* parent = nullptr);
    ~CTradeWizard() override;

    plat::LResult handleMessage(plat::Message& m) override;

    // ---- State the pages hand on --------------------------------------------------
    void SetSelection(const std::wstring& broker, const std::wstring& downloadInfo);
    const std::wstring& GetBrokerName() const { return brokerName_; }
    const std::wstring& GetDownloadInfo() const { return downloadInfo_; }
    void SetProgramPath(const std::filesystem::path& path) { programPath_ = path; }
    const std::filesystem::path& GetProgramPath() const { return programPath_; }
    void SaveSetupState(bool downloadMode, const std::wstring& broker);
    const std::wstring& GetSetupBroker() const { return setupBroker_; }
    bool GetSetupDownloadMode() const { return setupDownloadMode_; }

    // ---- Pages and buttons -------------------------------------------------------
    int ActivePage() const { return active_; }
    // Leaves the active page and activates page `index`.
    void SetActivePage(int index);
    // The Back, Next (Finish on the last page) and Cancel buttons' actions.
    void PressBack();
    void PressNext();
    void PressCancel();
    // The pages' place in the client area.
    plat::Rect PageArea() const;
    ui::CTalvorButtonEx* BackButton() const { return back_; }
    ui::CTalvorButtonEx* NextButton() const { return next_; }
    CTradeSelectStep& SelectStep() { return *select_; }
    CTradeSetupStep& SetupStep() { return *setup_; }
    CTradeCompleteStep& CompleteStep() { return *complete_; }
    // The code the wizard ended with (kWizardFinished, IDCANCEL), 0 while it runs.
    int Result() const { return result_; }

    void OnBackClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnNextClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnCancelClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);

protected:
    bool onInitDialog() override;
    void OnCreateControls() override;
    void onCancel() override;

private:
    CTradeWizardStep* Page(int index);
    void Finish(int code);
    // The frame, the page's area and the controls, on WM_PAINT.
    void PaintWizard();

    std::unique_ptr<CTradeSelectStep> select_;
    std::unique_ptr<CTradeSetupStep> setup_;
    std::unique_ptr<CTradeCompleteStep> complete_;
    ui::CTalvorButtonEx* back_ = nullptr;
    ui::CTalvorButtonEx* next_ = nullptr;
    ui::CTalvorButtonEx* cancel_ = nullptr;
    int active_ = -1;
    int result_ = 0;
    std::wstring brokerName_, downloadInfo_, setupBroker_;
    std::filesystem::path programPath_;
    bool setupDownloadMode_ = false;
};

}  // namespace brokers
