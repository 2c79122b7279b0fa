#pragma once
// Text written into the XML and HTML the test peers and the demo seed make:
// the five characters markup gives a meaning escaped, so a value stays text
// in element content and in attributes of either quote.

#include <string>
#include <string_view>

namespace testkit {

inline std::string xmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace testkit
