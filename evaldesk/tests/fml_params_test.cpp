/*
 * Checks how the store of chart parameters reads, writes, finds and deletes its records. The tests
 * build files byte by byte, write them as Data/Params.dfp under a private home folder, load them
 * and compare the result, the record count and the values found. The store and the formula tree
 * are process-wide, so the fixture adds its formulas before each test and empties both afterwards.
 * Load also sets the path that Save writes to, so a test that saves has to load first, even when
 * there is no file yet.
 */
#include "evaldesk/fml_params.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/text.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/support/file_size_limit.h"
#include "testkit/support/test_environment.h"

namespace fs = std::filesystem;

namespace {

// Bytes of a parameter file, written independently of the store's codec.
struct Bytes {
    std::string b;
    // Numbers are copied straight from memory, so they take the byte order of the host: on a
    // little-endian machine 257 becomes 01 01 00 00.
    Bytes& u32(uint32_t v) { return raw(&v, 4); }
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& f32(float v) { return raw(&v, 4); }
    Bytes& u8(uint8_t v) { return raw(&v, 1); }
    Bytes& u16(uint16_t v) { return raw(&v, 2); }
    Bytes& raw(const void* p, size_t n) {
        b.append(static_cast<const char*>(p), n);
        return *this;
    }
    // Two marker fields come first, then the length in characters, then the characters. On a
    // little-endian machine "MA" becomes FF FE FF 02 4D 00 41 00.
    Bytes& wide(const std::u16string& s) {
        u8(0xFF).u16(0xFFFE);
        // A length of 255 already needs the long form, because the byte 0xFF announces a 16-bit
        // length.
        if (s.size() < 255) u8(static_cast<uint8_t>(s.size()));
        else u8(0xFF).u16(static_cast<uint16_t>(s.size()));
        for (char16_t c : s) u16(c);
        return *this;
    }
    // The older form has no marker, and its length counts GBK bytes, not characters. It holds only
    // for names under 255 bytes.
    Bytes& narrow(const std::string& gbk) {
        u8(static_cast<uint8_t>(gbk.size()));
        b += gbk;
        return *this;
    }
    // The count is written as given and not compared with the records that follow, so a test can
    // promise more records than it writes.
    Bytes& header(int32_t count, uint32_t version = 257) { return u32(0xFFFFFFF3u).u32(version).i32(count); }
    // A record of version 257 with a key.
    Bytes& record(const std::u16string& name, std::vector<float> values, int32_t key = -1, int32_t type = 0) {
        // The value count stands before the key and the values after it. Version 256 has no key
        // between them.
        u32(257).i32(1).i32(type).wide(name).i32(static_cast<int32_t>(values.size())).i32(key);
        for (float v : values) f32(v);
        return *this;
    }
};

// The three formulas have two, three and no parameters, which covers records of different lengths
// and the case without values.
class FmlParams : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = testkit::testFolders().home / "params";
        // An output stream does not create folders, so Data has to exist before writeFile.
        fs::create_directories(home_ / "Data");
        add(L"MA", 2, {5, 10});
        add(L"KDJ", 3, {9, 3, 3});
        add(L"NOPARAM", 0, {});
    }
    void TearDown() override {
        // Records point to their formulas through m_pFormula, so they go before the formulas are
        // removed.
        params()->DeleteAllItems();
        for (const wchar_t* name : {L"MA", L"KDJ", L"NOPARAM"}) CFormulaTree::instance()->remove_formula(name);
        fs::remove_all(home_);
    }
    static CFmlParams* params() { return CFmlParams::instance(); }
    static CFormula* formula(const wchar_t* name) { return CFormulaTree::instance()->GetFoumulaByName(name); }
    // The declared count and the values are separate, so a formula can declare parameters whose
    // values are not set here. The tree gets the pointer and the fixture never deletes it.
    void add(const wchar_t* name, int count, std::vector<float> values) {
        auto* f = new CIndicator;
        f->set_name(name);
        f->m_wParamCount = static_cast<uint16_t>(count);
        for (size_t i = 0; i < values.size(); ++i) f->m_fParamValue[i] = values[i];
        CFormulaTree::instance()->AddFormula(f);
    }
    void writeFile(const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are
        // written out before a following Load.
        std::ofstream(home_ / "Data" / "Params.dfp", std::ios::binary) << bytes;
    }
    std::string readFile() {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(home_ / "Data" / "Params.dfp", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    int load() { return params()->Load(home_.wstring()); }

    fs::path home_;
};

// Load returns 1 for a file it accepts and 0 for one it refuses. A refusal leaves no records, even
// when an earlier one was read whole, as with the truncated second record. Counts and lengths
// larger than the data must end in a refusal.
TEST_F(FmlParams, LoadResults) {
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        int records;
    } cases[] = {
        {"no records", Bytes().header(0).b, 1, 0},
        {"wrong magic", Bytes().u32(0xFFFFFFF2u).u32(257).i32(0).b, 0, 0},
        {"newer version", Bytes().header(0, 258).b, 0, 0},
        {"two bound records", Bytes().header(2).record(u"MA", {6, 12}).record(u"KDJ", {1, 2, 3}).b, 1, 2},
        {"unknown formula dropped", Bytes().header(2).record(u"GONE", {1}).record(u"MA", {6, 12}).b, 1, 1},
        {"truncated in the second record", Bytes().header(2).record(u"MA", {6, 12}).u32(257).i32(1).b, 0, 0},
        {"count beyond the file", Bytes().header(0x7FFFFFFF).record(u"MA", {1, 2}).b, 0, 0},
        {"string length beyond the file", Bytes().header(1).u32(257).i32(1).i32(0).u8(0xFF).u16(0xFFFE).u8(0xFF).u16(0xFFF0).b, 0, 0},
        {"32-bit string length", Bytes().header(1).u32(257).i32(1).i32(0).u8(0xFF).u16(0xFFFE).u8(0xFF).u16(0xFFFF).u32(0xFFFFFFF0u).b, 0, 0},
        {"value count beyond the file", Bytes().header(1).u32(257).i32(1).i32(0).wide(u"MA").i32(2).i32(-1).f32(1).b, 0, 0},
        {"empty file", std::string(), 0, 0},
    };
    for (const Case& c : cases) {
        // Emptying the store first keeps the records of one case from counting in the next.
        params()->DeleteAllItems();
        writeFile(c.bytes);
        EXPECT_EQ(load(), c.result) << c.what;
        EXPECT_EQ(params()->GetItemCount(), c.records) << c.what;
    }
}

TEST_F(FmlParams, MissingFolderOrFile) {
    EXPECT_EQ(params()->Load(L""), 0);
    EXPECT_EQ(load(), 0);  // no file written
    EXPECT_EQ(params()->GetItemCount(), 0);
}

TEST_F(FmlParams, DamagedFileEmptiesRecordsAddedBefore) {
    params()->AddItem(new CFmlParamsItem(formula(L"KDJ"), 1, -1));
    // The file promises two records, but the second ends after its version field. Neither the
    // complete MA record nor the KDJ record added before the load may remain.
    writeFile(Bytes().header(2).record(u"MA", {6, 12}).u32(257).b);
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(params()->GetItemCount(), 0);
}

TEST_F(FmlParams, OlderRecordsWithoutKeyAndNarrowNames) {
    const std::string gbkName = plat::text::toGbk(L"KDJ");
    writeFile(Bytes()
                  .header(2, 256)
                  .u32(256).i32(1).i32(0).wide(u"MA").i32(2).f32(7).f32(14)  // no key field
                  .u32(256).i32(1).i32(0).narrow(gbkName).i32(3).f32(1).f32(2).f32(3)
                  .b);
    ASSERT_EQ(load(), 1);
    ASSERT_EQ(params()->GetItemCount(), 2);
    // A lookup with key -1 finds these records although the file gave them no key. Had the loader
    // expected one, it would have taken the 7 for it and the values would have shifted.
    const float* ma = params()->GetParams(formula(L"MA"), 1, -1);
    ASSERT_NE(ma, nullptr);
    EXPECT_EQ(ma[0], 7.0f);
    EXPECT_EQ(ma[1], 14.0f);
    const float* kdj = params()->GetParams(formula(L"KDJ"), 1, -1);
    ASSERT_NE(kdj, nullptr);
    EXPECT_EQ(kdj[2], 3.0f);
}

TEST_F(FmlParams, ValueCountAboveSixteenReadsSixteen) {
    add(L"MANY", 16, {});
    Bytes b;
    // The record is built by hand because record() always writes the true number of values. Here
    // 20 are promised and 16 follow, so a loader that tried to read 20 would run past the end.
    b.header(1).u32(257).i32(1).i32(0).wide(u"MANY").i32(20).i32(-1);
    for (int i = 0; i < 16; ++i) b.f32(static_cast<float>(i));
    writeFile(b.b);
    ASSERT_EQ(load(), 1);
    const float* v = params()->GetParams(formula(L"MANY"), 1, -1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[15], 15.0f);
    // TearDown knows only the three standard names, so this formula is removed here, after the
    // record that points to it.
    params()->DeleteAllItems();
    CFormulaTree::instance()->remove_formula(L"MANY");
}

TEST_F(FmlParams, SaveAndLoadRoundTrip) {
    // 300 characters do not fit the one-byte length, which forces the 16-bit form.
    const std::wstring longName(300, L'长');
    add(longName.c_str(), 1, {42});
    ASSERT_EQ(load(), 0);  // sets the path; no file yet
    // The new record takes the current values of its formula, which is why 5 and 10 are expected
    // in the file below.
    params()->AddItem(new CFmlParamsItem(formula(L"MA"), 1, -1));
    params()->AddItem(new CFmlParamsItem(formula(L"NOPARAM"), 1, -1));
    params()->AddItem(new CFmlParamsItem(formula(longName.c_str()), 1, -1));
    ASSERT_EQ(params()->Save(), 1);

    const std::string bytes = readFile();
    const std::string expectedStart = Bytes().header(3).record(u"MA", {5, 10}).b;
    EXPECT_EQ(bytes.substr(0, expectedStart.size()), expectedStart);
    // The long name: 0xFF, 0xFFFE, then 0xFF and a 16-bit length.
    const std::string longHead = Bytes().u8(0xFF).u16(0xFFFE).u8(0xFF).u16(300).b;
    EXPECT_NE(bytes.find(longHead), std::string::npos);

    // With the store emptied, what is found after the load can only come from the file.
    params()->DeleteAllItems();
    ASSERT_EQ(load(), 1);
    ASSERT_EQ(params()->GetItemCount(), 3);
    // The base class is named because CFmlParams has its own GetItem by formula, which hides the
    // one by index.
    EXPECT_EQ(static_cast<CFmlParamsItem*>(params()->CBaseArray::GetItem(2))->m_strName, longName);
    EXPECT_EQ(params()->GetParams(formula(longName.c_str()), 1, -1)[0], 42.0f);
    // Zero values: a pointer only for the formula that has no parameters.
    EXPECT_NE(params()->GetParams(formula(L"NOPARAM"), 1, -1), nullptr);
    params()->DeleteAllItems();
    CFormulaTree::instance()->remove_formula(longName);
}

TEST_F(FmlParams, StaleRecordGivesNoValues) {
    params()->AddItem(new CFmlParamsItem(formula(L"MA"), 1, -1));
    ASSERT_NE(params()->GetParams(formula(L"MA"), 1, -1), nullptr);
    // The record still holds two values while the formula now declares three, so the lookup must
    // return null and not a short array.
    formula(L"MA")->m_wParamCount = 3;  // edited since
    EXPECT_EQ(params()->GetParams(formula(L"MA"), 1, -1), nullptr);
    EXPECT_EQ(params()->GetParams(formula(L"KDJ"), 1, -1), nullptr);  // no record
}

TEST_F(FmlParams, LookupAndDeleteByKey) {
    CFormula* ma = formula(L"MA");
    auto addKeyed = [&](int key, float first) {
        auto* item = new CFmlParamsItem(ma, 1, key);
        // A different first value in each record shows which one a lookup returned.
        item->m_fValues[0] = first;
        params()->AddItem(item);
    };
    struct Case {
        const char* what;
        int mode, key;
        std::vector<int> keysLeft;
    } cases[] = {
        {"mode 0 removes every record of the formula", 0, 5, {}},
        {"mode 1 with key -1 removes only key -1", 1, -1, {3, 5}},
        {"mode 1 with key 5", 1, 5, {3, -1}},
    };
    for (const Case& c : cases) {
        params()->DeleteAllItems();
        // Key 3 is added before key -1 on purpose: a lookup with -1 must give 30, the first
        // record, and not 10, the record whose key is -1.
        addKeyed(3, 30);
        addKeyed(-1, 10);
        addKeyed(5, 50);
        params()->AddItem(new CFmlParamsItem(formula(L"KDJ"), 1, -1));
        // Key -1 finds the first record whatever its key; a key finds its own.
        EXPECT_EQ(params()->GetParams(ma, 1, -1)[0], 30.0f) << c.what;
        EXPECT_EQ(params()->GetParams(ma, 1, 5)[0], 50.0f) << c.what;
        // An unknown key gives null and does not fall back to the first record.
        EXPECT_EQ(params()->GetItem(ma, 1, 7), nullptr) << c.what;

        // Here -1 is an exact key in mode 1, unlike in the lookup above. Mode 0 ignores the key,
        // so passing 5 still removes all three records.
        params()->DeleteItemByFml(ma, c.mode, c.key);
        std::vector<int> left;
        for (int i = 0; i < params()->GetItemCount(); ++i) {
            auto* item = static_cast<CFmlParamsItem*>(params()->CBaseArray::GetItem(i));
            if (item->m_pFormula == ma) left.push_back(item->m_nKey);
        }
        EXPECT_EQ(left, c.keysLeft) << c.what;
        EXPECT_NE(params()->GetItem(formula(L"KDJ"), 1, -1), nullptr) << c.what;
    }
}

TEST_F(FmlParams, SaveFailureLeavesTheOldFile) {
    writeFile(Bytes().header(1).record(u"MA", {6, 12}).b);
    ASSERT_EQ(load(), 1);
    const std::string before = readFile();
    // The disk is full: the new content cannot be written whole.
    params()->AddItem(new CFmlParamsItem(formula(L"KDJ"), 1, -1));
    {
        // The header alone takes twelve bytes, so not even that fits. The braces end the limit
        // before the checks that follow.
        testkit::FileSizeLimit full(8);
        EXPECT_EQ(params()->Save(), 0);
    }
    EXPECT_EQ(readFile(), before);
    // No temporary file may be left behind after the failure; rfind with position 0 matches only
    // names that begin with the prefix.
    for (const auto& entry : fs::directory_iterator(home_ / "Data"))
        EXPECT_EQ(entry.path().filename().string().rfind(".Params.dfp", 0), std::string::npos) << entry.path();

    // A folder in place of the file itself cannot be replaced.
    fs::remove(home_ / "Data" / "Params.dfp");
    // The inner folder makes Params.dfp a directory that is not empty, which a rename of a file
    // cannot replace.
    fs::create_directories(home_ / "Data" / "Params.dfp" / "x");
    EXPECT_EQ(params()->Save(), 0);
}

}  // namespace
