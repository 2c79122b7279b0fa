/*
 * Builds and reads the JSON messages of a room page and carries them to the browser window with
 * copyData. A message is an object with an "id" and a "param" array; to be sent, its text is
 * wrapped as a string in an outer "packet" object, and reading undoes this in reverse. The link
 * asks a target window for the page, sends packets only while it holds a live browser window, and
 * closes that window when it is destroyed.
 */
#include "live/page_link.h"

#include <chrono>

#include "system/system.h"
#include "ui/message.h"

namespace {

// The program's folder with a trailing "/", before relative page addresses.
std::string roomLinkProgramFolder() {
    std::string folder = plat::sys::programFolder().string();
    // An empty folder stays empty; adding the slash would turn relative addresses into ones below
    // the root.
    if (folder.empty()) return {};
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

// ---- Messages ------------------------------------------------------------------

JsonValue& CRoomMessage::object() {
    // The object is made at the first write; the const readers use object_ directly and never
    // create it.
    if (!object_) object_ = JsonValue::MakeObject();
    return object_;
}

JsonNode* CRoomMessage::params() const { return object_.Member("param"); }

void CRoomMessage::SetMessageId(int id) {
    JsonValue& o = object();
    // An existing id is changed in place, so calling this twice still leaves one "id" member.
    if (JsonNode* existing = o.Member("id")) {
        json_set_int(existing, id);
        return;
    }
    o.AddInt("id", id);
}

void CRoomMessage::AddParamText(const std::string& text) {
    JsonValue& o = object();
    // The array appears with the first parameter. All three Add methods append to it, so call
    // order decides the index: AddParamText("a") then AddParamInt(5) gives ["a",5], and
    // GetParamInt(1) reads 5.
    if (o.Member("param") == nullptr) o.AddChild("param", JsonValue::MakeArray());
    json_node_append(o.Member("param"), json_make_string("", text.c_str()));
}

void CRoomMessage::AddParamInt(int value) {
    JsonValue& o = object();
    if (o.Member("param") == nullptr) o.AddChild("param", JsonValue::MakeArray());
    json_node_append(o.Member("param"), json_make_number("", value));
}

void CRoomMessage::AddParamBool(bool value) {
    JsonValue& o = object();
    if (o.Member("param") == nullptr) o.AddChild("param", JsonValue::MakeArray());
    json_node_append(o.Member("param"), json_make_bool("", value));
}

std::string CRoomMessage::GetParamText(unsigned index) const {
    JsonNode* array = params();
    if (JsonKindOf(array) != kJsonArray) return {};
    return JsonNodeText(JsonChildAt(array, index));
}

int CRoomMessage::GetParamInt(unsigned index) const {
    JsonNode* array = params();
    if (JsonKindOf(array) != kJsonArray) return 0;
    return JsonNodeInt(JsonChildAt(array, index));
}

bool CRoomMessage::GetMessageId(int& id) const {
    JsonNode* node = object_.Member("id");
    // Leaves id untouched and returns false, so a caller can tell a missing id from an id of 0.
    if (node == nullptr) return false;
    id = JsonNodeInt(node);
    return true;
}

std::string CRoomMessage::MessageToText() const { return object_.ToText(); }

void CRoomMessage::ParseMessage(const std::string& text) {
    JsonValue parsed = JsonValue::Parse(text);
    // Text that is not a JSON object leaves the message empty; the earlier contents are replaced
    // in either case.
    if (parsed.kind() != kJsonObject) parsed.reset();
    object_ = std::move(parsed);
}

// ---- Framing -------------------------------------------------------------------

std::string WrapRoomPacket(const std::string& text) {
    // The message goes in as text, not as a nested object: {"id":3} becomes
    // {"packet":"{\"id\":3}"}.
    JsonValue packet = JsonValue::MakeObject();
    packet.AddString("packet", text);
    return packet.ToText();
}

std::string ExtractPacket(const std::string& received) {
    JsonValue value = JsonValue::Parse(received);
    // "packet" has to be the first member, since At(0) is what gets read: {"a":1,"packet":"x"}
    // yields empty text.
    if (value.kind() != kJsonObject || JsonFirstMemberName(value.get()) != "packet") return {};
    return JsonNodeText(value.At(0));
}

std::string RoomPageRequestText(plat::Handle context, const std::string& programFolder, const std::string& pageUrl) {
    // With context 7, folder "/app/" and page "room.html" the part after the type reads
    // ";context=7#/app/room.html;".
    return "type=" + std::to_string(kRoomPageRequestType) + ";context=" + std::to_string(context) + "#" +
           programFolder + pageUrl + ";";
}

// ---- The link ------------------------------------------------------------------

CRoomLink::CRoomLink() : programFolder_(roomLinkProgramFolder()) {}

CRoomLink::~CRoomLink() { CloseRoomLink(); }

int CRoomLink::SendRoomPageRequest(plat::Handle target, const std::string& name, const std::string& pageUrl,
                                   plat::Handle context) {
    // Kept because SendToPage passes the same context along with its packets.
    context_ = context;
    name_ = name;
    pageUrl_ = pageUrl;
    // An absolute address stands alone; a relative one is below the
    // program's folder.
    const bool absolute = pageUrl.rfind("http://", 0) == 0 || pageUrl.rfind("https://", 0) == 0;
    const std::string text = RoomPageRequestText(context, absolute ? std::string() : programFolder_, pageUrl);
    if (target != 0)
        plat::copyData(target, context, 0, text.data(), static_cast<std::uint32_t>(text.size()),
                       std::chrono::milliseconds(kRoomLinkTimeoutMs));
    return 0;
}

int CRoomLink::SendToPage(const std::string& messageText) {
    // A window that no longer exists is forgotten here, so the link then counts as unconnected and
    // the result is -1, as for a failed send.
    if (browser_ != 0 && !plat::isWindow(browser_)) browser_ = 0;
    if (browser_ == 0) return -1;
    const std::string packet = WrapRoomPacket(messageText);
    const bool sent = plat::copyData(browser_, context_, 0, packet.data(), static_cast<std::uint32_t>(packet.size()),
                                     std::chrono::milliseconds(kRoomLinkTimeoutMs));
    return sent ? 0 : -1;
}

int CRoomLink::CloseRoomLink() {
    closing_ = 1;
    if (browser_ != 0 && !plat::isWindow(browser_)) browser_ = 0;
    // Posted, so closing does not wait for the browser. Clearing the handle afterwards makes a
    // second call, such as the destructor's, post nothing.
    if (browser_ != 0) plat::post(browser_, plat::WM_CLOSE);
    browser_ = 0;
    return 0;
}
