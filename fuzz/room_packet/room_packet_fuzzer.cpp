// A room window's WM_COPYDATA bytes: the wrapper is unwrapped, its packet
// turned into a script; the bytes are also taken as an inner packet and as
// a room page address. A script, when one comes out, is a single call
// ending in ");" whose texts are quoted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/live_room.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& packet : {browserhost::ExtractPacket(text), text}) {
        if (auto script = browserhost::RoomScriptForPacket(packet)) {
            if (script->size() < 3 || script->compare(script->size() - 2, 2, ");") != 0) __builtin_trap();
            if (script->find('\n') != std::string::npos) __builtin_trap();
        }
    }
    browserhost::RoomNameFromUrl(text);
    // What the wrapper of a packet gives back is the packet itself.
    if (browserhost::ExtractPacket(browserhost::WrapPacket(text)) != text && text.find('\0') == std::string::npos)
        __builtin_trap();
    return 0;
}
