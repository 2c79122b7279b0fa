/*
 * Builds the script that defines the functions of qvclient.uiapp and carries out the calls they
 * make. The table kNatives drives both sides: BuildBridgeScript writes a wrapper from each row's
 * name and parameters, and ExecuteNative finds the row by name, checks the argument count and runs
 * its function. A call is offered to the live-room translation first, and the table is searched
 * only when that gives no packet. The table's functions hold no state; they turn JSON arguments
 * into joined text or numbers and act through the NativeHost they are given.
 */
#include "core/natives.h"

#include <array>
#include <cmath>
#include <cwctype>
#include <limits>

#include <QJsonDocument>
#include <QString>

#include "core/live_room.h"
#include "core/script_text.h"
#include "text/text.h"
#include "ui/program_messages.h"

namespace browserhost {

namespace {

using Status = NativeOutcome::Status;

constexpr std::uint32_t kWmClose = 16;

// JSON numbers arrive as doubles, so 3.0 counts as the integer 3, while 1.5 and 2147483648 do not.
// The range test also keeps the later casts to int32 defined, since converting a double outside
// the target range is undefined behaviour.
bool isInteger(const QJsonValue& v) {
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    return std::trunc(d) == d && d >= std::numeric_limits<std::int32_t>::min() &&
           d <= std::numeric_limits<std::int32_t>::max();
}

// A value read as text without a kind test: a text as it is, a whole number
// in decimal, anything else empty.
std::wstring textOf(const QJsonValue& v) {
    if (v.isString()) return v.toString().toStdWString();
    if (isInteger(v)) return std::to_wstring(static_cast<std::int32_t>(v.toDouble()));
    return {};
}

// Anything that is not a whole 32-bit number, a numeric text such as "5" included, becomes 0.
std::int32_t intOf(const QJsonValue& v) { return isInteger(v) ? static_cast<std::int32_t>(v.toDouble()) : 0; }

// An argument of another kind still takes its place as an empty field, so the positions hold: "a",
// true, 5 joined with '#' give "a##5".
std::wstring joined(const QJsonArray& a, wchar_t separator) {
    std::wstring out;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (i) out += separator;
        out += textOf(a[i]);
    }
    return out;
}

NativeOutcome handled() { return {Status::Handled, std::nullopt, {}}; }
// Unlike handled(), this sets the result, so the page call gets a value back; an empty text is
// still a value here.
NativeOutcome returning(QJsonValue v) { return {Status::Handled, std::move(v), {}}; }
NativeOutcome failed() { return {Status::Failed, std::nullopt, std::string(kInvalidArguments)}; }

void toParent(NativeHost& host, std::int32_t type, const std::wstring& context, const std::wstring& reserve) {
    host.sendToHost(RequestCopyDataToParentWindow(type, context, reserve));
}
void toMain(NativeHost& host, std::int32_t type, const std::wstring& context, const std::wstring& reserve) {
    host.sendToHost(RequestCopyDataToMainWindow(type, context, reserve));
}
void post(NativeHost& host, int kind, std::uint32_t message, std::int32_t lParam) {
    // RequestPostMessage can yield no message for a request; then nothing is sent and the native
    // still reports its normal outcome.
    if (auto m = RequestPostMessage(kind, message, lParam)) host.sendToHost(*m);
}
// Mode 2 goes as type 5 with an empty reserve, any other as type 3 with the
// mode in decimal.
void sendParentCommand(NativeHost& host, const std::wstring& text, int mode) {
    // The mode comes from the calling native: loadurl arrives as type 3 with reserve "0",
    // changetoolboxcontext as type 3 with "1", and nextto as type 5.
    if (mode == 2)
        toParent(host, 5, text, L"");
    else
        toParent(host, 3, text, std::to_wstring(mode));
}

void logLine(NativeHost& host, std::string_view head, const std::wstring& text) {
    host.log(std::string(head) + plat::text::toGbk(text));
}

// The pop-up fields read by the main window: URL, title, reload flag,
// width, height, kind.
std::wstring popupContext(const QJsonArray& a, int kind) {
    // Reads five arguments by position, so callers need a required count of 5. For example "u",
    // "t", true, 800, 600 with kind 0 give "u#t#1#800#600#0"; a reload flag that is not a boolean
    // counts as "0".
    return textOf(a[0]) + L"#" + textOf(a[1]) + L"#" + (a[2].toBool() ? L"1" : L"0") + L"#" +
           std::to_wstring(intOf(a[3])) + L"#" + std::to_wstring(intOf(a[4])) + L"#" + std::to_wstring(kind);
}

// One row of the table. The run functions are lambdas without captures, as a plain function
// pointer requires, so all they need has to come through the arguments and the host. onWrongCount
// has no effect when count is -1.
struct Native {
    std::string_view name;
    std::string_view parameters;  // of the page wrapper
    int count;                    // arguments required; -1 takes any
    Status onWrongCount;
    NativeOutcome (*run)(const QJsonArray& a, NativeHost& host);
};

// In the order the wrappers are written.
const std::array<Native, 32> kNatives{{
    {"loadurl", "val", 1, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         // A first argument of the wrong kind is dropped quietly: the page sees a handled call
         // without a result, not an exception.
         if (a[0].isString()) sendParentCommand(h, textOf(a[0]), 0);
         return handled();
     }},
    {"changetoolboxcontext", "val, val1", 2, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         if (a[0].isString() && a[1].isString()) sendParentCommand(h, joined(a, L'#'), 1);
         return handled();
     }},
    {"getusername", "", 0, Status::NotHandled,
     [](const QJsonArray&, NativeHost& h) {
         LoginList& list = h.loginList();
         // Load does its reading once per list, so calling it here each time costs nothing after
         // the first call and needs no set-up elsewhere.
         list.Load(h.sysFolder() / "login" / "login.xml");
         LoginAccount account;
         // The return value can be ignored: without a match the account keeps its default empty
         // name, and the page gets an empty text.
         list.FindCurrent(account);
         return returning(QString::fromUtf8(account.userName.data(), static_cast<qsizetype>(account.userName.size())));
     }},
    {"onclose", "", 0, Status::Failed,
     [](const QJsonArray&, NativeHost& h) {
         post(h, 2, kWmClose, 0);
         return handled();
     }},
    {"nextto", "val, val1, val2", 3, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         // Only the first argument is tested; the other two may be numbers or empty, as the
         // joining allows.
         if (!a[0].isString()) return handled();
         const std::wstring text = joined(a, L'#');
         logLine(h, "[>>] nextto, ", text);
         sendParentCommand(h, text, 2);
         return handled();
     }},
    {"enablekeyboard", "val", 1, Status::Failed,
     [](const QJsonArray& a, NativeHost& h) {
         // toBool gives false for any JSON value that is not a boolean, so enablekeyboard(1) sends
         // 0 and only true sends 1.
         post(h, 1, QV_3WENABLE_KEYBOARD, a[0].toBool() ? 1 : 0);
         return handled();
     }},
    {"enablefocus", "val", 1, Status::Failed,
     [](const QJsonArray& a, NativeHost& h) {
         post(h, 1, QV_3WENABLE_FOCUS, a[0].toBool() ? 1 : 0);
         return handled();
     }},
    {"openbydefaultbrowser", "val", 1, Status::Failed,
     [](const QJsonArray& a, NativeHost& h) {
         if (!a[0].isString()) return failed();
         // An address other than http or https is not opened, yet the call counts as handled, so
         // the page gets no exception for it.
         if (isWebAddress(textOf(a[0]))) h.openExternal(textOf(a[0]));
         return handled();
     }},
    {"entryliveroom", "val", 1, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         if (!a[0].isString()) return handled();
         toParent(h, 6, textOf(a[0]), L"");
         logLine(h, "[>>] entryliveroom: ", textOf(a[0]));
         return handled();
     }},
    {"getInstalled", "", -1, Status::NotHandled,
     [](const QJsonArray&, NativeHost& h) {
         // The channel names are taken as system code page bytes and have to become Unicode before
         // they can be a JSON text.
         return returning(QString::fromStdWString(plat::text::fromGbk(installedChannels(h.sysFolder() / "brokerages.xml"))));
     }},
    {"installSelect", "val, val1", 2, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         // Only the first argument must be a text; the second goes through textOf, so a number 3
         // arrives as the reserve "3".
         if (a[0].isString()) toParent(h, 7, textOf(a[0]), textOf(a[1]));
         return handled();
     }},
    {"gotolable", "val, val1, val2, val3", 4, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         if (a[0].isString()) toParent(h, 8, joined(a, L'#'), L"");
         return handled();
     }},
    {"copy2", "val, val1", 2, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         // The first argument decides the action: a non-empty text, or a whole number in decimal,
         // goes to the clipboard. Otherwise the second argument names the frame whose selection is
         // copied.
         const std::wstring text = textOf(a[0]);
         if (!text.empty())
             h.setClipboardText(text);
         else
             h.copySelection(textOf(a[1]));
         return handled();
     }},
    {"paste2", "", -1, Status::NotHandled,
     [](const QJsonArray&, NativeHost& h) {
         return returning(QString::fromStdWString(limitPasteText(h.clipboardText())));
     }},
    {"openurl", "val", 1, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         // Differs from openbydefaultbrowser in its test: a number becomes text, is not a web
         // address and is handled without effect, while an empty text or another kind fails.
         const std::wstring url = textOf(a[0]);
         if (url.empty()) return failed();
         if (isWebAddress(url)) h.openExternal(url);
         return handled();
     }},
    {"wapuserinfo", "val, val1, val2, val3", 4, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         // The fields of this message are separated by ';', unlike the '#' of the other joined
         // messages, so the separator must stay as it is for the receiver.
         if (a[0].isString()) toParent(h, 11, joined(a, L';'), L"");
         return handled();
     }},
    {"poppage", "val1, val2, val3, val4, val5", 5, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         const std::wstring context = popupContext(a, 0);
         logLine(h, "[>>] poppage=", context);
         toMain(h, 16, context, L"");
         return handled();
     }},
    {"poppage2", "val1, val2, val3, val4, val5", 5, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         // The same fields as poppage with kind 1 and the calling browser's identifier added as a
         // seventh: for browser 7 the text ends in "#1#7". The reserve "1" marks this form as
         // well, where poppage sends an empty one.
         const std::wstring context = popupContext(a, 1) + L"#" + std::to_wstring(h.browserId());
         logLine(h, "[>>] poppage2=", context);
         toMain(h, 16, context, L"1");
         return handled();
     }},
    {"gotoguba", "val1, val2, val3", 3, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         if (!a[0].isString()) return failed();
         toParent(h, 15, joined(a, L'#'), L"");
         return handled();
     }},
    // Wrappers only: a call fails as an unknown name.
    {"setQuoteCallback", "val1, val2", -1, Status::Failed, [](const QJsonArray&, NativeHost&) { return failed(); }},
    {"removeQuoteCallback", "val1, val2", -1, Status::Failed, [](const QJsonArray&, NativeHost&) { return failed(); }},
    {"GetInnerCode", "val1, val2", 2, Status::Failed, [](const QJsonArray&, NativeHost&) { return handled(); }},
    {"OnWindowClose", "", -1, Status::NotHandled,
     [](const QJsonArray&, NativeHost& h) {
         post(h, 2, QV_3W_UICLOSE, 0);
         return handled();
     }},
    {"GetMD5", "val1", 1, Status::Failed, [](const QJsonArray&, NativeHost&) { return handled(); }},
    {"SendGiftCallback", "val1, val2, val3", 3, Status::Failed,
     [](const QJsonArray& a, NativeHost& h) {
         auto quoted = [&](int i) {
             // Through the system code page, as the page's other texts go.
             return QuoteJsString(plat::text::toUtf8(plat::text::fromGbk(plat::text::toGbk(textOf(a[i])))));
         };
         // The three arguments become quoted script literals, so page text cannot end the literal
         // early and change the call that runs in the main frame.
         const std::string script = "SendGiftCallback(" + quoted(0) + "," + quoted(1) + "," + quoted(2) + ")";
         h.runInMainFrame(plat::text::fromUtf8(script));
         return handled();
     }},
    {"ShowFormulaDlg", "", -1, Status::NotHandled,
     [](const QJsonArray&, NativeHost& h) {
         // This wrapper has no parameters, so a callback function given by the page is cut off
         // before the call reaches the host. The page callback script keeps that function on the
         // page side instead.
         post(h, 1, QV_3W_SHOW_FORMULA_DLG, 0);
         return handled();
     }},
    {"GetCloudSavedFileName", "", -1, Status::NotHandled, [](const QJsonArray&, NativeHost&) { return handled(); }},
    {"IndicatorsCloud", "val1, val2", 2, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         // Both kinds must fit, a text and a whole number; otherwise nothing is sent and the call
         // is still handled.
         if (a[0].isString() && isInteger(a[1])) toParent(h, 20, textOf(a[0]), std::to_wstring(intOf(a[1])));
         return handled();
     }},
    {"PopFloatingPage", "val1, val2, val3, val4, val5, val6", 6, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         std::wstring context = textOf(a[0]) + L"#" + textOf(a[1]);
         // The last four fields are always numbers: "u", "t", 1, 2, "x", 4 give "u#t#1#2#0#4".
         for (int i = 2; i < 6; ++i) context += L"#" + std::to_wstring(intOf(a[i]));
         logLine(h, "[>>] floatingpage=", context);
         toMain(h, 19, context, L"");
         return handled();
     }},
    {"company", "", -1, Status::NotHandled, [](const QJsonArray&, NativeHost&) { return returning(QStringLiteral("qirvo")); }},
    {"callindexgroup", "val1", 1, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         if (a[0].isString()) toParent(h, 21, textOf(a[0]), L"");
         return handled();
     }},
    {"call_QuantSelStock", "val1, val2, val3, val4", 4, Status::NotHandled,
     [](const QJsonArray& a, NativeHost& h) {
         // The first argument must be a whole 32-bit number; the test comes before the joining, so
         // a failed call neither logs its text nor sends anything.
         if (!isInteger(a[0])) return failed();
         const std::wstring context = joined(a, L'#');
         logLine(h, "[>>] call_QuantSelStock, ", context);
         toParent(h, 22, context, L"");
         return handled();
     }},
}};

// Counts commas, so "val, val1" gives 2. The empty list needs its own case, as it would otherwise
// count as 1.
std::size_t parameterCount(std::string_view parameters) {
    if (parameters.empty()) return 0;
    std::size_t n = 1;
    for (char c : parameters) n += c == ',';
    return n;
}

// A fixed native gets what the page passed, cut to the wrapper's
// parameters; a live-room function gets every argument (`cut` false).
std::string wrapper(std::string_view callName, std::string_view name, std::string_view parameters, bool cut) {
    // The arguments object is not a real array, so slice copies it into one. With a cut at 3, four
    // arguments become three, but two stay two, which is why ExecuteNative still has to check the
    // count.
    const std::string arguments = cut ? "Array.prototype.slice.call(arguments, 0, " +
                                            std::to_string(parameterCount(parameters)) + ")"
                                      : "Array.prototype.slice.call(arguments)";
    return "  qvclient.uiapp." + std::string(name) + " = function(" + std::string(parameters) + ") {    return " +
           std::string(callName) + "(\"" + std::string(name) + "\", " + arguments + ");  };";
}

// Page functions registered through the bridge, one per message name (the
// first registration holds), living in the page's own script context: they
// go when the page's context goes, and a new page registers afresh. The
// formula dialog's function registers under "index_formula_msg". A callback
// is called without a receiver with the message name and its argument list;
// only a boolean it returns counts, anything else (or an exception) is false.
constexpr const char* kPageCallbackScript =
    "(function() {"
    "  var callbacks = {};"
    "  var showFormulaDlg = qvclient.uiapp.ShowFormulaDlg;"
    "  qvclient.uiapp.ShowFormulaDlg = function() {"
    "    if (arguments.length == 1 && typeof arguments[0] == 'function' &&"
    "        !Object.prototype.hasOwnProperty.call(callbacks, 'index_formula_msg'))"
    "      callbacks['index_formula_msg'] = arguments[0];"
    "    return showFormulaDlg.apply(this, arguments);"
    "  };"
    "  Object.defineProperty(qvclient, 'runPageCallback', {value: function(name, args) {"
    "    if (!Object.prototype.hasOwnProperty.call(callbacks, name)) return false;"
    "    var f = callbacks[name];"
    "    try { var r = f.call(undefined, name, args); return typeof r == 'boolean' ? r : false; }"
    "    catch (e) { return false; }"
    "  }});"
    "})();";

// Makes the wrapper's parameter names: 3 gives "v1, v2, v3", and 0 gives an empty list.
std::string liveParameters(int count) {
    std::string p;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) p += ", ";
        p += 'v';
        p += std::to_string(i);
    }
    return p;
}

}  // namespace

std::string BuildLiveWrappers(std::string_view callName) {
    std::string text;
    for (const LiveFunction& f : liveFunctions()) text += wrapper(callName, f.name, liveParameters(f.argumentCount), false);
    return text;
}

std::string BuildBridgeScript(std::string_view callName) {
    std::string text = "var qvclient;if (!qvclient)  qvclient = {};if (!qvclient.uiapp)  qvclient.uiapp = {};";
    text += "(function() {";
    text += BuildLiveWrappers(callName);
    for (const Native& n : kNatives) text += wrapper(callName, n.name, n.parameters, true);
    text += "})();";
    // Must follow the wrappers: this script takes hold of the existing ShowFormulaDlg when it runs
    // and replaces it with a function that calls it. Placed earlier, it would find no function to
    // call on.
    text += kPageCallbackScript;
    return text;
}

std::string PageCallbackCall(std::string_view messageName, const QJsonArray& arguments) {
    // A compact JSON array is also a valid script expression, so it can stand directly as the
    // second argument; only the name needs quoting.
    const QByteArray list = QJsonDocument(arguments).toJson(QJsonDocument::Compact);
    return "qvclient.runPageCallback(" + QuoteJsString(messageName) + "," + list.toStdString() + ")";
}

NativeOutcome ExecuteNative(std::string_view name, const QJsonArray& arguments, NativeHost& host) {
    host.log("[>>] js_func::Execute, " + std::string(name));
    // An empty packet is the sign that the name is no live-room function, so live names take
    // precedence over table rows.
    const std::string packet = TranslateLiveCall(name, arguments);
    if (!packet.empty()) {
        host.sendToHost(RequestCopyDataToRoom(plat::text::fromUtf8(packet)));
        return handled();
    }
    for (const Native& n : kNatives) {
        if (n.name != name) continue;
        if (name == "nextto") host.log("[>>] nextto");
        if (name == "copy2") host.log("[>>] copy2");
        // A row with count -1 skips this test. The wrapper's cut means a surplus from the page
        // does not reach it: getusername(5) arrives with no arguments and passes.
        if (n.count >= 0 && arguments.size() != n.count) {
            if (n.onWrongCount == Status::Failed) return failed();
            // The default outcome has the status NotHandled and no exception text, so a wrong
            // count is told apart from a failed call.
            return {};
        }
        return n.run(arguments, host);
    }
    // A name found in neither place fails with the same text as invalid arguments.
    return failed();
}

bool isWebAddress(std::wstring_view url) {
    auto startsWith = [&](std::wstring_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (static_cast<wchar_t>(std::towlower(url[i])) != prefix[i]) return false;
        return true;
    };
    return startsWith(L"http://") || startsWith(L"https://");
}

}  // namespace browserhost
