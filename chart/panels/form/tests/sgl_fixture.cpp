/*
 * Plays the window that hosts panels under test: it passes messages on to them and records what
 * they post. Data arrivals and paints go to the main content and then to the others, while the
 * mouse goes to the main content alone. Orders, group changes and web pages are only stored for
 * the tests to read.
 */
#include "sgl_fixture.h"

#include "form_defs.h"
#include "panel_codes.h"
#include "panelmanager/owned_messages.h"
#include "theme.h"
#include "ui/canvas.h"
#include "ui/message.h"
#include "view_messages.h"

namespace sgltest {

plat::LResult SglPage::handleMessage(plat::Message& m) {
    const auto id = static_cast<std::uint32_t>(m.id);
    if (id == static_cast<std::uint32_t>(sglform::UM_SGLSTOCKDATACOMING)) {
        ++arrivals;
        if (content != nullptr) content->DealCustomizedMessage(static_cast<int>(id), {m.wparam, m.lparam});
        for (QvContent* other : others) other->DealCustomizedMessage(static_cast<int>(id), {m.wparam, m.lparam});
        return 0;
    }
    if (id == static_cast<std::uint32_t>(UM_SHOWHTMLDLG)) {
        // The text's ownership travels in wparam and is taken over here; when there is none, no
        // page is recorded.
        if (auto text = qvpanel::TakeOwnedText(m.wparam)) pages.push_back(*text);
        return 0;
    }
    if (id == static_cast<std::uint32_t>(UM_QUICKORDER) ||
        id == static_cast<std::uint32_t>(UM_SELFBLOCKCHANGED)) {
        posted.push_back({id, m.wparam, static_cast<std::intptr_t>(m.lparam)});
        return 0;
    }
    if ((m.id == plat::WM_MOUSEMOVE || m.id == plat::WM_LBUTTONUP || m.id == plat::WM_MOUSELEAVE) && content != nullptr) {
        const plat::Point p = plat::pointFromLParam(m.lparam);
        WINDOWS_MSG msg;
        msg.nFlags = static_cast<std::int32_t>(m.wparam);
        msg.x = p.x;
        msg.y = p.y;
        const int code = m.id == plat::WM_MOUSEMOVE ? 45007 : m.id == plat::WM_LBUTTONUP ? 45002 : 45013;
        mouse_result = content->DealStandardMessage(code, msg);
        return 0;
    }
    if (m.id == plat::WM_PAINT && content != nullptr)
        if (plat::Canvas* dc = paintCanvas()) {
            dc->fillRect(clientRect(), IGetColor(L"BeiJingYanSe"));
            content->Paint(dc, clientRect());
            for (QvContent* other : others) other->Paint(dc, clientRect());
            ++paints;
            return 0;
        }
    return plat::Window::handleMessage(m);
}

int SglPage::mouse(std::uint32_t message, plat::Point p) {
    // The value -2 remains if no panel handled the message, which keeps that case apart from a
    // panel's own 0 or -1. The message is sent, not posted, so the result is ready on return.
    mouse_result = -2;
    plat::send(handle(), message, 0, plat::pointToLParam(p));
    return mouse_result;
}

bool SglPage::repaint() {
    // The count is read before invalidating, so only a later paint ends the wait.
    const int before = paints;
    invalidate(true);
    return testkit::pumpUntil([&] { return paints > before; });
}

}  // namespace sgltest
