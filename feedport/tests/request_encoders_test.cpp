/*
 * Checks byte by byte what the request encoders write, and what the command table holds. The
 * golden test turns each row's hex text into bytes with hex(), puts the expected header in front,
 * and compares both sides as text made by show(), so a mismatch can be read off directly. The user
 * info block is too large for a row and is checked by its size and a few offsets. The last test
 * pins the table's length and order and samples the answers of findCommand().
 */
#include "request_encoders.h"

#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "pipe_commands.h"

namespace feedport {
namespace {

namespace rq = request;

// Blanks between bytes are skipped, so a row can group its fields: "0100 02" gives 01 00 02. The
// digits of one byte must stand together, because two characters are taken at a time. Empty text
// gives no bytes, which is how a row says that its message is a bare header.
std::vector<std::uint8_t> hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // stoi throws when the pair does not start with a hex digit, so a typo like "zz" fails the
        // test instead of becoming a zero byte.
        out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

std::string show(const std::vector<std::uint8_t>& bytes) {
    std::string s;
    // Exactly enough for one byte: two digits, a blank and the terminating zero. A wider format
    // would be cut off by snprintf.
    char b[4];
    for (auto v : bytes) {
        std::snprintf(b, sizeof b, "%02x ", v);
        s += b;
    }
    return s;
}

struct Row {
    const char* what;
    rq::Message message;
    // Must stay below 256, because the golden test writes only its low byte into the expected
    // header.
    std::uint32_t id;
    // The header is not part of it. Use "" for no payload, never null, since hex() takes a
    // std::string built from this pointer.
    const char* payload;  // hex, little-endian as on the pipe
};

// A message is the command id, then the total size, both as four little-endian bytes, then the
// payload. "pull register" is therefore expected as 01000000 0c000000 05000000, where 0c is 8
// header bytes plus 4 payload bytes.
TEST(RequestEncoders, GoldenBytes) {
    stDividedInfo_T divided;
    // Needs more than 32 bits, so the two bars rows also prove the order of all eight bytes:
    // 00a6e93623fd4500. The mode follows directly as 01000000, without padding.
    divided.time = 19700101080000000LL;
    divided.mode = 1;
    // The rows also fix the encoding of each field type. Fields are packed without padding, a bool
    // takes one byte, and a list is a four-byte count followed by its elements. Text is a presence
    // byte 01, the characters and a zero; wide text goes out as GBK. Null text is a single 00.
    // Empty text depends on the command: a commodity code keeps its presence byte (01 00), while a
    // block name or the static update text is sent as absent (00). Element width varies too: the
    // market monitor's list {4, 5} takes one byte per element.
    const Row rows[] = {
        {"no payload", rq::Empty(kFetchAllTitle), 43, ""},
        {"pull register", rq::AttendDataPullRegister(static_cast<eDataType_T>(5)), 1, "05000000"},
        {"push register", rq::AttendDataPushRegister(static_cast<eDataType_T>(2)), 2, "02000000"},
        {"add ref", rq::AttendDataAddRef(0x01020304, static_cast<eDataType_T>(8), static_cast<eTimePeriod_T>(6)), 6,
         "04030201 08000000 06000000"},
        {"release", rq::AttendDataRelease(7, static_cast<eDataType_T>(4), static_cast<eTimePeriod_T>(0)), 7,
         "07000000 04000000 00000000"},
        {"check ref", rq::AttendDataCheckRef(7, static_cast<eDataType_T>(4), static_cast<eTimePeriod_T>(1)), 8,
         "07000000 04000000 01000000"},
        {"commodity by id", rq::FetchCommodityData(0x11223344u), 9, "44332211"},
        {"exchange", rq::FetchExchangeInfo(0x0102), 10, "0201"},
        {"market status", rq::FetchMarketStatus(3), 11, "0300"},
        {"commodity by code", rq::FetchCommodity(1, L"600000"), 12, "01000000 01 363030303030 00"},
        {"commodity, null code", rq::FetchCommodity(2, nullptr), 12, "02000000 00"},
        {"commodity, empty code", rq::FetchCommodity(2, L""), 12, "02000000 01 00"},
        {"commodity, GBK code", rq::FetchCommodity(2, L"数据"), 12, "02000000 01 cafdbedd 00"},
        {"commodity list", rq::FetchCommodityData(std::vector<std::uint32_t>{1, 2}), 13,
         "02000000 01000000 02000000"},
        {"commodity state", rq::FetchCommodityState({}), 14, "00000000"},
        {"by market", rq::FetchCommodityDataByMarketID(4), 15, "04000000"},
        {"block", rq::FetchBlockData(0x40001), 16, "01000400"},
        {"parent block", rq::FetchParentBlock(9), 17, "09000000"},
        {"commodity block", rq::FetchCommodityBlock(9, true), 18, "09000000 01"},
        {"index block", rq::FetchIndexBlock(9), 19, "09000000"},
        {"sub block", rq::FetchSubBlock(L"B1"), 20, "01 4231 00"},
        {"block commodity", rq::FetchBlockCommodity({5}), 21, "01000000 05000000"},
        {"modify block commodity", rq::ModifyBlockCommodity(3, {8}, static_cast<eModifyBlockType>(1), 2), 22,
         "03000000 01000000 08000000 01000000 02000000"},
        {"modify block, empty name", rq::ModifyBlock(3, L"", static_cast<eModifyBlockType>(2), 0), 23,
         "03000000 00 02000000 00000000"},
        {"modify block", rq::ModifyBlock(3, L"ab", static_cast<eModifyBlockType>(2), 0), 23,
         "03000000 01 6162 00 02000000 00000000"},
        {"allocate", rq::FetchAllocateData(1), 24, "01000000"},
        {"financial", rq::FetchFinancialData({static_cast<eTitleID_T>(3)}, 1), 25, "01000000 03000000 01000000"},
        {"static", rq::FetchStaticData({}, 1), 26, "00000000 01000000"},
        {"title data", rq::FetchTitleData({{1, 2}}, 5, true), 27, "01000000 01000000 02000000 05000000 01"},
        {"title list", rq::FetchTitleListData({}, {5}, false), 28, "00000000 01000000 05000000 00"},
        {"title sort", rq::FetchTitleSortData({}, 6, static_cast<eTitleID_T>(7), 1, 2, 3, -1, true), 29,
         "00000000 06000000 07000000 01000000 02000000 03000000 ffffffff 01"},
        {"full sort columns", rq::FetchFullSortData(std::vector<stTitleDesc>{}, 6, false), 30, "00000000 06000000 00"},
        {"price statistics", rq::FetchPriceStatchartData(1, true), 31, "01000000 01"},
        {"ticks", rq::FetchDealchartData(1, 0x0102030405060708LL, 50, false), 32,
         "01000000 0807060504030201 32000000 00"},
        {"market monitor", rq::FetchMarketMonitor(1, 2, true, {4, 5}, 9, -1, false, 77), 33,
         "0100 02000000 01 02000000 04 05 0900000000000000 ffffffff 00 4d000000"},
        {"minutes", rq::FetchMinchartData(1, 2, 3, true, 4), 35,
         "01000000 0200000000000000 03000000 01 04000000"},
        {"minutes 2", rq::FetchMinchartData2(1, 2, 3, false, 4, true), 36,
         "01000000 0200000000000000 03000000 00 04000000 01"},
        {"bars", rq::FetchKchartData(1, static_cast<eTimePeriod_T>(6), divided, 5, 100, true, false), 37,
         "01000000 06000000 00a6e93623fd4500 01000000 0500000000000000 64000000 01 00"},
        {"quote", rq::FetchQuoteData(1u), 38, "01000000"},
        {"quote list", rq::FetchQuoteData(std::vector<std::uint32_t>{1}), 39, "01000000 01000000"},
        {"sort", rq::FetchSortData(1, static_cast<eTitleID_T>(2), 0, 0, 10, 20), 40,
         "01000000 02000000 00000000 00000000 0a000000 14000000"},
        {"full sort block", rq::FetchFullSortData(6u), 41, "06000000"},
        {"url", rq::FetchURLData(3, "http://x", 1), 44, "03000000 01 687474703a2f2f78 00 01000000"},
        {"download", rq::DownloadHisData(1, {2}, 20240101, 20241231, static_cast<eTimePeriod_T>(6)), 45,
         "0100 01000000 02000000 e5d63401 4fdb3401 06000000"},
        {"cancel", rq::CancelBackgroundTask(-2), 46, "feffffff"},
        {"static update", rq::UpdateStaticData("", true), 48, "00 01"},
        {"static update ex", rq::UpdateStaticDataEx("a", false, 2), 49, "01 6100 00 02000000"},
        {"network option", rq::set_request_networkio_option(true), 55, "01"},
        {"user default stock", rq::GetUserDefaultStock("u", 1), 58, "01 7500 01000000"},
        {"ranking by code", rq::FetchIndexRankingData(std::string("600000"), 1, 2, 3), 61,
         "01 363030303030 00 01000000 02000000 03000000"},
        {"ranking by number", rq::FetchIndexRankingData(1, 2, 3, 4), 62,
         "01000000 02000000 03000000 04000000"},
        {"user index", rq::GetUserIndex(1), 63, "01000000"},
        {"user index file", rq::GetUserIndexFile(4), 64, "04000000"},
        {"bars from db", rq::FetchKchartDataFromDB(1, static_cast<eTimePeriod_T>(6), divided, 1, 2, false, true), 85,
         "01000000 06000000 00a6e93623fd4500 01000000 0100000000000000 0200000000000000 00 01"},
    };
    for (const auto& r : rows) {
        const auto payload = hex(r.payload);
        std::vector<std::uint8_t> expected{static_cast<std::uint8_t>(r.id), 0, 0, 0};
        // The size field counts the header as well, so a message without payload carries 8, not 0.
        const auto total = static_cast<std::uint32_t>(payload.size() + kHeaderSize);
        // Shifting puts the low byte first whatever the byte order of the machine running the
        // test.
        for (int i = 0; i < 4; ++i) expected.push_back(static_cast<std::uint8_t>(total >> (8 * i)));
        expected.insert(expected.end(), payload.begin(), payload.end());
        // EXPECT lets the remaining rows run after a mismatch, and r.what names the row that
        // failed.
        EXPECT_EQ(show(r.message), show(expected)) << r.what;
        // An encoder whose id the table does not know ends the test here, leaving the later rows
        // unchecked.
        ASSERT_TRUE(findCommand(r.id)) << r.what;
    }
}

// The structure is sent as one block of kUserInfoSize bytes with the flag as a single byte behind
// it, so moving a field inside stUserInfo changes the bytes on the pipe.
TEST(RequestEncoders, UserInfoGoesAsItsWholeBlock) {
    stUserInfo user;
    user.username[0] = 'u';
    user.cookie[0] = 'c';
    const auto m = rq::SetUserInfo(user, true);
    // An ASSERT, because the fixed offsets below would read past the end of a shorter message.
    ASSERT_EQ(m.size(), kHeaderSize + kUserInfoSize + 1);
    EXPECT_EQ(m[0], 54);
    EXPECT_EQ(m[8], 'u');
    // Past the 8 header bytes, the cookie starts 64 bytes into the block, which leaves the first
    // 64 to the user name.
    EXPECT_EQ(m[8 + 64], 'c');
    EXPECT_EQ(m.back(), 1);
}

TEST(CommandTable, IdsAreUniqueOrderedAndOutsideTheIncomingRangeButOne) {
    std::size_t count = 0;
    const CommandInfo* table = commandTable(count);
    // Adding or removing a command means changing this number too.
    ASSERT_EQ(count, 62u);
    std::set<std::uint32_t> ids;
    for (std::size_t i = 0; i < count; ++i) {
        // insert() reports false for an id seen before, so a duplicate is named even when the two
        // entries are not neighbours.
        EXPECT_TRUE(ids.insert(table[i].id).second) << table[i].id;
        if (i > 0) {
            EXPECT_LT(table[i - 1].id, table[i].id);
        }
        // Both ends of the incoming range are inclusive.
        const bool incoming = table[i].id >= kIncomingFirst && table[i].id <= kIncomingLast;
        // The one request whose id is also an incoming message's: its reply
        // and the pushes are kept apart by the transport's frame kinds.
        EXPECT_EQ(incoming, table[i].id == kFetchKchartDataFromDB) << table[i].id;
    }
    // The unknown ids are a gap between known neighbours (34), one after the run that ends at 64
    // (65) and one past 88 (89). Their kind is a mere filler that is not compared.
    const struct {
        std::uint32_t id;
        bool known;
        CommandKind kind;
    } cases[] = {{1, true, CommandKind::OneWay},  {8, true, CommandKind::Request},  {34, false, {}},
                 {46, true, CommandKind::OneWay}, {54, true, CommandKind::OneWay},  {65, false, {}},
                 {85, true, CommandKind::Request}, {88, true, CommandKind::Request}, {89, false, {}}};
    for (const auto& c : cases) {
        const auto info = findCommand(c.id);
        ASSERT_EQ(info.has_value(), c.known) << c.id;
        if (info) {
            // The kind decides whether a reply is due: the test peer acting as host answers
            // Request commands and stays silent on the others.
            EXPECT_EQ(info->kind, c.kind) << c.id;
        }
    }
}

}  // namespace
}  // namespace feedport
