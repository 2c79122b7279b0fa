// A stand-in for the browser program while the launcher's outside login is
// tested: started as "Qv3W --kmr=<dialog>;<url>;0;2;<cache>", it fetches the
// page and hands its body to the dialog as the page's answer, as the real
// browser's page script does. Before that it tells the dialog that it is
// ready (45602, its own window in wparam). It ends when the dialog closes it.
#include <cstdlib>
#include <string>

#include "http_client.h"
#include "ui/application.h"
#include "ui/message.h"
#include "ui/program_messages.h"
#include "ui/window.h"

namespace {


class BrowserWindow : public plat::Window {
public:
    ~BrowserWindow() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_CLOSE) plat::Application::quit(0);
        return Window::handleMessage(m);
    }
};

}  // namespace

int main(int argc, char** argv) {
    plat::Application application(argc, argv);
    std::string fields;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--kmr=", 0) == 0) fields = std::string(argv[i]).substr(6);
    const auto first = fields.find(';');
    if (first == std::string::npos) return 2;
    const plat::Handle dialog = static_cast<plat::Handle>(std::strtoll(fields.substr(0, first).c_str(), nullptr, 10));
    const auto second = fields.find(';', first + 1);
    const std::string url = fields.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);

    BrowserWindow window;
    window.create(nullptr, plat::Rect{0, 0, 400, 300}, 0, L"Qv3W");
    plat::post(dialog, QV_3WINITFANISH, static_cast<plat::WParam>(window.handle()), 0);
    std::string body;
    if (HttpGetString(url, {}, body) && !body.empty()) plat::copyData(dialog, window.handle(), 0, body);
    return application.exec();
}
