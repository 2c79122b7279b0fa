/*
 * Wraps the platform's web view for embedded pages: it adjusts the page frame, routes page calls
 * to a replaceable handler and drops one key combination. Create finishes this set-up before it
 * calls the base's create. SetExternal may come before or after, as the bridge looks at external_
 * anew on each call.
 */
#include "ui/web_browser.h"

#include <utility>

#include "ui/input.h"
#include "ui/message_ids.h"

namespace ui {
namespace {

// Pages fill their box: no scroll bars and no border of their own.
constexpr const char* kPageFrameScript = R"((function () {
  function plain() {
    var s = document.createElement('style');
    s.textContent = 'html, body { overflow: hidden !important; border: 0 !important; }' +
                    '::-webkit-scrollbar { display: none; }';
    (document.head || document.documentElement).appendChild(s);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', plain);
  else plain();
})();)";

}  // namespace

// Destroys the view while external_ still exists: the bridge handler reaches that member through
// `this`, and members go only after this body.
CTalvorWebBrowser::~CTalvorWebBrowser() { destroy(); }

bool CTalvorWebBrowser::Create(plat::Window& parent, int id, const plat::Rect& rect) {
    setContextMenuEnabled(false);
    addScript(kPageFrameScript, true);
    setBridgeHandler([this](const std::string& method, const std::string& args) {
        return external_ ? external_(method, args) : std::string("null");
    });
    return create(parent, id, rect);
}

void CTalvorWebBrowser::SetExternal(External external) { external_ = std::move(external); }

bool CTalvorWebBrowser::IsSwallowedKey(int vk, bool control, bool gHeld) { return vk == 'N' && control && !gHeld; }

plat::LResult CTalvorWebBrowser::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_KEYDOWN || m.id == plat::WM_KEYUP) {
        // Returning 0 without the base call keeps the key from the page, on release as well as on
        // press.
        if (IsSwallowedKey(static_cast<int>(m.wparam), plat::isKeyDown(plat::VK_CONTROL), plat::isKeyDown('G'))) return 0;
    }
    return plat::WebView::handleMessage(m);
}

}  // namespace ui
