#pragma once
// Notifications that a window-backed control's own class handles
// ("reflected" from its parent): the hosts pass each WM_COMMAND whose
// lparam names such a control back to it.

#include <cstdint>

#include "ui/message.h"

namespace ui {

class IReflectedCommand {
public:
    virtual ~IReflectedCommand() = default;
    // True when the control handled the notification code.
    virtual bool OnReflectedCommand(std::uint32_t code) = 0;
};

// Hands a WM_COMMAND to the control it came from; true when handled.
bool ReflectCommand(const plat::Message& m);

}  // namespace ui
