#pragma once
// The link between a room window and the browser program's room view.
//
// The client asks the main terminal for the room page (WM_COPYDATA type 17,
// "context=<room window>#<program folder><page URL>"); the browser program
// makes its room view for the room window and reports QV_3WINITFANISH. From
// then on both sides exchange {"packet": "<message JSON>"} by WM_COPYDATA
// (dwData 0, no terminating zero, at most 3000 ms each).
//
// Threads: UI thread only.
#include <cstdint>
#include <string>

#include "core/json_node.h"
#include "ui/program_messages.h"
#include "ui/types.h"

inline constexpr int kRoomPageRequestType = 17;
inline constexpr int kRoomLinkTimeoutMs = 3000;

// One page message: {"id": n, "param": [texts, integers, booleans]}.
// Texts are system-code-page bytes.
class CRoomMessage {
public:
    void SetMessageId(int id);
    void AddParamText(const std::string& text);
    void AddParamInt(int value);
    void AddParamBool(bool value);
    // Text of "param"[index]; empty when the array or the element is missing.
    std::string GetParamText(unsigned index) const;
    int GetParamInt(unsigned index) const;
    // The "id" member as an integer; false when there is none.
    bool GetMessageId(int& id) const;
    // Empty when there is no object.
    std::string MessageToText() const;
    // Replaces the object with the one parsed from the text (none when the
    // text is no JSON object).
    void ParseMessage(const std::string& text);
    void FreeMessage() { object_.reset(); }

private:
    JsonValue& object();
    JsonNode* params() const;
    JsonValue object_;
};

// {"packet": "<text>"}.
std::string WrapRoomPacket(const std::string& text);
// The value of "packet" when it is the first member of a JSON object, else
// empty.
std::string ExtractPacket(const std::string& received);

// The text of the page request: "type=17;context=<context>#<folder><url>;".
std::string RoomPageRequestText(plat::Handle context, const std::string& programFolder, const std::string& pageUrl);

class CRoomLink {
public:
    CRoomLink();
    ~CRoomLink();
    CRoomLink(const CRoomLink&) = delete;
    CRoomLink& operator=(const CRoomLink&) = delete;

    // Sends the page request to `target` (the main terminal's window) from
    // the room window `context`. Always 0; a failed send is dropped.
    int SendRoomPageRequest(plat::Handle target, const std::string& name, const std::string& pageUrl,
                            plat::Handle context);
    // 0 when sent; -1 when there is no browser window (a dead one is
    // forgotten) or it did not take the message.
    int SendToPage(const std::string& messageText);
    // Marks the link closing and asks the browser view to close.
    int CloseRoomLink();

    void setBrowserWindow(plat::Handle browser) { browser_ = browser; }
    plat::Handle browserWindow() const { return browser_; }
    plat::Handle context() const { return context_; }
    bool closing() const { return closing_ != 0; }
    const std::string& name() const { return name_; }
    const std::string& pageUrl() const { return pageUrl_; }
    // The folder that precedes a relative page address, with a trailing "/".
    const std::string& programFolder() const { return programFolder_; }
    void setProgramFolder(std::string folder) { programFolder_ = std::move(folder); }

private:
    std::string name_;
    std::string pageUrl_;
    std::string programFolder_;
    plat::Handle context_ = 0;
    plat::Handle browser_ = 0;
    int closing_ = 0;
};
