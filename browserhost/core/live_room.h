#pragma once
// The live room bridge: page calls of the live-room functions become small
// JSON packets for the IM client's room window, and packets from the IM
// client become calls of the room page's functions.
//
// Packet texts are bytes of the system code page (GBK) written by the
// shared JSON writer, so they are pure ASCII.
//
// Threads: any; no state.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <QJsonArray>

struct JsonNode;

namespace browserhost {

struct LiveFunction {
    std::string_view name;
    int argumentCount;  // parameters of the page wrapper
    std::int32_t packetId;
};

// The 32 live-room functions, in the order their wrappers are written.
std::span<const LiveFunction> liveFunctions();

// Holds one JSON object node ("id", then "param" when a parameter was added).
class LivePacket {
public:
    LivePacket() = default;
    ~LivePacket();
    LivePacket(const LivePacket&) = delete;
    LivePacket& operator=(const LivePacket&) = delete;

    void SetId(std::int32_t id);
    void AddParam(const std::string& text);
    void AddParam(std::int32_t value);
    std::string GetParamText(unsigned position) const;
    bool GetParamFlag(unsigned position) const;
    std::int32_t GetParamInt(unsigned position) const;
    // Zero when the node or its "id" is missing.
    std::int32_t id() const;
    bool hasId() const;
    std::string ToText() const;
    void FromText(const std::string& text);

private:
    JsonNode* param() const;
    JsonNode* node_ = nullptr;
};

// The inner packet for a page call of a live-room function; empty for any
// other name. Text arguments go in the system code page, whole numbers
// within 32 bits as integers; other kinds are left out.
std::string TranslateLiveCall(std::string_view name, const QJsonArray& arguments);

// {"packet":"<inner>"}, as sent to a room window.
std::string WrapPacket(const std::string& inner);
// The "packet" member when it is the first member of a JSON object, else
// an empty text.
std::string ExtractPacket(const std::string& text);

// The room page script (system code page) for an inner packet from the IM
// client; nothing for an unknown id or a packet without one.
std::optional<std::string> RoomScriptForPacket(const std::string& inner);

// The room name of a room page URL: the text after "name=" in the first
// "&" item of the query that holds it; empty without a query or such item.
std::string RoomNameFromUrl(std::string_view url);
// The room name from the holding window's title: the title from its
// seventh character on when it holds one of the two room prefixes,
// nothing otherwise.
std::optional<std::wstring> RoomNameFromTitle(std::wstring_view title);

}  // namespace browserhost
