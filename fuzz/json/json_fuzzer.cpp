// The JSON reader over arbitrary text: every value of the tree is read
// through each accessor, then the tree is written. What the writer wrote
// must read back to a tree that writes the same text.
#include <cstdlib>
#include <cstring>
#include <string>

#include "datahelpers/json.h"
#include "fuzz_support.h"

namespace {

void walk(JsonNode* node, int depth) {
    JsonKindOf(node);
    std::free(JsonName(node));
    std::free(JsonAsString(node));
    JsonAsInt(node);
    json_as_flag(node);
    json_name_text(node);
    JsonChildByName(node, "data");
    JsonNode* array = JsonAsArray(node);
    if (JsonChildCount(array) != JsonChildCount(node)) __builtin_trap();
    JsonRelease(array);
    const unsigned n = JsonChildCount(node);
    if (depth > 64) return;
    for (unsigned i = 0; i < n; ++i) {
        JsonNode* child = JsonChildAt(node, i);
        if (!child) __builtin_trap();
        walk(child, depth + 1);  // borrowed from its container
    }
    if (JsonChildAt(node, n)) __builtin_trap();
}

std::string written(JsonNode* node) {
    char* text = JsonWrite(node);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    JsonNode* root = JsonParse(text.c_str());
    if (!root) return 0;
    walk(root, 0);
    const std::string first = written(root);
    JsonRelease(root);
    if (first.empty()) return 0;
    JsonNode* again = JsonParse(first.c_str());
    if (!again) __builtin_trap();
    if (written(again) != first) __builtin_trap();
    JsonRelease(again);
    return 0;
}
