// Every built-in, called with several shapes of arguments, and the classic
// indicators, run over the bars of the synthetic world; the outputs of every
// line (first valid bar and the bits of every value from it on) are hashed
// and compared with the hashes recorded in builtin_digests.inc (first by the
// engine before its fast paths, written afresh when the world's prices
// changed). Only outputs with content are recorded: an error, an empty line
// or a constant says nothing of the function. A change to the engine's speed
// must never change a result bit: a differing hash names the source whose
// output changed.
//
// TALVOR_WRITE_BUILTIN_DIGESTS=<file> writes the table afresh instead of
// comparing (only when a result is meant to change).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "quantcore/language/function_table.h"
#include "quantcore/language/runtime/builtins.h"
#include "quantcore/language/runtime/deferred_recurrences.h"
#include "quantcore/language/runtime/recurrence_lanes.h"
#include "run_fixture.h"
#include "testkit/world/world.h"

using namespace rt_test;

namespace {

namespace tw = testkit::world;

struct Digest {
    const char* source;
    const char* commodity;
    unsigned long long hash;
};

const Digest kDigests[] = {
#include "builtin_digests.inc"
};

// Functions whose values come from the clock or a random source.
const std::set<std::wstring> kUnstable = {L"RAND", L"CURRENTDATE", L"CURRENTTIME"};

// Inputs with a late first bar, zeros of both signs, repeated values, NaN
// and infinities.
const wchar_t* const kSpecialInputs[] = {
    L"REF(C, 7)",
    L"IF(MOD(BARPOS, 6) = 0, POW(0 - C, 0.5), IF(MOD(BARPOS, 6) = 3, EXP(100), C))",
    L"IF(MOD(BARPOS, 11) = 0, POW(0 - C, 0.5), 0 - INTPART(C / 3))",
    L"IF(MOD(BARPOS, 5) = 0, 0 * (0 - C), INTPART(C))",
    L"IF(MOD(BARPOS, 4) = 0, 0, IF(MOD(BARPOS, 4) = 1, 0 * (0 - C), C))",
};

// Classic indicators and statement shapes (assignments, reads, subscripts).
const wchar_t* const kFormulas[] = {
    L"DIFF: EMA(C, 12) - EMA(C, 26); DEA: EMA(DIFF, 9); MACD: (DIFF - DEA) * 2;",
    L"RSV := (C - LLV(L, 9)) / (HHV(H, 9) - LLV(L, 9)) * 100; K: SMA(RSV, 3, 1); D: SMA(K, 3, 1); J: 3 * K - 2 * D;",
    L"LC := REF(C, 1); RSI1: SMA(MAX(C - LC, 0), 6, 1) / SMA(ABS(C - LC), 6, 1) * 100;"
    L"RSI2: SMA(MAX(C - LC, 0), 12, 1) / SMA(ABS(C - LC), 12, 1) * 100;",
    L"MID: MA(C, 20); UPPER: MID + 2 * STDP(C, 20); LOWER: MID - 2 * STDP(C, 20);",
    L"A := EMA(C, 5); B := EMA(A, 7); X: EMA(B, 9) - EMA(A, 3); Y: SMA(X, 5, 2); Z: SMA(Y, 4, 1);",
    L"A := C; A := A + 1; B := A; A := H; X: A - B; Y: B;",
    L"A := REF(C, 10); X: HHV(A, 5) + LLV(A, 3); Y: HHVBARS(A, 6) + LLVBARS(A, 0); Z: COUNT(A > REF(A, 1), 4);",
    L"X1: 5; X2: X1 + C; X3: HHV(H, 30) - LLV(L, 30); X4: HHVBARS(H, 30) - LLVBARS(L, 30);",
    L"A := C; X: HHV(A, 250); Y: LLV(A, 250); Z: HHV(A, BARSCOUNT(C)); W: LLVBARS(A, 250);",
    L"T := (H + L + C) / 3; CCI: (T - MA(T, 14)) / (0.015 * AVEDEV(T, 14));",
    L"VARIABLE: S := 0; FOR I := 1 TO 3 DO S := S + I; X: C * S;",
    // Recurrences read, reassigned, chained and nested while still pending.
    L"A := EMA(C, 5); B := A; A := C; X: B + A; Y: EMA(A, 3);",
    L"A := EMA(C, 5); X: HHV(A, 3); Y: REF(A, 2); Z: SMA(A, 4, 1) + EMA(A, 2);",
    L"K := SMA(C, 3, 1); D := SMA(K, 3, 1); K := SMA(D, 5, 2); X: K - D; Y: EMA(EMA(EMA(C, 3), 4), 5);",
    L"X1: EMA(REF(C, 5), 0); X2: SMA(C, 1, 1); X3: SMA(C, 5, 5); X4: SMA(H, 5, 0); X5: EMA(C, 1);",
    L"X: EMA(EMA(EMA(EMA(EMA(EMA(EMA(EMA(EMA(EMA(EMA(EMA(EMA(EMA(C, 2), 3), 4), 5), 6), 7), 8), 9), 10), 11), 12),"
    L" 13), 14), 15);",
    L"A := EMA(C, 5); B := EMA(H, 5); X: IF(A > B, A, B); Y: CROSS(A, B); Z: COUNT(A > B, 10);",
    L"A := REF(C, 30); X: SMA(A, 6, 1); Y: EMA(A, 6); Z: SMA(X, 3, 1) * 2 - Y;",
    L"A := IF(MOD(BARPOS, 6) = 0, POW(0 - C, 0.5), C); X: EMA(A, 5); Y: SMA(A, 5, 2); Z: X / Y;",
    L"A := EMA(C, 5); X: A; Y: A; Z: A + A; W: 2 * SMA(A, 3, 1) - A / 3;",
    L"A := EMA(C, 3); B := EMA(A, 300); C1 := SMA(B, 5, 1); X: C1; Y: EMA(REF(C, 2), 40) - EMA(REF(C, 9), 40);",
    L"X1: SUM(C, 20); X2: MA(C, 20); X3: REF(C, 20); X4: COUNT(C > O, 20); X5: HHV(C, 20); X6: LLV(C, 20);",
    L"A := EMA(REF(C, 3), 6) + SMA(C, 9, 2); B := EMA(A, 4) - A; X: EMA(B, 5) - EMA(A, 7); Y: A + B; Z: B - SMA(B, 3, 1);",
    L"A := EMA(C, 4) - EMA(C, 4); B := EMA(REF(C, 40), 3) + EMA(H, 2) - EMA(L, 2); X: A + B; Y: EMA(B, 2) - B;",
    // Arithmetic on recurrences still pending: number and series on either
    // side, late first bars, the division guard, NaN and signed zeros.
    L"A := EMA(C, 5); X: 2 - A; Y: A / 3; Z: EMA(C, 7) * EMA(H, 3) + A; W: A / (EMA(C, 4) - EMA(C, 4));",
    L"A := REF(C, 12); X: EMA(A, 5) - EMA(C, 3); Y: EMA(C, 3) - EMA(A, 5); Z: 1 + (X - Y) * 2; W: C - EMA(C, 3);",
    L"A := IF(MOD(BARPOS, 5) = 0, 0 * (0 - C), IF(MOD(BARPOS, 7) = 0, POW(0 - C, 0.5), C)); X: EMA(A, 3) / EMA(A, 2);"
    L" Y: 0 - EMA(A, 4); Z: (EMA(A, 6) + X) * Y; W: EMA(X - Y, 3) - 0.5;",
    L"A := EMA(C, 5); B := A - EMA(C, 9); A := 2 * B; X: EMA(B, 3) - A; Y: SMA(A - B, 4, 1) / (B + 0.0000001);",
    L"X: ((EMA(C, 2) - EMA(C, 3)) * (EMA(C, 4) + EMA(C, 5)) - (EMA(C, 6) - EMA(C, 7))) / (EMA(C, 8) - EMA(C, 9) + 1);",
    L"DIFF: EMA(C, 12) - EMA(C, 26); DEA: EMA(DIFF, 9); MACD: (DIFF - DEA) * 2; X: HHV(MACD, 9) - LLV(DEA, 20);",
};

std::string utf8(const std::wstring& s) { return std::string(s.begin(), s.end()); }

std::wstring argument(uint8_t mask, int position, int shape, const std::wstring& firstSeries) {
    static const wchar_t* const kSeries[] = {L"C", L"H", L"L", L"O", L"V", L"AMOUNT", L"C * 2"};
    static const wchar_t* const kNumbers[] = {L"5", L"3", L"2", L"4", L"6", L"7", L"8"};
    const bool series = mask & quantcore::kKindSeries, number = mask & quantcore::kKindNumber;
    if (position == 0 && series) return firstSeries;
    switch (shape) {
        case 0:
            if (series) return kSeries[position];
            break;
        case 2:
            if (number) return L"0";
            break;
        case 3:
            if (number) return L"1";
            break;
        case 4:
            if (series) return L"MOD(BARPOS, 7)";
            break;
        default: break;
    }
    if (number) return kNumbers[position];
    if (series) return kSeries[position];
    if (mask & quantcore::kKindString) return L"'600000'";
    return L"5";
}

// "X: CALL;" sources for every built-in of the table, several argument shapes each.
std::vector<std::wstring> callSources() {
    std::vector<std::wstring> out;
    std::set<std::wstring> seen;
    int count = 0;
    const quantcore::runtime::BuiltinEntry* table = quantcore::runtime::builtinTable(count);
    for (int t = 0; t < count; ++t) {
        std::wstring name = table[t].name;
        if (kUnstable.count(name)) continue;
        int row = quantcore::findFunctionByWord(name);
        if (row < 0 || !quantcore::functionSignature(row).defined) continue;
        if (quantcore::isDrawingFunction(quantcore::functionRow(row).nID)) continue;
        const int argc = quantcore::functionRow(row).nParamCount;
        const auto& masks = quantcore::functionSignature(row).masks;
        std::vector<std::wstring> firsts = {L"C"};
        if (argc > 0 && (masks[0] & quantcore::kKindSeries))
            for (const wchar_t* s : kSpecialInputs) firsts.emplace_back(s);
        for (const std::wstring& first : firsts) {
            for (int shape = 0; shape < 5; ++shape) {
                std::wstring call = name;
                if (argc > 0) {
                    call += L"(";
                    for (int i = 0; i < argc; ++i) {
                        if (i) call += L", ";
                        call += argument(masks[i], i, shape, first);
                    }
                    call += L")";
                }
                std::wstring source = L"X: " + call + L";";
                if (seen.insert(source).second) out.push_back(source);
                if (argc == 0) break;
            }
        }
    }
    // The window functions over wider windows of every input.
    std::vector<std::wstring> inputs = {L"C", L"V"};
    for (const wchar_t* s : kSpecialInputs) inputs.emplace_back(s);
    for (const std::wstring& in : inputs)
        for (const wchar_t* n : {L"20", L"250"})
            out.push_back(L"IN := " + in + L"; X1: HHV(IN, " + n + L"); X2: LLV(IN, " + n + L"); X3: HHVBARS(IN, " +
                          n + L"); X4: LLVBARS(IN, " + n + L"); X5: COUNT(IN, " + n + L"); X6: REF(IN, " + n +
                          L"); X7: SUM(IN, " + n + L"); X8: MA(IN, " + n + L");");
    for (const wchar_t* f : kFormulas) out.emplace_back(f);
    return out;
}

uint64_t fnv(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Hash of a run: its error, then per line its first valid bar and the value bits from it on.
uint64_t outputHash(CFncRunner& run, int barCount, int error) {
    uint64_t h = fnv(14695981039346656037ull, &error, sizeof error);
    for (int i = 0; i < run.m_nResultCount; ++i) {
        const CFormulaResultItem* item = run.m_pResults[i].get();
        int draw = item->m_bDraw;
        h = fnv(h, &draw, sizeof draw);
        const CDataArray* s = item->m_pData;
        if (draw || !s) continue;
        int begin = s->m_nBegin >= 0 && s->m_nBegin < s->m_nSize ? s->m_nBegin : -1;
        h = fnv(h, &begin, sizeof begin);
        if (begin >= 0 && s->m_pData) {
            int size = std::min(s->m_nSize, barCount);
            h = fnv(h, s->m_pData + begin, sizeof(float) * static_cast<size_t>(std::max(0, size - begin)));
        }
    }
    return h;
}

// Whether a run's output says anything: some line that is not drawn holds
// at least two different values (bits) from its first valid bar on. An
// error, lines without valid bars and constants have no content; a digest
// of them would pass whatever the function computed.
bool hasContent(CFncRunner& run, int barCount) {
    for (int i = 0; i < run.m_nResultCount; ++i) {
        const CFormulaResultItem* item = run.m_pResults[i].get();
        const CDataArray* s = item->m_pData;
        if (item->m_bDraw || !s || !s->m_pData || s->m_nBegin < 0) continue;
        const int size = std::min(s->m_nSize, barCount);
        for (int bar = s->m_nBegin + 1; bar < size; ++bar)
            if (std::memcmp(&s->m_pData[bar], &s->m_pData[s->m_nBegin], sizeof(float)) != 0) return true;
    }
    return false;
}

// Daily bars of the world's first commodity of a kind.
CStkHisData worldBars(const tw::World& world, tw::Kind kind, std::string& code) {
    const auto& days = world.tradingDays();
    for (const tw::Commodity& c : world.commodities()) {
        if (c.kind != kind) continue;
        CStkHisData h(PERIOD_DAY, DIVIDED_FORWARD);
        for (const tw::Bar& b : world.dailyBars(c.id, days.front(), days.back())) {
            stHistory_T r;
            r.time = b.time;
            r.open = b.open;
            r.high = b.high;
            r.low = b.low;
            r.close = b.close;
            r.last_close = b.lastClose;
            r.volume = b.volume;
            r.amount = static_cast<int64_t>(b.amount);
            r.open_interest = b.openInterest;
            h.bars().push_back(CStkHisData::convert(r, c.scale, c.type));
        }
        code = c.code;
        return h;
    }
    return CStkHisData(PERIOD_DAY, DIVIDED_FORWARD);
}

class BuiltinOutputsTest : public ::testing::Test {
protected:
    // Set up again in every repeat of the binary: the bars are made once.
    static void SetUpTestSuite() {
        if (!histories().empty()) return;
        const tw::World world(tw::WorldConfig::small());
        for (tw::Kind kind : {tw::Kind::AShare, tw::Kind::Future}) {
            std::string code;
            CStkHisData bars = worldBars(world, kind, code);
            histories().emplace_back(code, std::move(bars));
        }
    }
    static std::vector<std::pair<std::string, CStkHisData>>& histories() {
        static std::vector<std::pair<std::string, CStkHisData>> h;
        return h;
    }
};

}  // namespace

TEST_F(BuiltinOutputsTest, EveryBuiltinGivesTheRecordedBits) {
    ASSERT_FALSE(histories().empty());
    std::map<std::pair<std::string, std::string>, unsigned long long> recorded;
    for (const Digest& d : kDigests) recorded[{d.source, d.commodity}] = d.hash;
    const char* writeTo = std::getenv("TALVOR_WRITE_BUILTIN_DIGESTS");
    FILE* out = writeTo ? std::fopen(writeTo, "w") : nullptr;
    if (writeTo) {
        ASSERT_NE(out, nullptr) << writeTo;
    }
    std::set<std::pair<std::string, std::string>> ran;
    for (const auto& [code, bars] : histories()) {
        for (const std::wstring& source : callSources()) {
            const std::string key = utf8(source);
            std::unique_ptr<CFormula> formula(new_formula_of_kind(0));
            formula->m_strSource = source;
            formula->set_name(L"T");
            int a = 0, b = 0, c = 0;
            if (complieFormula(formula.get(), a, b, c) != 0) {
                // A generated call may take a shape the function refuses; a written one must compile.
                EXPECT_NE(key.rfind("X: ", 0), std::string::npos) << "does not compile: " << key;
                continue;
            }
            CStkHisData history = bars;
            CStk stock;
            CFncRunner runner;
            runner.SetStock(&stock);
            runner.SetFormula(formula.get());
            runner.SetHisData(&history);
            int error = runner.Run();
            uint64_t h = outputHash(runner, history.get_hisdata_count(), error);
            const bool content = hasContent(runner, history.get_hisdata_count());
            if (out) {
                if (content)
                    std::fprintf(out, "{\"%s\", \"%s\", 0x%016llxull},\n", key.c_str(), code.c_str(),
                                 static_cast<unsigned long long>(h));
                continue;
            }
            // Only outputs with content are recorded; one that gains content
            // needs its digest, one that loses it fails on its digest.
            auto it = recorded.find({key, code});
            if (it == recorded.end()) {
                EXPECT_FALSE(content) << "no recorded output for " << key << " on " << code;
                continue;
            }
            EXPECT_EQ(it->second, h) << "output changed: " << key << " on " << code;
            ran.insert(it->first);
        }
    }
    if (out) {
        std::fclose(out);
        return;
    }
    for (const auto& [key, hash] : recorded)
        EXPECT_TRUE(ran.count(key)) << "recorded source no longer compiles: " << key.first;
}

// Every source again, run in recurrence lanes over histories of different
// lengths and first bars (so lanes wait, run together and end at different
// bars): each lane's output has the bits of the same run alone. The sweep
// is a pure function of the engine and the world's bars, the same in every
// repeat of the binary: it runs once per process (the first repeat) and
// each repeat reports its differences.
static std::vector<std::string> laneDifferences(const std::vector<std::pair<std::string, CStkHisData>>& histories) {
    std::vector<std::string> differences;
    // Histories cut at both ends (bars dropped at the start, at the end), so
    // the lanes' chains start and end on different bars: lengths off the
    // pass's tiles and off its vectors' widths, a lane of a few bars, and
    // more lanes than a vector pass takes at once (padding columns, several
    // passes).
    std::vector<CStkHisData> lanes;
    for (const auto& [code, bars] : histories) {
        const int n = bars.get_hisdata_count();
        if (n <= 400) {
            differences.push_back("the history of " + code + " has only " + std::to_string(n) + " bars");
            return differences;
        }
        for (auto [cut, shorten] : {std::pair{0, 0}, std::pair{150, 90}, std::pair{1, 3}, std::pair{37, 0},
                                    std::pair{0, 129}, std::pair{5, 2}, std::pair{300, 1}, std::pair{2, 255},
                                    std::pair{n - 6, 0}}) {
            CStkHisData h = bars;
            h.bars().erase(h.bars().end() - shorten, h.bars().end());
            h.bars().erase(h.bars().begin(), h.bars().begin() + cut);
            lanes.push_back(std::move(h));
        }
    }
    auto runOne = [](const CFormula& formula, CStkHisData history) {
        CStk stock;
        CFncRunner runner;
        runner.SetStock(&stock);
        runner.SetFormula(const_cast<CFormula*>(&formula));
        runner.SetHisData(&history);
        const int error = runner.Run();
        return outputHash(runner, history.get_hisdata_count(), error);
    };
    for (const std::wstring& source : callSources()) {
        std::unique_ptr<CFormula> formula(new_formula_of_kind(0));
        formula->m_strSource = source;
        formula->set_name(L"T");
        int a = 0, b = 0, c = 0;
        if (complieFormula(formula.get(), a, b, c) != 0) continue;
        std::vector<uint64_t> alone;
        for (const CStkHisData& h : lanes) alone.push_back(runOne(*formula, h));
        // Eight chains to a vector where the processor has them, and four.
        for (bool wide : {true, false}) {
            const bool before = quantcore::runtime::DeferredRecurrences::useWideVectors(wide);
            std::vector<uint64_t> together(lanes.size());
            quantcore::runtime::run_in_lanes(static_cast<int>(lanes.size()), [&](int lane) {
                together[static_cast<size_t>(lane)] = runOne(*formula, lanes[static_cast<size_t>(lane)]);
            });
            quantcore::runtime::DeferredRecurrences::useWideVectors(before);
            for (size_t i = 0; i < lanes.size(); ++i)
                if (alone[i] != together[i])
                    differences.push_back(utf8(source) + " in lane " + std::to_string(i) +
                                          (wide ? " (wide)" : " (narrow)"));
        }
    }
    return differences;
}

TEST_F(BuiltinOutputsTest, RunsInLanesGiveTheBitsOfRunsAlone) {
    ASSERT_FALSE(histories().empty());
    static const std::vector<std::string> differences = laneDifferences(histories());
    for (const std::string& d : differences) ADD_FAILURE() << "a lane's output differs from the run alone: " << d;
}

TEST(RecurrenceLanesTest, LanesTakeTurnsAndAFailureComesBackAfterAllEnd) {
    if (!quantcore::runtime::lanes_interleave()) GTEST_SKIP() << "lanes run in turn on this build";
    std::vector<int> turns;
    std::vector<int> ended;
    auto body = [&](int lane) {
        for (int i = 0; i < 3; ++i) {
            turns.push_back(lane);
            quantcore::runtime::yield_lane();
        }
        ended.push_back(lane);
        if (lane == 1) throw std::runtime_error("lane 1");
    };
    EXPECT_THROW(quantcore::runtime::run_in_lanes(3, body), std::runtime_error);
    EXPECT_EQ(turns, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(ended, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(quantcore::runtime::in_lane());
}
