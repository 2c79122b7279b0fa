/*
 * Spreads each bar's turnover evenly over price buckets and reads prices and shares back from the
 * result. Reset must run first, since it fixes the bucket grid and the capital that every other
 * step uses. AddBar then takes the bars in order, because each one shrinks the weights left by
 * those before it. PriceAt and ShareBelow only read the weights and their running total.
 */
#include "quantcore/language/runtime/chip_cost.h"

#include <algorithm>
#include <cmath>

#include "quantcore/language/runtime/truncation.h"

namespace {
constexpr float kTiny = 1.1754944e-38f;
}

// Needs at least one bar, as bars[0] is read before count is looked at.
void CMovingCost::Reset(const tagSTKDATA* bars, int count, float capital) {
    float hi = bars[0].high, lo = bars[0].low;
    for (int i = 1; i < count; ++i) {
        hi = std::max(hi, bars[i].high);
        lo = std::min(lo, bars[i].low);
    }
    m_base = lo;
    float range = hi - lo;
    m_width = range / 499.0;
    if (m_width < 0.01) m_width = 0.01;
    // A range of 998 gives width 2 and 501 buckets; a flat range gives width 0.01 and 2.
    m_count = quantcore::runtime::truncated(range / m_width + 2);
    m_weights.assign(static_cast<size_t>(m_count) + 2, 0.0f);
    m_total = 0;
    // Lowest above highest marks an empty span, so loops over it do nothing and the first AddBar
    // sets both ends.
    m_lowest = m_count - 1;
    m_highest = 0;
    m_capital = capital;
}

float CMovingCost::Turnover(const tagSTKDATA& bar) const {
    float t = bar.volume / m_capital;
    // Above 1 the cap leaves 1% of the older weights; exactly 1 leaves none.
    return t > 1 ? 0.99f : t;
}

void CMovingCost::Span(const tagSTKDATA& bar, int& first, int& buckets) const {
    buckets = std::max(quantcore::runtime::truncated((bar.high - bar.low) / m_width + 1), 1);
    first = quantcore::runtime::truncated((bar.low - m_base) / m_width + 0.9);
    // Rounding must never carry a bar past the buckets in use.
    first = std::clamp(first, 0, m_count - 1);
    buckets = std::min(buckets, m_count - first);
}

void CMovingCost::AddBar(const tagSTKDATA* bars, int k) {
    int first, buckets;
    Span(bars[k], first, buckets);
    float t = Turnover(bars[k]);
    if (k > 0) {
        float keep = 1 - t;
        // Weights outside this span are still zero and need no ageing.
        for (int i = m_lowest; i <= m_highest; ++i) m_weights[i] *= keep;
        m_total *= keep;
    }
    m_lowest = std::min(m_lowest, first);
    m_highest = std::max(m_highest, first + buckets - 1);
    float share = t / static_cast<float>(buckets);
    for (int i = first; i < first + buckets; ++i) m_weights[i] += share;
    m_total += t;
}

void CMovingCost::RemoveBar(const tagSTKDATA* bars, int k, int last) {
    float w = Turnover(bars[k]);
    // Turnover 0.2 followed by bars of 0.5 and 0.1 leaves 0.2 * 0.5 * 0.9 = 0.09 to remove.
    for (int j = k + 1; j <= last; ++j) w *= 1 - Turnover(bars[j]);
    int first, buckets;
    Span(bars[k], first, buckets);
    float share = w / static_cast<float>(buckets);
    for (int i = first; i < first + buckets; ++i) m_weights[i] -= share;
    m_total -= w;
}

float CMovingCost::PriceAt(float x) const {
    x = std::clamp(x, 0.0001f, 99.9999f);
    // Sums from the nearer end, so the upper half measures its target from the top.
    if (x <= 50) {
        float target = m_total * x / 100, sum = 0;
        for (int i = m_lowest; i <= m_highest; ++i) {
            sum += m_weights[i];
            if (sum > target) {
                // With 2 below, weight 4 here and target 3, c is (6 - 3) / 4 = 0.75.
                float c = m_weights[i] < kTiny ? 0.0f : (sum - target) / m_weights[i];
                return static_cast<float>(m_base + m_width * (i - c));
            }
        }
        return static_cast<float>(m_base + m_width * (m_highest + 1));
    }
    float target = m_total * (100 - x) / 100, sum = 0;
    for (int i = m_highest; i >= m_lowest; --i) {
        sum += m_weights[i];
        if (sum > target) {
            float d = m_weights[i] < kTiny ? 0.0f : (sum - target) / m_weights[i];
            return static_cast<float>(m_base + m_width * (i + d));
        }
    }
    return static_cast<float>(m_base + m_width * (m_lowest - 1));
}

float CMovingCost::ShareBelow(float p) const {
    if (m_total < kTiny) return 1;
    if (p < m_base) return 0;
    int c = quantcore::runtime::truncated((p - m_base) / m_width);
    if (c >= m_highest) return 1;
    if (c < m_lowest) return 0;
    float sum = 0;
    for (int i = m_lowest; i <= c; ++i) sum += m_weights[i];
    // The cap keeps rounding from reaching 1 below the highest bucket.
    return std::min(sum / m_total, 0.99999f);
}
