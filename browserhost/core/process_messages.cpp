/*
 * Builds the named messages with their positional argument lists and reads such lists back without
 * ever throwing on a bad position. The senders fix the layout a receiver reads: number, zero,
 * number for a posted window message; type, zero, text, reserve text for a typed text; the packet
 * alone for a room. The three readers share one template, so they treat missing and wrong-kind
 * positions alike.
 */
#include "core/process_messages.h"

namespace browserhost {

namespace {

// No conversion takes place: the stored kind must be exactly T, so a position that holds the
// double 2.0 reads as 0 through `intAt`.
template <typename T>
T readAt(const ValueList& list, std::size_t position) {
    if (position >= list.size()) return T{};
    if (const T* value = std::get_if<T>(&list[position].value)) return *value;
    return T{};
}

ProcessMessage typedText(std::string_view name, std::int32_t type, const std::wstring& context,
                         const std::wstring& reserve) {
    // The sender number is always 0 from pages.
    return ProcessMessage{std::string(name), {{type}, {std::int32_t{0}}, {context}, {reserve}}};
}

}  // namespace

std::int32_t ProcessMessage::intAt(std::size_t position) const { return readAt<std::int32_t>(arguments, position); }
std::wstring ProcessMessage::stringAt(std::size_t position) const { return readAt<std::wstring>(arguments, position); }
bool ProcessMessage::boolAt(std::size_t position) const { return readAt<bool>(arguments, position); }

std::optional<ProcessMessage> RequestPostMessage(int kind, std::uint32_t messageNumber, std::int32_t lParam) {
    std::string_view name;
    if (kind == 1)
        name = kToLocalMainWndMsg;
    else if (kind == 2)
        name = kToBrowserOwnerMsg;
    else
        return std::nullopt;
    // Message numbers are window message ids (below 0x10000) and fit a
    // signed 32-bit integer, as every position of the list holds one.
    return ProcessMessage{std::string(name),
                          {{static_cast<std::int32_t>(messageNumber)}, {std::int32_t{0}}, {lParam}}};
}

ProcessMessage RequestCopyDataToMainWindow(std::int32_t type, const std::wstring& context, const std::wstring& reserve) {
    return typedText(kCopyDataToMainWndMsg, type, context, reserve);
}

ProcessMessage RequestCopyDataToParentWindow(std::int32_t type, const std::wstring& context,
                                             const std::wstring& reserve) {
    return typedText(kCopyDataToParentWndMsg, type, context, reserve);
}

// The packet is at position 0, whereas a typed text has its context at position 2.
ProcessMessage RequestCopyDataToRoom(const std::wstring& packet) {
    return ProcessMessage{std::string(kCopyDataToImRoomMsg), {{packet}}};
}

}  // namespace browserhost
