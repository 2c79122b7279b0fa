/*
 * Builds, parses and writes JSON trees through a handle that owns one reference and gives it back
 * when replaced or destroyed. A value starts from a parse or as a new object or array, the Add
 * steps append children to the held node, and the writer turns the tree into text. The free
 * functions at the end only read borrowed nodes.
 */
#include "core/json_node.h"

#include <cstdlib>

namespace {

// Copies the buffer into a string and frees it with the C library, so callers get no memory to
// release; null gives an empty text.
std::string takeJsonMallocText(char* text) {
    if (text == nullptr) return {};
    std::string copy(text);
    std::free(text);
    return copy;
}

bool jsonValueHoldsChildren(JsonNode* node) {
    const int kind = JsonKindOf(node);
    return kind == kJsonArray || kind == kJsonObject;
}

}  // namespace

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
    // Self-assignment is skipped because the release below would otherwise drop the node that is
    // to be kept.
    if (this != &other) {
        JsonRelease(node_);
        node_ = other.node_;
        other.node_ = nullptr;
    }
    return *this;
}

JsonValue JsonValue::MakeObject() { return JsonValue(json_node_new(kJsonObject)); }
JsonValue JsonValue::MakeArray() { return JsonValue(json_node_new(kJsonArray)); }

JsonValue JsonValue::Parse(const std::string& text) { return JsonValue(JsonParse(text.c_str())); }

// `owned` must bring a reference of its own, since the old one is released first even when both
// are the same node.
void JsonValue::reset(JsonNode* owned) {
    JsonRelease(node_);
    node_ = owned;
}

void JsonValue::AddString(const std::string& name, const std::string& text) {
    // Tested before the child is made, as a node with no parent to take it would be left without
    // an owner.
    if (!jsonValueHoldsChildren(node_)) return;
    json_node_append(node_, json_make_string(name.c_str(), text.c_str()));
}

void JsonValue::AddInt(const std::string& name, int value) {
    if (!jsonValueHoldsChildren(node_)) return;
    json_node_append(node_, json_make_number(name.c_str(), value));
}

void JsonValue::AddBool(const std::string& name, bool value) {
    if (!jsonValueHoldsChildren(node_)) return;
    json_node_append(node_, json_make_bool(name.c_str(), value));
}

void JsonValue::AddChild(const std::string& name, JsonValue child) {
    if (!jsonValueHoldsChildren(node_) || !child) return;
    JsonNode* raw = child.node_;
    // From here `child` no longer releases the node, so each later path must append `raw` or
    // release it; on the return above, the destructor of `child` does that.
    child.node_ = nullptr;
    // The member name travels with the value; the writer names members by it.
    if (name == "param") {
        JsonSetNameParam(raw);
    } else if (!name.empty()) {
        // Only "param" is ever nested by the client; other names would need
        // a renaming call the shared reader does not offer.
        JsonRelease(raw);
        return;
    }
    json_node_append(node_, raw);
}

std::string JsonValue::ToText() const {
    if (node_ == nullptr) return {};
    return takeJsonMallocText(JsonWrite(node_));
}

std::string JsonNodeText(JsonNode* node) {
    if (node == nullptr) return {};
    return takeJsonMallocText(JsonAsString(node));
}

int JsonNodeInt(JsonNode* node) { return node ? JsonAsInt(node) : 0; }

std::string JsonFirstMemberName(JsonNode* object) {
    if (JsonKindOf(object) != kJsonObject || JsonChildCount(object) == 0) return {};
    return json_name_text(JsonChildAt(object, 0u));
}
