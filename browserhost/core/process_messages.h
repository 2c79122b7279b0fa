#pragma once
// The messages that a page's side of the browser host sends to the host
// windows' side: their names, their argument lists and the senders that
// build them. Pages here run in the host process, so a message is a plain
// value handed from the page bridge to `talvor_delegate::
// CTalvorProcessMessageDelegate` (process_message_delegate.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace browserhost {

// ---- Names --------------------------------------------------------------------
inline constexpr std::string_view kToLocalMainWndMsg = "to_local_mainwnd_msg";
inline constexpr std::string_view kToBrowserOwnerMsg = "to_browser_owner_msg";
inline constexpr std::string_view kCopyDataToMainWndMsg = "copydata_to_mainwnd_msg";
inline constexpr std::string_view kCopyDataToParentWndMsg = "copydata_to_parentwnd_msg";
inline constexpr std::string_view kCopyDataToImRoomMsg = "copydata_to_im_room_msg";
inline constexpr std::string_view kIndexFormulaMsg = "index_formula_msg";
// Handled by the client handler, not by the delegate.
inline constexpr std::string_view kFocusedNodeChangedMsg = "ClientRenderer.FocusedNodeChanged";

// ---- Values -------------------------------------------------------------------
// One position of an argument list: unset, bool, 32-bit integer, double,
// text or a nested list.
struct ListValue;
using ValueList = std::vector<ListValue>;

struct ListValue {
    std::variant<std::monostate, bool, std::int32_t, double, std::wstring, ValueList> value;

    bool operator==(const ListValue&) const = default;
};

struct ProcessMessage {
    std::string name;
    ValueList arguments;

    // Reads by position without checking the kind: a missing position or one
    // of another kind reads as 0, false or an empty text.
    std::int32_t intAt(std::size_t position) const;
    std::wstring stringAt(std::size_t position) const;
    bool boolAt(std::size_t position) const;
};

// ---- Senders (the page side) --------------------------------------------------
// Kind 1 posts to the program's main window, kind 2 to the window that
// holds the page's browser; no other kind exists (nullopt).
std::optional<ProcessMessage> RequestPostMessage(int kind, std::uint32_t messageNumber, std::int32_t lParam);
ProcessMessage RequestCopyDataToMainWindow(std::int32_t type, const std::wstring& context, const std::wstring& reserve);
ProcessMessage RequestCopyDataToParentWindow(std::int32_t type, const std::wstring& context, const std::wstring& reserve);
ProcessMessage RequestCopyDataToRoom(const std::wstring& packet);

}  // namespace browserhost
