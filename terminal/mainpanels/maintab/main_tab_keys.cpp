// The controller's function keys, keyboard-spirit commands, window buttons
// and broker channels.

#include <filesystem>
#include <iterator>

#include "main_frame.h"
#include "main_tab_ctrl_evnet_handler.h"
#include "panel_codes.h"
#include "qvcontent.h"
#include "qvnodepanel.h"
#include "qvutility.h"
#include "shell_ids.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"
#include "view_messages.h"

namespace {

constexpr int kMaintabToolBoxCommand = 307;
constexpr int kMaintabSpotCategory = 12;

// Keyboard-spirit codes that switch to a quote list: both codes of a row
// ask the script for category type 4 and the page number.
struct MaintabListCode {
    int code;
    int alternate;
    int page;
};
// Codes 60 and 80 both end in page 101, 611 and 811 both in page 401. No code in this table is
// also tested by another branch of OnKeyBordCommand, so a new row must not reuse 1 to 6, 8, 10,
// 30, 91 to 99, 910 or 10000 to 10002: an earlier branch would hide the row, or the row would hide
// a later one.
constexpr MaintabListCode kMaintabListCodes[] = {
    {60, 80, 101},   {61, 81, 201},   {62, 82, 202},   {63, 83, 301},   {64, 84, 302},
    {65, 85, 105},   {66, 86, 205},   {67, 87, 104},   {68, 88, 204},   {69, 89, 102},
    {611, 811, 401}, {612, 812, 501}, {613, 813, 209},
};

// The goods of the page's active content; -1 for none.
std::pair<int, int> maintabActiveGoods() {
    // Both the panel and its content may be absent; either case gives -1 for goods and block, and
    // the callers pass these on to the script as they are.
    QvNodePanel* page = QvNodePanel::GetCurrentPanel();
    QvContent* content = page ? page->GetActiveContent() : nullptr;
    if (content == nullptr) return {-1, -1};
    const link_message_info info = content->get_goods_info();
    return {static_cast<int>(info.goods_id), static_cast<int>(info.block_id)};
}

}  // namespace

// Posting returns before the window handles the message, so a button's event handler has ended by
// the time WM_CLOSE is processed. Without an existing frame window the message is dropped
// silently.
void MainTabCtrlEvnetHandler::PostToMainWindow(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    if (frame_ && frame_->exists()) plat::post(frame_->handle(), message, wparam, lparam);
}

void MainTabCtrlEvnetHandler::PostToMainView(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    // Only a CMainFrame has the view, so another kind of frame, or none, gives a null view and the
    // message is dropped.
    auto* frame = dynamic_cast<shell::CMainFrame*>(frame_);
    plat::Window* view = frame ? static_cast<plat::Window*>(frame->GetView()) : nullptr;
    if (view && view->exists()) plat::post(view->handle(), message, wparam, lparam);
}

// ---- Function keys and commands -----------------------------------------------------

void MainTabCtrlEvnetHandler::OnFunctionKey(int key, int flag) {
    // F1 to F8 and F10 call the script's global "FKey_F1" and so on. F9 becomes keyboard code 60,
    // F11 a posted command; both return early and leave commodityChanged_ as it was.
    const auto [commodity, block] = maintabActiveGoods();
    std::string name;
    // The name is counted from VK_F1: VK_F1 + 5 gives 5 + 1, so "F6".
    if (key >= plat::VK_F1 && key <= plat::VK_F1 + 7) {
        name = "F" + std::to_string(key - plat::VK_F1 + 1);
        // Set before the script call below, so it already holds while FKey_F6 runs.
        if (key == plat::VK_F1 + 5) QvContent::sm_bF6 = true;
    } else if (key == plat::VK_F1 + 9) {
        name = "F10";
    } else if (key == plat::VK_F1 + 8) {
        OnKeyBordCommand(60, L"");
        return;
    } else if (key == plat::VK_F1 + 10) {
        PostToMainWindow(plat::WM_COMMAND, kMaintabToolBoxCommand, 0);
        return;
    } else {
        return;
    }
    commodityChanged_ = true;
    // Only the low byte of the flag reaches the script: 0x0101 arrives as 1.
    CallInt("FKey_" + name, {category_, item_, commodity, block, CommodityType(commodity), flag & 0xFF});
}

void MainTabCtrlEvnetHandler::OnKeyBordCommand(int code, const std::wstring& text) {
    // The category type of the current tab is needed only by the codes from 10000 up.
    const int b = CallInt("getcategorytype", {category_});
    const auto [commodity, block] = maintabActiveGoods();
    // Codes 1 to 6 stand for F1 to F6, 10 for F10 and 30 for F7. Code 8 skips the script and gives
    // the view an F8 key-up instead.
    if (code >= 1 && code <= 6) return OnFunctionKey(plat::VK_F1 + code - 1, 1);
    if (code == 10) return OnFunctionKey(plat::VK_F1 + 9, 1);
    if (code == 30) return OnFunctionKey(plat::VK_F1 + 6, 1);
    if (code == 8) return PostToMainView(plat::WM_KEYUP, plat::VK_F1 + 7, 0);
    for (const MaintabListCode& row : kMaintabListCodes)
        if (code == row.code || code == row.alternate) {
            CallInt("changestock", {commodity, block, 4, row.page});
            return;
        }
    // The script's page change runs at once through code 10001, while the message is only posted,
    // so the view handles it after the change. The message goes out even if 10001 changed nothing.
    if ((code >= 91 && code <= 99) || code == 910) {
        OnKeyBordCommand(10001, L"");
        PostToMainView(UM_RELAYSINGLE, static_cast<std::uintptr_t>(code), 0);
        return;
    }
    // The script is called only if the goods' category type equals that of the current tab: with d
    // = 4 on a tab of type 1 nothing happens. Code 10000 asks for page 1, 10001 for page 2.
    if (code == 10000 || code == 10001) {
        const int d = CallInt("commoditytype2categorytype", {CommodityType(commodity)});
        if (d == b) CallInt("changestock", {commodity, block, d, code == 10000 ? 1 : 2});
        return;
    }
    if (code == 10002 && (b == 1 || b == 2) && item_ == 1) {
        QvNodePanel* page = QvNodePanel::GetCurrentPanel();
        QvContent* content = page ? page->GetActiveContent() : nullptr;
        if (content == nullptr) return;
        // The message carries the addresses of these two locals, which end with this block. It
        // must therefore stay a direct call; a posted message would arrive with dangling pointers.
        std::uint16_t zeros[2] = {0, 0};
        std::wstring name = text;
        content->DealCustomizedMessage(UM_CHANGEIDXNAME,
                                       MSG_PARAM{reinterpret_cast<plat::WParam>(zeros),
                                                 reinterpret_cast<plat::LParam>(name.c_str())});
        page->SetContentActiveFocus();
    }
}

// ---- Window buttons -------------------------------------------------------------------

void MainTabCtrlEvnetHandler::OnClose() { PostToMainWindow(plat::WM_CLOSE, 0, 0); }

// One button does both: a maximized window is restored, otherwise it is maximized.
void MainTabCtrlEvnetHandler::OnMaximize() {
    if (!frame_ || !frame_->exists()) return;
    frame_->show(frame_->isMaximized() ? plat::ShowCommand::Restore : plat::ShowCommand::Maximize);
}

void MainTabCtrlEvnetHandler::OnMinimize() {
    if (frame_ && frame_->exists()) frame_->show(plat::ShowCommand::Minimize);
}

void MainTabCtrlEvnetHandler::OnHelp() { PostToMainWindow(shell::UM_SHOWHELP, 0, 0); }
void MainTabCtrlEvnetHandler::OnTradeHelp() { PostToMainWindow(shell::UM_SHOWHELP, 0, 0); }
void MainTabCtrlEvnetHandler::OnSuggest() { PostToMainWindow(shell::UM_SHOWFEEDBACK, 0, 0); }

// ---- Broker channels ---------------------------------------------------------------------

void MainTabCtrlEvnetHandler::SetBrokerageFile(const std::string& name) {
    // The full path is kept because the channel services (load, save, launch) each take the list
    // file as argument.
    brokerageFile_ = (std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / name).string();
    ReloadTradeChannels();
}

// Rebuilds the strip's channels from the list file. A channel's id is its position in the file, so
// the strip must be cleared first. With names A, B, C and C stored, entry 2 is selected; a stored
// name that is no longer in the list falls back to entry 0, and that choice is then saved.
void MainTabCtrlEvnetHandler::ReloadTradeChannels() {
    strip_->ClearTradeChannels();
    const maintab::TradeChannelList list =
        services_.loadChannels ? services_.loadChannels(brokerageFile_) : maintab::TradeChannelList{};
    int remembered = 0;
    for (int i = 0; i < static_cast<int>(list.names.size()); ++i) {
        strip_->AddTradeChannel(i, string2wstring(list.names[static_cast<std::size_t>(i)]));
        if (!list.selected.empty() && list.selected == list.names[static_cast<std::size_t>(i)]) remembered = i;
    }
    if (!list.names.empty()) strip_->SelectTradeChannel(remembered);
    if (services_.saveSelectedChannel)
        services_.saveSelectedChannel(brokerageFile_, wstring2string(strip_->GetTradeChannelName(remembered)));
}

void MainTabCtrlEvnetHandler::OnTradeSetup() {
    // The channels are read again only after the dialog ends with Finish; a cancelled one leaves
    // the strip as it is.
    if (services_.runChannelWizard && services_.runChannelWizard(frame_)) ReloadTradeChannels();
}

void MainTabCtrlEvnetHandler::OnTradeOptions() {
    if (services_.runChannelOptions && services_.runChannelOptions(frame_)) ReloadTradeChannels();
}

// The choice must be saved before the launch: LaunchTradeClient hands over only the file's path,
// so the program to start is found through the selection stored there.
void MainTabCtrlEvnetHandler::OnTradeChannel(int id, const std::wstring& name) {
    if (services_.saveSelectedChannel) services_.saveSelectedChannel(brokerageFile_, wstring2string(name));
    strip_->SelectTradeChannel(id);
    LaunchTradeClient();
}

void MainTabCtrlEvnetHandler::OnSpotTradePage() {
    // Clears the tab's remembered goods and block before it is selected. The tab table marks a
    // missing sub-item with kNone, the strip's SetCurrent with -1.
    SetTabData(kMaintabSpotCategory, 0, kNone, -1, -1);
    ownData_ = false;
    strip_->SetCurrent(kMaintabSpotCategory, 0, -1, true);
    PostToMainView(UM_SHOWTRADEPANEL, 0, 0);
}

int MainTabCtrlEvnetHandler::LaunchTradeClient() {
    return services_.launchTradeClient ? services_.launchTradeClient(brokerageFile_) : -1;
}
