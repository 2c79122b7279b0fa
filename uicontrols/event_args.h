#pragma once
// Event arguments. Each is built on the stack by the code that raises the
// event and lives for that one dispatch; none owns anything.

#include <cstdint>

#include "ui/canvas.h"
#include "ui/types.h"

namespace ui {

class CTalvorArgs {
public:
    virtual ~CTalvorArgs() = default;
    int handled = 0;  // receivers may set it; emitters never read it
};

class CTalvorMouseArgs : public CTalvorArgs {
public:
    CTalvorMouseArgs() = default;
    CTalvorMouseArgs(int keyFlags, int button, int x, int y) : keyFlags(keyFlags), button(button), x(x), y(y) {}
    int keyFlags = 0;  // the message's wparam on down and move; 1 on button-up
    int button = 0;    // 1 for left-button messages, 0 for move and leave
    int x = 0;         // client coordinates of the host window
    int y = 0;
    int wheelDelta = 0;  // only the edit's mouse-wheel signal fills it
};

class CTalvorPaintArgs : public CTalvorArgs {
public:
    CTalvorPaintArgs() = default;
    CTalvorPaintArgs(plat::Canvas* canvas, const plat::Rect* clip) : hdc(canvas), graphics(canvas), clip(clip) {}
    plat::Canvas* hdc = nullptr;       // the off-screen surface being painted
    plat::Canvas* graphics = nullptr;  // the same surface; controls draw through it
    const plat::Rect* clip = nullptr;  // the area being repainted
    int reserved1 = 0;
    int reserved2 = 0;
};

class CTalvorKeyArgs : public CTalvorArgs {
public:
    int altDown = 0;
    int ctrlDown = 0;
    int shiftDown = 0;
    int keyCode = 0;  // virtual-key code
};

// Mouse arguments from a mouse message: x and y are the unsigned 16-bit
// halves of lparam, as the hosts read them.
inline CTalvorMouseArgs MouseArgsFromMessage(int keyFlags, int button, std::intptr_t lparam) {
    const auto v = static_cast<std::uintptr_t>(lparam);
    return CTalvorMouseArgs(keyFlags, button, static_cast<int>(v & 0xFFFF), static_cast<int>((v >> 16) & 0xFFFF));
}

}  // namespace ui
