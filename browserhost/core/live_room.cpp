/*
 * Turns calls between a room page and the program into JSON packets and back. A page's call is
 * looked up by name in kLiveFunctions and written as an object with "id" and, once an argument is
 * added, a "param" array; an arriving packet is looked up by id in kRoomCalls and becomes the text
 * of a script call. LivePacket builds and reads these objects and owns their node tree, made on
 * the first write. WrapPacket puts a finished packet into an outer object, and ExtractPacket takes
 * it out again. Texts taken from the page are stored as GBK.
 */
#include "core/live_room.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <QJsonValue>

#include "core/script_text.h"
#include "datahelpers/json.h"
#include "text/text.h"

namespace browserhost {

namespace {

// The array size has to follow the rows: a row too many does not compile, and one too few leaves a
// blank row at the end.
constexpr std::array<LiveFunction, 32> kLiveFunctions{{
    {"StartLive", 0, 100},        {"EndLive", 0, 101},           {"ShowBlackList", 0, 102},
    {"SelectStock", 2, 103},      {"SendExpertMessage", 1, 104}, {"SendPublicMessage", 1, 105},
    {"SendQuestion", 1, 106},     {"SendAnswer", 1, 107},        {"DoCaptureScreen", 0, 108},
    {"DoKick", 1, 109},           {"AddBlackList", 1, 110},      {"DoConversation", 1, 111},
    {"DoAddBuddy", 1, 112},       {"DoViewProfile", 1, 113},     {"DoAddAttention", 1, 114},
    {"ShowCircles", 0, 115},      {"EnterBlog", 0, 116},         {"LookAtStock", 2, 117},
    {"DoViewStock", 1, 118},      {"DoGoURL", 1, 119},           {"GetStockList", 2, 120},
    {"GetAudienceNumber", 0, 121}, {"InsertEmotion", 1, 122},    {"InitializeCompleted", 0, 123},
    {"SwitchStockFigures", 3, 125}, {"GetExpertIcon", 0, 124},   {"SelectImageFile", 1, 126},
    {"PostWeibo", 1, 127},        {"ShowUserList", 0, 128},      {"ToGuba", 3, 148},
    {"ToWeibo", 3, 149},          {"SwitchFormula", 1, 150},
}};

// A room page function for a packet id: its name and, per argument, how the
// element of "param" is read: 't' text, 'f' flag, 'i' integer.
struct RoomCall {
    std::int32_t id;
    std::string_view function;
    std::string_view arguments;
};

// Ids 100, 101, 103 and 125 are in both tables, so these four calls can go either way.
constexpr std::array<RoomCall, 24> kRoomCalls{{
    {100, "StartLive", ""},         {101, "EndLive", ""},
    {103, "SelectStock", "ttt"},    {125, "SwitchStockFigures", "tttt"},
    {129, "InsertExpertMsg", "tt"}, {130, "InsertImage", "tt"},
    {131, "UpdateImage", "tt"},     {132, "InsertPublicMsg", "ttt"},
    {133, "InsertQuestion", "tt"},  {134, "InsertAnswer", "tf"},
    {135, "ExpertJoinIn", ""},      {136, "ExpertLeft", ""},
    {137, "BeKicked", "t"},         {138, "BeAddtoBlackList", "t"},
    {139, "OnClickStock", ""},      {140, "OnClickUrl", ""},
    {141, "Active", "f"},           {142, "SearchStockResult", "t"},
    {143, "UpdateAudienceNumber", "t"}, {144, "UpdateExpertIcon", "t"},
    {145, "OperatorJoinIn", ""},    {146, "OperatorLeft", ""},
    {147, "UpdateWindowSize", "ii"}, {151, "SwitchFormulaCB", "t"},
}};

// Takes over a string the JSON functions allocated: copies it, frees it, and gives empty text for
// null.
std::string takeText(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

// A fraction such as 2.5 fails the first test, as does NaN, which equals nothing; 2147483648 fails
// the last.
bool isInt32(double number) {
    return std::trunc(number) == number && number >= std::numeric_limits<std::int32_t>::min() &&
           number <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

std::span<const LiveFunction> liveFunctions() { return kLiveFunctions; }

LivePacket::~LivePacket() { JsonRelease(node_); }

void LivePacket::SetId(std::int32_t id) {
    if (!node_) node_ = json_node_new(kJsonObject);
    // An id already there is changed in place, so the object keeps one "id" member.
    if (JsonNode* existing = JsonChildByName(node_, "id")) {
        json_set_int(existing, id);
        return;
    }
    json_node_append(node_, json_make_number("id", id));
}

JsonNode* LivePacket::param() const { return node_ ? JsonChildByName(node_, "param") : nullptr; }

void LivePacket::AddParam(const std::string& text) {
    if (!node_) node_ = json_node_new(kJsonObject);
    // The array is made with the first argument; param() finds it again by name, so it must be
    // named before the text is appended.
    if (!param()) {
        JsonNode* array = json_node_new(kJsonArray);
        JsonSetNameParam(array);
        json_node_append(node_, array);
    }
    json_node_append(param(), json_make_string("", text.c_str()));
}

// Uses the same array as the text form, so texts and numbers stand in the order of the calls.
void LivePacket::AddParam(std::int32_t value) {
    if (!node_) node_ = json_node_new(kJsonObject);
    if (!param()) {
        JsonNode* array = json_node_new(kJsonArray);
        JsonSetNameParam(array);
        json_node_append(node_, array);
    }
    json_node_append(param(), json_make_number("", value));
}

std::string LivePacket::GetParamText(unsigned position) const {
    JsonNode* element = JsonChildAt(param(), position);
    return element ? takeText(JsonAsString(element)) : std::string();
}

bool LivePacket::GetParamFlag(unsigned position) const {
    JsonNode* element = JsonChildAt(param(), position);
    return element ? json_as_flag(element) : false;
}

std::int32_t LivePacket::GetParamInt(unsigned position) const {
    JsonNode* element = JsonChildAt(param(), position);
    return element ? JsonAsInt(element) : 0;
}

bool LivePacket::hasId() const { return node_ && JsonChildByName(node_, "id"); }

// 0 stands for a missing id, which RoomScriptForPacket takes as nothing to run.
std::int32_t LivePacket::id() const { return hasId() ? JsonAsInt(JsonChildByName(node_, "id")) : 0; }

std::string LivePacket::ToText() const { return node_ ? takeText(JsonWrite(node_)) : std::string(); }

void LivePacket::FromText(const std::string& text) {
    JsonRelease(node_);
    node_ = JsonParse(text.c_str());
}

std::string TranslateLiveCall(std::string_view name, const QJsonArray& arguments) {
    const LiveFunction* row = nullptr;
    for (const LiveFunction& f : kLiveFunctions) {
        if (f.name == name) {
            row = &f;
            break;
        }
    }
    if (!row) return {};
    LivePacket packet;
    packet.SetId(row->packetId);
    // Strings and whole 32-bit numbers are carried: LookAtStock("a", 2) becomes id 117 with "a"
    // and 2 in "param". Other values add no element.
    for (const QJsonValue& value : arguments) {
        if (value.isString()) {
            packet.AddParam(plat::text::toGbk(value.toString().toStdWString()));
        } else if (value.isDouble() && isInt32(value.toDouble())) {
            packet.AddParam(static_cast<std::int32_t>(value.toDouble()));
        }
    }
    return packet.ToText();
}

std::string WrapPacket(const std::string& inner) {
    JsonNode* wrapper = json_node_new(kJsonObject);
    // The inner packet travels as a string value, not as a nested object, so ExtractPacket gets
    // its text back for RoomScriptForPacket to parse.
    json_node_append(wrapper, json_make_string("packet", inner.c_str()));
    std::string text = takeText(JsonWrite(wrapper));
    JsonRelease(wrapper);
    return text;
}

std::string ExtractPacket(const std::string& text) {
    JsonNode* node = JsonParse(text.c_str());
    std::string packet;
    if (JsonKindOf(node) == kJsonObject && JsonChildCount(node) > 0) {
        JsonNode* first = JsonChildAt(node, 0u);
        // Only the first member counts: "packet" in second place gives empty text, which the room
        // view drops.
        if (std::string_view(json_name_text(first)) == "packet") packet = takeText(JsonAsString(first));
    }
    JsonRelease(node);
    return packet;
}

// Each letter of the table row reads the "param" element at its own position: id 147 with 640 and
// 480 gives "UpdateWindowSize( 640, 480);", and id 100 gives "StartLive();". An id outside the
// table gives nothing.
std::optional<std::string> RoomScriptForPacket(const std::string& inner) {
    LivePacket packet;
    packet.FromText(inner);
    const std::int32_t id = packet.id();
    if (id == 0) return std::nullopt;
    for (const RoomCall& call : kRoomCalls) {
        if (call.id != id) continue;
        std::string script(call.function);
        if (call.arguments.empty()) return script + "();";
        script += "( ";
        for (std::size_t i = 0; i < call.arguments.size(); ++i) {
            if (i) script += ", ";
            const auto position = static_cast<unsigned>(i);
            switch (call.arguments[i]) {
                case 't': script += QuoteJsString(packet.GetParamText(position)); break;
                case 'f': script += packet.GetParamFlag(position) ? "1" : "0"; break;
                default: script += std::to_string(packet.GetParamInt(position)); break;
            }
        }
        return script + ");";
    }
    return std::nullopt;
}

std::string RoomNameFromUrl(std::string_view url) {
    const std::size_t query = url.find('?');
    if (query == std::string_view::npos) return {};
    std::string_view rest = url.substr(query + 1);
    for (;;) {
        const std::size_t end = rest.find('&');
        const std::string_view item = rest.substr(0, end);
        const std::size_t name = item.find("name=");
        // From "a?x=1&name=abc" the second item gives "abc", returned as it stands, with no
        // percent decoding.
        if (name != std::string_view::npos) return std::string(item.substr(name + 5));
        if (end == std::string_view::npos) return {};
        rest = rest.substr(end + 1);
    }
}

std::optional<std::wstring> RoomNameFromTitle(std::wstring_view title) {
    if (title.find(L"主题聊天室 ") == std::wstring_view::npos && title.find(L"名家聊天室 ") == std::wstring_view::npos)
        return std::nullopt;
    // Both prefixes are six characters long with their space, so "主题聊天室 abc" gives "abc"; the bare
    // prefix gives an empty name, not nullopt.
    return std::wstring(title.size() > 6 ? title.substr(6) : std::wstring_view());
}

}  // namespace browserhost
