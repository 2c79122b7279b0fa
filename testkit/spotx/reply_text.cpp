/*
 * Turns values into the XML text of a reply: field wraps one value in its tag, and document puts
 * the fields and an optional list into the envelope. Only gbk escapes, so other texts must be
 * valid XML content already.
 */
#include "reply_text.h"

#include <locale>
#include <sstream>

#include "platform/text/text.h"

namespace testkit::spotx {
namespace {

std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

}  // namespace

// Escaping after the conversion works bytewise because the second byte of a GBK character is at
// least 0x40, above the codes of &, < and >.
std::string gbk(const std::wstring& text) { return escape(plat::text::toGbk(text)); }

std::string num(double value) {
    std::ostringstream out;
    // Keeps the decimal point a dot and leaves out digit grouping, whatever the global locale is.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::string field(const std::string& key, const std::string& value) {
    return "<" + key + ">" + value + "</" + key + ">";
}

std::string document(const std::string& name, std::int64_t retcode, const std::wstring& message,
                     const std::string& fields, const std::string& list) {
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<MEBS_MOBILE><REP name=\"" + name + "\"><RESULT>" +
           field("RETCODE", std::to_string(retcode)) + field("MESSAGE", gbk(message)) + fields + "</RESULT>" + list +
           "</REP></MEBS_MOBILE>";
}

}  // namespace testkit::spotx
