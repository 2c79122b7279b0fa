#pragma once
// The controller of the main category tab in the frame's top band. The
// controller library of the terminal supplies it (loaded at start-up, the
// exported C function kCreateMainTabController); without it the band stays
// empty and the frame goes on. Everything here runs on the UI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/types.h"

namespace plat {
class Window;
}

namespace shell {

// What the frame offers the controller.
struct MainTabHost {
    // Loads a page of the main view by its file name in the page folder.
    std::function<void(const std::wstring&)> loadPage;
    // For a page that asks for its top band: the goods' index blocks, a
    // block's parent blocks, and the script call that expands the band.
    std::function<std::vector<std::uint32_t>(std::uint32_t)> indexBlocks;
    std::function<std::vector<std::uint32_t>(std::uint32_t)> parentBlocks;
    std::function<void(std::int64_t, std::int64_t, std::int64_t)> topExpand;
};

class MainTabController {
public:
    virtual ~MainTabController() = default;
    // Makes the tab control window in the frame's band.
    virtual bool Create(plat::Window* frame, const MainTabHost& host) = 0;
    virtual void MoveBand(const plat::Rect& band) = 0;
    virtual void SetActive(bool active) = 0;
    // A function key released: VK code and the flag of the caller.
    virtual void OnFunctionKey(int key, int flag) = 0;
    virtual void OnF12() = 0;
    // Runs the tab script's "loadfirstpage".
    virtual void LoadFirstPage() = 0;
    // Esc that no content took: one step back in the tab's history.
    virtual void StepBack() = 0;
    // Selects category 1, item 1, sub-item 0xFFFF without goods or block.
    virtual void ResetMainTab() = 0;
    // Shows a goods (block, page hint, mode) in the main tab.
    virtual void ChangeStock(int goods, int block, int pageHint, int mode) = 0;
    // A chart's goods change; false when the tab did not apply it.
    virtual bool ChangeStockID(int goods, int flag, int period) = 0;
    // Selects a category and item without goods or block.
    virtual void SelectCategory(int category, int item) = 0;
    // The self-selected block entries are rebuilt at the next refresh.
    virtual void SelfBlocksChanged() = 0;

    // The edition's main-tab script (GBK, as product.xml has it) with the
    // product number; the tab is rebuilt for it.
    virtual void ApplyEdition(const std::string& tab, int product) { (void)tab, (void)product; }
    // The broker list file of the trade button.
    virtual void SetBrokerFile(const std::string& file) { (void)file; }
    // The edition's logo picture (GBK text).
    virtual void LoadLogo(const std::string& logo) { (void)logo; }
    // A user block changed (-1: all): its custom-stock items are rebuilt.
    virtual void ReloadSelfBlockItems(int block) { (void)block; }
    // The custom-stock categories of the block are reloaded.
    virtual void ReloadSelfBlocks(int block) { (void)block; }
    // The result of a cloud condition selection, shown in the tab.
    virtual void ShowCloudSelection(const std::string& name) { (void)name; }
    // An entry chosen in the keyboard spirit's picker: a command number
    // with its text (GBK), or 10002 with a formula's name.
    virtual void OnKeyBordCommand(int code, const std::string& text) { (void)code, (void)text; }
    // A web application of the tool box opened as a tab item: the label
    // ("我的应用中心→" and the caption), the caption and the address, GBK.
    // -1 when no page shows it.
    virtual int OpenToolBoxItem(const std::string& label, const std::string& caption, const std::string& address) {
        (void)label, (void)caption, (void)address;
        return -1;
    }
};

// Name of the exported function `MainTabController* CreateMainTabController()`
// and the library that exports it.
inline constexpr const char kCreateMainTabController[] = "CreateMainTabController";
inline constexpr const char kMainTabLibrary[] = "libQvMainPanels.so";

}  // namespace shell
