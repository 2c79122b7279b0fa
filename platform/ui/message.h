#pragma once
// Numbered window messages. A message names its receiver by handle, so it
// reaches a window of this process or, through the local socket, of another
// program of the same user.
//
// Threads: `post` may be called from any thread; the message is handled on
// the UI thread, after the messages posted before it by the same thread.
// `send` and `sendTimeout` with a local receiver call it directly on the UI
// thread; from another thread they hand the message to the UI thread and
// wait for its result, at most the time limit (5 s for `send`). A message
// the UI thread has not begun when the limit passes is withdrawn; one it is
// handling runs on and its result is lost, so a pointer parameter sent from
// another thread must stay valid until the receiver returns (`copyData`
// copies its bytes and needs no such care).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "message_ids.h"
#include "types.h"

namespace plat {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

struct Message {
    std::uint32_t id = WM_NULL;
    WParam wparam = 0;
    LParam lparam = 0;
};

// ---- Packing helpers -----------------------------------------------------------
constexpr std::uint16_t loWord(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t hiWord(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }
constexpr WParam makeWParam(std::uint16_t lo, std::uint16_t hi) { return static_cast<WParam>(lo) | (static_cast<WParam>(hi) << 16); }
constexpr LParam makeLParam(std::uint16_t lo, std::uint16_t hi) {
    return static_cast<LParam>(static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(hi) << 16));
}
// Mouse position in lparam: x and y as signed 16-bit halves (GET_X_LPARAM).
constexpr LParam pointToLParam(Point p) { return makeLParam(static_cast<std::uint16_t>(p.x), static_cast<std::uint16_t>(p.y)); }
constexpr int xFromLParam(LParam lp) { return static_cast<std::int16_t>(loWord(static_cast<std::uintptr_t>(lp))); }
constexpr int yFromLParam(LParam lp) { return static_cast<std::int16_t>(hiWord(static_cast<std::uintptr_t>(lp))); }
constexpr Point pointFromLParam(LParam lp) { return {xFromLParam(lp), yFromLParam(lp)}; }
// Key flags (MK_*) in the low word, the signed wheel distance in the high
// word of a WM_MOUSEWHEEL wparam (GET_KEYSTATE_WPARAM, GET_WHEEL_DELTA_WPARAM).
constexpr std::uint32_t keyFlagsFromWParam(WParam wp) { return loWord(wp); }
constexpr int wheelDeltaFromWParam(WParam wp) { return static_cast<std::int16_t>(hiWord(wp)); }
constexpr WParam makeWheelWParam(std::uint32_t keyFlags, int delta) {
    return makeWParam(static_cast<std::uint16_t>(keyFlags), static_cast<std::uint16_t>(delta));
}
// WM_COMMAND from a control: id in the low word, notification in the high.
constexpr WParam makeCommandWParam(int id, std::uint32_t code) {
    return makeWParam(static_cast<std::uint16_t>(id), static_cast<std::uint16_t>(code));
}
// WM_SIZE: client width and height in lparam.
constexpr LParam sizeToLParam(int width, int height) {
    return makeLParam(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
}

// The record of WM_COPYDATA. `data` is valid only while the message is
// handled; a receiver that keeps it copies it. The message's wparam holds
// the sender's handle and its lparam a pointer to this record.
struct CopyDataStruct {
    std::uintptr_t dwData = 0;
    std::uint32_t cbData = 0;
    const void* lpData = nullptr;
};

// The header of WM_NOTIFY (lparam points to it, or to a record that starts
// with it).
struct NotifyHeader {
    Handle from = 0;
    std::uintptr_t idFrom = 0;
    std::int32_t code = 0;
};

// Puts the message in the receiver's queue and returns at once. False when
// the receiver does not exist (or its program cannot be reached).
bool post(Handle to, std::uint32_t id, WParam wparam = 0, LParam lparam = 0);

// Calls the receiver and returns its result; 0 when it does not exist or
// has not answered within 5 s (a receiver in another program, or a local
// one called from another thread).
LResult send(Handle to, std::uint32_t id, WParam wparam = 0, LParam lparam = 0);

// As `send`, but fails when the receiver has not answered within `limit`.
// Pointer parameters cannot cross processes: for another program only the
// numbers travel.
bool sendTimeout(Handle to, std::uint32_t id, WParam wparam, LParam lparam, std::chrono::milliseconds limit,
                 LResult* result = nullptr);

// Sends a WM_COPYDATA record. The bytes are copied; `from` is the sender's
// window (its process must be this one). Works across programs.
bool copyData(Handle to, Handle from, std::uintptr_t dwData, const void* data, std::uint32_t size,
              std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
inline bool copyData(Handle to, Handle from, std::uintptr_t dwData, const std::string& bytes,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    return copyData(to, from, dwData, bytes.data(), static_cast<std::uint32_t>(bytes.size()), limit);
}

// True when the handle names a live window of this process or of a program
// whose local socket answers.
bool isWindow(Handle h);

// This process's id as handles carry it.
std::uint32_t currentProcessId();

// Handles on command lines are decimal. 0 for text that is not a whole
// decimal number of 64 bits.
std::string handleToString(Handle h);
Handle handleFromString(std::string_view text);

}  // namespace plat
