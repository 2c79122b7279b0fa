/*
 * Asks the X server about windows over one xcb connection, opened by the constructor and shared by
 * every query. Each query sends its requests and waits for the replies, so an answer holds for
 * that moment and nothing is cached. The window manager's properties are read through `cardinals`
 * (32-bit lists) or `text` (bytes). Without a connection, or when a request fails, queries give
 * empty, zero or false.
 */
#include "testkit/support/desktop_windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace testkit {

DesktopWindows::DesktopWindows() {
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    // xcb_connect returns an object even when it fails, and that too must be disconnected. The
    // null `c_` left behind is what the queries test.
    if (xcb_connection_has_error(c_)) {
        xcb_disconnect(c_);
        c_ = nullptr;
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    // With DISPLAY ":5.1", `screen` is 1 and one step reaches the second root.
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    root_ = it.data ? it.data->root : 0;
}

DesktopWindows::~DesktopWindows() {
    if (c_) xcb_disconnect(c_);
}

std::uint32_t DesktopWindows::atom(const char* name) {
    if (!c_) return XCB_ATOM_NONE;
    // The 0 (only_if_exists) makes the server create an unknown name, so XCB_ATOM_NONE here means
    // a failed request.
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    std::uint32_t a = XCB_ATOM_NONE;
    if (r) a = r->atom;
    free(r);
    return a;
}

std::vector<std::uint32_t> DesktopWindows::cardinals(std::uint32_t w, const char* property, std::uint32_t type) {
    std::vector<std::uint32_t> out;
    if (!c_) return out;
    // The limit 4096 counts 32-bit units: a longer list is cut there. A property of another type
    // comes back without a value, so the result is empty.
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, atom(property), type, 0, 4096), nullptr);
    if (r && r->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        // The length is in bytes: 12 bytes are 3 values.
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return out;
}

// Does not test `c_`: the caller must have done so.
std::string DesktopWindows::text(std::uint32_t w, std::uint32_t property, std::uint32_t type) {
    std::string out;
    xcb_get_property_reply_t* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, type, 0, 4096), nullptr);
    if (r && r->format == 8)
        out.assign(static_cast<const char*>(xcb_get_property_value(r)),
                   static_cast<std::size_t>(xcb_get_property_value_length(r)));
    free(r);
    return out;
}

std::uint32_t DesktopWindows::active() {
    const auto v = cardinals(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return v.empty() ? 0 : v[0];
}

std::vector<std::uint32_t> DesktopWindows::stacking() {
    return cardinals(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
}

bool DesktopWindows::above(std::uint32_t upper, std::uint32_t lower) {
    const auto order = stacking();
    const auto u = std::find(order.begin(), order.end(), upper);
    const auto l = std::find(order.begin(), order.end(), lower);
    // The list runs bottom to top, so in {7, 9, 4} window 4 is above 7. A window is not above
    // itself.
    return u != order.end() && l != order.end() && u > l;
}

std::uint32_t DesktopWindows::owner(std::uint32_t w) {
    const auto v = cardinals(w, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    return v.empty() ? 0 : v[0];
}

std::uint32_t DesktopWindows::process(std::uint32_t w) {
    const auto v = cardinals(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    return v.empty() ? 0 : v[0];
}

std::string DesktopWindows::title(std::uint32_t w) {
    if (!c_) return {};
    const std::string name = text(w, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    // WM_NAME may have one of several text types, hence ANY; its bytes are returned unconverted.
    return name.empty() ? text(w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY) : name;
}

bool DesktopWindows::viewable(std::uint32_t w) {
    if (!c_) return false;
    xcb_get_window_attributes_reply_t* r =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    // A mapped window with an unmapped ancestor is "unviewable" and does not count.
    const bool shown = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    free(r);
    return shown;
}

DesktopRect DesktopWindows::geometry(std::uint32_t w) {
    DesktopRect out;
    if (!c_) return out;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
    // xcb_get_geometry's position is relative to the parent, which may be the manager's frame.
    // Translating the window's own (0, 0) to the root gives the screen position: at (1, 20) in a
    // borderless frame at (100, 50), that is (101, 70).
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr);
    if (g && t) out = {t->dst_x, t->dst_y, g->width, g->height};
    free(g);
    free(t);
    return out;
}

std::vector<std::string> DesktopWindows::states(std::uint32_t w) {
    std::vector<std::string> out;
    for (std::uint32_t a : cardinals(w, "_NET_WM_STATE", XCB_ATOM_ATOM)) {
        xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, a), nullptr);
        if (r) out.emplace_back(xcb_get_atom_name_name(r), static_cast<std::size_t>(xcb_get_atom_name_name_length(r)));
        free(r);
    }
    return out;
}

std::vector<std::uint32_t> DesktopWindows::shownWindowsOf(std::uint32_t pid) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t w : cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW))
        if (process(w) == pid && viewable(w)) out.push_back(w);
    return out;
}

}  // namespace testkit
