/*
 * Writes a value tree as JSON into one growing string and hands it back as a malloc block, which
 * the caller releases with free. Both entry points meet in JsonWriteIndented, which starts the
 * recursive writeValue only for an array or object; a null handle or another kind of value gives
 * an empty string, and a null result means that malloc failed. Values are parsed on the way by
 * Fetch, so writing can change the nodes it visits.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datahelpers/json.h"
#include "datahelpers/json_node.h"

namespace {

void writeEscaped(std::string& out, const std::string& s) {
    static const char kHex[] = "0123456789ABCDEF";
    out += '"';
    // Unsigned, so that bytes from 0x80 up give a table index of 8 to 15 and not a negative one.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20 || c > 0x7E) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// The reader accepts number texts that JSON does not ("017", "0x1F", "-",
// ".5"); those are written by their value so the output stays JSON.
bool isPlainNumber(const std::string& t) {
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
    if (t[i] == '0' && i + 1 < t.size() && t[i + 1] >= '0' && t[i + 1] <= '9') return false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    }
    // Leftover characters, as in 0x1F, where the scan stops at the x, make the text unfit for
    // copying.
    return i == t.size();
}

// Values nested deeper than this are written as null: the writer recurses,
// and no document of the system comes near it.
constexpr int kMaxDepth = 512;

// Indented writing (level 0 or more) puts each child on a line of its own,
// `level` + 1 tabs deep, and a blank on each side of a member's colon;
// level -1 writes compact text.
void newLine(std::string& out, int level) {
    out += '\n';
    // The level must not be negative: the cast would turn -1 into a huge count. Both callers check
    // `indented` first.
    out.append(static_cast<std::size_t>(level), '\t');
}

void writeValue(std::string& out, JsonNodeData* d, int depth, int level) {
    if (depth > kMaxDepth) {
        out += "null";
        return;
    }
    // Until this has run, `text` may still be the raw value text, so no field may be written
    // before it.
    d->Fetch();
    switch (d->kind) {
        case kJsonString:
            writeEscaped(out, d->text);
            break;
        case kJsonNumber:
            if (isPlainNumber(d->text)) {
                // Copying the text keeps digits that a double would lose, such as those of a
                // 20-digit integer.
                out += d->text;
            } else if (!std::isfinite(d->number)) {
                out += "null";  // JSON has no infinity ("017e999" reads as one)
            } else {
                char buf[32];
                // 17 significant digits are enough to read back the same double, and the longest
                // result, about 24 characters, fits the buffer.
                std::snprintf(buf, sizeof buf, "%.17g", d->number);
                out += buf;
            }
            break;
        case kJsonBool:
            out += d->number != 0 ? "true" : "false";
            break;
        case kJsonArray:
        case kJsonObject: {
            const bool object = d->kind == kJsonObject;
            const bool indented = level >= 0;
            out += object ? '{' : '[';
            const std::uint32_t count = d->children->count;
            for (std::uint32_t i = 0; i < count; ++i) {
                if (indented) {
                    newLine(out, level + 1);
                } else if (i > 0) {
                    out += ',';
                }
                JsonNodeData* child = d->children->items[i]->data;
                if (object) {
                    writeEscaped(out, child->name);
                    out += indented ? " : " : ":";
                }
                // Compact mode passes -1 on unchanged; level + 1 would be 0 and switch indenting
                // on.
                writeValue(out, child, depth + 1, indented ? level + 1 : -1);
                // Here the comma ends the child's line, while compact mode puts it before the next
                // child. At level 0, [1,2] becomes "[", a tabbed "1,", a tabbed "2" and "]", each
                // on its own line.
                if (indented && i + 1 < count) out += ',';
            }
            // An empty array or object stays on one line as [] or {}.
            if (indented && count > 0) newLine(out, level);
            out += object ? '}' : ']';
            break;
        }
        default:
            out += "null";
            break;
    }
}

char* copyOut(const std::string& out) {
    char* text = static_cast<char*>(std::malloc(out.size() + 1));
    if (text == nullptr) return nullptr;
    // The extra byte is the terminating zero that std::string keeps after its data.
    std::memcpy(text, out.data(), out.size() + 1);
    return text;
}

}  // namespace

char* JsonWrite(JsonNode* node) { return JsonWriteIndented(node, -1); }

char* JsonWriteIndented(JsonNode* node, int level) {
    std::string out;
    if (node != nullptr) {
        node->data->Fetch();
        if (node->data->kind == kJsonArray || node->data->kind == kJsonObject)
            writeValue(out, node->data, 0, level < 0 ? -1 : level);
    }
    return copyOut(out);
}
