/*
 * Gives the store tests a scratch folder that vanishes with its scope and a way to check that
 * records survive storage. A test fills a record, turns it into bytes, loads those into a fresh
 * record of the same kind and can then compare fields or write it again and compare bytes. Most
 * filled values differ from the defaults, so a field skipped by writer or reader shows up. The
 * free functions are inline because several test files include this header.
 */
#pragma once
// Shared helpers of the store tests: a temporary folder, fully filled records
// of each kind and byte-level comparison through the record's own writer.

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/select_condition.h"

namespace store_test {

// Owns its folder: the constructor creates it and the destructor deletes it with its contents, so
// paths from it are of no use after its scope ends.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() /
                 ("fstore-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        // The form with an error code does not throw on a failed removal, which in a destructor
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::wstring file(const std::string& name) const {
        auto s = (m_path / name).string();
        // Each byte becomes one wide character, which is right for ASCII paths.
        return std::wstring(s.begin(), s.end());
    }

private:
    std::filesystem::path m_path;
};

// A record of a kind with every stored field set to a non-default value.
inline std::unique_ptr<CFormula> filledRecord(int kind, const std::wstring& name = L"测试MACD") {
    // The kind must be 0 to 3, as the factory's null for others would be used on the next line.
    std::unique_ptr<CFormula> f(new_formula_of_kind(kind));
    f->m_strName = name;
    f->m_strPY = L"CSMACD";
    f->m_tModified = 1700000000;
    for (int i = 0; i < 20; ++i) f->m_abReserved[i] = static_cast<uint8_t>(i * 7);
    f->m_strReserved = L"保留";
    // The array carries no length of its own, so this count must match the two elements allocated
    // below. The same goes for the three variable indexes.
    f->m_nLabelCount = 2;
    f->m_piLabelPlace.reset(new int32_t[2]{3, 9});
    f->m_nVarIndexCount = 3;
    f->m_pdwVarIndex.reset(new uint32_t[3]{1, 0x80000002u, 7});
    f->m_dwAttrA = 0x11;
    f->m_dwAttrB = 0x22;
    // Zero means no password, so the filled record can be opened without one.
    f->m_dwKey = 0;
    f->m_dwUserID = 4242;
    // The closing separator belongs to the stored form: each name is followed by one.
    f->m_strVarNames = L"DIF\uFFFFDEA\uFFFF";
    f->m_strDrawString = L"金叉\uFFFF";
    f->m_strScripts = L"x=1\uFFFF";
    f->m_strSource = L"DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\r\nDEA:EMA(DIF,MID);";
    std::vector<tagCODE> code(40);
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = tagCODE{static_cast<int32_t>(i % 7), static_cast<uint32_t>(i * 3)};
    // This fills the packed form directly. A test that wants the live array must call
    // generate_code first.
    f->EncodeCode(code.data(), static_cast<int>(code.size()));
    // The second reference has an empty second part, so that case goes through storage too.
    f->m_vecReference = {{L"MA", L"MA1"}, {L"KDJ", L""}};
    for (int i = 0; i < 2; ++i) {
        auto line = std::make_unique<CFormulaResultItem>();
        line->m_strName = i ? L"DEA" : L"DIF";
        line->m_nStyle = static_cast<int8_t>(2 + i);
        line->m_nShift = 1;
        line->m_nOffset = -2;
        line->m_nPrecision = 3;
        line->m_nColor = 0x00FF00 + i;
        // The first line gets 0 and the second 1, so both states of the flag are stored.
        line->m_bNoAxis = i;
        line->m_nExtra = 5;
        f->m_vecOutput.push_back(std::move(line));
    }
    f->m_wParamCount = 2;
    // A negative value shows whether the sign survives storage.
    f->m_wReserved = -3;
    f->m_strParamName[0] = L"SHORT";
    f->m_param[0] = {12, 2, 200, 1};
    f->m_strParamName[1] = L"LONG";
    f->m_param[1] = {26.5f, 2, 200, 0.5f};
    f->m_strExtraText = L"Param#1 的说明";
    f->m_strUsage = L"用法";
    f->m_strDescription = L"说明";
    f->m_strGroup = L"趋势型";
    f->m_wReserved2 = 9;
    f->m_nPeriod = 7;
    f->m_bSystem = 1;
    f->m_dwFlags = 0x5;
    f->m_wUseFlags = 0x10;
    // The cast gives null for other kinds, so the indicator part is filled just where it exists.
    // The trade system part below works the same way.
    if (auto* ind = dynamic_cast<CIndicator*>(f.get())) {
        ind->m_nMainOverlay = 1;
        ind->m_nMainChart = 2;
        ind->m_arrAxisLine = {20, 50.5f, 80};
        // The flag and the object it announces are set together and should stay in step.
        ind->m_bHasCondition = 1;
        ind->m_pCondition = std::make_unique<st_conditon_param>();
        ind->m_pCondition->line_index = 1;
        ind->m_pCondition->compare_type = 3;
        ind->m_pCondition->value1_is_line = true;
        ind->m_pCondition->value1 = 1;
        ind->m_pCondition->value2 = 20.5f;
    }
    if (auto* ts = dynamic_cast<CTradeSystem*>(f.get())) {
        // One element in the middle of each array is set, so a shift by one on loading would be
        // noticed.
        ts->m_nTradePrice[2] = 8;
        ts->m_crSignal[3] = 0x123456;
        ts->m_stopSet.m_bMaxLoss = 1;
        ts->m_stopSet.m_fMaxLoss = 0.2f;
        ts->m_stopSet.m_nSidewaysBars = 33;
    }
    return f;
}

inline std::vector<uint8_t> recordBytes(const CFormula& f) {
    quantcore::BinaryOutArchive out(false);
    f.save(out);
    return out.data();
}

// The caller must name the kind that wrote the bytes, since an indicator and a trade system have
// different parts.
inline std::unique_ptr<CFormula> loadRecord(int kind, const std::vector<uint8_t>& bytes) {
    std::unique_ptr<CFormula> f(new_formula_of_kind(kind));
    quantcore::BinaryInArchive in(bytes.data(), bytes.size(), false);
    f->load(in);
    // Bytes left over mean that the reader took fewer than the writer produced. The record is
    // still returned, so the test can show which fields went wrong.
    EXPECT_EQ(in.remaining(), 0u);
    return f;
}

}  // namespace store_test
