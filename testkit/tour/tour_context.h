#pragma once
// What every tour step shares: the world, the main window made in this
// process, the picture folder, and the small helpers a step drives the
// window with (the window system's mouse and keys, which reach the window
// under the pointer or with the focus as a user's would) and checks what it
// shows.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "qvnodepanel.h"
#include "testkit/support/page_contents.h"
#include "ui/image.h"
#include "ui/types.h"

class CQuotation;
namespace plat {
class WebView;
class Window;
}  // namespace plat
namespace ui {
class CTalvorControlBase;
}  // namespace ui
namespace shell {
class CMainFrame;
class CTalvorView;
}  // namespace shell

namespace testkit::tour {

class TourWorld;

// Generous limits: the tour runs beside other work on small machines.
inline constexpr std::chrono::seconds kDataLimit{90};
inline constexpr std::chrono::seconds kUiLimit{30};
inline constexpr int kWidth = 1920;
inline constexpr int kHeight = 1080;

// Why a step failed, carried out of the step's body.
struct TourStepFailure {
    std::string why;
};
// Why a step does not run (yet): it is reported as skipped, not failed.
struct TourStepSkipped {
    std::string why;
};

inline void expectTrue(bool condition, const std::string& why) {
    if (!condition) throw TourStepFailure{why};
}

struct TourContext {
    TourWorld& world;
    std::filesystem::path pictures;
    std::unique_ptr<shell::CMainFrame> frame;
    // Ends the browser programs of the main window, before the window goes.
    std::function<void()> finitBrowserPrograms;
    // The goods the chart steps opened (0 until the K-line step ran).
    std::uint32_t chosenGoods = 0;
    // The goods listed on the day the market rolled to (0 until it rolled).
    std::uint32_t newListing = 0;
    // The place of the running step in the tour, from 0: the number of its
    // pictures.
    int position = 0;

    TourContext(TourWorld& w, std::filesystem::path p);
    ~TourContext();

    shell::CTalvorView* view() const;
    QvNodePanel* page() const;

    // Handles what is queued for the windows now, and what those handlers
    // queue in turn, so that a picture shows it (it waits for no data: the
    // steps wait for the states they check).
    void settle();
    // Where the running step's picture `name` goes: "<position>-<name>.png"
    // in the picture folder (a number in front of `name` gives way to the
    // position). A step that writes two pictures gives them two names.
    std::filesystem::path picturePath(const std::string& name) const;
    // Writes the main window's 1920x1080 picture as picturePath(name).
    std::filesystem::path picture(const std::string& name);
    // The same for another top-level window of this process (a dialog), as
    // the user would see it over the main window.
    std::filesystem::path pictureOf(plat::Window* window, const std::string& name);
    // Writes a 1920x1080 picture as `name`.png on a thread of its own;
    // finishPictureWrites() waits for every write and names those that
    // failed.
    std::filesystem::path writePicture(plat::Image shot, const std::string& name);
    std::vector<std::filesystem::path> finishPictureWrites();
    // A key pressed and released where the keyboard sends it.
    void pressKey(unsigned key);
    void pressF5() { pressKey(0x70 + 4); }

    // The pictures being written (see writePicture).
    struct PictureWrite {
        std::filesystem::path file;
        std::future<bool> done;
    };
    std::vector<PictureWrite> pictureWrites;

    // The IM steps: the IM client's session (its main window, signed on, and
    // the chat partner's stream), kept from the chat step to the circle step;
    // declared last so that it ends before the terminal's window.
    std::shared_ptr<void> imSession;
};

// A left click at a client point of `w`, the mouse moved there first; the
// window under the pointer (or holding the mouse) takes it.
void click(plat::Window* w, plat::Point p);
// A right click there, with Ctrl held when asked; a menu it opens runs its
// loop before this returns.
void rightClick(plat::Window& w, plat::Point p, bool ctrl = false);
// A click in the middle of a windowless control of `window`, the mouse
// moved there first, as the mouse gives it.
void clickControl(plat::Window& window, const ui::CTalvorControlBase& control);
// Types `text` where the keyboard sends it (the focused window; `w` names
// the program's window when none has the focus): letters and digits by their
// keys (Shift held for capitals), any other character as the input method
// commits it.
void typeKeys(plat::Window& w, const std::wstring& text);
// A key pressed and released where the keyboard sends it, with Ctrl held
// when asked.
void pressKeyIn(plat::Window& w, int vk, bool ctrl = false);
// A click on the button of the status bar's tool box that reads `caption`.
void clickToolBoxButton(const std::wstring& caption);
// Opens the IM client's main window as the user does, by the tool box's
// "我的股友": the terminal asks the client that told its view last that it
// is there to show its window, so `client` must be that one.
void openImClientWindow(TourContext& tour, plat::Window& client);
// Waits until the web engine has drawn `web`'s page with something on it
// (its first frames are one blank colour), as a picture of it needs.
void waitForWebPageDrawn(plat::WebView& web);
std::string narrow(const std::wstring& text);

// The rows a quote list shows now: goods ids from the top, as far as filled.
std::vector<std::uint32_t> shownGoods(CQuotation* list);
int columnOfTitle(CQuotation* list, int title);

// The signed-in demo user handed to the data service, as the terminal does
// after sign-in before it makes its window: the user's groups (the status
// bar's quote strip reads the first as it is made) belong to that user.
void handDemoUserToDataService();

}  // namespace testkit::tour
