#pragma once
// CMovingCost: the moving chip-cost distribution of a stock: how its
// circulating shares spread over the prices at which they last changed
// hands. Rebuilt from the first bar at every call of COST, WINNER, LWINNER,
// PWINNER and PPART; owned by the runner that made it.

#include <vector>

#include "quantcore/data/stk_bar.h"

class CMovingCost {
public:
    virtual ~CMovingCost() = default;

    // Sets up the buckets over the bars' price range and empties them.
    void Reset(const tagSTKDATA* bars, int count, float capital);
    // Adds bar k (and ages the older chips by its turnover from the second bar on).
    void AddBar(const tagSTKDATA* bars, int k);
    // Removes what bar k added, aged by the turnover of bars k+1..last.
    void RemoveBar(const tagSTKDATA* bars, int k, int last);
    float PriceAt(float percent) const;   // COST
    float ShareBelow(float price) const;  // WINNER

    float Turnover(const tagSTKDATA& bar) const;

private:
    void Span(const tagSTKDATA& bar, int& first, int& buckets) const;

    std::vector<float> m_weights;
    int m_count = 0;
    float m_base = 0;
    double m_width = 0.01;
    int m_lowest = 0, m_highest = 0;
    float m_total = 0;
    float m_capital = 0;
};
