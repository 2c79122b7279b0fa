/*
 * Puts free functions over reference-counted JSON values: a handle leads to a value, which parses
 * its raw text through Fetch when its kind, content or children are first needed. Functions that
 * hand out a child or alter a value first call JsonDetach, so other handles on the same value do
 * not see a change. Functions that build a value mark it as parsed, which keeps Fetch from reading
 * their plain text as JSON source.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "datahelpers/json.h"
#include "datahelpers/json_node.h"

namespace {

// Copies the full length, so a zero byte inside the string is kept, although a caller reading a C
// string stops there. Gives null when malloc fails.
char* heapCopy(const std::string& s) {
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    if (out == nullptr) return nullptr;
    std::memcpy(out, s.data(), s.size());
    out[s.size()] = '\0';
    return out;
}

// Ask only after Fetch: a malformed array or object turns into null there and loses its child
// array, while one that stays a container has a child array to read.
bool isContainer(const JsonNodeData* d) { return d->kind == kJsonArray || d->kind == kJsonObject; }

}  // namespace

// Only the outer brackets are checked here, so getting a handle does not prove the document well
// formed: {abc} is accepted, then turns into null at the first Fetch because it has no colon.
JsonNode* JsonParse(const char* text) {
    if (text == nullptr) return nullptr;
    char last = '\0';
    std::string stripped = JsonStripText(text, &last);
    if (stripped.empty()) return nullptr;
    const char first = stripped.front();
    if (!((first == '[' && last == ']') || (first == '{' && last == '}'))) return nullptr;
    return JsonNewHandle(JsonNodeData::FromText(stripped));
}

JsonNode* json_from_text(const char* text) { return JsonParse(text); }

void JsonRelease(JsonNode* node) {
    // With a work list instead of recursion: releasing a deeply nested
    // document must not exhaust the stack.
    std::vector<JsonNode*> pending;
    while (node != nullptr) {
        JsonNodeData* d = node->data;
        delete node;
        // While other handles still share the value, only the count drops and the children stay.
        if (d != nullptr && --d->refs <= 0) {
            if (d->children != nullptr) {
                JsonChildArray& c = *d->children;
                pending.insert(pending.end(), c.items, c.items + c.count);
                c.count = 0;  // taken over: the array frees only itself
            }
            delete d;
        }
        node = nullptr;
        if (!pending.empty()) {
            node = pending.back();
            pending.pop_back();
        }
    }
}

int JsonKindOf(JsonNode* node) {
    if (node == nullptr) return kJsonNull;
    node->data->Fetch();
    return node->data->kind;
}

// Needs no private copy, since no child handle leaves the function; the parse result serves every
// handle on the value.
unsigned JsonChildCount(JsonNode* node) {
    if (node == nullptr) return 0;
    node->data->Fetch();
    return isContainer(node->data) ? node->data->children->count : 0;
}

// Detaches even for a read, because the caller may change the child it gets. A child borrowed
// before the detach stays with the old value and lives only as long as the other handles keep
// that.
JsonNode* JsonChildAt(unsigned index, JsonNode* node) {
    if (node == nullptr) return nullptr;
    JsonDetach(node);
    JsonNodeData* d = node->data;
    d->Fetch();
    if (!isContainer(d) || index >= d->children->count) return nullptr;
    return d->children->items[index];
}

JsonNode* JsonChildAt(JsonNode* node, unsigned index) { return JsonChildAt(index, node); }

// A linear search, so with duplicate names the earliest member wins. Elements of a parsed array
// have empty names, so "" finds the first of them.
JsonNode* JsonChildByName(JsonNode* node, const char* name) {
    if (node == nullptr || name == nullptr) return nullptr;
    JsonDetach(node);
    JsonNodeData* d = node->data;
    d->Fetch();
    if (!isContainer(d)) return nullptr;
    for (std::uint32_t i = 0; i < d->children->count; ++i) {
        JsonNode* child = d->children->items[i];
        if (child->data->name == name) return child;
    }
    return nullptr;
}

char* JsonName(JsonNode* node) { return heapCopy(node ? node->data->name : std::string()); }

char* JsonAsString(JsonNode* node) {
    if (node == nullptr) return heapCopy({});
    node->data->Fetch();
    return heapCopy(node->data->text);
}

int JsonAsInt(JsonNode* node) { return node ? node->data->AsInt() : 0; }

JsonNode* JsonAsArray(JsonNode* node) {
    if (node == nullptr) return nullptr;
    JsonNodeData* d = node->data;
    d->Fetch();
    if (d->kind == kJsonArray) {
        ++d->refs;
        return JsonNewHandle(d);
    }
    if (d->kind == kJsonObject) {
        // Fetch has already split the object, so its kind can change without the text being read
        // as an array. Clone copies the children too, so clearing their names leaves the original
        // object untouched.
        JsonNodeData* copy = d->Clone();
        copy->kind = kJsonArray;
        for (std::uint32_t i = 0; i < copy->children->count; ++i) copy->children->items[i]->data->name.clear();
        return JsonNewHandle(copy);
    }
    JsonNodeData* empty = JsonNodeData::Make(kJsonArray);
    // Without this, Fetch would find no brackets in the empty text and turn the array into null.
    empty->parsed = true;
    return JsonNewHandle(empty);
}

// ---- Building values ----------------------------------------------------------

JsonNode* json_node_new(int kind) {
    // Scalars start as their zero value; anything that is not a kind is null.
    static const char* const kZeroText[] = {"null", "", "0", "false", "", ""};
    // The kind is also the index into kZeroText, whose order must therefore follow JsonKind.
    if (kind < kJsonNull || kind > kJsonObject) kind = kJsonNull;
    JsonNodeData* d = JsonNodeData::Make(static_cast<std::uint8_t>(kind));
    d->text.assign(kZeroText[kind]);
    d->parsed = true;
    return JsonNewHandle(d);
}

JsonNode* json_make_string(const char* name, const char* text) {
    JsonNodeData* d = JsonNodeData::Make(kJsonString);
    if (name) d->name = name;
    if (text) d->text = text;
    d->parsed = true;
    return JsonNewHandle(d);
}

JsonNode* json_make_number(const char* name, int value) {
    JsonNode* node = json_node_new(kJsonNumber);
    if (name) node->data->name = name;
    json_set_int(node, value);
    return node;
}

JsonNode* json_make_bool(const char* name, bool value) {
    JsonNode* node = json_node_new(kJsonBool);
    if (name) node->data->name = name;
    node->data->text = value ? "true" : "false";
    node->data->number = value ? 1 : 0;
    return node;
}

void json_node_append(JsonNode* container, JsonNode* child) {
    if (container == nullptr || child == nullptr || child == container) return;
    JsonDetach(container);
    JsonNodeData* d = container->data;
    // The raw text must be split before the append; a later Fetch would otherwise put the parsed
    // children after the new one.
    d->Fetch();
    if (!isContainer(d)) return;
    d->children->Append(child);
}

void json_set_int(JsonNode* node, int value) {
    if (node == nullptr) return;
    JsonDetach(node);
    JsonNodeData* d = node->data;
    // Child handles borrowed from this value end here, as deleting the array releases them.
    delete d->children;
    d->children = nullptr;
    d->kind = kJsonNumber;
    d->text = std::to_string(value);
    d->number = value;
    d->escaped = false;
    d->parsed = true;
}

void JsonSetNameParam(JsonNode* node) {
    if (node == nullptr) return;
    // The name is stored in the shared value, not in the handle, so renaming needs a private copy.
    JsonDetach(node);
    node->data->name = "param";
}

const char* json_name_text(JsonNode* node) { return node ? node->data->name.c_str() : ""; }

int json_as_int(JsonNode* node) { return JsonAsInt(node); }

JsonNode* json_find_member(JsonNode* document, const char* key) {
    if (document == nullptr || key == nullptr) return nullptr;
    return JsonChildByName(document, key);
}

int json_get_int(JsonNode* node) { return JsonAsInt(node); }

char* json_get_text(JsonNode* node) { return JsonAsString(node); }

// Tests the number before truncation: 0.5 is true here although JsonAsInt gives 0.
bool json_as_flag(JsonNode* node) {
    if (node == nullptr) return false;
    JsonNodeData* d = node->data;
    d->Fetch();
    switch (d->kind) {
        case kJsonNumber:
        case kJsonBool:
            return d->number != 0;
        case kJsonString:
            return JsonDecimalAtof(d->text) != 0;
        default:
            return false;
    }
}
