#pragma once
// The frame's main tab: the controller and its strip window behind the
// shell's interface. The program makes it through CreateMainTabController.
//
// Threads: the main window's thread.

#include <memory>

#include "main_tab_controller.h"
#include "main_tab_ctrl_evnet_handler.h"

namespace maintab {

class MainTabStrip;

// The main window's tab controller while its frame lives (null before and
// after): the keyboard spirit's commands, the quote strip's commodities and
// the tool box's pages reach it here.
MainTabCtrlEvnetHandler* ActiveMainTabController();

class MainTabShellController : public shell::MainTabController {
public:
    explicit MainTabShellController(MainTabServices services);
    ~MainTabShellController() override;

    bool Create(plat::Window* frame, const shell::MainTabHost& host) override;
    void MoveBand(const plat::Rect& band) override;
    void SetActive(bool active) override;
    void OnFunctionKey(int key, int flag) override;
    void OnF12() override;
    void LoadFirstPage() override;
    void StepBack() override;
    void ResetMainTab() override;
    void ChangeStock(int goods, int block, int pageHint, int mode) override;
    bool ChangeStockID(int goods, int flag, int period) override;
    void SelectCategory(int category, int item) override;
    void SelfBlocksChanged() override;
    void ApplyEdition(const std::string& tab, int product) override;
    void SetBrokerFile(const std::string& file) override;
    void LoadLogo(const std::string& logo) override;
    void ReloadSelfBlockItems(int block) override;
    void ReloadSelfBlocks(int block) override;
    void ShowCloudSelection(const std::string& name) override;
    void OnKeyBordCommand(int code, const std::string& text) override;
    int OpenToolBoxItem(const std::string& label, const std::string& caption, const std::string& address) override;

    MainTabCtrlEvnetHandler& Controller() { return *controller_; }
    MainTabStrip& Strip() { return *strip_; }

private:
    MainTabStrip* strip_ = nullptr;
    std::unique_ptr<MainTabCtrlEvnetHandler> controller_;
};

}  // namespace maintab
