/*
 * Holds the values behind the handles and splits their text one level at a time. FromText and
 * FromMember choose a kind from the outer characters and mostly keep the raw text; Fetch later
 * unescapes, converts or splits it, and each child made by a split waits in the same way for its
 * own Fetch. A value that breaks the rules becomes null through MakeNull. Clone and JsonDetach
 * give a handle its own copy when the value is shared.
 */
#include "datahelpers/json_node.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "datahelpers/json.h"

// ---- JsonChildArray ---------------------------------------------------------

JsonChildArray::~JsonChildArray() { Clear(); }

// Takes over the handle; Clear releases it later. Capacity starts at 8 and then doubles, so the
// ninth child moves the pointers to an array of 16. The handles themselves do not move, so
// borrowed children stay valid.
void JsonChildArray::Append(JsonNode* child) {
    if (count == capacity) {
        std::uint32_t grown = capacity == 0 ? 8 : capacity * 2;
        auto** bigger = new JsonNode*[grown];
        if (count > 0) std::memcpy(bigger, items, count * sizeof(JsonNode*));
        delete[] items;
        items = bigger;
        capacity = grown;
    }
    items[count++] = child;
}

void JsonChildArray::Clear() {
    for (std::uint32_t i = 0; i < count; ++i) JsonRelease(items[i]);
    delete[] items;
    items = nullptr;
    count = 0;
    capacity = 0;
}

// ---- JsonNodeData -----------------------------------------------------------

JsonNodeData::~JsonNodeData() { delete children; }

// Containers get their child array at once, so code that has checked the kind can use it without a
// null test. The caller sets the text and, for a finished value, parsed.
JsonNodeData* JsonNodeData::Make(std::uint8_t kind) {
    auto* d = new JsonNodeData;
    d->kind = kind;
    if (kind == kJsonArray || kind == kJsonObject) d->children = new JsonChildArray;
    return d;
}

// Also drops children appended before the error was found, so a container is never left half
// filled. The member name stays. Views into text are invalid afterwards, which is why the parsers
// return right after calling this.
void JsonNodeData::MakeNull() {
    kind = kJsonNull;
    text = "null";
    parsed = true;
    delete children;
    children = nullptr;
}

// The text must not be empty, as front() is read; anything not starting with "[" is taken as an
// object.
JsonNodeData* JsonNodeData::FromText(std::string_view stripped) {
    JsonNodeData* d = Make(stripped.front() == '[' ? kJsonArray : kJsonObject);
    d->text.assign(stripped);
    return d;
}

// Booleans and nulls are finished here; strings, numbers and containers keep a copy of their slice
// for Fetch, so the parent can clear its own text. A missing value, as in {"a":}, gives a null
// member.
JsonNodeData* JsonNodeData::FromMember(std::string_view name, std::string_view value) {
    auto* d = new JsonNodeData;
    d->name = JsonUnescape(name);
    if (value.empty()) {
        d->MakeNull();
        return d;
    }
    const char c = value.front();
    const char z = value.back();
    if (c == '"' && z == '"' && value.size() >= 2) {
        d->kind = kJsonString;
        d->text.assign(value);
    } else if (c == 'f' || c == 'F' || c == 't' || c == 'T') {
        const bool truth = c == 't' || c == 'T';
        // The first letter may be upper case but the whole word must match exactly, so "True" and
        // "tru" both become null.
        if (value == (truth ? "true" : "false")) {
            d->kind = kJsonBool;
            d->text.assign(value);
            d->number = truth ? 1 : 0;
            d->parsed = true;
        } else {
            d->MakeNull();
        }
    } else if (c == 'n' || c == 'N') {
        d->MakeNull();
    } else if ((c == '[' && z == ']') || (c == '{' && z == '}')) {
        d->kind = c == '[' ? kJsonArray : kJsonObject;
        d->children = new JsonChildArray;
        d->text.assign(value);
    } else if (JsonIsNumber(value)) {
        d->kind = kJsonNumber;
        d->text.assign(value);
    } else {
        d->MakeNull();
    }
    return d;
}

void JsonNodeData::Fetch() {
    if (parsed) return;
    switch (kind) {
        case kJsonString:
            ParseString();
            break;
        case kJsonNumber:
            number = JsonDecimalAtof(text);
            break;
        case kJsonArray:
            ParseArray();
            // The text is cleared only if parsing succeeded; after a failure it holds "null",
            // which JsonAsString must return.
            if (kind == kJsonArray) text.clear();
            break;
        case kJsonObject:
            ParseObject();
            if (kind == kJsonObject) text.clear();
            break;
        default:
            MakeNull();
            break;
    }
    parsed = true;
}

void JsonNodeData::ParseString() {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        MakeNull();
        return;
    }
    bool sawEscape = false;
    // The result goes into a separate string because the view still points into text while it is
    // being read.
    std::string value = JsonUnescape(std::string_view(text).substr(1, text.size() - 2), &sawEscape);
    text = std::move(value);
    escaped = sawEscape;
}

// For [1,2] the first comma is at 2, giving "1" from position 1; the search then resumes at 3,
// finds none, and the last element ends before the bracket at 4. A trailing comma adds a null
// element, so [1,] has two children.
void JsonNodeData::ParseArray() {
    const std::string_view a = text;
    if (a.empty() || a.front() != '[' || a.back() != ']') {
        MakeNull();
        return;
    }
    if (a.size() < 3) return;
    std::size_t pos = 1;
    for (;;) {
        std::size_t comma = JsonFindSeparator(a, ',', pos);
        std::size_t end = comma == kJsonNotFound ? a.size() - 1 : comma;
        std::string_view element = a.substr(pos, end - pos);
        // A colon that separates at the element's own level, as in [1:2], makes the whole array
        // null, not just that element.
        if (JsonFindSeparator(element, ':', 0) != kJsonNotFound) {
            MakeNull();
            return;
        }
        children->Append(JsonNewHandle(FromMember({}, element)));
        if (comma == kJsonNotFound) return;
        pos = comma + 1;
    }
}

// In {"a":1,"b":2} the colon at 4 ends the name that starts at 1, and the comma at 6 ends the
// value; the next round uses the colon at 10 and the name start 7. Duplicate names are all kept,
// in text order.
void JsonNodeData::ParseObject() {
    const std::string_view o = text;
    if (o.empty() || o.front() != '{' || o.back() != '}') {
        MakeNull();
        return;
    }
    if (o.size() < 3) return;
    std::size_t colon = JsonFindSeparator(o, ':', 1);
    if (colon == kJsonNotFound) {
        MakeNull();
        return;
    }
    std::size_t nameStart = 1;
    for (;;) {
        // The name part without its first and last character (the quotation
        // marks, which are not checked).
        std::string_view namePart = o.substr(nameStart, colon - nameStart);
        // Since the end characters are cut off unseen, an unquoted abc gives the name "b"; a part
        // shorter than two characters gives an empty name.
        std::string_view name = namePart.size() >= 2 ? namePart.substr(1, namePart.size() - 2)
                                                     : std::string_view{};
        std::size_t comma = JsonFindSeparator(o, ',', colon + 1);
        std::size_t end = comma == kJsonNotFound ? o.size() - 1 : comma;
        children->Append(JsonNewHandle(FromMember(name, o.substr(colon + 1, end - colon - 1))));
        if (comma == kJsonNotFound) return;
        colon = JsonFindSeparator(o, ':', comma + 1);
        // A comma must be followed by another member, so {"a":1,} becomes null as a whole, unlike
        // an array with a trailing comma.
        if (colon == kJsonNotFound) {
            MakeNull();
            return;
        }
        nameStart = comma + 1;
    }
}

int JsonNodeData::AsInt() {
    Fetch();
    double v = 0;
    switch (kind) {
        case kJsonNull:
            return 0;
        case kJsonString:
            // Fetch only unescapes a string, so its number is worked out here on each call.
            number = JsonDecimalAtof(text);
            v = number;
            break;
        default:
            v = number;
            break;
    }
    // Outside the 32-bit range the value is clamped; NaN cannot be read.
    if (!(v == v)) return 0;
    // Converting a double outside the range of int is undefined in C++, so the limits are tested
    // before the cast: 3000000000 gives INT_MAX, while -2.7 is cast to -2.
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

// Copies one value without its children.
static JsonNodeData* shallowCopy(const JsonNodeData* from) {
    // The reference count is not copied, since the handles on the source do not refer to the copy.
    auto* d = new JsonNodeData;
    d->kind = from->kind;
    d->name = from->name;
    d->nameFlag = from->nameFlag;
    d->text = from->text;
    d->escaped = from->escaped;
    d->number = from->number;
    d->parsed = from->parsed;
    if (from->children != nullptr) d->children = new JsonChildArray;
    return d;
}

JsonNodeData* JsonNodeData::Clone() const {
    // Level by level with a work list: a deeply nested document must not
    // exhaust the stack.
    JsonNodeData* root = shallowCopy(this);
    std::vector<std::pair<const JsonNodeData*, JsonNodeData*>> work{{this, root}};
    // Children are appended in order before any of them is descended into, so taking work from the
    // back does not change their order. Parts not yet parsed are copied as raw text and parsed
    // separately later.
    while (!work.empty()) {
        auto [from, to] = work.back();
        work.pop_back();
        if (from->children == nullptr) continue;
        for (std::uint32_t i = 0; i < from->children->count; ++i) {
            JsonNodeData* child = shallowCopy(from->children->items[i]->data);
            to->children->Append(JsonNewHandle(child));
            work.emplace_back(from->children->items[i]->data, child);
        }
    }
    return root;
}

// Does not raise the count; a caller adding a second handle to a value must do so itself, as
// JsonAsArray does.
JsonNode* JsonNewHandle(JsonNodeData* data) { return new JsonNode{data}; }

void JsonDetach(JsonNode* node) {
    if (node->data->refs <= 1) return;
    // The count was at least 2, so the old value still has an owner while Clone reads it.
    --node->data->refs;
    node->data = node->data->Clone();
}
