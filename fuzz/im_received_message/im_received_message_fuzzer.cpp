// Feeds arbitrary bytes as a received message body (the chat library's
// HTML) and as response headers: the body is turned back into text, its log
// line must stay one line that reads back to that text, and cookies are
// looked up in the headers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <glib.h>
#include <purple.h>
#include <tinyxml.h>

#include "net/http_result.h"
#include "purple/conversation_services.h"
#include "purple/xml_logger.h"
#include "text/xml_text.h"

namespace {

// Text that survives an XML round trip unchanged: valid UTF-8 without
// control characters other than tab, CR and LF.
bool plainXmlText(const std::string& text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
    for (unsigned char c : text)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string html = bytes.substr(0, bytes.find('\0'));
    const std::string text = UnescapeMessageHtml(html.c_str());
    const std::string line = XmlLogLine("peer@localhost", 0, html);
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) std::abort();
    if (plainXmlText(text)) {
        char* unescaped = purple_unescape_html(line.c_str());
        // The log keeps tabs and runs of spaces as they came; the reader
        // must too (TinyXML folds them unless told not to).
        TiXmlBase::SetCondenseWhiteSpace(false);
        TiXmlDocument element;
        plat::xml::parse(element, unescaped, "fuzz", TIXML_ENCODING_UTF8);
        g_free(unescaped);
        const TiXmlElement* root = element.RootElement();
        if (root == nullptr) std::abort();
        const char* content = root->GetText();
        std::string read = content ? content : "";
        // XML readers fold CR LF and lone CR into LF.
        std::string expected;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                expected += '\n';
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                expected += text[i];
            }
        }
        // A text of white space alone reads as no text at all.
        const bool blank = expected.find_first_not_of(" \t\n") == std::string::npos;
        if (!blank && read != expected && read != text) std::abort();
    }

    const CHttpResponseHeaders headers(bytes);
    (void)headers.GetCookie("LoginStateCookie");
    (void)headers.GetCookie("");
    return 0;
}
