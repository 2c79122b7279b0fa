// Feeds arbitrary bytes to the copy-data decoder and, when they decode, the
// context to the live-room request parser, as the main window does.

#include <cstddef>
#include <cstdint>

#include "core/copy_data.h"
#include "core/room_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const auto record = DecodeCopyData(data, size)) {
        RoomRequest request;
        ParseRoomRequest(record->context, request);
    }
    return 0;
}
