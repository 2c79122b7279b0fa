#pragma once
// The small JSON reader and writer shared by the data service, the browser
// host, the IM client and the pop-up notifier.
//
// It is not a standard JSON parser, on purpose:
// - lenient: blanks and comments ("#", "//" to the end of the line, "/* */")
//   are dropped first; a malformed value becomes null instead of failing the
//   document; numbers accept leading-zero octal and "0x" forms;
// - lazy: a node keeps the raw text of its value and splits it only when it
//   is first asked for a value, a child or a count;
// - texts are byte strings: no UTF-8 or code page is interpreted.
// Nothing here throws; bad input gives null, 0 or an empty text.
//
// A JsonNode* is a handle on a reference-counted value. Handles returned by
// JsonParse/json_from_text, JsonAsArray, json_node_new and json_make_* are
// owned by the caller and released with JsonRelease. Children returned by
// JsonChildAt and JsonChildByName are borrowed from their container (valid
// while the container lives unchanged). Taking a child of a shared value
// first gives the handle a private copy (copy on write).
//
// Not thread-safe: a value and the handles sharing it are used by one
// thread at a time.
//
// Texts returned as char* come from malloc; the caller frees them with free.

struct JsonNode;

enum JsonKind : int {
    kJsonNull = 0,
    kJsonString = 1,
    kJsonNumber = 2,
    kJsonBool = 3,
    kJsonArray = 4,
    kJsonObject = 5,
};

// ---- Reading --------------------------------------------------------------

// A document is an array or an object: after stripping, the first character
// must be "[" or "{" and the last its partner. Otherwise, and for null, null.
JsonNode* JsonParse(const char* text);
// Releases the handle's reference and deletes the handle; null is ignored.
void JsonRelease(JsonNode* node);
// The kind after parsing the value; kJsonNull for a null handle.
int JsonKindOf(JsonNode* node);
// Children of an array or object; 0 for anything else.
unsigned JsonChildCount(JsonNode* node);
// The child at the position, or null.
JsonNode* JsonChildAt(unsigned index, JsonNode* node);
JsonNode* JsonChildAt(JsonNode* node, unsigned index);
// The first child whose member name equals name byte for byte, or null.
JsonNode* JsonChildByName(JsonNode* node, const char* name);
// The member name (malloc); "" for a null handle.
char* JsonName(JsonNode* node);
// The value text after parsing (malloc): a string's unescaped bytes, a
// number's literal, "true"/"false", "null", "" for a container.
char* JsonAsString(JsonNode* node);
// The value truncated toward zero: a string read as a decimal number, a bool
// 1 or 0, null and containers 0.
int JsonAsInt(JsonNode* node);
// A new handle: for an array, a second handle on the same value; for an
// object, a copy made into an array whose children have empty names; for
// anything else a new empty array; null for a null handle.
JsonNode* JsonAsArray(JsonNode* node);

// ---- The names the browser host uses ---------------------------------------

// Same as JsonParse.
JsonNode* json_from_text(const char* text);
// A new, unnamed value of that kind without children.
JsonNode* json_node_new(int kind);
// A new string value; name may be null or "" (array element). The text is
// kept as given (unescaped).
JsonNode* json_make_string(const char* name, const char* text);
// A new number value holding the integer.
JsonNode* json_make_number(const char* name, int value);
// A new boolean value.
JsonNode* json_make_bool(const char* name, bool value);
// Appends the child after the last child of an array or object and takes
// over the child handle (do not release it afterwards). A shared container is
// made private first. For another kind or a null child nothing happens and
// the child stays the caller's.
void json_node_append(JsonNode* container, JsonNode* child);
// Makes the value a number holding the integer; the member name stays.
void json_set_int(JsonNode* node, int value);
// Makes the value private and names it "param"; null is ignored.
void JsonSetNameParam(JsonNode* node);
// The member name, borrowed (valid while the value is unchanged); "" for null.
const char* json_name_text(JsonNode* node);
int json_as_int(JsonNode* node);
// false for null; a number: not zero; a bool: its value; a string: its
// numeric reading is not zero; a container: false.
bool json_as_flag(JsonNode* node);

// ---- The names the pop-up notifier uses -------------------------------------

// The member of a document with that name (borrowed from the document), or
// null when the handle or the key is null or there is no such member.
JsonNode* json_find_member(JsonNode* document, const char* key);
// As JsonAsInt.
int json_get_int(JsonNode* node);
// The value text (malloc), as JsonAsString; "" for null. The caller frees it.
char* json_get_text(JsonNode* node);

// ---- Writing ---------------------------------------------------------------

// Compact JSON text of an array or object (malloc); "" for any other kind and
// for null. Strings escape '"', '\\' and '/', write \t \n \r \b \f, and every
// other byte outside 0x20-0x7E as \u00XX, so the text is pure ASCII.
char* JsonWrite(JsonNode* node);
// The same document written for reading at nesting `level` (0 for the
// outermost): every child on a line of its own after level + 1 tabs, members
// as "name" : value, a line feed and level tabs before the closing bracket;
// empty containers stay {} and []. A level below 0 writes compact text.
char* JsonWriteIndented(JsonNode* node, int level);
