#include "tour_context.h"

#include <cstdio>
#include <future>
#include <memory>

#include "control_base.h"
#include "feedgate/api/feedgate_api.h"
#include "feedgate/api/session_records.h"
#include "grid_ctrl_ex.h"
#include "input_play/system_input.h"
#include "picture_file.h"
#include "picture_name.h"
#include "quantcore/data/stock_block_mgr.h"
#include "quotation.h"
#include "terminal/mainpanels/toolbox/tool_box.h"
#include "terminal/mainpanels/toolbox/toolbox_button.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/talvor_view.h"
#include "testkit/demo/demo_world.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "title_group_mgr.h"
#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/web/web_view.h"
#include "ui/window.h"

namespace testkit::tour {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TourContext::TourContext(TourWorld& w, fs::path p) : world(w), pictures(std::move(p)) {}

TourContext::~TourContext() = default;

shell::CTalvorView* TourContext::view() const {
    return frame->GetView();
}
QvNodePanel* TourContext::page() const {
    return view()->GetPage();
}

void TourContext::settle() {
    // A marker posted behind what is queued now runs once all of that was
    // handled; the handlers may queue more (a fetch after a data message, a
    // layout after a resize), so a few rounds, each waiting for its marker.
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        auto handled = std::make_shared<bool>(false);
        plat::Application::postTask([handled] { *handled = true; });
        pumpUntil([&] { return *handled; }, kUiLimit);
    }
}

fs::path TourContext::picturePath(const std::string& name) const {
    return pictures / pictureFileName(position, name);
}

fs::path TourContext::picture(const std::string& name) {
    settle();
    frame->invalidate(true);
    return writePicture(frame->grab(), name);
}

fs::path TourContext::pictureOf(plat::Window* window, const std::string& name) {
    expectTrue(window != nullptr, "no window to picture for " + name);
    settle();
    // The main window with the dialog painted over it where it stands.
    frame->invalidate(true);
    plat::Image shot = frame->grab();
    window->invalidate(true);
    const plat::Image over = window->grab();
    const plat::Rect at = window->windowRect();
    {
        plat::Canvas canvas(shot);
        canvas.drawImage(over, at.left, at.top);
    }
    return writePicture(std::move(shot), name);
}

fs::path TourContext::writePicture(plat::Image shot, const std::string& name) {
    expectTrue(shot.width() == kWidth && shot.height() == kHeight, "the window is not 1920x1080");
    fs::path file = picturePath(name);
    // Compressing a full-screen picture takes a good part of a step's time
    // and needs nothing of the window: it goes on while the tour walks on.
    pictureWrites.push_back({file, std::async(std::launch::async, [shot = std::move(shot), file] {
                                 return writePictureFile(shot, file);
                             })});
    return file;
}

std::vector<fs::path> TourContext::finishPictureWrites() {
    std::vector<fs::path> failed;
    for (PictureWrite& write : pictureWrites)
        if (!write.done.get()) failed.push_back(write.file);
    pictureWrites.clear();
    return failed;
}

void TourContext::pressKey(unsigned key) {
    // The keyboard sends it to the window of the terminal with the focus.
    plat::systemInput::pressKey(*view(), static_cast<int>(key));
}

void click(plat::Window* w, plat::Point p) { plat::systemInput::click(*w, p); }

void rightClick(plat::Window& w, plat::Point p, bool ctrl) {
    plat::systemInput::click(w, p, plat::systemInput::Button::Right, ctrl ? plat::MK_CONTROL : 0);
}

void clickControl(plat::Window& window, const ui::CTalvorControlBase& control) {
    // The click lands on what the desktop shows at the point: a window just
    // shown is mapped and placed by the window manager a while after, and
    // until then the click would go to the window under it. It is not a
    // check (closing clicks run in destructors): a click that still lands
    // elsewhere shows in what the step checks next.
    plat::systemInput::waitUntilShownAt(window, control.rect.center());
    plat::systemInput::click(window, control.rect.center());
}

void typeKeys(plat::Window& w, const std::wstring& text) { plat::systemInput::typeText(w, text); }

void pressKeyIn(plat::Window& w, int vk, bool ctrl) { plat::systemInput::pressKey(w, vk, ctrl); }

void clickToolBoxButton(const std::wstring& caption) {
    QvTBox* box = QvTBox::Current();
    expectTrue(box != nullptr, "the main window's status bar has no tool box");
    for (std::size_t i = 0; i < toolbox::kToolboxButtons.size(); ++i) {
        toolbox::ToolboxButton* button = box->Button(i);
        if (!button || button->Caption() != caption) continue;
        click(button, button->clientRect().center());
        return;
    }
    expectTrue(false, "the tool box has no button \"" + narrow(caption) + "\"");
}

void openImClientWindow(TourContext& tour, plat::Window& client) {
    expectTrue(pumpUntil([&] { return tour.view()->ImWindow() == client.handle(); }, kDataLimit),
               "the IM client did not tell the terminal's view that it is there");
    clickToolBoxButton(L"我的股友");
    expectTrue(pumpUntil([&] { return client.isVisible(); }, kUiLimit),
               "the tool box's \"我的股友\" did not show the IM client's window");
}

void waitForWebPageDrawn(plat::WebView& web) {
    const auto drawn = [&web] {
        const plat::Image page = web.grabPage();
        if (page.isNull()) return false;
        // A grid of samples: a page with text or a table on it is never one
        // colour at all of them.
        constexpr int kSamples = 48;
        const plat::Color ground = page.pixelColor(0, 0);
        for (int i = 0; i < kSamples; ++i)
            for (int j = 0; j < kSamples; ++j)
                if (page.pixelColor(page.width() * i / kSamples, page.height() * j / kSamples) != ground)
                    return true;
        return false;
    };
    expectTrue(pumpUntil(drawn, kUiLimit), "the web engine never drew the page");
}

std::string narrow(const std::wstring& text) {
    return plat::text::toUtf8(text);
}

std::vector<std::uint32_t> shownGoods(CQuotation* list) {
    std::vector<std::uint32_t> out;
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    const CRange r = list->GetDataSource()->GetRange(grid);
    for (int row = r.first; row <= r.last && row > 0; ++row) {
        const std::uint32_t id = list->GetCommodityByCell(grid, CCellID{row, 0});
        if (id == 0) break;
        out.push_back(id);
    }
    return out;
}

int columnOfTitle(CQuotation* list, int title) {
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    const auto& titles = list->GetCondition().m_vecTitles;
    for (int col = 0; col < grid->GetColumnCount() && col < static_cast<int>(titles.size()); ++col)
        if (static_cast<int>(titles[static_cast<std::size_t>(col)].id) == title) return col;
    return -1;
}

void handDemoUserToDataService() {
    stUserInfo user;
    std::snprintf(user.username, sizeof user.username, "%s", demo::kDemoUser.name);
    SetUserInfo(&user, false);
    stock_block_mgr::instance().update_self_block();
}

}  // namespace testkit::tour
