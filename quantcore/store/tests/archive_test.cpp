// The record archive layouts: the current layout round trips for every kind,
// and records of the older layout are read as the table of versions says.

#include <cstring>

#include <gtest/gtest.h>

#include "quantcore/store/ansi_text.h"
#include "quantcore/store/lzhuf.h"
#include "quantcore/store/old_archive.h"
#include "store_fixture.h"

using namespace store_test;
using quantcore::archive_exception;
using quantcore::BinaryInArchive;
using quantcore::BinaryOutArchive;

TEST(RecordArchive, EveryKindRoundTripsWithItsProtectedBlocks) {
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        auto f = filledRecord(kind);
        auto bytes = recordBytes(*f);
        auto g = loadRecord(kind, bytes);
        // Writing the loaded record again must give the same bytes, so any stored item that load
        // drops or alters shows up here even when it has no check of its own below.
        EXPECT_EQ(recordBytes(*g), bytes);
        EXPECT_EQ(g->m_strSource, f->m_strSource);
        EXPECT_EQ(g->m_strVarNames, f->m_strVarNames);
        EXPECT_EQ(g->m_strDrawString, f->m_strDrawString);
        EXPECT_EQ(g->m_strScripts, f->m_strScripts);
        // This stops the test on a size mismatch, because the memcmp below reads f's code size
        // from both buffers and would run past a shorter one.
        ASSERT_EQ(g->m_nCodeSize, f->m_nCodeSize);
        EXPECT_EQ(std::memcmp(g->m_pCodeData.get(), f->m_pCodeData.get(), f->m_nCodeSize), 0);
        EXPECT_EQ(g->m_fParamValue[1], 26.5f);  // the current value starts at the default
        EXPECT_EQ(g->m_nPeriod, 7);
        EXPECT_EQ(g->m_vecOutput[1]->m_nColor, 0x00FF01);
        // The protected texts are not readable in the bytes.
        std::string raw(bytes.begin(), bytes.end());
        std::u16string src = quantcore::toUtf16(f->m_strSource);
        // Sixteen bytes are the first eight UTF-16 units of the source, so the search means
        // something only while the filled source has at least eight characters.
        EXPECT_EQ(raw.find(std::string(reinterpret_cast<const char*>(src.data()), 16)), std::string::npos);
    }
    // The casts below rely on the kind number choosing the class: 2 loads a CTradeSystem and 0 a
    // CIndicator. They reach the fields that the loop's common checks leave out.
    auto t = loadRecord(2, recordBytes(*filledRecord(2)));
    auto* ts = static_cast<CTradeSystem*>(t.get());
    EXPECT_EQ(ts->m_nTradePrice[2], 8);
    EXPECT_EQ(ts->m_crSignal[3], 0x123456u);
    EXPECT_EQ(ts->m_stopSet.m_nSidewaysBars, 33);
    auto i = loadRecord(0, recordBytes(*filledRecord(0)));
    auto* ind = static_cast<CIndicator*>(i.get());
    ASSERT_TRUE(ind->m_pCondition);
    EXPECT_EQ(ind->m_pCondition->compare_type, 3);
    EXPECT_EQ(ind->m_arrAxisLine, (std::vector<float>{20, 50.5f, 80}));
}

TEST(RecordArchive, EmptyRecordWritesZeroCountsAndBlocks) {
    CExploration f;
    auto bytes = recordBytes(f);
    // version, time, 20 reserved bytes, three empty strings, label and index
    // counts, four words, five empty blocks, references and lines.
    size_t at = 4 + 8 + 20 + 3 * 4;
    // Copies the four bytes instead of casting the pointer, since a position need not be aligned.
    // The caller keeps pos + 4 within the record.
    auto word = [&](size_t pos) {
        int32_t v;
        std::memcpy(&v, bytes.data() + pos, 4);
        return v;
    };
    EXPECT_EQ(word(0), 0x013329B2);
    EXPECT_EQ(word(at), 0);
    EXPECT_EQ(word(at + 4), 0);
    // With at = 44, the two counts sit at 44 and 48 and the four words at 52 to 67. The block
    // sizes are therefore at 68, 72, 76, 80 and 84, and the reference and line counts at 88 and
    // 92.
    for (int b = 0; b < 5; ++b) EXPECT_EQ(word(at + 8 + 16 + 4 * b), 0) << b;
    EXPECT_EQ(word(at + 8 + 16 + 20), 0);
    EXPECT_EQ(word(at + 8 + 16 + 24), 0);
}

TEST(RecordArchive, LoadRepairsStepAndColour) {
    auto f = filledRecord(1);
    f->m_param[0].fStep = 0;
    f->m_param[1].fStep = 10000;
    // A stored colour of 0 comes back as -1, while a real colour such as the 255 in the
    // older-layout test is kept.
    f->m_vecOutput[0]->m_nColor = 0;
    f->m_strPY.clear();
    auto g = loadRecord(1, recordBytes(*f));
    EXPECT_EQ(g->m_param[0].fStep, 1.f);
    EXPECT_EQ(g->m_param[1].fStep, 1.f);
    EXPECT_EQ(g->m_vecOutput[0]->m_nColor, -1);
    EXPECT_FALSE(g->m_strPY.empty());  // computed from the name
}

TEST(RecordArchive, DamagedInputThrowsInsteadOfOverrunning) {
    auto bytes = recordBytes(*filledRecord(0));
    // The cuts end inside the version word, shortly after the 32 bytes of version, time and
    // reserved space, in the middle, and one byte before the end. Each cut gets a new formula, so
    // nothing left by a failed load reaches the next one.
    for (size_t cut : {size_t{3}, size_t{40}, bytes.size() / 2, bytes.size() - 1}) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        std::unique_ptr<CFormula> f(new_formula_of_kind(0));
        // The false lets the reader start at the version word: these records do not begin with the
        // signature that the two-argument form checks.
        BinaryInArchive in(part.data(), part.size(), false);
        EXPECT_THROW(f->load(in), archive_exception) << cut;
    }
    // A parameter count above 16 is refused.
    CIndicator big;
    big.m_wParamCount = 16;
    auto ok = recordBytes(big);
    CIndicator probe;
    auto probeBytes = recordBytes(probe);
    // Find the parameter count by writing the same record with 0 and 16 params.
    size_t pos = 0;
    while (pos < ok.size() && ok[pos] == probeBytes[pos]) ++pos;
    // The loop stopped at the first byte where counts 16 and 0 differ, the low byte of the count,
    // so this turns 16 into 17, one above the limit. It depends on two default records being equal
    // in everything written before the count.
    ok[pos] = 17;
    CIndicator target;
    BinaryInArchive in(ok.data(), ok.size(), false);
    EXPECT_THROW(target.load(in), archive_exception);
}

TEST(ArchiveHeader, WrittenBytesAndSignatureCheck) {
    BinaryOutArchive out;
    const uint8_t expected[] = {22,  0,   0,   0,   's', 'e', 'r', 'i', 'a', 'l', 'i', 'z',
                                'a', 't', 'i', 'o', 'n', ':', ':', 'a', 'r', 'c', 'h', 'i',
                                'v', 'e', 9,   0,   4,   4,   4,   8,   1,   0,   0,   0};
    // The header is 36 bytes: a four-byte length of 22, the 22 signature characters and ten fixed
    // bytes. The constructor alone writes it, before any item is saved.
    ASSERT_EQ(out.data().size(), sizeof expected);
    EXPECT_EQ(std::memcmp(out.data().data(), expected, sizeof expected), 0);
    BinaryInArchive ok(out.data().data(), out.data().size());
    EXPECT_EQ(ok.remaining(), 0u);
    std::vector<uint8_t> bad = out.data();
    // Index 5 is the second signature letter, after the four length bytes and the 's'. A change of
    // case in one letter is enough for refusal.
    bad[5] = 'E';
    try {
        BinaryInArchive in(bad.data(), bad.size());
        FAIL();
    } catch (const archive_exception& e) {
        EXPECT_STREQ(e.what(), "invalid signature");
    }
}

TEST(ArchiveText, Utf16SurrogatesRoundTrip) {
    std::wstring text = L"a\U0001F600中\uFFFF";
    auto units = quantcore::toUtf16(text);
    // The emoji takes two surrogate units and the other three characters one each, which makes
    // five whatever the width of wchar_t.
    EXPECT_EQ(units.size(), 5u);
    EXPECT_EQ(quantcore::fromUtf16(units), text);
}

// ---- older layout ----

namespace {

// Writes items in the older archive's form.
class OldWriter {
public:
    void i32(int32_t v) { raw(&v, 4); }
    void u16(uint16_t v) { raw(&v, 2); }
    void u8(uint8_t v) { raw(&v, 1); }
    void f32(float v) { raw(&v, 4); }
    void raw(const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    // Unicode form: 0xFF, 0xFFFE, length byte, UTF-16 units.
    void wide(const std::wstring& s) {
        auto units = quantcore::toUtf16(s);
        u8(0xFF);
        // In memory order the word is FE FF, so the marker reads FF FE FF, as in the byte list of
        // the StringForms test.
        u16(0xFFFE);
        // The length counts UTF-16 units, not bytes: "MA" gives 2 and then four bytes. The cast
        // keeps the low eight bits, so test texts must stay short.
        u8(static_cast<uint8_t>(units.size()));
        for (char16_t u : units) u16(u);
    }
    void narrowRaw(const std::string& g) {
        // The bytes go out unconverted, so a lone 0xFF separator can be written. The length must
        // stay below 255, because a leading 0xFF announces another string form.
        u8(static_cast<uint8_t>(g.size()));
        raw(g.data(), g.size());
    }
    // Narrow form: length byte and GBK bytes.
    void narrow(const std::wstring& s) {
        std::string g = quantcore::wstring2string(s);
        u8(static_cast<uint8_t>(g.size()));
        raw(g.data(), g.size());
    }
    void compressed(const std::string& text, uint32_t mask) {
        std::vector<uint8_t> out(quantcore::kLzhufCapacity);
        auto* st = quantcore::lzhuf_new_state();
        int n = quantcore::lzhuf_encode(static_cast<int>(text.size()),
                                        reinterpret_cast<const uint8_t*>(text.data()), out.data(), st);
        quantcore::lzhuf_free_state(st);
        // The packed size, not the text's size, is stored XORed with the mask; a mask of 0 leaves
        // it plain. The packed bytes themselves are not masked.
        i32(static_cast<int32_t>(static_cast<uint32_t>(n) ^ mask));
        raw(out.data(), n);
    }
    std::vector<uint8_t> bytes;
};

struct OldRecord {
    int32_t version;
    int32_t period = 8;
    bool goodCheck = true;
    // When not 0, the source is scrambled with this key. The key is written only up to version
    // 259, so a later version must leave it 0 or the reader cannot undo it.
    uint32_t sourceKey = 0;
};

const uint8_t kCode[] = {1, 2, 3, 250, 5, 6, 7, 8};

// One CExploration record of the older layout.
std::vector<uint8_t> oldRecord(const OldRecord& r) {
    // The order of writes below is the older layout itself, and each version test marks where an
    // item enters or leaves it. An item moved or given a wrong bound shifts everything after it.
    const int32_t v = r.version;
    OldWriter w;
    const int32_t time = 0x12345678;
    w.i32(v);
    if (v > 266) {
        w.i32(time);
        uint8_t reserved[20] = {1};
        w.raw(reserved, 20);
    }
    if (v >= 268) w.wide(L"res");
    w.wide(L"指标A");
    if (v >= 264) w.wide(L"");
    // From version 269 the variable names and draw strings are packed here, with the record's time
    // as mask, and the two narrow texts further down are no longer written.
    if (v > 268) {
        w.compressed(std::string("V1\xFFV2\xFF"), static_cast<uint32_t>(time));
        w.compressed(std::string("txt\xFF"), static_cast<uint32_t>(time));
    }
    if (v > 264) {
        w.i32(1);
        w.i32(4);
    }
    if (v > 265) {
        w.i32(1);
        w.i32(77);
    }
    w.i32(sizeof kCode);
    const uint32_t attrA = 0x0F, attrB = 0xF0;
    if (v > 261) w.i32(static_cast<int32_t>(attrA));
    if (v > 262) w.i32(static_cast<int32_t>(attrB));
    // The code mask starts as the first GBK byte of the name, 0xD6. Version 262 adds attrA, giving
    // 0xD9, and from 263 attrB makes it 0x29.
    uint8_t key = static_cast<uint8_t>(quantcore::wstring2string(L"指标A")[0]);
    if (v > 261) key ^= attrA;
    if (v > 262) key ^= attrB;
    int32_t sum = 0;
    for (uint8_t b : kCode) {
        // The sum uses the plain bytes as signed values, so 250 counts as -6 and the total is 26,
        // not 282.
        sum += static_cast<int8_t>(b);
        w.u8(v > 259 ? static_cast<uint8_t>(b ^ key) : b);
    }
    const uint32_t dwKey = 5, user = 6;
    if (v > 259) {
        // For a good record the check word is 26 ^ 5 ^ 6 = 25. Adding 1 spoils only this word and
        // leaves the layout intact.
        w.i32(static_cast<int32_t>((static_cast<uint32_t>(sum) ^ dwKey ^ user) + (r.goodCheck ? 0 : 1)));
        w.i32(dwKey);
        w.i32(user);
    }
    if (v > 257) w.compressed("script\xFF", 0);
    if (v <= 259) w.i32(static_cast<int32_t>(r.sourceKey));
    std::string source = quantcore::wstring2string(L"X:C;");
    if (r.sourceKey) {
        // The key bytes are used in turn, lowest first: 0xA1B2C3D4 applies D4 to 'X', C3 to ':',
        // B2 to 'C' and A1 to ';'.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] ^= static_cast<char>(r.sourceKey >> (8 * (i % 4)));
    }
    w.i32(static_cast<int32_t>(source.size()));
    w.raw(source.data(), source.size());
    w.i32(1);
    w.wide(L"MA");
    w.narrow(L"MA1");
    w.i32(1);
    w.wide(L"X");
    w.u8(1), w.u8(0), w.u8(0), w.u8(2);
    w.i32(255);
    if (v > 269) w.i32(1), w.i32(0);
    if (v > 257 && v < 269) w.narrowRaw("A\xFF");
    w.u16(1);
    w.u16(0);
    w.wide(L"N");
    w.f32(5), w.f32(100), w.f32(1), w.f32(1);
    w.wide(L"extra");
    w.wide(L"usage");
    w.narrow(L"说明");
    w.wide(L"组");
    w.u16(0);
    w.i32(r.period);
    w.i32(1);
    if (v > 260) w.i32(0x8);
    w.u16(0x10);
    if (v > 256 && v < 269) w.narrow(L"draw");
    w.i32(256);  // the kind's version
    return w.bytes;
}

std::unique_ptr<CFormula> readOld(const std::vector<uint8_t>& bytes) {
    auto f = std::make_unique<CExploration>();
    quantcore::OldArchive in(bytes.data(), bytes.size());
    f->load(in);
    // Nothing may be left over, which shows that load took exactly the items this version has. If
    // load throws, the exception passes on to the caller's check.
    EXPECT_EQ(in.remaining(), 0u);
    return f;
}

}  // namespace

TEST(OlderLayout, VersionsReadTheirItems) {
    // The rows lie on both sides of the layout changes: 258 has unmasked code, 263 masked code
    // with narrow texts, 270 and 271 packed texts. Stored period 8 becomes 1 up to 270 but stays 8
    // in 271.
    struct Row {
        int32_t version;
        int32_t period;
        int expectPeriod;
        const wchar_t* varNames;
        const wchar_t* drawStrings;
    } rows[] = {
        {258, 8, 1, L"A\uFFFF", L"draw"},
        {263, 2, 11, L"A\uFFFF", L"draw"},
        {270, 8, 1, L"V1\uFFFFV2\uFFFF", L"txt\uFFFF"},
        {271, 8, 8, L"V1\uFFFFV2\uFFFF", L"txt\uFFFF"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        auto f = readOld(oldRecord({row.version, row.period}));
        EXPECT_EQ(f->m_nVersion, row.version);
        EXPECT_EQ(f->m_strName, L"指标A");
        // The older record holds no such text, so load derives it from the name.
        EXPECT_EQ(f->m_strPY, L"ZBA");
        EXPECT_EQ(f->m_nPeriod, row.expectPeriod);
        // The single separator byte 0xFF comes back as the character U+FFFF, from narrow and
        // packed texts alike.
        EXPECT_EQ(f->m_strVarNames, row.varNames);
        EXPECT_EQ(f->m_strDrawString, row.drawStrings);
        EXPECT_EQ(f->m_strScripts, L"script\uFFFF");
        EXPECT_EQ(f->m_strSource, L"X:C;");
        ASSERT_EQ(f->m_nCodeSize, static_cast<int>(sizeof kCode));
        EXPECT_EQ(std::memcmp(f->m_pCodeData.get(), kCode, sizeof kCode), 0);
        EXPECT_EQ(f->m_vecReference[0].second, L"MA1");
        EXPECT_EQ(f->m_vecOutput[0]->m_nColor, 255);
        EXPECT_EQ(f->m_strDescription, L"说明");
        EXPECT_EQ(f->m_fParamValue[0], 5.f);
        // Written back in the current layout with the current version word.
        auto back = loadRecord(1, recordBytes(*f));
        EXPECT_EQ(back->m_nVersion, 0x013329B2);
        EXPECT_EQ(back->m_strSource, L"X:C;");
    }
}

TEST(OlderLayout, ScrambledSourceAndBadCheckWord) {
    auto f = readOld(oldRecord({259, 8, true, 0xA1B2C3D4}));
    EXPECT_EQ(f->m_strSource, L"X:C;");
    // Version 265 carries a check word, unlike 259. The bad word does not make load throw, and the
    // items after the code are still read to the end.
    auto g = readOld(oldRecord({265, 8, false}));
    EXPECT_EQ(g->m_nCodeSize, 0);  // a wrong check word drops the code
    EXPECT_FALSE(g->m_pCodeData);
}

TEST(OlderLayout, ShortAndOversizedInputThrow) {
    auto bytes = oldRecord({271});
    // The six bytes removed are the kind's version and the 16-bit word before it, so the data runs
    // out at the very end of the record.
    bytes.resize(bytes.size() - 6);
    EXPECT_THROW(readOld(bytes), archive_exception);
    // A stored code size beyond the work area is refused before reading.
    OldWriter w;
    // Version 256 has no time, reserved bytes or extra strings, so the code size follows the name
    // directly and three items are enough to reach it.
    w.i32(256);
    w.wide(L"A");
    w.i32(600000);
    CExploration f;
    quantcore::OldArchive in(w.bytes.data(), w.bytes.size());
    EXPECT_THROW(f.load(in), archive_exception);
}

TEST(OlderLayout, StringForms) {
    // ANSI (GBK) with a byte length; Unicode marker with a byte length; a
    // word length after 0xFF; a length beyond the data.
    const std::vector<uint8_t> bytes = {2, 0xD6, 0xD0, 0xFF, 0xFE, 0xFF, 1, 0x2D, 0x4E,
                                        0xFF, 3, 0, 'a', 'b', 'c', 0xFF, 0xFE, 0xFF, 9, 'x'};
    // The first three strings take 3, 6 and 6 bytes. The last one announces nine units, 18 bytes,
    // with a single byte left.
    quantcore::OldArchive in(bytes.data(), bytes.size());
    EXPECT_EQ(in.string(), L"中");
    EXPECT_EQ(in.string(), L"中");
    EXPECT_EQ(in.string(), L"abc");
    EXPECT_THROW(in.string(), archive_exception);
}
