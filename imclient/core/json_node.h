#pragma once
// JSON values of the client (JsonNodeData): the shared reader and writer of
// datahelpers/json.h, with the few steps the room pages need, over an
// owning handle so that no path leaks a value.
//
// Texts are bytes: the room code passes system-code-page (GBK) texts, which
// the writer escapes, so written documents are pure ASCII.
//
// Threads: a value is used by one thread at a time.
#include <string>

#include "datahelpers/json.h"

// Owns one reference of a JSON value; null when empty.
class JsonValue {
public:
    JsonValue() = default;
    explicit JsonValue(JsonNode* owned) : node_(owned) {}
    ~JsonValue() { JsonRelease(node_); }
    JsonValue(JsonValue&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
    JsonValue& operator=(JsonValue&& other) noexcept;
    JsonValue(const JsonValue&) = delete;
    JsonValue& operator=(const JsonValue&) = delete;

    static JsonValue MakeObject();
    static JsonValue MakeArray();
    // A document parsed from text; empty for text that is not a JSON object
    // or array.
    static JsonValue Parse(const std::string& text);

    JsonNode* get() const { return node_; }
    explicit operator bool() const { return node_ != nullptr; }
    int kind() const { return JsonKindOf(node_); }
    void reset(JsonNode* owned = nullptr);

    // Members of an object (name) and elements of an array (name empty).
    // Nothing happens on an empty value or one that holds no children.
    void AddString(const std::string& name, const std::string& text);
    void AddInt(const std::string& name, int value);
    void AddBool(const std::string& name, bool value);
    // Takes over the child as an array element (name empty) or as the
    // member "param", the one nested member of the room messages; other
    // names are refused (the child is released).
    void AddChild(const std::string& name, JsonValue child);

    // Borrowed children (valid while this value lives unchanged); null when
    // missing.
    JsonNode* Member(const char* name) const { return node_ ? JsonChildByName(node_, name) : nullptr; }
    JsonNode* At(unsigned index) const { return node_ ? JsonChildAt(node_, index) : nullptr; }
    unsigned Count() const { return JsonChildCount(node_); }

    // The compact JSON text; empty for an empty value.
    std::string ToText() const;

private:
    JsonNode* node_ = nullptr;
};

// A child's value as text (empty for none) and as an integer (0 for none).
std::string JsonNodeText(JsonNode* node);
int JsonNodeInt(JsonNode* node);
// The name of the first member of an object ("" when there is none).
std::string JsonFirstMemberName(JsonNode* object);
