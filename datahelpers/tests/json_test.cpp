/*
 * Checks that JSON text becomes the expected tree of nodes and that trees become the expected
 * text. The table tests parse a literal into a Doc, reach its children through accessors and
 * compare kind, number, text and name. Nodes reached this way still belong to their tree, while
 * returned strings must be freed, which take does. Parsing is partly put off until a node is read,
 * so some checks depend on which accessor ran first. Later tests cover copy on write, random
 * input, deep nesting on a small stack, and the writer, whose output is often read back.
 */
#include "datahelpers/json.h"

#include <cstdlib>
#include <pthread.h>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datahelpers/json_node.h"

namespace {

// Owns a handle for the length of a test.
struct Doc {
    explicit Doc(const char* text) : h(JsonParse(text)) {}
    // Takes over a handle the caller owns, such as one from json_node_new or JsonAsArray, so
    // nothing else may release it.
    explicit Doc(JsonNode* node) : h(node) {}
    // Also runs when the parse gave null, which JsonRelease has to accept.
    ~Doc() { JsonRelease(h); }
    // A copy would release the same handle twice.
    Doc(const Doc&) = delete;
    JsonNode* h;
};

// Copies the string and frees the C buffer. Null becomes "<null>", so a test expecting "" fails if
// the function returned no string at all.
std::string take(char* s) {
    std::string out = s ? s : "<null>";
    std::free(s);
    return out;
}
std::string str(JsonNode* n) { return take(JsonAsString(n)); }
std::string name(JsonNode* n) { return take(JsonName(n)); }

TEST(JsonReaderTest, DocumentsAndTheirChildren) {
    struct Row {
        const char* text;
        int kind;            // of the root after parsing
        unsigned children;
        // A null pointer here means JsonParse itself must return null. An empty string still
        // expects a handle.
        const char* values;  // the children's texts joined by '|'
    };
    // A bad member can surface after a handle exists: ["a":1] gives a handle whose root ends as
    // kJsonNull without children, while the unclosed comment gives no handle. Containers have
    // empty text, so the row holding an array and an object joins to a bare "|".
    const Row rows[] = {
        {"[1, 2 ,3]", kJsonArray, 3, "1|2|3"},
        {"{\"a\":1 /* c */ ,\"b\":2}", kJsonObject, 2, "1|2"},
        {"{\"a\":1 # c\n,\"b\":2 // d\n}", kJsonObject, 2, "1|2"},
        {"[1,,2]", kJsonArray, 3, "1|null|2"},
        {"[]", kJsonArray, 0, ""},
        {"{}", kJsonObject, 0, ""},
        {"[\"a\":1]", kJsonNull, 0, ""},
        {"{\"a\":1,}", kJsonNull, 0, ""},
        {"{:1}", kJsonObject, 1, "1"},
        {"[01,08,0x1F,.5,-]", kJsonArray, 5, "01|null|0x1F|.5|-"},
        {"[\"a\\u4e2db\",\"\\101\",\"\\\"q\\\"\"]", kJsonArray, 3, "a-b|A|\"q\""},
        {"[True,true,null,false,nul]", kJsonArray, 5, "null|true|null|false|null"},
        {"[\"]", kJsonArray, 1, "null"},
        {"[[1,[2,3]],{\"x\":[4]}]", kJsonArray, 2, "|"},
        {"[1]/x", kJsonArray, 1, "1"},                 // a lone "/" ends the text
        {"[1,\"\xC9\xCF\"]", kJsonArray, 2, "1|\xC9\xCF"},  // high bytes inside strings only
        {"[1 /* open comment", kJsonNull, 0, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        Doc d(r.text);
        if (r.values == nullptr) {
            EXPECT_EQ(d.h, nullptr);
            continue;
        }
        // ASSERT leaves the whole test function, so the calls below never see a null root.
        ASSERT_NE(d.h, nullptr);
        // The count is read before the kind because the kind column holds what the root is once
        // its children have been looked for.
        EXPECT_EQ(JsonChildCount(d.h), r.children);
        EXPECT_EQ(JsonKindOf(d.h), r.kind);
        std::string joined;
        for (unsigned i = 0; i < JsonChildCount(d.h); ++i) {
            if (i > 0) joined += '|';
            joined += str(JsonChildAt(i, d.h));
        }
        EXPECT_EQ(joined, r.values);
    }
}

TEST(JsonReaderTest, NotADocument) {
    // Bare scalars are refused too: a document has an array or object at its root. Mismatched
    // brackets and control or high bytes outside strings are refused at once, with no handle.
    const char* texts[] = {"", "   \t\n", "[1}", "{\"a\":1]", "1", "\"s\"", "[1\x01]", "\xC9[1]"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        EXPECT_EQ(JsonParse(t), nullptr);
    }
    EXPECT_EQ(JsonParse(nullptr), nullptr);
}

TEST(JsonReaderTest, ValuesByKind) {
    Doc d("{\"n\":-12.7,\"s\":\"42.9\",\"t\":true,\"f\":false,\"z\":null,\"o\":017,\"a\":[1],\"Code\":7,\"e\":1e+}");
    struct Row {
        const char* member;
        int kind;
        int asInt;
        const char* text;
    };
    // Integers come from the leading number and are cut toward zero: -12.7 gives -12 and the
    // string "42.9" gives 42. A leading zero does not mean octal, so 017 is 17, and the text keeps
    // the spelling of the source.
    const Row rows[] = {
        {"n", kJsonNumber, -12, "-12.7"}, {"s", kJsonString, 42, "42.9"}, {"t", kJsonBool, 1, "true"},
        {"f", kJsonBool, 0, "false"},     {"z", kJsonNull, 0, "null"},    {"o", kJsonNumber, 17, "017"},
        {"a", kJsonArray, 0, ""},         {"Code", kJsonNumber, 7, "7"},  {"e", kJsonNumber, 1, "1e+"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.member);
        // The child is borrowed from d and must not be released here.
        JsonNode* n = JsonChildByName(d.h, r.member);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(JsonKindOf(n), r.kind);
        EXPECT_EQ(JsonAsInt(n), r.asInt);
        EXPECT_EQ(str(n), r.text);
        EXPECT_EQ(name(n), r.member);
    }
    // Member lookup is case-sensitive: "Code" exists, "code" does not.
    EXPECT_EQ(JsonChildByName(d.h, "code"), nullptr);
    EXPECT_EQ(JsonChildByName(d.h, nullptr), nullptr);
    EXPECT_EQ(JsonChildAt(99u, d.h), nullptr);
    EXPECT_EQ(JsonChildAt(0u, JsonChildByName(d.h, "n")), nullptr);
    // Both argument orders of JsonChildAt exist; index 1 is the second member, "s".
    EXPECT_EQ(JsonChildAt(d.h, 1u), JsonChildByName(d.h, "s"));

    Doc numbers("[0x1F,.5,017,1e3]");
    const double expected[] = {0, 0.5, 17, 1000};
    for (unsigned i = 0; i < 4; ++i) {
        JsonNode* n = JsonChildAt(i, numbers.h);
        // The number is read straight from the data below, so this call comes first to have the
        // node parsed.
        JsonKindOf(n);
        EXPECT_EQ(n->data->number, expected[i]) << i;
    }
}

TEST(JsonReaderTest, NullHandles) {
    EXPECT_EQ(JsonChildCount(nullptr), 0u);
    EXPECT_EQ(JsonChildAt(0u, nullptr), nullptr);
    EXPECT_EQ(JsonChildByName(nullptr, "a"), nullptr);
    // An empty result, not "<null>", shows that a real string came back for a null handle.
    EXPECT_EQ(name(nullptr), "");
    EXPECT_EQ(str(nullptr), "");
    EXPECT_EQ(JsonAsInt(nullptr), 0);
    EXPECT_EQ(JsonAsArray(nullptr), nullptr);
    JsonRelease(nullptr);
}

TEST(JsonReaderTest, NumberForms) {
    struct Row {
        const char* text;
        bool valid;
    };
    // The accepted set is wider than JSON in places and narrower in others: a lone sign, "0x" and
    // "1e+" pass, yet "1e" and "00" fail. 017 passes but 08 does not, which is why 08 reads as
    // null in the array table above.
    const Row rows[] = {
        {"+", true},     {"-", true},    {".", true},   {"1e+", true},  {"0x", true},    {"017", true},
        {"0", true},     {"0.5", true},  {"0e5", true}, {"0xaF", true}, {"1.5e-3", true}, {"-0.5", true},
        {"1e", false},   {"00", false},  {"08", false}, {"1.2.3", false}, {"0x1G", false}, {"1e5.0", false},
        {"abc", false},  {"0e", false},  {"1e5e5", false}, {"0-", false}, {"1-", false},
    };
    for (const auto& r : rows) EXPECT_EQ(JsonIsNumber(r.text), r.valid) << r.text;
}

TEST(JsonReaderTest, Unescape) {
    struct Row {
        std::string in;
        std::string out;
    };
    const Row rows[] = {
        {"a\\u4e2db", "a\x2D" "b"}, {"\\101", "A"},     {"\\x41\\x6a", "Aj"}, {"\\/\\\\", "/\\"},
        {"\\b\\f\\n\\r\\t\\v", "\b\f\n\r\t\v"},          {"\\q", "q"},         {"\\\x01", "\""},
        {"ab\\u12", "ab"},          {"ab\\", "ab"},      {"ab\\x4", "ab"},     {"ab\\10", "ab"},
    };
    for (const auto& r : rows) EXPECT_EQ(JsonUnescape(r.in), r.out) << r.in;
}

TEST(JsonReaderTest, SharedHandlesCopyOnWrite) {
    Doc a("[1,[2,3]]");
    Doc b(JsonAsArray(a.h));  // same value
    EXPECT_EQ(a.h->data, b.h->data);
    // The returned child can be modified, so the shared value has to be split before it is handed
    // out; otherwise the 9 written below would show up in b as well.
    JsonNode* inner = JsonChildAt(1u, a.h);  // a takes a private copy
    EXPECT_NE(a.h->data, b.h->data);
    json_set_int(JsonChildAt(0u, a.h), 9);
    EXPECT_EQ(JsonAsInt(JsonChildAt(0u, a.h)), 9);
    EXPECT_EQ(JsonAsInt(JsonChildAt(0u, b.h)), 1);
    // The child pointer obtained earlier still works after a sibling was changed.
    EXPECT_EQ(JsonChildCount(inner), 2u);
    EXPECT_EQ(JsonChildCount(JsonChildAt(1u, b.h)), 2u);

    Doc obj("{\"x\":1,\"y\":\"s\"}");
    // Turning an object into an array drops the member names in the new handle only; obj keeps its
    // own.
    Doc asArray(JsonAsArray(obj.h));
    EXPECT_EQ(JsonKindOf(asArray.h), kJsonArray);
    EXPECT_EQ(name(JsonChildAt(1u, asArray.h)), "");
    EXPECT_EQ(name(JsonChildAt(1u, obj.h)), "y");
    // A value that is not a container turns into an empty array, not an array holding that value.
    Doc other(JsonAsArray(JsonChildAt(1u, obj.h)));
    EXPECT_EQ(JsonKindOf(other.h), kJsonArray);
    EXPECT_EQ(JsonChildCount(other.h), 0u);
}

TEST(JsonReaderTest, ChildArrayGrowsByDoubling) {
    std::string text = "[";
    for (int i = 0; i < 20; ++i) text += std::to_string(i) + ",";
    text += "20]";
    Doc d(text.c_str());
    EXPECT_EQ(JsonChildCount(d.h), 21u);
    // 21 children do not fit in 16 slots, and the next doubling gives 32. Growth by exact size
    // would stop at 21.
    EXPECT_EQ(d.h->data->children->capacity, 32u);
    EXPECT_EQ(JsonAsInt(JsonChildAt(20u, d.h)), 20);
}

// Whatever the bytes, reading never crashes, throws or leaks (the sanitizer
// builds see the last).
void walk(JsonNode* n, int depth) {
    // Random texts below have at most 41 bytes, so their nesting stays under this cap.
    if (depth > 50) return;
    JsonKindOf(n);
    std::free(JsonAsString(n));
    std::free(JsonName(n));
    JsonAsInt(n);
    json_as_flag(n);
    for (unsigned i = 0; i < JsonChildCount(n); ++i) walk(JsonChildAt(i, n), depth + 1);
}

TEST(JsonReaderTest, ArbitraryBytesNeverBreakTheReader) {
    // The fixed seed makes each run produce the same texts, so a failure can be repeated.
    std::mt19937 rng(7);
    const char alphabet[] = "[]{}\",:\\x01u0e.+-tfn/*# \n\x01\xC9";
    for (int round = 0; round < 3000; ++round) {
        std::string text = round % 2 ? "[" : "{";
        int len = rng() % 40;
        // The -1 leaves out the literal's closing zero byte, which would end the text early.
        for (int i = 0; i < len; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
        text += round % 2 ? "]" : "}";
        Doc d(text.c_str());
        if (d.h == nullptr) continue;
        walk(d.h, 0);
        // A second handle to the value is read while the first is still alive, then the first is
        // written, so sharing and splitting are exercised on odd trees too.
        Doc arr(JsonAsArray(d.h));
        walk(arr.h, 0);
        std::free(JsonWrite(d.h));
    }
}

// Runs f on a thread with a small stack, where recursion over every level of
// a deeply nested document would overflow.
template <class F>
void onSmallStack(F f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    auto body = [](void* p) -> void* {
        (*static_cast<F*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, &f), 0);
    // The thread uses f through a pointer to this function's parameter, so it must finish before
    // the function returns.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(JsonReaderTest, DeepNestingNeedsNoDeepStack) {
    const int depth = 2500;
    std::string text(depth, '[');
    text += '1';
    text.append(depth, ']');
    Doc d(text.c_str());
    onSmallStack([&d] {
        ASSERT_NE(d.h, nullptr);
        JsonNode* n = d.h;
        // Each step goes down one array: 2499 steps reach the innermost one and step 2500 reaches
        // the 1.
        for (int i = 0; i < depth && n != nullptr; ++i) n = JsonChildAt(0u, n);  // parses every level
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(JsonAsInt(n), 1);
        Doc copy(JsonAsArray(d.h));                   // shares the value...
        EXPECT_NE(JsonChildAt(0u, copy.h), nullptr);  // ...until a deep private copy is taken
    });
    // The writer recurses up to its depth limit, well within a thread's
    // ordinary stack, and writes null below it.
    std::string written = take(JsonWrite(d.h));
    EXPECT_EQ(written.substr(0, 4), "[[[[");
    // The source holds no null, so finding one proves that the depth limit was applied.
    EXPECT_NE(written.find("null"), std::string::npos);
    onSmallStack([&d] {
        JsonRelease(d.h);  // every level, released without recursion
        // Keeps the destructor of Doc from releasing the handle a second time.
        d.h = nullptr;
    });
}

TEST(JsonWriterTest, BuildsAndWritesCompactAscii) {
    Doc packet(json_node_new(kJsonObject));
    json_node_append(packet.h, json_make_number("id", 103));
    JsonNode* param = json_node_new(kJsonArray);
    JsonSetNameParam(param);
    // Array elements are written without a name, whether it is empty or null.
    json_node_append(param, json_make_string("", "a\xC9\xCF/\"\\\t\n\r\b\f\x01"));
    json_node_append(param, json_make_number(nullptr, -7));
    // From here packet owns param and releases it, so param gets no Doc of its own.
    json_node_append(packet.h, param);
    const std::string inner = take(JsonWrite(packet.h));
    EXPECT_EQ(inner, R"({"id":103,"param":["a\u00C9\u00CF\/\"\\\t\n\r\b\f\u0001",-7]})");

    Doc wrapper(json_node_new(kJsonObject));
    json_node_append(wrapper.h, json_make_string("packet", inner.c_str()));
    const std::string outer = take(JsonWrite(wrapper.h));
    // The reader gives the inner text back.
    Doc back(json_from_text(outer.c_str()));
    EXPECT_EQ(name(JsonChildAt(back.h, 0u)), "packet");
    std::string unwrapped = str(JsonChildByName(back.h, "packet"));
    EXPECT_EQ(unwrapped, inner);
    Doc reparsed(json_from_text(unwrapped.c_str()));
    EXPECT_EQ(json_as_int(JsonChildByName(reparsed.h, "id")), 103);
    EXPECT_EQ(str(JsonChildAt(0u, JsonChildByName(reparsed.h, "param"))), "a\xC9\xCF/\"\\\t\n\r\b\f\x01");
}

TEST(JsonWriterTest, KindsNamesAndFlags) {
    EXPECT_EQ(take(JsonWrite(nullptr)), "");
    Doc s(json_make_string("k", "v"));
    EXPECT_EQ(take(JsonWrite(s.h)), "");  // only arrays and objects are documents
    EXPECT_STREQ(json_name_text(s.h), "k");
    EXPECT_STREQ(json_name_text(nullptr), "");
    Doc stray(json_make_number("x", 1));
    // The Doc named stray still releases the node, which would be a double release if s had taken
    // it.
    json_node_append(s.h, stray.h);  // not a container: ignored, the child stays the caller's

    Doc d("[true,false,null,0,2,\"0\",\"3\",[],{},017,-]");
    const bool flags[] = {true, false, false, false, true, false, true, false, false, true, false};
    for (unsigned i = 0; i < 11; ++i) EXPECT_EQ(json_as_flag(JsonChildAt(i, d.h)), flags[i]) << i;
    // Odd number forms are written as their value: 017 as 17 and a lone minus as 0.
    EXPECT_EQ(take(JsonWrite(d.h)), "[true,false,null,0,2,\"0\",\"3\",[],{},17,0]");

    // A non-JSON number form too large for a double is written as null: the
    // text stays JSON and reads back as it was written.
    Doc huge("[017e999,-0010e2002,017]");
    const std::string written = take(JsonWrite(huge.h));
    EXPECT_EQ(written, "[null,null,17]");
    Doc again(written.c_str());
    EXPECT_EQ(take(JsonWrite(again.h)), written);

    Doc n(json_node_new(kJsonNumber));
    // Written as a subtraction because 2147483648 does not fit in an int before the minus applies.
    json_set_int(n.h, -2147483647 - 1);
    EXPECT_EQ(str(n.h), "-2147483648");
    EXPECT_EQ(json_as_int(n.h), -2147483647 - 1);
}

TEST(JsonWriterTest, IndentedAtEveryLevel) {
    Doc notice(json_node_new(kJsonObject));
    json_node_append(notice.h, json_make_number("hwnd", 5));
    json_node_append(notice.h, json_make_number("id", 2));
    json_node_append(notice.h, json_make_string("title", "a/b"));
    JsonNode* list = json_node_new(kJsonArray);
    JsonNode* named = json_make_number("n", -7);
    json_node_append(list, named);  // an element's name is not written
    json_node_append(list, json_node_new(kJsonObject));
    json_node_append(list, json_node_new(kJsonArray));
    JsonSetNameParam(list);
    json_node_append(notice.h, list);
    Doc empty(json_node_new(kJsonObject));
    Doc emptyArray(json_node_new(kJsonArray));

    struct Case {
        JsonNode* node;
        int level;
        const char* text;
    };
    // Level -1 means compact. Otherwise the level counts the tabs before the closing bracket, and
    // members get one more: level 2 puts three tabs before "hwnd" and two before the last brace.
    // The opening bracket is never indented, and empty containers stay on one line.
    const Case cases[] = {
        {notice.h, -1, R"({"hwnd":5,"id":2,"title":"a\/b","param":[-7,{},[]]})"},
        {notice.h, 0,
         "{\n\t\"hwnd\" : 5,\n\t\"id\" : 2,\n\t\"title\" : \"a\\/b\",\n\t\"param\" : [\n\t\t-7,\n\t\t{},\n\t\t[]\n\t]\n}"},
        {notice.h, 2,
         "{\n\t\t\t\"hwnd\" : 5,\n\t\t\t\"id\" : 2,\n\t\t\t\"title\" : \"a\\/b\",\n\t\t\t\"param\" : "
         "[\n\t\t\t\t-7,\n\t\t\t\t{},\n\t\t\t\t[]\n\t\t\t]\n\t\t}"},
        {empty.h, -1, "{}"},
        {empty.h, 0, "{}"},
        {emptyArray.h, 3, "[]"},
        {nullptr, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(take(JsonWriteIndented(c.node, c.level)), c.text) << c.level;

    // Indented text reads back to the same document.
    Doc back(take(JsonWriteIndented(notice.h, 0)).c_str());
    // The temporary string passed to back is already gone here, so the handle must not depend on
    // the caller's buffer.
    EXPECT_EQ(take(JsonWrite(back.h)), take(JsonWrite(notice.h)));
}

}  // namespace
