// The room message conversion for a live room object: its pictures go
// through the room.
#include "live/qv_live.h"
#include "live/room_html.h"

namespace {

// The three callbacks capture the room by reference, so the result must not outlive it; only the
// name is copied. Both converters below keep it as a local for the length of one conversion.
RoomPictureCalls picturesOfRoom(IQvLive& room) {
    RoomPictureCalls calls;
    calls.addPending = [&room](const std::wstring& element, const std::wstring& picture) {
        room.AddPendingImage(element, picture);
    };
    calls.download = [&room](const std::wstring& picture, const std::filesystem::path& folder) {
        return room.DownloadImage(0, picture, folder.wstring());
    };
    calls.upload = [&room](const std::filesystem::path& file, const std::wstring& picture) {
        return room.UploadImage(0, file.wstring(), picture);
    };
    calls.roomName = room.name;
    return calls;
}

}  // namespace

std::wstring CTalvorHtmlStringPreprocesserImpl::ToRoomHtml(IQvLive* room, const std::wstring& markup) {
    // The cast picks the RoomPictureCalls overload: a bare nullptr would fit both pointer types
    // and be ambiguous, and passing room itself would call this same method again without end.
    if (room == nullptr) return ToRoomHtml(static_cast<const RoomPictureCalls*>(nullptr), markup);
    const RoomPictureCalls calls = picturesOfRoom(*room);
    return ToRoomHtml(&calls, markup);
}

std::wstring CTalvorHtmlStringPreprocesserImpl::ToRoomMessage(IQvLive* room, const std::wstring& markup, bool share) {
    if (room == nullptr) return ToRoomMessage(static_cast<const RoomPictureCalls*>(nullptr), markup, share);
    const RoomPictureCalls calls = picturesOfRoom(*room);
    return ToRoomMessage(&calls, markup, share);
}
