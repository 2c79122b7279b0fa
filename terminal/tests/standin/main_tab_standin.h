#pragma once
// A stand-in for the main category tab's controller while the panels'
// library is not there: it draws the 79-pixel band (logo, category tabs,
// window buttons), loads the first page "hq.pag" for "loadfirstpage", and
// records what the frame and the view asked of it.

#include <string>
#include <vector>

#include "terminal/shell/main_tab_controller.h"
#include "ui/window.h"

namespace standin {

struct TabRecord {
    std::vector<std::pair<int, int>> functionKeys;  // (key, flag)
    int f12 = 0;
    int stepBacks = 0;
    int resets = 0;
    int firstPageLoads = 0;
    std::vector<int> changedStocks;  // goods of ChangeStock
    std::vector<int> pageHints;      // their page hints
    std::vector<std::pair<int, int>> categories;
    int selfBlocksChanged = 0;
    bool applyStockID = true;
    std::vector<int> stockIDs;
    bool active = false;
    // Edition, broker file, logo and custom-stock calls in order, as
    // "edition <tab> <product>", "brokers <file>", "logo <text>",
    // "items <block>", "blocks <block>", "cloud <name>".
    std::vector<std::string> shellCalls;
};

class MainTabStandin : public shell::MainTabController, public plat::Window {
public:
    static constexpr const wchar_t* kFirstPage = L"hq.pag";
    static constexpr const wchar_t* kTabs[] = {L"自选股", L"沪深", L"板块", L"期货", L"排行", L"资讯", L"云指标"};

    ~MainTabStandin() override;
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

    plat::LResult handleMessage(plat::Message& m) override;

    TabRecord record;

private:
    void Paint(plat::Canvas& dc);
    shell::MainTabHost host_;
    int current_ = 1;
};

}  // namespace standin
