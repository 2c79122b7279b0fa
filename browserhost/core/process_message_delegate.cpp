/*
 * Carries the messages of a page's browser on to the right native window. OnProcessMessageReceived
 * looks the message name up in kRoutes, and the matching route picks the target and unpacks the
 * message by position through postTo, sendTypedText or the room path. The HostWindows object
 * supplies the window handles and does the actual sending, so the routes themselves keep no state.
 */
#include "core/process_message_delegate.h"

#include <array>
#include <string_view>

#include "process_msg.h"
#include "text/text.h"

namespace browserhost {

// The main window is passed along as the sender, whichever window is the target.
void HostWindows::sendTypedText(plat::Handle to, CSendProcessMsg& message) { message.sendmsg(to, mainWindow()); }

}  // namespace browserhost

namespace talvor_delegate {

namespace {

using browserhost::HostWindows;
using browserhost::ProcessMessage;

void postTo(HostWindows& host, plat::Handle to, const ProcessMessage& message) {
    // A null target loses the message without report.
    if (to == 0) return;
    // The second value passes through an unsigned 32-bit type so that a negative number is not
    // sign-extended in a wider WParam: -1 becomes 0xFFFFFFFF. The third value keeps its sign.
    host.post(to, static_cast<std::uint32_t>(message.intAt(0)),
              static_cast<plat::WParam>(static_cast<std::uint32_t>(message.intAt(1))),
              static_cast<plat::LParam>(message.intAt(2)));
}

void sendTypedText(HostWindows& host, plat::Handle to, const ProcessMessage& message) {
    if (to == 0) return;  // sendmsg would refuse it anyway
    CSendProcessMsg text(message.intAt(0), static_cast<std::uint32_t>(message.intAt(1)), message.stringAt(2),
                         message.stringAt(3));
    host.sendTypedText(to, text);
}

struct Route {
    std::string_view name;
    void (*carryOut)(HostWindows& host, plat::Handle browserWindow, const ProcessMessage& message);
};

// In the order the names are compared.
const std::array<Route, 6> kRoutes{{
    {browserhost::kToLocalMainWndMsg,
     [](HostWindows& host, plat::Handle, const ProcessMessage& m) { postTo(host, host.mainWindow(), m); }},
    {browserhost::kCopyDataToMainWndMsg,
     [](HostWindows& host, plat::Handle, const ProcessMessage& m) { sendTypedText(host, host.mainWindow(), m); }},
    {browserhost::kCopyDataToParentWndMsg,
     [](HostWindows& host, plat::Handle, const ProcessMessage& m) {
         sendTypedText(host, host.launchParentWindow(), m);
     }},
    {browserhost::kCopyDataToImRoomMsg,
     [](HostWindows& host, plat::Handle browserWindow, const ProcessMessage& m) {
         const std::string packet = plat::text::toUtf8(m.stringAt(0));
         host.log("[>>] CTalvorDelegate, message_body=" + packet);
         // A room page's browser sits in the room view, which sits in the
         // IM client's room window.
         const plat::Handle holder = browserWindow ? host.parentOf(browserWindow) : 0;
         // Two steps up from the browser window, each asked only when the one before gave a
         // handle. With a break in the chain the room is 0, and sendPacketToRoom is still called
         // with it.
         const plat::Handle room = holder ? host.parentOf(holder) : 0;
         host.sendPacketToRoom(packet, room);
     }},
    {browserhost::kToBrowserOwnerMsg,
     [](HostWindows& host, plat::Handle browserWindow, const ProcessMessage& m) {
         postTo(host, browserWindow ? host.parentOf(browserWindow) : 0, m);
     }},
    {browserhost::kIndexFormulaMsg, [](HostWindows&, plat::Handle, const ProcessMessage&) {}},
}};

}  // namespace

bool CTalvorProcessMessageDelegate::OnProcessMessageReceived(plat::Handle browserWindow,
                                                             const ProcessMessage& message) {
    for (const Route& route : kRoutes) {
        if (message.name != route.name) continue;
        route.carryOut(m_host, browserWindow, message);
        // True means that the name was recognised, not that a window got something: a null target
        // and the empty formula route end here too.
        return true;
    }
    return false;
}

}  // namespace talvor_delegate
