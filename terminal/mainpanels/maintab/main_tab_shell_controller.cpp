/*
 * Connects the shell's tab interface to the controller and its strip: most calls are passed on,
 * with GBK texts turned into wide strings on the way. The constructor builds strip and controller,
 * and Create then ties them to the frame and makes the window. The controller owns the strip; this
 * class keeps a plain pointer to it for window and look. A successful Create also makes the
 * controller the one that ActiveMainTabController returns, until the shell controller is
 * destroyed.
 */
#include "main_tab_shell_controller.h"

#include <algorithm>
#include <filesystem>

#include "main_tab_strip.h"
#include "page_name.h"
#include "qvcontent.h"
#include "qvutility.h"
#include "tabstrip/main_tab_ctrl.h"
#include "terminal/helpers/page_utils.h"
#include "ui/window.h"

namespace maintab {

namespace {
constexpr int kMaintabBandHeight = 79;
constexpr int kMaintabMinimumWidth = 800;
// Not an owner: set at the end of a successful Create and cleared in the destructor, so users must
// expect null before and after.
MainTabCtrlEvnetHandler* maintabActive = nullptr;
}  // namespace

MainTabCtrlEvnetHandler* ActiveMainTabController() { return maintabActive; }

MainTabShellController::MainTabShellController(MainTabServices services) {
    auto strip = std::make_unique<MainTabStrip>();
    // The plain pointer must be taken before the move, which leaves the local one empty. It stays
    // valid as long as controller_ lives.
    strip_ = strip.get();
    controller_ = std::make_unique<MainTabCtrlEvnetHandler>(std::move(strip), std::move(services));
}

MainTabShellController::~MainTabShellController() {
    // Another instance may have become the active one since, and its entry must survive this
    // destructor.
    if (maintabActive == controller_.get()) maintabActive = nullptr;
}

bool MainTabShellController::Create(plat::Window* frame, const shell::MainTabHost& host) {
    ShellPageHooks pages;
    pages.loadPage = host.loadPage;
    pages.indexBlocks = host.indexBlocks;
    pages.parentBlocks = host.parentBlocks;
    pages.topExpand = host.topExpand;
    // Frame, page hooks and event handler are set before the window is created, so an event raised
    // during creation already finds a connected controller.
    controller_->SetMainWindow(frame, std::move(pages));
    ui::CTalvorMainTabCtrl& window = strip_->Window();
    window.SetEventHandler(controller_.get());
    const plat::Rect c = frame->clientRect();
    // The band is at least 800 wide even in a narrower frame: a right edge of 640 gives 800, one
    // of 1280 stays.
    if (!window.Create(frame, plat::Rect{0, 0, std::max(c.right, kMaintabMinimumWidth), kMaintabBandHeight}))
        return false;
    maintabActive = controller_.get();
    return true;
}

void MainTabShellController::MoveBand(const plat::Rect& band) {
    if (strip_->Window().exists()) strip_->Window().move(band);
}
void MainTabShellController::SetActive(bool active) { strip_->SetActiveLook(active); }
void MainTabShellController::OnFunctionKey(int key, int flag) { controller_->OnFunctionKey(key, flag); }
void MainTabShellController::OnF12() { controller_->LaunchTradeClient(); }
void MainTabShellController::LoadFirstPage() { controller_->LoadFirstPage(); }
void MainTabShellController::StepBack() { strip_->GoBack(); }

// The remembered goods and block of category 1, item 1 are cleared first, so that its selection
// doesn't start from the old ones.
void MainTabShellController::ResetMainTab() {
    controller_->SetTabData(1, 1, MainTabCtrlEvnetHandler::kNone, -1, -1);
    strip_->SetCurrent(1, 1, -1, true);
}

void MainTabShellController::ChangeStock(int goods, int block, int pageHint, int mode) {
    controller_->ChangeStock(goods, block, pageHint, mode);
}

// The goods may come without a block, so the shared one is used; the last argument is ignored.
bool MainTabShellController::ChangeStockID(int goods, int flag, int) {
    // A chart steps within the block its page shows.
    return controller_->OnStockIdChanged(goods, static_cast<int>(QvContent::GetShare().block_id), flag != 0);
}

void MainTabShellController::SelectCategory(int category, int item) { controller_->ResetAndSelectTab(category, item); }
void MainTabShellController::SelfBlocksChanged() { controller_->ReloadSelfBlockItems(-1); }

// SetBrokerFile loads the channels itself, so whichever of the two calls comes second fills them
// in. Without a broker file there is nothing to load yet.
void MainTabShellController::ApplyEdition(const std::string& tab, int product) {
    controller_->Load(tab, product);
    if (!controller_->BrokerageFile().empty()) controller_->ReloadTradeChannels();
}

void MainTabShellController::SetBrokerFile(const std::string& file) { controller_->SetBrokerageFile(file); }

void MainTabShellController::LoadLogo(const std::string& logo) {
    // An edition's logo is a picture in the program's pixmaps folder.
    const auto name = SafePageName(string2wstring(logo));
    if (!name) return;
    strip_->LoadLogoImage(
        (std::filesystem::path(CQvPathMgr::Instance().GetRootPath()) / "pixmaps" / "maintab" / *name).wstring());
}

void MainTabShellController::ReloadSelfBlockItems(int block) { controller_->ReloadSelfBlockItems(block); }
// Despite the similar names, this one selects the block, while ReloadSelfBlockItems rebuilds the
// items.
void MainTabShellController::ReloadSelfBlocks(int block) { controller_->SelectSelfBlock(block); }
void MainTabShellController::ShowCloudSelection(const std::string& name) { controller_->ShowExplorationResult(name); }

// The spirit and the tool box hand their texts over in GBK, as the scripts
// and product.xml keep them.
void MainTabShellController::OnKeyBordCommand(int code, const std::string& text) {
    controller_->OnKeyBordCommand(code, string2wstring(text));
}

int MainTabShellController::OpenToolBoxItem(const std::string& label, const std::string& caption,
                                            const std::string& address) {
    return controller_->OpenToolBoxItem(string2wstring(label), string2wstring(caption), string2wstring(address));
}

}  // namespace maintab

// C linkage and default visibility keep the name unmangled and exported, so it can be looked up in
// the shared library. The object is created with new and no pointer to it is kept here: the caller
// owns it.
extern "C" __attribute__((visibility("default"))) shell::MainTabController* CreateMainTabController() {
    return new maintab::MainTabShellController(maintab::defaultMainTabServices());
}
