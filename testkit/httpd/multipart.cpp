// multipart/form-data bodies (RFC 7578), as test clients send them.

#include <algorithm>
#include <cctype>

#include "http_server.h"

namespace testkit {
namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char above 0x7F can have.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    // Blank or empty text must return here, since substr would throw when given npos as its start.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The value of `name=` in a header value such as
// `form-data; name="f"; filename="a.txt"`, quoted or not.
std::string parameter(const std::string& value, const std::string& name) {
    // The search begins at the first ';', so the leading "form-data" or media type is never taken
    // for a parameter. The name argument must be in lower case, as the header's side is lowered
    // before the comparison.
    std::size_t pos = 0;
    while ((pos = value.find(';', pos)) != std::string::npos) {
        ++pos;
        std::size_t eq = value.find('=', pos);
        if (eq == std::string::npos) return {};
        if (lower(trim(value.substr(pos, eq - pos))) != name) continue;
        std::size_t start = eq + 1;
        if (start < value.size() && value[start] == '"') {
            std::string out;
            for (std::size_t i = start + 1; i < value.size() && value[i] != '"'; ++i) {
                // A backslash makes the next character literal, so "a\"b" in the header yields a"b
                // instead of ending at the inner quotation mark.
                if (value[i] == '\\' && i + 1 < value.size()) ++i;
                out += value[i];
            }
            return out;
        }
        std::size_t end = value.find(';', start);
        return trim(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return {};
}

}  // namespace

// Returns the parts in body order, or an empty list as soon as anything is malformed; parts read
// before the error are dropped too.
std::vector<MultipartField> parseMultipart(const HttpRequest& request) {
    auto type = request.headers.find("content-type");
    if (type == request.headers.end() || lower(type->second).rfind("multipart/", 0) != 0) return {};
    const std::string boundary = parameter(type->second, "boundary");
    if (boundary.empty()) return {};

    const std::string& body = request.body;
    const std::string delimiter = "--" + boundary;
    // Text before the first delimiter is skipped.
    std::size_t pos = body.find(delimiter);
    if (pos == std::string::npos) return {};
    std::vector<MultipartField> fields;
    for (;;) {
        // On each pass pos stands at the "--" of a delimiter that was found in the body, so after
        // this step it is at most body.size() and compare can't throw.
        pos += delimiter.size();
        if (body.compare(pos, 2, "--") == 0) return fields;  // closing delimiter
        if (body.compare(pos, 2, "\r\n") != 0) return {};
        pos += 2;
        // A part without headers starts its body right after a blank line.
        std::size_t headersEnd = body.compare(pos, 2, "\r\n") == 0 ? pos - 2 : body.find("\r\n\r\n", pos);
        // For a part without headers headersEnd lies before pos, so the header loop doesn't run
        // and headersEnd + 4 is still the body's start. With the delimiter's line end at 10, pos
        // is 12, headersEnd 10 and the body starts at 14.
        if (headersEnd == std::string::npos) return {};
        MultipartField field;
        for (std::size_t line = pos; line < headersEnd;) {
            std::size_t end = std::min(body.find("\r\n", line), headersEnd);
            std::string header = body.substr(line, end - line);
            line = end + 2;
            std::size_t colon = header.find(':');
            if (colon == std::string::npos) continue;
            std::string name = lower(trim(header.substr(0, colon)));
            std::string value = trim(header.substr(colon + 1));
            if (name == "content-disposition") {
                field.name = parameter(value, "name");
                field.filename = parameter(value, "filename");
            } else if (name == "content-type") {
                field.contentType = value;
            }
        }
        // The body ends at the first line that is a delimiter: "--boundary"
        // followed by a line end or by "--".
        std::size_t next = headersEnd + 4;
        for (;; ++next) {
            // A longer line such as "--boundaryX" also matches this search; the test below rejects
            // it, and the search resumes one character further on.
            next = body.find("\r\n" + delimiter, next);
            if (next == std::string::npos) return {};
            std::size_t after = next + 2 + delimiter.size();
            if (body.compare(after, 2, "\r\n") == 0 || body.compare(after, 2, "--") == 0) break;
        }
        // The line end before the delimiter belongs to the delimiter and stays out of the body.
        field.body = body.substr(headersEnd + 4, next - headersEnd - 4);
        fields.push_back(std::move(field));
        // Skips that line end, so that pos is again at the "--" the loop expects.
        pos = next + 2;
    }
}

}  // namespace testkit
