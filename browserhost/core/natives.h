#pragma once
// The native functions of the page object qvclient.uiapp: the wrappers a
// page sees (BuildBridgeScript) and what a call of each does (ExecuteNative).
//
// A page wrapper hands its native the arguments the page gave it, at most as
// many as the wrapper has parameters, as JSON values; the host answers
// synchronously with a result, an exception text or nothing.
//
// Threads: the UI thread of the host (where the pages' calls arrive).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <QJsonArray>
#include <QJsonValue>

#include "core/login_list.h"
#include "core/process_messages.h"

namespace browserhost {

// What a native acts through: the messages to the host windows, the page's
// browser and frames, the clipboard and the desktop.
class NativeHost {
public:
    virtual ~NativeHost() = default;
    // Hands a page message to the host windows' side (the delegate).
    virtual void sendToHost(const ProcessMessage& message) = 0;
    // The identifier of the calling page's browser.
    virtual std::int32_t browserId() const = 0;
    virtual void setClipboardText(const std::wstring& text) = 0;
    virtual std::wstring clipboardText() = 0;
    // The named frame (the focused frame when empty) copies its selection.
    virtual void copySelection(const std::wstring& frameName) = 0;
    // Opens an http(s) address with the desktop's browser.
    virtual void openExternal(const std::wstring& url) = 0;
    virtual void runInMainFrame(const std::wstring& script) = 0;
    virtual std::filesystem::path sysFolder() const = 0;
    virtual LoginList& loginList() = 0;
    virtual void log(const std::string& line) = 0;
};

inline constexpr std::string_view kInvalidArguments = "Invalid method arguments";

struct NativeOutcome {
    enum class Status { NotHandled, Handled, Failed };
    Status status = Status::NotHandled;
    std::optional<QJsonValue> result;  // set when the call returns a value
    std::string exception;             // set when Failed
};

// The extension script that defines qvclient.uiapp in every frame: the live
// wrappers first, then the fixed ones. `callName` is the page function that
// carries a call to the host: callName(name, argumentsArray) returns the
// result or throws.
std::string BuildBridgeScript(std::string_view callName);
std::string BuildLiveWrappers(std::string_view callName);

// The page script that hands a message to the page function registered
// under its name (by the formula dialog call): its value is true or false
// as the function decided, false when none is registered.
std::string PageCallbackCall(std::string_view messageName, const QJsonArray& arguments);

// Runs one native: a live-room function becomes a live packet for the room,
// any other name is looked up in the natives' table.
NativeOutcome ExecuteNative(std::string_view name, const QJsonArray& arguments, NativeHost& host);

// True for an http or https address (scheme compared without case); the
// only addresses handed to the desktop.
bool isWebAddress(std::wstring_view url);

}  // namespace browserhost
