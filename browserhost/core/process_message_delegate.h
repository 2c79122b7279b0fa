#pragma once
// The host windows' side of the page messages: carries each message of
// process_messages.h out with window messages and typed texts.
//
// Threads: the thread that runs the pages' bridge; the window operations of
// `HostWindows` are the ones that may block (typed texts wait up to 3000 ms).

#include <string>

#include "core/process_messages.h"
#include "ui/message.h"

class CSendProcessMsg;

namespace browserhost {

// The windows and transports the delegate acts through; the program gives
// the real ones, tests a recorder.
class HostWindows {
public:
    virtual ~HostWindows() = default;

    // The program's main window and the parent window given at launch (0
    // when none was given).
    virtual plat::Handle mainWindow() const = 0;
    virtual plat::Handle launchParentWindow() const = 0;
    // The parent of a window (0 when it has none).
    virtual plat::Handle parentOf(plat::Handle window) const = 0;

    virtual void post(plat::Handle to, std::uint32_t id, plat::WParam wparam, plat::LParam lparam) = 0;
    // Sends a typed text from the main window, waiting at most 3000 ms for
    // the target.
    virtual void sendTypedText(plat::Handle to, CSendProcessMsg& message);
    // Wraps and sends a live packet (UTF-8) to a room window.
    virtual void sendPacketToRoom(const std::string& packet, plat::Handle room) = 0;
    virtual void log(const std::string& line) = 0;
};

}  // namespace browserhost

namespace talvor_delegate {

class CTalvorProcessMessageDelegate {
public:
    explicit CTalvorProcessMessageDelegate(browserhost::HostWindows& host) : m_host(host) {}

    // Carries out `message` from the page of the browser whose own window is
    // `browserWindow`. True when the name is one of the delegate's six
    // (compared whole and case-sensitively); false leaves the message to
    // the next handler.
    bool OnProcessMessageReceived(plat::Handle browserWindow, const browserhost::ProcessMessage& message);

private:
    browserhost::HostWindows& m_host;
};

}  // namespace talvor_delegate
