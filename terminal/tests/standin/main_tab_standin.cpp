/*
 * Takes the frame's and the view's calls and notes them in record, where a test can read back what
 * was asked and in which order. Create keeps the host's callbacks and makes the band a child
 * window of the frame; LoadFirstPage is the one call that goes back to the host. Painting draws a
 * fixed picture that does not react to the calls. The exported function at the end lets a program
 * obtain the object from a loaded library.
 */
#include "main_tab_standin.h"

#include <iterator>
#include <string>

#include "ui/font.h"
#include "ui/message_ids.h"

namespace standin {

// Destroyed here while the object is still whole; once a base destructor runs, messages would no
// longer reach this class's handleMessage.
MainTabStandin::~MainTabStandin() { destroy(); }

bool MainTabStandin::Create(plat::Window* frame, const shell::MainTabHost& host) {
    // Stored before the window is created, so the callbacks are in place for anything that
    // follows.
    host_ = host;
    const plat::Rect c = frame->clientRect();
    return create(frame, plat::Rect{0, 0, c.right, 79}, plat::ws::Child | plat::ws::Visible);
}

void MainTabStandin::MoveBand(const plat::Rect& band) {
    // A band may be moved before Create or after the window is gone; then nothing happens.
    if (exists()) move(band);
}
void MainTabStandin::SetActive(bool active) { record.active = active; }
void MainTabStandin::OnFunctionKey(int key, int flag) { record.functionKeys.emplace_back(key, flag); }
void MainTabStandin::OnF12() { ++record.f12; }
void MainTabStandin::LoadFirstPage() {
    ++record.firstPageLoads;
    // The callback may be unset. The request is counted either way.
    if (host_.loadPage) host_.loadPage(kFirstPage);
}
void MainTabStandin::StepBack() { ++record.stepBacks; }
void MainTabStandin::ResetMainTab() { ++record.resets; }
void MainTabStandin::ChangeStock(int goods, int, int pageHint, int) {
    // The two lists grow together, so equal positions belong to the same call.
    record.changedStocks.push_back(goods);
    record.pageHints.push_back(pageHint);
}
bool MainTabStandin::ChangeStockID(int goods, int, int) {
    record.stockIDs.push_back(goods);
    // The test chooses this answer beforehand; the id is recorded even when the answer is false.
    return record.applyStockID;
}
void MainTabStandin::SelectCategory(int category, int item) { record.categories.emplace_back(category, item); }
void MainTabStandin::SelfBlocksChanged() { ++record.selfBlocksChanged; }
void MainTabStandin::ApplyEdition(const std::string& tab, int product) {
    // One shared text list keeps the order between different kinds of call, for example "edition
    // a.lua 2" followed by "logo la".
    record.shellCalls.push_back("edition " + tab + " " + std::to_string(product));
}
void MainTabStandin::SetBrokerFile(const std::string& file) { record.shellCalls.push_back("brokers " + file); }
void MainTabStandin::LoadLogo(const std::string& logo) { record.shellCalls.push_back("logo " + logo); }
void MainTabStandin::ReloadSelfBlockItems(int block) { record.shellCalls.push_back("items " + std::to_string(block)); }
void MainTabStandin::ReloadSelfBlocks(int block) { record.shellCalls.push_back("blocks " + std::to_string(block)); }
void MainTabStandin::ShowCloudSelection(const std::string& name) { record.shellCalls.push_back("cloud " + name); }

void MainTabStandin::Paint(plat::Canvas& dc) {
    const plat::Rect c = clientRect();
    dc.gradientFill(plat::Rect{0, 0, c.right, 46}, 0xFF2B3340, 0xFF1B2028, true);
    dc.gradientFill(plat::Rect{0, 46, c.right, c.bottom}, 0xFF1A1E25, 0xFF121519, true);
    dc.fillRect(plat::Rect{0, c.bottom - 1, c.right, c.bottom}, plat::rgb(70, 78, 92));
    dc.setBkMode(plat::BkMode::Transparent);

    const plat::Font logo{L"微软雅黑", 22, plat::FW_BOLD};
    dc.setFont(logo);
    dc.setTextColor(plat::rgb(236, 242, 250));
    dc.drawText(L"新Zerl", plat::Rect{18, 6, 200, 42}, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE);

    // Window buttons at the right of the caption row.
    const plat::Font small{L"宋体", 12};
    dc.setFont(small);
    dc.setTextColor(plat::rgb(170, 180, 196));
    const wchar_t* buttons[] = {L"—", L"□", L"✕"};
    for (int i = 0; i < 3; ++i) {
        // Each button is 40 wide with 8 left at the edge: the first runs from right - 128 to right
        // - 88, the last from right - 48 to right - 8.
        const plat::Rect b{c.right - 40 * (3 - i) - 8, 8, c.right - 40 * (2 - i) - 8, 32};
        dc.drawText(buttons[i], b, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    }

    const plat::Font tab{L"微软雅黑", 14, plat::FW_BOLD};
    dc.setFont(tab);
    // Tabs are 96 wide and start every 100 pixels, leaving gaps of 4: 16, 116, 216 and so on.
    int x = 16;
    for (int i = 0; i < static_cast<int>(std::size(kTabs)); ++i) {
        const plat::Rect r{x, 48, x + 96, 78};
        if (i == current_) {
            dc.gradientFill(r, 0xFF3C6EB4, 0xFF24487A, true);
            dc.setTextColor(plat::rgb(255, 255, 255));
        } else {
            dc.setTextColor(plat::rgb(178, 188, 204));
        }
        dc.drawText(kTabs[i], r, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
        x += 100;
    }
}

plat::LResult MainTabStandin::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_PAINT) {
        if (plat::Canvas* c = paintCanvas()) Paint(*c);
        return 0;
    }
    // Reports the background as erased, since Paint covers the whole area; erasing first would
    // only flicker.
    if (m.id == plat::WM_ERASEBKGND) return 1;
    return Window::handleMessage(m);
}

}  // namespace standin

// The controller library's entry, for a program that loads the stand-in as
// its panels' library.
extern "C" __attribute__((visibility("default"))) shell::MainTabController* CreateMainTabController() {
    // The caller receives the new object and has to delete it.
    return new standin::MainTabStandin;
}
