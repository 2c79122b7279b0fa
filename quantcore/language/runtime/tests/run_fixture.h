/*
 * Supplies the formula tests with generated bars and a small harness around the runner. makeDaily
 * builds a repeatable history and makeCloses overwrites its prices with chosen ones. Runner takes
 * such a history, compiles a source against it and exposes the result lines by index; evaluate
 * wraps this for a single expression. Lines can be read only after run() has been called.
 */
#pragma once
// Compiles a formula source and runs it over in-memory bars.
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quantcore/data/stk_data.h"
#include "quantcore/language/compile.h"
#include "quantcore/language/runtime/fnc_runner.h"
#include "quantcore/store/formula.h"

namespace rt_test {

// Local midnight of a date.
inline int64_t day(int y, int m, int d, int hh = 0, int mm = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = hh;
    tm.tm_min = mm;
    tm.tm_isdst = 0;
    return static_cast<int64_t>(std::mktime(&tm));
}

// count weekday bars from 2020-01-02 with a deterministic wave of prices.
inline CStkHisData makeDaily(int count, unsigned seed = 1) {
    CStkHisData h(PERIOD_DAY, DIVIDED_FORWARD);
    int64_t t = day(2020, 1, 2);
    // Unsigned arithmetic wraps modulo 2^32, so one seed gives the same prices on every run.
    uint32_t s = seed * 2654435761u + 12345u;
    float close = 10.0f;
    for (int i = 0; i < count; ++i) {
        std::tm tm{};
        std::time_t tt = static_cast<std::time_t>(t);
        localtime_r(&tt, &tm);
        // Bar 1 is Friday 2020-01-03; the next step lands on Saturday and moves on to Monday the
        // 6th.
        while (tm.tm_wday == 0 || tm.tm_wday == 6) {
            t += 86400;
            tt = static_cast<std::time_t>(t);
            localtime_r(&tt, &tm);
        }
        s = s * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 lie in [0, 1), so a move lies in [-0.3, 0.3). For s =
        // 2^31 the fraction is 0.5 and the move 0.
        float move = (static_cast<float>(s >> 8) / 16777216.0f - 0.5f) * 0.6f;
        tagSTKDATA b;
        b.time = t;
        b.open = close;
        // The floor of 1 keeps closes positive, which conditions such as C > 0 in the tests rely
        // on.
        close = std::max(1.0f, close + move);
        b.close = close;
        b.high = std::max(b.open, b.close) + 0.13f;
        b.low = std::min(b.open, b.close) - 0.11f;
        b.volume = 1000.0f + static_cast<float>((s >> 4) % 5000);
        b.amount = b.volume * close;
        h.bars().push_back(b);
        t += 86400;
    }
    return h;
}

inline std::unique_ptr<CFormula> compileFormula(const std::wstring& source, int kind = 0,
                                                const std::wstring& name = L"T") {
    std::unique_ptr<CFormula> f(new_formula_of_kind(kind));
    f->m_strSource = source;
    f->set_name(name);
    int a, b, c;
    int error = complieFormula(f.get(), a, b, c);
    // ASSERT cannot be used in a function that returns a value, so a failed compile is reported
    // and the formula is still returned.
    EXPECT_EQ(error, 0) << "compile error for: " << std::string(source.begin(), source.end());
    return f;
}

class Runner {
public:
    explicit Runner(CStkHisData history) : m_history(std::move(history)) {}
    Runner() : m_history(makeDaily(60)) {}

    int run(const std::wstring& source, int kind = 0) {
        m_formula = compileFormula(source, kind);
        m_runner = std::make_unique<CFncRunner>();
        // The runner gets raw addresses of members, so this object has to stay in place while the
        // runner is used.
        m_runner->SetStock(&m_stock);
        m_runner->SetFormula(m_formula.get());
        m_runner->SetHisData(&m_history);
        return m_runner->Run();
    }
    CFncRunner& runner() { return *m_runner; }
    CFormula& formula() { return *m_formula; }
    CStkHisData& history() { return m_history; }
    CStk& stock() { return m_stock; }
    int count() const { return m_history.get_hisdata_count(); }

    const CDataArray* line(int i) const {
        if (i >= m_runner->m_nResultCount) return nullptr;
        return m_runner->m_pResults[i]->m_pData;
    }
    // -2 means there is no such line, while -1 is the runner's own mark for a line without values.
    int begin(int i) const { return line(i) ? line(i)->m_nBegin : -2; }
    // Neither index is checked: the line has to exist and bar has to lie in 0 to count() - 1.
    float at(int i, int bar) const { return line(i)->m_pData[bar]; }
    float last(int i = 0) const { return at(i, count() - 1); }

private:
    CStkHisData m_history;
    CStk m_stock;
    std::unique_ptr<CFormula> m_formula;
    std::unique_ptr<CFncRunner> m_runner;
};

}  // namespace rt_test

namespace rt_test {

// Daily bars whose closes are the given values (open = previous close).
inline CStkHisData makeCloses(const std::vector<float>& closes) {
    CStkHisData h = makeDaily(static_cast<int>(closes.size()));
    // The first bar has no predecessor, so it opens at its own close.
    float prev = closes.empty() ? 0 : closes[0];
    for (size_t i = 0; i < closes.size(); ++i) {
        tagSTKDATA& b = h.bars()[i];
        b.open = prev;
        b.close = closes[i];
        b.high = std::max(b.open, b.close) + 0.5f;
        b.low = std::min(b.open, b.close) - 0.5f;
        prev = closes[i];
    }
    return h;
}

// Runs "X: expression;" and returns the runner for inspection.
inline std::unique_ptr<Runner> evaluate(const std::wstring& expression, CStkHisData bars = makeDaily(60)) {
    auto r = std::make_unique<Runner>(std::move(bars));
    EXPECT_EQ(r->run(L"X: " + expression + L";"), 0) << std::string(expression.begin(), expression.end());
    return r;
}

// Each wide character is cut to one char, so this suits only ASCII text.
inline std::string narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

}  // namespace rt_test
