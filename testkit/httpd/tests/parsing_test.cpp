/*
 * Checks percentDecode and parseMultipart on strings built in memory, with no server or socket.
 * Decoding passes broken escapes through unchanged, whereas a multipart body with a broken frame
 * gives no fields at all.
 */
#include <gtest/gtest.h>

#include "http_server.h"

namespace {

using testkit::HttpRequest;
using testkit::parseMultipart;
using testkit::percentDecode;

TEST(PercentDecodeTest, DecodesEscapesAndKeepsBrokenOnes) {
    struct Case {
        const char* in;
        bool plus;
        std::string out;
    };
    // The flag turns "+" into a space, as in queries; without it "+" stays. In "%zz%41" the broken
    // escape is kept and decoding goes on, giving "%zzA". The last result needs its length because
    // it starts with NUL.
    const Case cases[] = {
        {"a%20b", false, "a b"},  {"a+b", false, "a+b"},
        {"a+b", true, "a b"},     {"%E4%B8%8A%e8%af%81", true, "\xE4\xB8\x8A\xE8\xAF\x81"},
        {"100%", true, "100%"},   {"%4", true, "%4"},
        {"%zz%41", true, "%zzA"}, {"%00x", false, std::string("\0x", 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(percentDecode(c.in, c.plus), c.out) << c.in;
}

// The key is in lower case because parseMultipart is given headers as the server records them.
HttpRequest multipart(const std::string& contentType, const std::string& body) {
    HttpRequest r;
    r.method = "POST";
    r.headers["content-type"] = contentType;
    r.body = body;
    return r;
}

TEST(MultipartTest, FieldsWithNamesFilesAndTypes) {
    // Text before the first delimiter is dropped. "--XyZnot-a-delimiter" starts like one but goes
    // on, so it stays in the file's body, and the line break before a real delimiter does not. A
    // part without headers still counts, with an empty name.
    const std::string body =
        "preamble\r\n"
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"user\"\r\n"
        "\r\n"
        "张三\r\n"
        "--XyZ\r\n"
        "content-disposition: form-data; name=\"file\"; filename=\"a \\\"b\\\".bin\"\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n"
        "line1\r\n--XyZnot-a-delimiter\r\nend\r\n"
        "--XyZ\r\n"
        "\r\n"
        "no headers\r\n"
        "--XyZ--\r\n";
    auto fields = parseMultipart(multipart("multipart/form-data; boundary=\"XyZ\"", body));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].name, "user");
    EXPECT_EQ(fields[0].filename, "");
    EXPECT_EQ(fields[0].body, "张三");
    EXPECT_EQ(fields[1].name, "file");
    EXPECT_EQ(fields[1].filename, "a \"b\".bin");
    EXPECT_EQ(fields[1].contentType, "application/octet-stream");
    EXPECT_EQ(fields[1].body, "line1\r\n--XyZnot-a-delimiter\r\nend");
    EXPECT_EQ(fields[2].name, "");
    EXPECT_EQ(fields[2].body, "no headers");
}

TEST(MultipartTest, AnythingElseGivesNoFields) {
    // Well formed for boundary b, so the first three cases fail through their content type alone.
    const std::string good = "--b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n1\r\n--b--\r\n";
    struct Case {
        const char* why;
        std::string contentType;
        std::string body;
    };
    const Case cases[] = {
        {"not multipart", "application/x-www-form-urlencoded", good},
        {"no boundary", "multipart/form-data", good},
        {"other boundary", "multipart/form-data; boundary=c", good},
        {"no closing delimiter", "multipart/form-data; boundary=b",
         "--b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n1"},
        {"headers never end", "multipart/form-data; boundary=b", "--b\r\nContent-Disposition: form-data"},
        {"garbage after delimiter", "multipart/form-data; boundary=b", "--bXX\r\n\r\n1\r\n--b--"},
        {"empty body", "multipart/form-data; boundary=b", ""},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(parseMultipart(multipart(c.contentType, c.body)).empty()) << c.why;
    // The type matches in any letter case, and the boundary need not be the first parameter.
    EXPECT_EQ(parseMultipart(multipart("Multipart/Form-Data; charset=utf-8; boundary=b", good)).size(), 1u);
    EXPECT_TRUE(parseMultipart(HttpRequest{}).empty());
}

}  // namespace
