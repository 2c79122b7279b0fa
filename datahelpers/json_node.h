#pragma once
// Inside of the JSON reader: the node record and the text functions. Only
// the json_*.cpp files and their tests include this.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct JsonNodeData;

// A handle: one pointer to a shared value.
struct JsonNode {
    JsonNodeData* data;
};

// Child handles in document order. Starts empty with capacity 0; the first
// append makes room for 8, a full array doubles.
struct JsonChildArray {
    JsonNode** items = nullptr;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;

    ~JsonChildArray();
    void Append(JsonNode* child);
    // Releases and deletes every child handle.
    void Clear();
};

struct JsonNodeData {
    std::uint8_t kind = 0;  // JsonKind
    std::string name;       // member name, empty for elements and the root
    bool nameFlag = false;  // kept for writing; the reader leaves it false
    std::string text;       // raw value text until parsed, then the final text
    bool escaped = false;   // a string value held an escape sequence
    double number = 0;      // a number's value; a bool's truth (1 or 0)
    std::int32_t refs = 1;
    bool parsed = false;
    JsonChildArray* children = nullptr;  // arrays and objects only

    ~JsonNodeData();

    // Document root from stripped text that starts with "[" or "{".
    static JsonNodeData* FromText(std::string_view stripped);
    // A child from its member name text and value text.
    static JsonNodeData* FromMember(std::string_view name, std::string_view value);
    static JsonNodeData* Make(std::uint8_t kind);

    // Turns the kept text into the value, once.
    void Fetch();
    int AsInt();
    JsonNodeData* Clone() const;
    void MakeNull();

private:
    void ParseString();
    void ParseArray();
    void ParseObject();
};

// Makes the handle's value private (copy on write).
void JsonDetach(JsonNode* node);
JsonNode* JsonNewHandle(JsonNodeData* data);

// ---- Text functions ---------------------------------------------------------
inline constexpr std::size_t kJsonNotFound = static_cast<std::size_t>(-1);

// Drops blanks and comments outside strings; escaped quotation marks inside
// strings become the byte 0x01. `last` gets the last character written ('\0'
// when none).
std::string JsonStripText(std::string_view text, char* last);
// Position of the first top-level separator (',' or ':') at or after start.
std::size_t JsonFindSeparator(std::string_view text, char separator, std::size_t start);
bool JsonIsNumber(std::string_view value);
std::string JsonUnescape(std::string_view text, bool* sawEscape = nullptr);
// Decimal reading of the longest number at the start of the text (the C
// library's atof without its hexadecimal, infinity and NaN forms).
double JsonDecimalAtof(std::string_view text);
